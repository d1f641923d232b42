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

Example example() { return {}; }

std::optional<gpu::overlay::Strip> still(std::uint8_t, bool, std::uint32_t, std::pair<std::uint32_t, std::uint32_t>,
                                         const Example&, const gpu_backend::Device&) {
  return std::nullopt;
}

}  // namespace quellmoor_vantorel::readout
