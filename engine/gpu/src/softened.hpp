#pragma once
// The softened picture: the scene's colours replaced by a softened reading, its alpha kept.

#include <optional>

#include "engine/gpu/src/gpu_backend.hpp"
#include "engine/gpu/src/renderer/frame.hpp"

namespace gpu::softened {

struct Softened {
  gpu_backend::BindGroupLayout layout;  // "softened"
  gpu_backend::RenderPipeline pipeline;
  gpu_backend::Buffer numbers;
  std::optional<gpu::renderer::Held> held;

  static Softened make(const gpu_backend::Device& device);
};

}  // namespace gpu::softened
