/*
 * Builds plain Vulkan pipelines to measure the engine's own against. make turns one recorded
 * descriptor into a pipeline, and asks stage for the compiled shader of each of its stages; stage
 * compiles on first use and then answers from a map shared by the threads. The rest of make works
 * on locals, so the mutex guards only that map.
 */
#pragma once
// The benchmarks' bare reference: pipelines made from recorded descriptors
// by direct Vulkan calls, every stage compiled with shaderc from the same
// GLSL. Safe to call from several threads at once.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/gpu/src/gpu_backend.hpp"
#include "engine/gpu/src/gpu_backend/inner.hpp"
#include "engine/gpu/src/gpu_backend/shaders.hpp"
#include "engine/gpu/src/gpu_backend/vulkan.hpp"

namespace gpu::bench {

// Holds the device and the compiled stages. It has no destructor of its own: kept shader modules
// stay with the device, and a finished pipeline belongs to the caller of make.
struct Bare {
  VkDevice device;
  // Keyed by the address of the module's inner object, the stage and the entry point, so one
  // source with two entry points takes two places. The SPIR-V words are kept beside the module
  // because make reads the constants from them.
  std::map<std::tuple<const void*, int, std::string>, std::pair<VkShaderModule, std::vector<std::uint32_t>>> stages;
  std::mutex stages_lock;

  // The reference stays good after the lock is released: a std::map does not move its elements
  // when others are inserted, and nothing here erases one.
  const std::pair<VkShaderModule, std::vector<std::uint32_t>>& stage(const gpu_backend::ShaderModule& m,
                                                                     gpu_backend::shaders::Stage which,
                                                                     const std::string& entry) {
    auto key = std::tuple{static_cast<const void*>(m.inner.get()), static_cast<int>(which), entry};
    {
      std::lock_guard lock(stages_lock);
      auto found = stages.find(key);
      if (found != stages.end()) return found->second;
    }
    // Compiled outside the lock, so threads compile side by side; a stage
    // two threads compiled at once is kept once.
    auto words = gpu_backend::shaders::compile(m.inner->source, m.inner->label, which, entry);
    VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    // codeSize is in bytes while the words are 32 bits each, hence the 4.
    info.codeSize = words->size() * 4;
    info.pCode = words->data();
    VkShaderModule module = VK_NULL_HANDLE;
    vkCreateShaderModule(device, &info, nullptr, &module);
    std::lock_guard lock(stages_lock);
    // try_emplace leaves an existing entry alone. A thread that lost the race gets the winner's
    // module and destroys its own, which nobody else has seen.
    auto [at, inserted] = stages.try_emplace(key, module, std::move(*words));
    if (!inserted) vkDestroyShaderModule(device, module, nullptr);
    return at->second;
  }

