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

#include "engine/gpu/src/gpu_backend/inner.hpp"
#include "engine/gpu/src/gpu_backend/shaders.hpp"
#include "engine/gpu/src/gpu_backend/vulkan.hpp"
#include "engine/gpu/src/renderer.hpp"
#include "engine/gpu/bench/bare.hpp"
#include "testing/src/bench_runs.hpp"
#include "testing/src/temp_folder.hpp"

namespace renderer_bench {
namespace {

using namespace gpu::renderer;
using gpu_backend::TextureFormat;

// The benchmark's records, removed with the folder when the program ends.
const std::filesystem::path& folder() {
  static const ::testing::temp_folder::Folder f{"qm-renderer-bench"};
  return f.path();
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
      gpu::bench::Bare bare{gpu.device.shared->device};
      std::vector<VkPipeline> made;
      for (const auto& rec : recorded) made.push_back(bare.make(rec.descriptor));
      state.counters["pipelines"] = static_cast<double>(made.size());
      for (VkPipeline p : made) vkDestroyPipeline(bare.device, p, nullptr);
      for (auto& [key, stage] : bare.stages) vkDestroyShaderModule(bare.device, stage.first, nullptr);
    }
    gpu.device.poll(gpu_backend::Maintain::wait);
  }
}
BENCHMARK(bare_on_one_thread)->Name("renderer/bare_one_thread")->Iterations(::testing::bench_runs::iterations(3))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(built_on_one_thread)->Name("renderer/one_thread")->Iterations(::testing::bench_runs::iterations(3))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(built_renderer)->Name("renderer/general_threads")->Iterations(::testing::bench_runs::iterations(3))->Unit(benchmark::kMillisecond)->UseRealTime();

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

}  // namespace renderer_bench
