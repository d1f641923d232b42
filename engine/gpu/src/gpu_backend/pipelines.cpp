// Shader modules and the render and compute pipelines made from them.

// Vulkan's structures are made as `VkX x{VK_STRUCTURE_TYPE_X}` with the
// rest zero, which is what this warning is about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/core/src/log.hpp"
#include "engine/gpu/src/gpu_backend/inner.hpp"
#include "engine/gpu/src/gpu_backend/vulkan.hpp"

namespace gpu_backend {

// ---- Shader modules and pipelines -------------------------------------------

ShaderModuleInner::~ShaderModuleInner() {
  if (!device) return;
  VkDevice d = device->device;
  std::vector<VkShaderModule> modules;
  for (auto& s : stages) {
    if (s->module) modules.push_back(s->module);
  }
  if (modules.empty()) return;
  device->after_current([d, modules] {
    for (VkShaderModule m : modules) vkDestroyShaderModule(d, m, nullptr);
  });
}

const CompiledStage* ShaderModuleInner::stage(shaders::Stage which, const std::string& entry) {
  std::lock_guard lock(mutex);
  for (auto& s : stages) {
    if (s->stage == which && s->entry == entry) return s->module ? s.get() : nullptr;
  }
  auto compiled = std::make_unique<CompiledStage>();
  compiled->stage = which;
  compiled->entry = entry;
  auto words = shaders::compile(source, label, which, entry);
  if (!words) {
    stages.push_back(std::move(compiled));
    device->raise(words.error());
    return nullptr;
  }
  compiled->spirv = std::move(words.value());
  compiled->constants = shaders::constants_of(compiled->spirv);
  VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
  info.codeSize = compiled->spirv.size() * 4;
  info.pCode = compiled->spirv.data();
  VkResult r = vkCreateShaderModule(device->device, &info, nullptr, &compiled->module);
  if (r != VK_SUCCESS) {
    compiled->module = VK_NULL_HANDLE;
    stages.push_back(std::move(compiled));
    device->raise(fmt::format("the shader \"{}\" entry {} was not loaded: {}", label, entry, vk_text(r)));
    return nullptr;
  }
  device->name(VK_OBJECT_TYPE_SHADER_MODULE, handle_bits(compiled->module),
               fmt::format("{} {}", label, entry));
  stages.push_back(std::move(compiled));
  return stages.back().get();
}

ShaderModule Device::create_shader_module(const ShaderModuleDescriptor& descriptor) const {
  auto inner = std::make_shared<ShaderModuleInner>();
  inner->device = shared;
  inner->label = descriptor.label;
  inner->source = descriptor.source;
  return ShaderModule{inner};
}

const std::string& ShaderModule::label() const { return inner->label; }

namespace {

// The specialization of one stage: constants by name through the shared table.
struct Specialization {
  std::vector<VkSpecializationMapEntry> entries;
  std::vector<std::byte> data;
  VkSpecializationInfo info{};

