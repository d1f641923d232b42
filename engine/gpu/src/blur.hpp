#pragma once
// The motion blur: the last picture shown drawn again inside the scene's
// pass, behind everything the step draws, at the game's level. It carries a
// depth state for that pass; its HDR pair also covers the HDR planes.

#include <array>
#include <cstdint>
#include <optional>

#include "engine/core/src/scene.hpp"
#include "engine/gpu/src/device.hpp"
#include "engine/gpu/src/gpu_backend.hpp"

namespace gpu::blur {

struct Held {
  std::optional<std::uint64_t> step;  // taken at
  gpu_backend::Texture picture;       // "blur: the held picture"
  gpu_backend::TextureView view;
  gpu_backend::BindGroup group;  // "blur"
  std::uint32_t width = 0, height = 0;
  std::uint8_t level = 128;
};

// "blur: its level".
struct Numbers {
  std::array<float, 4> level{};
};

struct Blur {
  gpu_backend::BindGroupLayout layout;  // "blur"
  std::array<gpu_backend::RenderPipeline, 2> pipelines;                       // marks written, not
  std::optional<std::array<gpu_backend::RenderPipeline, 2>> pipelines_hdr;  // only with wide attachments
  gpu_backend::Buffer level;
  std::optional<Held> held;

  static Blur make(const gpu::device::Gpu& gpu, gpu_backend::TextureFormat depth_format);

  // Early in the frame: the source ("graded" as last shown, at its own size)
  // held once a step, and the numbers. `pending` is the renderer's pending
  // blur level, taken and cleared. Whether a copy was recorded.
  bool step(const gpu_backend::Device& device, const gpu_backend::Queue& queue, gpu_backend::CommandEncoder& encoder,
            const gpu_backend::Texture& source, std::uint32_t source_width, std::uint32_t source_height,
            std::uint32_t scene_width, std::uint32_t scene_height, bool smooth, const engine::scene::Frame& frame,
            std::optional<std::uint8_t> pending);
  // Inside the scene pass: the held picture drawn over the whole target, then
  // the viewport of `viewport` set back. The caller sets its group 0 back.
  void draw(gpu_backend::RenderPass& pass, bool marks, bool hdr, std::uint32_t width, std::uint32_t height,
            const std::array<float, 4>& viewport) const;
};

}  // namespace gpu::blur
