#include "engine/gpu/src/kept.hpp"

#include "engine/gpu/src/renderer/states.hpp"

namespace gpu::kept {

using namespace gpu::renderer::states;

Kept Kept::make(const Device& device) {
  auto p = single_pass(device, "kept",
                       {part(BlendFactor::constant, BlendFactor::one_minus_constant, ADD), part(ZERO, ONE, ADD)},
                       "kept: where it is read");
  return {p.layout, p.pipeline, p.numbers, std::nullopt};
}

}  // namespace gpu::kept
