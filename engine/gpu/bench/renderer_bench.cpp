// The renderer's costs: from nothing to a built renderer (device, parts,
// construction, one output format's finals and overlays) with the general
// sets made on their own threads, against the same construction with every
// set made on the constructing thread, and against the same pipelines made
// by bare Vulkan calls on one thread from the same GLSL compiled by shaderc;
// and the CPU cost per draw of finding a kind's pipeline and drawing through
// the layer against direct Vulkan calls for the same pipeline.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <tuple>
#include <unistd.h>

#include "engine/gpu/src/gpu_backend/inner.hpp"
#include "engine/gpu/src/gpu_backend/shaders.hpp"
#include "engine/gpu/src/gpu_backend/vulkan.hpp"
#include "engine/gpu/src/renderer.hpp"

namespace {

using namespace gpu::renderer;
using gpu_backend::TextureFormat;

std::filesystem::path folder() {
  static const auto f = [] {
    auto p = std::filesystem::temp_directory_path() / ("qm-renderer-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    return p;
  }();
  return f;
}

void build(bool threads) {
  auto gpu = std::get<gpu::device::Gpu>(gpu::device::Gpu::headless());
  auto [resources, sight] = Renderer::parts(gpu.device, gpu.queue, folder());
  // Refused starts make every general set on this thread, by the same code.
  if (!threads) REFUSED_STARTS = 3;
  Renderer r = Renderer::with(gpu, std::move(resources), std::move(sight), false);
  REFUSED_STARTS = 0;
  make_final_pipeline(r, TextureFormat::bgra8unorm);
  r.overlays.make(gpu, TextureFormat::bgra8unorm);
  r.overlays.make_beside(gpu, TextureFormat::bgra8unorm);
  benchmark::DoNotOptimize(r.general.pipelines.size());
  gpu.device.poll(gpu_backend::Maintain::wait);
}

void built_renderer(benchmark::State& state) {
  for (auto _ : state) build(true);
}
void built_on_one_thread(benchmark::State& state) {
  for (auto _ : state) build(false);
}
// The bare reference: the construction's descriptors are recorded (its
// layouts and modules are the layer's, which cost next to nothing), then
// every stage is compiled with shaderc and every pipeline made with direct
// calls, one after another.
struct Bare {
  VkDevice device;
  std::map<std::tuple<const void*, int, std::string>, std::pair<VkShaderModule, std::vector<std::uint32_t>>> stages;

  const std::pair<VkShaderModule, std::vector<std::uint32_t>>& stage(const gpu_backend::ShaderModule& m,
                                                                     gpu_backend::shaders::Stage which,
                                                                     const std::string& entry) {
    auto key = std::tuple{static_cast<const void*>(m.inner.get()), static_cast<int>(which), entry};
    auto found = stages.find(key);
    if (found != stages.end()) return found->second;
    auto words = gpu_backend::shaders::compile(m.inner->source, m.inner->label, which, entry);
    VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    info.codeSize = words->size() * 4;
    info.pCode = words->data();
    VkShaderModule module = VK_NULL_HANDLE;
    vkCreateShaderModule(device, &info, nullptr, &module);
    return stages[key] = {module, std::move(*words)};
  }

  VkPipeline make(const gpu_backend::RenderPipelineDescriptor& d) {
    using namespace gpu_backend;
    struct Spec {
      std::vector<VkSpecializationMapEntry> entries;
      std::vector<std::byte> data;
      VkSpecializationInfo info{};
    } specs[2];
    VkPipelineShaderStageCreateInfo stages_info[2] = {{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO},
                                                      {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO}};
    auto fill = [&](int i, const ShaderModule& m, shaders::Stage which, const std::string& entry,
                    const Constants& constants, VkShaderStageFlagBits bit) {
      const auto& [module, words] = stage(m, which, entry);
      const auto kinds = shaders::constants_of(words);
      for (const auto& [name, value] : constants) {
        const auto id = *shaders::constant_id(name);
        auto kind = kinds.find(id);
        if (kind == kinds.end()) continue;
        auto bytes = shaders::constant_bytes(kind->second, value);
        specs[i].entries.push_back({id, static_cast<std::uint32_t>(specs[i].data.size()), bytes.size()});
        specs[i].data.insert(specs[i].data.end(), bytes.begin(), bytes.end());
      }
      specs[i].info = {static_cast<std::uint32_t>(specs[i].entries.size()), specs[i].entries.data(),
                       specs[i].data.size(), specs[i].data.data()};
      stages_info[i].stage = bit;
      stages_info[i].module = module;
      stages_info[i].pName = "main";
      stages_info[i].pSpecializationInfo = &specs[i].info;
    };
    fill(0, d.vertex.module, shaders::Stage::vertex, d.vertex.entry_point, d.vertex.constants, VK_SHADER_STAGE_VERTEX_BIT);
    fill(1, d.fragment->module, shaders::Stage::fragment, d.fragment->entry_point, d.fragment->constants,
         VK_SHADER_STAGE_FRAGMENT_BIT);

    std::vector<VkVertexInputBindingDescription> bindings;
    std::vector<VkVertexInputAttributeDescription> attributes;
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
    viewport.viewportCount = viewport.scissorCount = 1;
    VkPipelineRasterizationStateCreateInfo raster{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    raster.depthClampEnable = d.primitive.unclipped_depth;
    raster.cullMode = VK_CULL_MODE_NONE;
    raster.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
    raster.lineWidth = 1.0f;
    VkPipelineMultisampleStateCreateInfo multisample{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    VkPipelineDepthStencilStateCreateInfo depth{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    VkFormat depth_format = VK_FORMAT_UNDEFINED, stencil_format = VK_FORMAT_UNDEFINED;
    if (const auto& ds = d.depth_stencil) {
      depth_format = vk_format(ds->format);
      depth.depthTestEnable = VK_TRUE;
      depth.depthWriteEnable = ds->depth_write_enabled;
      depth.depthCompareOp = vk_compare(ds->depth_compare);
      if (has_stencil(ds->format)) {
        stencil_format = depth_format;
        depth.stencilTestEnable = VK_TRUE;
        depth.front = {vk_stencil(ds->stencil_front.fail_op), vk_stencil(ds->stencil_front.pass_op),
                       vk_stencil(ds->stencil_front.depth_fail_op), vk_compare(ds->stencil_front.compare),
                       ds->stencil_read_mask, ds->stencil_write_mask, 0};
        depth.back = depth.front;
      }
    }
    std::vector<VkPipelineColorBlendAttachmentState> blends;
    std::vector<VkFormat> formats;
    for (const auto& t : d.fragment->targets) {
      VkPipelineColorBlendAttachmentState b{};
      b.colorWriteMask = t.write_mask;
      if (t.blend) {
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
    VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
    rendering.colorAttachmentCount = static_cast<std::uint32_t>(formats.size());
    rendering.pColorAttachmentFormats = formats.data();
    rendering.depthAttachmentFormat = depth_format;
    rendering.stencilAttachmentFormat = stencil_format;
    VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    info.pNext = &rendering;
    info.stageCount = 2;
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
    vkCreateGraphicsPipelines(device, VK_NULL_HANDLE, 1, &info, nullptr, &out);
    return out;
  }
};

void bare_on_one_thread(benchmark::State& state) {
  for (auto _ : state) {
    auto gpu = std::get<gpu::device::Gpu>(gpu::device::Gpu::headless());
    auto [resources, sight] = Renderer::parts(gpu.device, gpu.queue, folder());
    std::vector<Recorded> recorded;
    RECORDING = &recorded;
    REFUSED_STARTS = 3;
    {
      Renderer r = Renderer::with(gpu, std::move(resources), std::move(sight), false);
      make_final_pipeline(r, TextureFormat::bgra8unorm);
      r.overlays.make(gpu, TextureFormat::bgra8unorm);
      r.overlays.make_beside(gpu, TextureFormat::bgra8unorm);
      REFUSED_STARTS = 0;
      RECORDING = nullptr;
      Bare bare{gpu.device.shared->device};
      std::vector<VkPipeline> made;
      for (const auto& rec : recorded) made.push_back(bare.make(rec.descriptor));
      state.counters["pipelines"] = static_cast<double>(made.size());
      for (VkPipeline p : made) vkDestroyPipeline(bare.device, p, nullptr);
      for (auto& [key, stage] : bare.stages) vkDestroyShaderModule(bare.device, stage.first, nullptr);
    }
    gpu.device.poll(gpu_backend::Maintain::wait);
  }
}
BENCHMARK(bare_on_one_thread)->Name("renderer/bare_one_thread")->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(built_on_one_thread)->Name("renderer/one_thread")->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(built_renderer)->Name("renderer/general_threads")->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

struct Drawing {
  gpu::device::Gpu gpu;
  std::optional<Renderer> renderer;
  gpu::device::Offscreen target;
  gpu_backend::BindGroup group;
  std::vector<Kind> kinds;
};

Drawing& drawing() {
  static Drawing d = [] {
    Drawing d{std::get<gpu::device::Gpu>(gpu::device::Gpu::headless())};
    auto [resources, sight] = Renderer::parts(d.gpu.device, d.gpu.queue, folder());
    d.renderer.emplace(Renderer::with(d.gpu, std::move(resources), std::move(sight), false));
    d.target = gpu::device::Offscreen::make(d.gpu.device, 64, 64, TextureFormat::rgba16float);
    // Group 1 of the draws' layouts is the resource store's "picture".
    d.group = d.renderer->resources.white.bind_group;
    for (const auto& [kind, p] : d.renderer->general.pipelines)
      if (kind.shade != 7) d.kinds.push_back(kind);
    return d;
  }();
  return d;
}

// Recorded only: the commands are never submitted.
void layer_draws(benchmark::State& state) {
  Drawing& d = drawing();
  const std::size_t n = d.kinds.size();
  for (auto _ : state) {
    auto e = d.gpu.device.create_command_encoder("bench");
    auto pass = e.begin_render_pass({"bench", {{d.target.view, gpu_backend::LoadOp::clear, gpu_backend::StoreOp::store, {}}},
                                     std::nullopt, std::nullopt});
    for (int i = 0; i < state.range(0); ++i) {
      const auto& p = pipeline_of(d.renderer->general.pipelines, d.kinds[i % n]);
      pass.set_pipeline(p);
      pass.set_bind_group(1, d.group);
      pass.draw(3);
    }
    pass.end();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void direct_draws(benchmark::State& state) {
  Drawing& d = drawing();
  const std::size_t n = d.kinds.size();
  std::vector<std::pair<VkPipeline, VkPipelineLayout>> bare;
  for (const Kind& k : d.kinds) {
    const auto& inner = *d.renderer->general.pipelines.at(k).inner;
    bare.emplace_back(inner.pipeline, inner.layout->layout);
  }
  for (auto _ : state) {
    auto e = d.gpu.device.create_command_encoder("bench");
    auto pass = e.begin_render_pass({"bench", {{d.target.view, gpu_backend::LoadOp::clear, gpu_backend::StoreOp::store, {}}},
                                     std::nullopt, std::nullopt});
    VkCommandBuffer cmd = pass.state->cmd;
    for (int i = 0; i < state.range(0); ++i) {
      const auto& [pipeline, layout] = bare[i % n];
      vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
      vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 1, 1, &d.group.inner->set, 0, nullptr);
      vkCmdDraw(cmd, 3, 1, 0, 0);
    }
    pass.end();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(direct_draws)->Name("draws/direct")->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(layer_draws)->Name("draws/pipeline_of_and_layer")->Arg(4096)->Unit(benchmark::kMicrosecond);

}  // namespace
