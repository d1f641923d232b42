#pragma once
// The motion blur: the last frames' picture drawn inside the scene's pass,
// so it carries a depth state; its HDR pair also covers the HDR planes.

#include <array>
#include <optional>

#include "engine/gpu/src/device.hpp"
#include "engine/gpu/src/gpu_backend.hpp"
#include "engine/gpu/src/renderer/frame.hpp"

namespace gpu::blur {

struct Blur {
  gpu_backend::BindGroupLayout layout;  // "blur"
  std::array<gpu_backend::RenderPipeline, 2> pipelines;
  std::optional<std::array<gpu_backend::RenderPipeline, 2>> pipelines_hdr;  // only with wide attachments
  gpu_backend::Buffer level;
  std::optional<gpu::renderer::Held> held;

  static Blur make(const gpu::device::Gpu& gpu, gpu_backend::TextureFormat depth_format);
};

}  // namespace gpu::blur
