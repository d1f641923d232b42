#pragma once
// The small builders the askers launch for the output caches (one pipeline of
// the output shaders each) and for the in-order sets, which draw in the
// console's drawing order.

#include <string>

#include "engine/gpu/src/gpu_backend.hpp"
#include "engine/gpu/src/renderer/keys.hpp"
#include "engine/gpu/src/renderer/pipelines.hpp"

namespace gpu::renderer {

// Whether an output of this format takes linear light as written (sRGB
// formats and the floating-point ones).
bool linear_target(TextureFormat format);

// "grade": fs_grade, an rgba16float target, and with hdr a second
// rgba8unorm target that is not written.
RenderPipeline grade_pipeline(const gpu_backend::Device& device, const ShaderModule& module,
                              const PipelineLayout& layout, OutputPaths paths, bool hdr);
// "final": one target of the output's format.
RenderPipeline final_pipeline(const gpu_backend::Device& device, const ShaderModule& module,
                              const PipelineLayout& layout, TextureFormat format, OutputPaths paths, bool hdr,
                              const std::string& entry, bool linear);
// "shown": the output's format, then rgba16float.
RenderPipeline shown_pipeline(const gpu_backend::Device& device, const ShaderModule& module,
                              const PipelineLayout& layout, TextureFormat format, OutputPaths paths, bool hdr,
                              const std::string& entry, bool linear);

// The looks parts an in-order scene set with looks draws its meshes with.
struct OrderedLooks {
  ShaderModule module;
  PipelineLayout layout;
  PipelineLayout marks_layout;
};

// The in-order set of an `Ordered` key (no skies). `looks` is needed only
// for a scene set with a looks byte.
ScenePipelines ordered_pipelines(const gpu_backend::Device& device, const ShaderModule& scene_module,
                                 const SceneLayouts& layouts, TextureFormat depth_format, const Ordered& key,
                                 const OrderedLooks* looks);

}  // namespace gpu::renderer
