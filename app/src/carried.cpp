#include "app/src/carried.hpp"

#include <utility>

namespace quellmoor_vantorel::carried {

void take_designs(OnCorve& state, std::vector<on_corve::DesignFiles> designs) {
  state.designs = std::move(designs);
  state.generation += 1;  // unsigned: wraps
  state.worn.clear();
  state.mesh_made = false;
  state.names.clear();
}

void make_anew(OnBack& back) {
  back.generation += 1;
  back.progress = 0;
  back.made = false;
  for (auto& names : back.piece_names) names.clear();
}

}  // namespace quellmoor_vantorel::carried
