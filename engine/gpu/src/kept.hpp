#pragma once
// The kept picture: a 3D picture kept at one step and laid over later steps
// at the game's share.

#include <array>
#include <cstdint>
#include <optional>

#include "engine/core/src/scene.hpp"
#include "engine/gpu/src/gpu_backend.hpp"

namespace gpu::kept {

struct Held {
  gpu_backend::Texture picture;  // "kept: the kept picture"
  gpu_backend::TextureView view;
  gpu_backend::BindGroup group;  // "kept"
  std::array<float, 4> rect{};   // the picture rectangle it was kept with
  std::uint32_t width = 0, height = 0;
};

// "kept: where it is read".
struct Placing {
  std::array<float, 2> scale{1, 1}, offset{0, 0};
};
// Where the kept picture is read for a frame whose picture rectangle is `now`.
Placing placing_of(const std::array<float, 4>& kept, const std::array<float, 4>& now);
// The blend constant of a share of 128.
float share_of(std::uint8_t share);

struct Kept {
  gpu_backend::BindGroupLayout layout;  // "kept"
  gpu_backend::RenderPipeline pipeline;
  gpu_backend::Buffer numbers;
  std::optional<Held> held;

  static Kept make(const gpu_backend::Device& device);

  // Keeps "scene" (kind keep) or lays the kept picture over it (kind lay);
  // whether a pass was recorded.
  bool step(const gpu_backend::Device& device, const gpu_backend::Queue& queue, gpu_backend::CommandEncoder& encoder,
            const gpu_backend::Texture& scene, const gpu_backend::TextureView& scene_view, std::uint32_t width,
            std::uint32_t height, const std::array<float, 4>& rect, const engine::scene::Kept& kept);
};

}  // namespace gpu::kept
