/*
 * Resets a made back under a new generation number, keeping its piece slots but emptying their
 * names.
 */
#include "app/src/carried.hpp"

namespace quellmoor_vantorel::carried {

void make_anew(OnBack& back) {
  back.generation += 1;  // unsigned: wraps
  back.progress = 0;
  back.made = false;
  for (auto& names : back.piece_names) names.clear();
}

}  // namespace quellmoor_vantorel::carried
