#pragma once
// The kept picture: the last frame's picture laid again, weighed by the pass's constant.

#include <optional>

#include "engine/gpu/src/gpu_backend.hpp"
#include "engine/gpu/src/renderer/frame.hpp"

namespace gpu::kept {

struct Kept {
  gpu_backend::BindGroupLayout layout;  // "kept"
  gpu_backend::RenderPipeline pipeline;
  gpu_backend::Buffer numbers;
  std::optional<gpu::renderer::Held> held;

  static Kept make(const gpu_backend::Device& device);
};

}  // namespace gpu::kept
