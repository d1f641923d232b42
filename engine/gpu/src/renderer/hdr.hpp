#pragma once
// The HDR drawing's parts, made only when HDR is first asked for: on the
// asking thread when waiting is fine, else on a thread "hdr's drawing" that
// the drawing polls. Beside them, the small setters the drawing calls before
// a frame and the making ahead of what a settings mix needs.

#include <functional>
#include <optional>

#include "engine/core/src/looks.hpp"
#include "engine/gpu/src/renderer.hpp"

namespace gpu::renderer {

// What making the HDR parts needs of the renderer, as shared handles, so
// that another thread can make them.
struct HdrParts {
  gpu::device::Gpu gpu;
  gpu_backend::BindGroupLayout final_group;  // "final"
  gpu_backend::BindGroupLayout area_grade;   // "effects' area: the grade's"
  gpu_backend::ShaderModule scene_module;
  SceneLayouts scene_layouts;
  gpu_backend::BindGroupLayout picture;  // the resource store's "picture"
  gpu_backend::BindGroupLayout under;    // "under"
  gpu_backend::PipelineLayout grade_layout;
  std::optional<ScenePipelines> general;  // made by construction, when asked for
  TextureFormat depth_format = TextureFormat::depth32float;
};

// The parts' inputs; moves the HDR general set out of the renderer.
HdrParts hdr_parts(Renderer& renderer);
// Makes the HDR parts (any thread).
HdrGpu make_hdr_gpu(HdrParts parts);

// Tests stand in their own maker for the thread "hdr's drawing" (read on the
// thread that starts it).
extern thread_local std::function<HdrGpu(HdrParts)>* HDR_MAKER;

// Makes sure the HDR parts exist, waiting for them if need be.
void make_hdr(Renderer& renderer);
// Makes sure the HDR parts exist or are on their way; true when they exist.
bool hdr_made(Renderer& renderer);
// The "hdr final" pipeline for an output format; the HDR parts must exist.
void make_hdr_final(Renderer& renderer, TextureFormat format);
// Makes ahead what a settings mix with these looks needs.
void make_ahead(Renderer& renderer, TextureFormat format, bool hdr, const engine::looks::Looks& looks);

// Replace the renderer's copies, noting a change.
void set_hdr(Renderer& renderer, std::optional<HdrOn> on);
void set_flames(Renderer& renderer, gpu::flames::Flames flames);

}  // namespace gpu::renderer
