/*
 * Builds the parts shared by the lay pipelines once, then adds one pipeline per output format on
 * demand.
 */
#include "engine/gpu/src/lay.hpp"

#include "engine/gpu/src/renderer/pipelines.hpp"
#include "engine/gpu/src/renderer/states.hpp"

namespace gpu::lay {

using namespace gpu_backend;
using namespace gpu::renderer::states;

Lay Lay::make_parts(const Device& device) {
  Lay l;
  l.layout = device.create_bind_group_layout({"lay", {texture(0), uniform(1, BOTH)}});
  l.module = device.create_shader_module({"lay", gpu::renderer::module_text({"lay"})});
  l.pipeline_layout = device.create_pipeline_layout({"lay", {l.layout}});
  return l;
}

// Needs the module and pipeline layout from make_parts. A format already in the map returns at
// once, so calling this repeatedly is cheap.
void Lay::make(const gpu::device::Gpu& gpu, TextureFormat format) {
  if (pipelines.contains(format)) return;
  pipelines[format] = whole(gpu.device, "lay", pipeline_layout, module, "vs_lay", "fs_lay", {written(format)},
                            std::nullopt, output_constants(format));
}

}  // namespace gpu::lay
