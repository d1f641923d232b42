#include "engine/gpu/src/relit.hpp"

#include "engine/gpu/src/renderer/pipelines.hpp"
#include "engine/gpu/src/renderer/states.hpp"

namespace gpu::relit {

using namespace gpu_backend;
using namespace gpu::renderer::states;

Relit Relit::make(const Device& device) {
  Relit r;
  r.layout = device.create_bind_group_layout({"relit", {texture(0), uniform(1), texture(2)}});
  r.marks_layout = device.create_bind_group_layout({"relit marks", {texture(0)}});
  const PipelineLayout marks_layout = device.create_pipeline_layout({"relit marks", {r.marks_layout}});
  const ShaderModule module = device.create_shader_module({"relit", gpu::renderer::module_text({"relit"})});
  const PipelineLayout layout = device.create_pipeline_layout({"relit", {r.layout}});
  constexpr auto F = TextureFormat::rgba16float;
  const BlendComponent keep_alpha = part(ZERO, ONE, ADD);
  const BlendState weighted{part(BlendFactor::constant, BlendFactor::one_minus_constant, ADD), keep_alpha};
  r.relit = whole(device, "relit", layout, module, "vs_relit", "fs_relit", {written(F, weighted)});
  r.floor = whole(device, "feedback floor", layout, module, "vs_relit", "fs_floor",
                  {written(F, BlendState{part(ONE, ONE, BlendOperation::max), keep_alpha})});
  r.own = whole(device, "feedback own", layout, module, "vs_relit", "fs_floor",
                {written(F, BlendState{part(ZERO, BlendFactor::constant, ADD), keep_alpha})});
  r.lit = whole(device, "relit lit", layout, module, "vs_relit", "fs_lit", {written(F, weighted)});
  r.marks = whole(device, "relit marks", marks_layout, module, "vs_relit", "fs_mark", {written(TextureFormat::r8unorm)});
  r.numbers = uniform_buffer(device, "relit: its numbers", 16);
  return r;
}

}  // namespace gpu::relit
