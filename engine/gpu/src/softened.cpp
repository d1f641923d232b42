#include "engine/gpu/src/softened.hpp"

#include "engine/gpu/src/renderer/states.hpp"

namespace gpu::softened {

using namespace gpu::renderer::states;

Softened Softened::make(const Device& device) {
  // The colour replaced, the alpha kept.
  auto p = single_pass(device, "softened", {part(ONE, ZERO, ADD), part(ZERO, ONE, ADD)}, "softened: the pixel");
  return {p.layout, p.pipeline, p.numbers, std::nullopt};
}

}  // namespace gpu::softened
