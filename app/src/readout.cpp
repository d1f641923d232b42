#include "app/src/readout.hpp"

#include <bit>

namespace quellmoor_vantorel::readout {

Shared::Shared(const Params& p) {
  mode = p.mode;
  size = p.size;
  scale = std::bit_cast<std::uint32_t>(p.scale);
  columns = p.columns;
}

void body(std::shared_ptr<Shared> shared) {
  while (shared->mode.load() != 0) shared->wake.acquire();
}

}  // namespace quellmoor_vantorel::readout
