#pragma once
// The 2D canvas's pipelines: one per blend mode, and the marks the 2D
// lights lay into the effects' area.

#include <array>
#include <optional>
#include <utility>

#include "engine/gpu/src/gpu_backend.hpp"

namespace gpu::canvas {

// The canvas's corner: position, texel place, colour, info words; 44 bytes.
gpu_backend::VertexBufferLayout corner_layout();

// By blend mode, the index of a pipeline in a canvas set: 0 opaque, 1 add,
// 2 subtract, 3 average, 4 add a quarter, 5 the item view laid over (view),
// 6 black (the floor after a subtracted run), 7 white (the ceiling after an
// added run).
using CanvasSet = std::array<gpu_backend::RenderPipeline, 8>;

// The eight pipelines of a canvas set, plain or in HDR form (a second
// rgba8unorm target).
CanvasSet canvas_pipelines(const gpu_backend::Device& device, const gpu_backend::ShaderModule& module,
                           const gpu_backend::PipelineLayout& layout, bool hdr);

// The 2D lights' marks: the plain pipeline, and its stencil form when the
// depth format has stencil.
std::pair<gpu_backend::RenderPipeline, std::optional<gpu_backend::RenderPipeline>> light_marks(
    const gpu_backend::Device& device, const gpu_backend::ShaderModule& module,
    const gpu_backend::PipelineLayout& layout, gpu_backend::TextureFormat depth_format);

// The 2D canvas's lists of the frame drawing (not built yet).
struct Painting {};

}  // namespace gpu::canvas
