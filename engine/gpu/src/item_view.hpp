#pragma once
// The item view: an item drawn on its own into a small picture of its own
// depth, laid over the canvas.

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "engine/gpu/src/gpu_backend.hpp"
#include "engine/gpu/src/renderer/grow.hpp"

namespace gpu::item_view {

// The item view's lens (x, y, the near plane 0.05, 0) from the projection
// distance `d`, the console screen's `width` × `height` and the game screen's
// size on the picture; none when a size or the distance is not above 0.
std::optional<std::array<float, 4>> lens(float d, float width, float height, float screen_width,
                                         float screen_height);

// The item view's picture and depth (the frame drawing makes them).
struct ItemTarget {};

struct ItemViews {
  gpu_backend::BindGroupLayout layout;                  // "item view"
  std::array<gpu_backend::RenderPipeline, 5> pipelines;  // by blend mode 0-4
  gpu_backend::Buffer numbers;                           // "item view", 128 bytes
  gpu::renderer::Grow records;
  gpu::renderer::Grow lights;
  std::optional<gpu_backend::BindGroup> bind;
  std::optional<ItemTarget> target;
  // The frame drawing's lists: the draws, their records and their lights.
  std::vector<std::size_t> draws;
  std::vector<std::byte> record_bytes;
  std::vector<std::byte> light_bytes;

  // `picture` and `faces` are the resource store's layouts.
  static ItemViews make(const gpu_backend::Device& device, const gpu_backend::BindGroupLayout& picture,
                        const gpu_backend::BindGroupLayout& faces);
};

}  // namespace gpu::item_view