  bool fill(const DeviceShared& device, const CompiledStage& stage, const Constants& constants,
            const std::string& pipeline) {
    for (const auto& [name, value] : constants) {
      auto id = shaders::constant_id(name);
      if (!id) {
        device.raise(fmt::format("the pipeline \"{}\" sets the constant {}, which no shader knows",
                                 pipeline, name));
        return false;
      }
      auto kind = stage.constants.find(*id);
      // A constant the stage does not read is the other stage's.
      if (kind == stage.constants.end()) continue;
      auto bytes = shaders::constant_bytes(kind->second, value);
      entries.push_back({*id, static_cast<std::uint32_t>(data.size()), bytes.size()});
      data.insert(data.end(), bytes.begin(), bytes.end());
    }
    info.mapEntryCount = static_cast<std::uint32_t>(entries.size());
    info.pMapEntries = entries.data();
    info.dataSize = data.size();
    info.pData = data.data();
    return true;
  }
};

}  // namespace

PipelineInner::~PipelineInner() { destroy_later<vkDestroyPipeline>(device, pipeline); }

const std::string& RenderPipeline::label() const { return inner->label; }

RenderPipeline Device::create_render_pipeline(const RenderPipelineDescriptor& descriptor) const {
  auto inner = std::make_shared<RenderPipelineInner>();
  inner->device = shared;
  inner->layout = descriptor.layout.inner;
  inner->label = descriptor.label;

  std::vector<VkPipelineShaderStageCreateInfo> stages;
  Specialization vertex_spec, fragment_spec;
  const CompiledStage* vs =
      descriptor.vertex.module.inner->stage(shaders::Stage::vertex, descriptor.vertex.entry_point);
  if (!vs) return RenderPipeline{inner};
  if (!vertex_spec.fill(*shared, *vs, descriptor.vertex.constants, descriptor.label))
    return RenderPipeline{inner};
  VkPipelineShaderStageCreateInfo stage{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
  stage.stage = VK_SHADER_STAGE_VERTEX_BIT;
  stage.module = vs->module;
  stage.pName = "main";
  stage.pSpecializationInfo = &vertex_spec.info;
  stages.push_back(stage);
  if (descriptor.fragment) {
    const CompiledStage* fs = descriptor.fragment->module.inner->stage(
        shaders::Stage::fragment, descriptor.fragment->entry_point);
    if (!fs) return RenderPipeline{inner};
    if (!fragment_spec.fill(*shared, *fs, descriptor.fragment->constants, descriptor.label))
      return RenderPipeline{inner};
    stage.stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stage.module = fs->module;
    stage.pSpecializationInfo = &fragment_spec.info;
    stages.push_back(stage);
  }

  std::vector<VkVertexInputBindingDescription> bindings;
  std::vector<VkVertexInputAttributeDescription> attributes;
  for (std::uint32_t i = 0; i < descriptor.vertex.buffers.size(); ++i) {
    const auto& b = descriptor.vertex.buffers[i];
    if (b.attributes.empty()) continue;
    bindings.push_back({i, static_cast<std::uint32_t>(b.array_stride),
                        b.step_mode == VertexStepMode::instance ? VK_VERTEX_INPUT_RATE_INSTANCE
                                                                : VK_VERTEX_INPUT_RATE_VERTEX});
    for (const auto& a : b.attributes)
      attributes.push_back({a.shader_location, i, vk_vertex(a.format), static_cast<std::uint32_t>(a.offset)});
  }
  VkPipelineVertexInputStateCreateInfo vertex{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  vertex.vertexBindingDescriptionCount = static_cast<std::uint32_t>(bindings.size());
  vertex.pVertexBindingDescriptions = bindings.data();
  vertex.vertexAttributeDescriptionCount = static_cast<std::uint32_t>(attributes.size());
  vertex.pVertexAttributeDescriptions = attributes.data();

  VkPipelineInputAssemblyStateCreateInfo assembly{
      VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
  switch (descriptor.primitive.topology) {
    case PrimitiveTopology::point_list: assembly.topology = VK_PRIMITIVE_TOPOLOGY_POINT_LIST; break;
    case PrimitiveTopology::line_list: assembly.topology = VK_PRIMITIVE_TOPOLOGY_LINE_LIST; break;
    case PrimitiveTopology::line_strip: assembly.topology = VK_PRIMITIVE_TOPOLOGY_LINE_STRIP; break;
    case PrimitiveTopology::triangle_list: assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST; break;
    case PrimitiveTopology::triangle_strip:
      assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
      break;
  }

  VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
  viewport.viewportCount = 1;
  viewport.scissorCount = 1;

  VkPipelineRasterizationStateCreateInfo raster{
      VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
  // Unclipped depth: no clipping against near and far, depth held to the range.
  raster.depthClampEnable = descriptor.primitive.unclipped_depth && shared->features.depth_clip_control;
  raster.polygonMode = VK_POLYGON_MODE_FILL;
  raster.cullMode = descriptor.primitive.cull_mode == CullMode::front  ? VK_CULL_MODE_FRONT_BIT
                    : descriptor.primitive.cull_mode == CullMode::back ? VK_CULL_MODE_BACK_BIT
                                                                       : VK_CULL_MODE_NONE;
  raster.frontFace = descriptor.primitive.front_face == FrontFace::ccw ? VK_FRONT_FACE_COUNTER_CLOCKWISE
                                                                       : VK_FRONT_FACE_CLOCKWISE;
  raster.lineWidth = 1.0f;

  VkPipelineMultisampleStateCreateInfo multisample{
      VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
  multisample.rasterizationSamples =
      descriptor.multisample_count == 4 ? VK_SAMPLE_COUNT_4_BIT : VK_SAMPLE_COUNT_1_BIT;

  VkPipelineDepthStencilStateCreateInfo depth{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
  VkFormat depth_format = VK_FORMAT_UNDEFINED, stencil_format = VK_FORMAT_UNDEFINED;
  if (const auto& ds = descriptor.depth_stencil) {
    if (has_depth(ds->format)) {
      depth_format = vk_format(ds->format);
      depth.depthTestEnable = VK_TRUE;
      depth.depthWriteEnable = ds->depth_write_enabled;
      depth.depthCompareOp = vk_compare(ds->depth_compare);
    }
    if (has_stencil(ds->format)) {
      stencil_format = vk_format(ds->format);
      depth.stencilTestEnable = VK_TRUE;
      auto face = [&](const StencilFaceState& s) {
        VkStencilOpState o{};
        o.failOp = vk_stencil(s.fail_op);
        o.passOp = vk_stencil(s.pass_op);
        o.depthFailOp = vk_stencil(s.depth_fail_op);
        o.compareOp = vk_compare(s.compare);
        o.compareMask = ds->stencil_read_mask;
        o.writeMask = ds->stencil_write_mask;
        return o;
      };
      depth.front = face(ds->stencil_front);
      depth.back = face(ds->stencil_back);
    }
  }
  if (descriptor.depth_stencil && descriptor.depth_stencil->depth_bias != 0) {
    raster.depthBiasEnable = VK_TRUE;
    raster.depthBiasConstantFactor = static_cast<float>(descriptor.depth_stencil->depth_bias);
    raster.depthBiasSlopeFactor = descriptor.depth_stencil->depth_bias_slope_scale;
    raster.depthBiasClamp = descriptor.depth_stencil->depth_bias_clamp;
  }

  std::vector<VkPipelineColorBlendAttachmentState> blends;
  std::vector<VkFormat> color_formats;
  if (descriptor.fragment) {
    for (const auto& t : descriptor.fragment->targets) {
      VkPipelineColorBlendAttachmentState b{};
      color_formats.push_back(vk_format(t.format));
      b.colorWriteMask = t.write_mask;
      if (t.blend) {
        b.blendEnable = VK_TRUE;
        b.srcColorBlendFactor = vk_blend(t.blend->color.src_factor);
        b.dstColorBlendFactor = vk_blend(t.blend->color.dst_factor);
        b.colorBlendOp = vk_blend_op(t.blend->color.operation);
        b.srcAlphaBlendFactor = vk_blend(t.blend->alpha.src_factor);
        b.dstAlphaBlendFactor = vk_blend(t.blend->alpha.dst_factor);
        b.alphaBlendOp = vk_blend_op(t.blend->alpha.operation);
      }
      blends.push_back(b);
    }
  }
  VkPipelineColorBlendStateCreateInfo blend{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
  blend.attachmentCount = static_cast<std::uint32_t>(blends.size());
  blend.pAttachments = blends.data();

  VkDynamicState dynamic_states[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
                                     VK_DYNAMIC_STATE_STENCIL_REFERENCE,
                                     VK_DYNAMIC_STATE_BLEND_CONSTANTS};
  VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
  dynamic.dynamicStateCount = 4;
  dynamic.pDynamicStates = dynamic_states;

  VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
  rendering.colorAttachmentCount = static_cast<std::uint32_t>(color_formats.size());
  rendering.pColorAttachmentFormats = color_formats.data();
  rendering.depthAttachmentFormat = depth_format;
  rendering.stencilAttachmentFormat = stencil_format;

  VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
  info.pNext = &rendering;
  info.stageCount = static_cast<std::uint32_t>(stages.size());
  info.pStages = stages.data();
  info.pVertexInputState = &vertex;
  info.pInputAssemblyState = &assembly;
  info.pViewportState = &viewport;
  info.pRasterizationState = &raster;
  info.pMultisampleState = &multisample;
  info.pDepthStencilState = &depth;
  info.pColorBlendState = &blend;
  info.pDynamicState = &dynamic;
  info.layout = descriptor.layout.inner->layout;
  VkResult r = vkCreateGraphicsPipelines(shared->device, VK_NULL_HANDLE, 1, &info, nullptr,
                                         &inner->pipeline);
  if (r != VK_SUCCESS) {
    inner->pipeline = VK_NULL_HANDLE;
    shared->raise(fmt::format("the render pipeline \"{}\" was not made: {}", descriptor.label, vk_text(r)));
    return RenderPipeline{inner};
  }
  shared->name(VK_OBJECT_TYPE_PIPELINE, handle_bits(inner->pipeline), descriptor.label);
  return RenderPipeline{inner};
}

ComputePipeline Device::create_compute_pipeline(const ComputePipelineDescriptor& descriptor) const {
  auto inner = std::make_shared<ComputePipelineInner>();
  inner->device = shared;
  inner->layout = descriptor.layout.inner;
  inner->label = descriptor.label;
  const CompiledStage* cs =
      descriptor.module.inner->stage(shaders::Stage::compute, descriptor.entry_point);
  if (!cs) return ComputePipeline{inner};
  Specialization spec;
  if (!spec.fill(*shared, *cs, descriptor.constants, descriptor.label)) return ComputePipeline{inner};
  VkComputePipelineCreateInfo info{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
  info.stage = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
  info.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
  info.stage.module = cs->module;
  info.stage.pName = "main";
  info.stage.pSpecializationInfo = &spec.info;
  info.layout = descriptor.layout.inner->layout;
  VkResult r = vkCreateComputePipelines(shared->device, VK_NULL_HANDLE, 1, &info, nullptr,
                                        &inner->pipeline);
  if (r != VK_SUCCESS) {
    inner->pipeline = VK_NULL_HANDLE;
    shared->raise(fmt::format("the compute pipeline \"{}\" was not made: {}", descriptor.label, vk_text(r)));
    return ComputePipeline{inner};
  }
  shared->name(VK_OBJECT_TYPE_PIPELINE, handle_bits(inner->pipeline), descriptor.label);
  return ComputePipeline{inner};
}

}  // namespace gpu_backend
