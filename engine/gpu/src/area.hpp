#pragma once
// The effects' area: the parts that lay the area where effects are drawn
// (its grid, its growth, its marks kept out of the scene) and the grade's
// binding of it.

#include <optional>

#include "engine/gpu/src/gpu_backend.hpp"

namespace gpu::area {

// The area's pictures at the output's size (the frame drawing makes them).
struct AreaPictures {};

struct EffectsArea {
  gpu_backend::BindGroupLayout layout;          // "effects' area"
  gpu_backend::RenderPipeline grid;
  gpu_backend::RenderPipeline grid_stencil;
  gpu_backend::BindGroupLayout stencil_layout;  // "effects' area: the scene's stencil"
  gpu_backend::RenderPipeline grow;
  gpu_backend::RenderPipeline lay;
  gpu_backend::RenderPipeline kept_out;
  gpu_backend::Buffer numbers;
  gpu_backend::BindGroupLayout grade_layout;    // "effects' area: the grade's"
  gpu_backend::BindGroup grade_bind;            // bindable before any area picture exists
  std::optional<AreaPictures> pictures;

  static EffectsArea make(const gpu_backend::Device& device, gpu_backend::TextureFormat depth_format);
};

}  // namespace gpu::area
