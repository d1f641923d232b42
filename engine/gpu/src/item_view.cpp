#include "engine/gpu/src/item_view.hpp"

#include <cmath>

#include "engine/gpu/src/renderer/pipelines.hpp"
#include "engine/gpu/src/renderer/states.hpp"
#include "engine/gpu/src/resources/meshes.hpp"

namespace gpu::item_view {

using namespace gpu_backend;
using namespace gpu::renderer::states;

std::optional<std::array<float, 4>> lens(float d, float width, float height, float screen_width,
                                         float screen_height) {
  if (!(d > 0 && width > 0 && height > 0 && screen_width > 0 && screen_height > 0)) return std::nullopt;
  if (!(std::floor(width) >= 1 && std::floor(height) >= 1)) return std::nullopt;
  // The console's whole-number ratio of the screen's sides.
  const std::uint64_t r = (static_cast<std::uint64_t>(std::floor(height)) << 14) / static_cast<std::uint64_t>(std::floor(width));
  const float y = 2 * d * (static_cast<float>(r / 3) / 4096.0f) / height;
  const float x = (3 * screen_width) / (4 * screen_height) * (screen_height * y / screen_width);
  return std::array<float, 4>{x, y, 0.05f, 0};
}

ItemViews ItemViews::make(const Device& device, const BindGroupLayout& picture, const BindGroupLayout& faces) {
  ItemViews v;
  const ShaderModule module = device.create_shader_module({"item view", gpu::renderer::module_text({"item"})});
  v.layout = device.create_bind_group_layout({"item view", {uniform(0, BOTH), read_only(1, BOTH), read_only(2, BOTH)}});
  const PipelineLayout layout = device.create_pipeline_layout({"item view", {v.layout, picture, faces}});
  const BlendState add{part(ONE, ONE, ADD), part(ZERO, ONE, ADD)};
  const std::optional<BlendState> blends[5] = {
      std::nullopt, add, BlendState{part(ONE, ONE, BlendOperation::reverse_subtract), part(ZERO, ONE, ADD)},
      BlendState{part(ONE, BlendFactor::one_minus_src_alpha, ADD), part(ONE, BlendFactor::one_minus_src_alpha, ADD)},
      add};
  for (std::size_t mode = 0; mode < 5; ++mode) {
    RenderPipelineDescriptor d;
    d.layout = layout;
    d.vertex = {module, "vs_item", {}, {gpu::resources::Corner::layout()}};
    // Its own depth target, whatever the scene's depth format.
    d.depth_stencil = depth_state(TextureFormat::depth32float, mode == 0, CompareFunction::greater);
    d.fragment = FragmentState{module, "fs_item", {}, {written(TextureFormat::rgba16float, blends[mode])}};
    v.pipelines[mode] = gpu::renderer::pipeline(device, "item view", std::move(d));
  }
  v.numbers = uniform_buffer(device, "item view", 128);
  const std::uint32_t usage = BufferUsage::STORAGE | BufferUsage::COPY_DST;
  v.records = gpu::renderer::Grow::make(device, "item view's records", usage);
  v.lights = gpu::renderer::Grow::make(device, "item view's lights", usage);
  return v;
}

}  // namespace gpu::item_view
