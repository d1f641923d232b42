#include "engine/gpu/src/blur.hpp"

#include "engine/gpu/src/renderer/pipelines.hpp"
#include "engine/gpu/src/renderer/states.hpp"

namespace gpu::blur {

using namespace gpu_backend;
using namespace gpu::renderer::states;

Blur Blur::make(const gpu::device::Gpu& gpu, TextureFormat depth_format) {
  const Device& device = gpu.device;
  Blur b;
  b.layout = device.create_bind_group_layout({"blur", {texture(0), uniform(1)}});
  const ShaderModule module = device.create_shader_module({"blur", gpu::renderer::module_text({"blur"})});
  const PipelineLayout layout = device.create_pipeline_layout({"blur", {b.layout}});
  const ColorTargetState first = written(TextureFormat::rgba16float, BlendState{part(ONE, ZERO, ADD), part(ONE, ZERO, ADD)});
  const ColorTargetState second = not_written(TextureFormat::r8unorm);
  const ColorTargetState plane = not_written(TextureFormat::rgba16float);
  auto make = [&](std::vector<ColorTargetState> targets) {
    return whole(device, "blur", layout, module, "vs_blur", "fs_blur", std::move(targets),
                 depth_state(depth_format, false, CompareFunction::always));
  };
  b.pipelines = {make({first, second}), make({first})};
  if (gpu.wide_attachments)
    b.pipelines_hdr = std::array{make({first, second, plane, plane, plane}), make({first, hole(), plane, plane, plane})};
  b.level = uniform_buffer(device, "blur: its level", 16);
  return b;
}

}  // namespace gpu::blur
