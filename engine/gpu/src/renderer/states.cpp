/*
 * Fills in descriptors for the renderer's simpler passes, with single_pass building on whole, and
 * whole handing over to the shared pipeline maker so that these pipelines are counted or recorded
 * like the others.
 */
#include "engine/gpu/src/renderer/states.hpp"

#include "engine/gpu/src/renderer/pipelines.hpp"

namespace gpu::renderer::states {

RenderPipeline whole(const Device& device, const std::string& label, const PipelineLayout& layout,
                     const ShaderModule& module, const std::string& vertex, const std::string& fragment,
                     std::vector<ColorTargetState> targets, std::optional<DepthStencilState> depth,
                     Constants constants) {
  RenderPipelineDescriptor d;
  d.layout = layout;
  // Copies the constants, so it must stay ahead of the move into the fragment state; the other way
  // round the vertex stage could get an emptied set.
  d.vertex = {module, vertex, constants, {}};
  d.depth_stencil = std::move(depth);
  d.fragment = FragmentState{module, fragment, std::move(constants), std::move(targets)};
  return pipeline(device, label, std::move(d));
}

SinglePass single_pass(const Device& device, const std::string& name, BlendState blend,
                       const std::string& numbers_label) {
  SinglePass p;
  // The shader file called name must declare its picture at binding 0 and its numbers at binding
  // 1, or the pipeline will not match this layout.
  p.layout = device.create_bind_group_layout({name, {texture(0), uniform(1)}});
  const ShaderModule module = device.create_shader_module({name, module_text({name})});
  const PipelineLayout layout = device.create_pipeline_layout({name, {p.layout}});
  p.pipeline = whole(device, name, layout, module, "vs_" + name, "fs_" + name,
                     {written(TextureFormat::rgba16float, blend)});
  p.numbers = uniform_buffer(device, numbers_label, 16);
  return p;
}

Texture held_texture(const Device& device, const char* label, std::uint32_t width, std::uint32_t height) {
  return device.create_texture({label, {width, height, 1}, 1, 1, TextureDimension::d2, TextureFormat::rgba16float,
                                TextureUsage::COPY_DST | TextureUsage::TEXTURE_BINDING});
}

// An empty result leaves the shader's own default for IN_LIGHT in force; rgba8unorm, for example,
// gets 0.
Constants output_constants(TextureFormat format) {
  if (is_srgb(format) || format == TextureFormat::rgba16float || format == TextureFormat::rgba32float) return {};
  return {{"IN_LIGHT", 0.0}};
}

}  // namespace gpu::renderer::states
