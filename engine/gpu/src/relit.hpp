#pragma once
// The relit and feedback passes: the scene's picture lit again, its floor
// and its own light kept from the last frame, and the marks of the relit.

#include <optional>

#include "engine/gpu/src/gpu_backend.hpp"
#include "engine/gpu/src/renderer/frame.hpp"

namespace gpu::relit {

struct Relit {
  gpu_backend::BindGroupLayout layout;        // "relit"
  gpu_backend::BindGroupLayout marks_layout;  // "relit marks"
  gpu_backend::RenderPipeline relit;
  gpu_backend::RenderPipeline floor;
  gpu_backend::RenderPipeline own;
  gpu_backend::RenderPipeline lit;
  gpu_backend::RenderPipeline marks;
  gpu_backend::Buffer numbers;
  std::optional<gpu::renderer::Held> held;

  static Relit make(const gpu_backend::Device& device);
};

}  // namespace gpu::relit