  VkPipeline make(const gpu_backend::RenderPipelineDescriptor& d) {
    using namespace gpu_backend;
    // Holds the specialization constants of one stage. Vulkan reads them through pointers, so
    // specs has to live until the pipeline is created.
    struct Spec {
      std::vector<VkSpecializationMapEntry> entries;
      std::vector<std::byte> data;
      VkSpecializationInfo info{};
    } specs[2];
    VkPipelineShaderStageCreateInfo stages_info[2] = {{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO},
                                                      {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO}};
    // Fills stage i, with vertex at 0 and fragment at 1, and packs its constants one after
    // another: if the first takes 4 bytes, the second starts at offset 4.
    auto fill = [&](int i, const ShaderModule& m, shaders::Stage which, const std::string& entry,
                    const Constants& constants, VkShaderStageFlagBits bit) {
      const auto& [module, words] = stage(m, which, entry);
      const auto kinds = shaders::constants_of(words);
      for (const auto& [name, value] : constants) {
        const auto id = *shaders::constant_id(name);
        auto kind = kinds.find(id);
        // A descriptor may name constants this stage does not declare; they are left out, since
        // without the declared kind there is no telling how to lay out the bytes.
        if (kind == kinds.end()) continue;
        auto bytes = shaders::constant_bytes(kind->second, value);
        specs[i].entries.push_back({id, static_cast<std::uint32_t>(specs[i].data.size()), bytes.size()});
        specs[i].data.insert(specs[i].data.end(), bytes.begin(), bytes.end());
      }
      // Taken only after the loop, because growing the vectors can move what these pointers refer
      // to.
      specs[i].info = {static_cast<std::uint32_t>(specs[i].entries.size()), specs[i].entries.data(),
                       specs[i].data.size(), specs[i].data.data()};
      stages_info[i].stage = bit;
      stages_info[i].module = module;
      // The entry point was already chosen when the stage was compiled; in the compiled module it
      // is called main.
      stages_info[i].pName = "main";
      stages_info[i].pSpecializationInfo = &specs[i].info;
    };
    fill(0, d.vertex.module, shaders::Stage::vertex, d.vertex.entry_point, d.vertex.constants, VK_SHADER_STAGE_VERTEX_BIT);
    if (d.fragment)
      fill(1, d.fragment->module, shaders::Stage::fragment, d.fragment->entry_point, d.fragment->constants,
           VK_SHADER_STAGE_FRAGMENT_BIT);

    std::vector<VkVertexInputBindingDescription> bindings;
    std::vector<VkVertexInputAttributeDescription> attributes;
    // The place of a buffer in the descriptor is its binding number, and its attributes refer to
    // it by the same i.
    for (std::uint32_t i = 0; i < d.vertex.buffers.size(); ++i) {
      bindings.push_back({i, static_cast<std::uint32_t>(d.vertex.buffers[i].array_stride), VK_VERTEX_INPUT_RATE_VERTEX});
      for (const auto& a : d.vertex.buffers[i].attributes)
        attributes.push_back({a.shader_location, i, vk_vertex(a.format), static_cast<std::uint32_t>(a.offset)});
    }
    VkPipelineVertexInputStateCreateInfo vertex{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    vertex.vertexBindingDescriptionCount = static_cast<std::uint32_t>(bindings.size());
    vertex.pVertexBindingDescriptions = bindings.data();
    vertex.vertexAttributeDescriptionCount = static_cast<std::uint32_t>(attributes.size());
    vertex.pVertexAttributeDescriptions = attributes.data();
    VkPipelineInputAssemblyStateCreateInfo assembly{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    // Only the counts are given here; viewport and scissor themselves are dynamic states, set
    // while drawing.
    viewport.viewportCount = viewport.scissorCount = 1;
    VkPipelineRasterizationStateCreateInfo raster{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    raster.depthClampEnable = d.primitive.unclipped_depth;
    // Nothing is culled and both faces get the same stencil state below, so the winding does not
    // decide which triangles pass.
    raster.cullMode = VK_CULL_MODE_NONE;
    raster.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
    raster.lineWidth = 1.0f;
    VkPipelineMultisampleStateCreateInfo multisample{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    VkPipelineDepthStencilStateCreateInfo depth{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    // Both stay undefined without a depth target, which tells Vulkan that the pipeline is used
    // with none.
    VkFormat depth_format = VK_FORMAT_UNDEFINED, stencil_format = VK_FORMAT_UNDEFINED;
    if (const auto& ds = d.depth_stencil) {
      depth_format = vk_format(ds->format);
      depth.depthTestEnable = VK_TRUE;
      depth.depthWriteEnable = ds->depth_write_enabled;
      depth.depthCompareOp = vk_compare(ds->depth_compare);
      // The stencil format must be named only for a format that has stencil; it is then the same
      // format as the depth.
      if (has_stencil(ds->format)) {
        stencil_format = depth_format;
        depth.stencilTestEnable = VK_TRUE;
        // The closing 0 is the stencil reference, which has no effect because the reference is a
        // dynamic state.
        depth.front = {vk_stencil(ds->stencil_front.fail_op), vk_stencil(ds->stencil_front.pass_op),
                       vk_stencil(ds->stencil_front.depth_fail_op), vk_compare(ds->stencil_front.compare),
                       ds->stencil_read_mask, ds->stencil_write_mask, 0};
        depth.back = depth.front;
      }
    }
    std::vector<VkPipelineColorBlendAttachmentState> blends;
    std::vector<VkFormat> formats;
    // A pipeline without a fragment stage, such as one that writes depth alone, runs through an
    // empty list and gets no colour targets.
    for (const auto& t : d.fragment ? d.fragment->targets : std::vector<ColorTargetState>{}) {
      VkPipelineColorBlendAttachmentState b{};
      b.colorWriteMask = t.write_mask;
      if (t.blend) {
        // This assignment replaces the whole struct, so the write mask has to be given again at
        // its end.
        b = {VK_TRUE, vk_blend(t.blend->color.src_factor), vk_blend(t.blend->color.dst_factor),
             vk_blend_op(t.blend->color.operation), vk_blend(t.blend->alpha.src_factor),
             vk_blend(t.blend->alpha.dst_factor), vk_blend_op(t.blend->alpha.operation), t.write_mask};
      }
      blends.push_back(b);
      formats.push_back(vk_format(t.format));
    }
    VkPipelineColorBlendStateCreateInfo blend{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    blend.attachmentCount = static_cast<std::uint32_t>(blends.size());
    blend.pAttachments = blends.data();
    VkDynamicState dynamic_states[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
                                       VK_DYNAMIC_STATE_STENCIL_REFERENCE, VK_DYNAMIC_STATE_BLEND_CONSTANTS};
    VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dynamic.dynamicStateCount = 4;
    dynamic.pDynamicStates = dynamic_states;
    // Takes the place of a render pass: with dynamic rendering the pipeline is told only the
    // formats of its targets, and info.renderPass stays null.
    VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
    rendering.colorAttachmentCount = static_cast<std::uint32_t>(formats.size());
    rendering.pColorAttachmentFormats = formats.data();
    rendering.depthAttachmentFormat = depth_format;
    rendering.stencilAttachmentFormat = stencil_format;
    VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    info.pNext = &rendering;
    // With a count of 1 the unfilled fragment entry is not read.
    info.stageCount = d.fragment ? 2 : 1;
    info.pStages = stages_info;
    info.pVertexInputState = &vertex;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depth;
    info.pColorBlendState = &blend;
    info.pDynamicState = &dynamic;
    info.layout = d.layout.inner->layout;
    VkPipeline out = VK_NULL_HANDLE;
    // No pipeline cache is passed, so a call gets no help from one filled by earlier calls. A
    // failed creation comes back as VK_NULL_HANDLE.
    vkCreateGraphicsPipelines(device, VK_NULL_HANDLE, 1, &info, nullptr, &out);
    return out;
  }
};

}  // namespace gpu::bench
