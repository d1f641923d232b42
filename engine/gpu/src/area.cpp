#include "engine/gpu/src/area.hpp"

#include "engine/gpu/src/renderer/pipelines.hpp"
#include "engine/gpu/src/renderer/states.hpp"

namespace gpu::area {

using namespace gpu_backend;
using namespace gpu::renderer::states;

EffectsArea EffectsArea::make(const Device& device, TextureFormat depth_format) {
  EffectsArea a;
  a.layout = device.create_bind_group_layout({"effects' area", {texture(0), uniform(1), texture(2)}});
  a.grade_layout = device.create_bind_group_layout({"effects' area: the grade's", {texture(2), uniform(3)}});
  const ShaderModule module = device.create_shader_module({"effects' area", gpu::renderer::module_text({"area"})});
  const PipelineLayout layout = device.create_pipeline_layout({"effects' area", {a.layout}});
  a.stencil_layout = device.create_bind_group_layout(
      {"effects' area: the scene's stencil", {uniform(1), texture(3, ShaderStage::FRAGMENT, TextureSampleType::uint)}});
  const PipelineLayout stencil_layout = device.create_pipeline_layout({"effects' area: the scene's stencil", {a.stencil_layout}});
  a.kept_out = whole(device, "effects' area: kept out", layout, module, "vs_whole", "fs_keep_out", {},
                     depth_state(depth_format, true, CompareFunction::always));
  a.numbers = uniform_buffer(device, "effects' area: numbers", 32);
  const Texture none = device.create_texture(
      {"effects' area: none", {1, 1, 1}, 1, 1, TextureDimension::d2, TextureFormat::r8unorm, TextureUsage::TEXTURE_BINDING});
  a.grade_bind = device.create_bind_group(
      {"effects' area: the grade's", a.grade_layout, {{2, none.create_view()}, {3, BufferBinding{a.numbers}}}});
  const auto one = [] { return std::vector<ColorTargetState>{written(TextureFormat::r8unorm)}; };
  a.grid = whole(device, "effects' area", layout, module, "vs_whole", "fs_grid", one());
  a.grid_stencil = whole(device, "effects' area", stencil_layout, module, "vs_whole", "fs_grid_stencil", one());
  a.grow = whole(device, "effects' area", layout, module, "vs_whole", "fs_grow", one());
  a.lay = whole(device, "effects' area", layout, module, "vs_whole", "fs_lay", {written(TextureFormat::rgba16float)});
  return a;
}

}  // namespace gpu::area
