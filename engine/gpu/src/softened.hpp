#pragma once
// The softened look: the 3D picture laid back over itself one game pixel each
// way, its alpha kept.

#include <cstdint>
#include <optional>

#include "engine/gpu/src/gpu_backend.hpp"

namespace gpu::softened {

struct Held {
  gpu_backend::Texture picture;  // "softened: the held picture"
  gpu_backend::TextureView view;
  gpu_backend::BindGroup group;  // "softened"
  std::uint32_t width = 0, height = 0;
};

// One game pixel in scene pixels for a picture `width` wide (at least 1).
std::int32_t pixel_of(float width);

struct Softened {
  gpu_backend::BindGroupLayout layout;  // "softened"
  gpu_backend::RenderPipeline pipeline;
  gpu_backend::Buffer numbers;
  std::optional<Held> held;

  static Softened make(const gpu_backend::Device& device);

  // Copies "scene" and lays it back softened ("softened" pass).
  void step(const gpu_backend::Device& device, const gpu_backend::Queue& queue, gpu_backend::CommandEncoder& encoder,
            const gpu_backend::Texture& scene, const gpu_backend::TextureView& scene_view, std::uint32_t width,
            std::uint32_t height, float picture_width);
};

}  // namespace gpu::softened
