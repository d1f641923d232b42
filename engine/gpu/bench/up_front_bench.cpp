// The up-front making for the default settings: the renderer made, the
// settings in force made ahead, their sets asked as the first frames of play
// ask them (and in the full mode the sweep over every setting), then the
// wait of the first picture of play (`wait_up_front`). Against it, the same
// pipelines made by bare Vulkan calls from the same GLSL on as many threads
// as the builder pool has. The mode is the process's: run once per value of
// UP_FRONT (off, simple, full), and under `taskset -c 0,1` for two cores.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/core/src/processors.hpp"
#include "engine/gpu/bench/bare.hpp"
#include "engine/gpu/src/renderer.hpp"
#include "engine/gpu/src/renderer/hdr.hpp"
#include "testing/src/bench_runs.hpp"
#include "testing/src/temp_folder.hpp"

namespace up_front_bench {
namespace {

using namespace gpu::renderer;
using gpu_backend::TextureFormat;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t WIDTH = 1280, HEIGHT = 720;
constexpr TextureFormat OUTPUT = TextureFormat::bgra8unorm;

// The benchmark's records, removed with the folder when the program ends.
const std::filesystem::path& folder() {
  static const ::testing::temp_folder::Folder f{"qm-up-front-bench"};
  return f.path();
}

Mix in_force() {
  Mix m;
  m.names = {"in force"};
  m.picture = starting_picture();
  return m;
}

struct Run {
  gpu::device::Gpu gpu;
  std::optional<Renderer> renderer;
  double waited_ms = 0;
};

// Everything up to the first picture of play; the seconds it took.
double up_front(Run& run) {
  auto [resources, sight] = Renderer::parts(run.gpu.device, run.gpu.queue, folder());
  const auto start = Clock::now();
  run.renderer.emplace(Renderer::with(run.gpu, std::move(resources), std::move(sight), false));
  Renderer& r = *run.renderer;
  const Mix m = in_force();
  make_ahead(r, OUTPUT, false, m.looks);
  // Kept, so that every set made can be counted and made again bare.
  r.prepare_also({m}, WIDTH, HEIGHT, true);
  for (const Prepared& p : r.prepared_of(m, WIDTH, HEIGHT, OUTPUT)) {
    r.marking = true;
    r.ask_keys(r.set_keys(p));
    r.marking = false;
    r.up_front.drawn.push_back(p);
  }
  const auto waiting = Clock::now();
  r.wait_up_front();
  const auto end = Clock::now();
  run.waited_ms = std::chrono::duration<double, std::milli>(end - waiting).count();
  return std::chrono::duration<double>(end - start).count();
}

// The descriptors of every variant the run made, as its askers built them.
std::vector<Recorded> descriptors(Renderer& r) {
  std::vector<Recorded> recorded;
  RECORDING = &recorded;
  const auto& d = r.gpu.device;
  const std::uint8_t both = fit_mode() == 1;
  for (const auto& [key, made] : r.scene_cache.made) {
    const auto& [paths, hdr, marks] = key;
    scene_pipelines(d, r.scene_module, r.scene_layouts, r.depth_format, 0, hdr, paths, both ? 2 : marks, std::nullopt);
  }
  for (const auto& [key, made] : r.area_marks_cache.made)
    area_mark_pipelines(d, r.scene_module, r.scene_layouts, r.depth_format, std::get<0>(key), std::get<1>(key), false);
  for (const auto& [key, made] : r.ordered_cache.made)
    ordered_pipelines(d, r.scene_module, r.scene_layouts, r.depth_format, key, nullptr);
  for (const auto& [key, made] : r.grade_cache.made)
    grade_pipeline(d, r.output_module, r.grade_layout, std::get<1>(key), false);
  for (const auto& [key, made] : r.final_cache.made) {
    const auto& [format, hdr, paths] = key;
    final_pipeline(d, r.output_module, r.final_layout, format, paths, false, "fs_final", linear_target(format));
  }
  for (const auto& [key, made] : r.shown_cache.made) {
    const auto& [format, hdr, paths] = key;
    shown_pipeline(d, r.output_module, r.grade_layout, format, paths, false, "fs_shown", linear_target(format));
  }
  RECORDING = nullptr;
  return recorded;
}

void wait_up_front(benchmark::State& state) {
  for (auto _ : state) {
    Run run{std::get<gpu::device::Gpu>(gpu::device::Gpu::headless())};
    state.SetIterationTime(up_front(run));
    state.counters["waited_ms"] = run.waited_ms;
    state.counters["variants"] = static_cast<double>(run.renderer->programs().first);
    state.counters["sets"] = static_cast<double>(run.renderer->sets_count());
    run.renderer.reset();
    run.gpu.device.poll(gpu_backend::Maintain::wait);
  }
}

// The same pipelines with direct calls on the pool's number of threads, each
// taking the next descriptor; the renderer's own construction counted alike.
void bare_threads(benchmark::State& state) {
  const unsigned threads = pool_size(engine::processors::usable());
  for (auto _ : state) {
    Run run{std::get<gpu::device::Gpu>(gpu::device::Gpu::headless())};
    up_front(run);
    const std::vector<Recorded> recorded = descriptors(*run.renderer);
    // The construction's own pipelines, recorded the same way.
    std::vector<Recorded> built;
    {
      auto [resources, sight] = Renderer::parts(run.gpu.device, run.gpu.queue, folder());
      RECORDING = &built;
      REFUSED_STARTS = 3;
      Renderer again = Renderer::with(run.gpu, std::move(resources), std::move(sight), false);
      make_final_pipeline(again, OUTPUT);
      again.overlays.make(run.gpu, OUTPUT);
      again.overlays.make_beside(run.gpu, OUTPUT);
      REFUSED_STARTS = 0;
      RECORDING = nullptr;
    }
    gpu::bench::Bare bare{run.gpu.device.shared->device};
    std::vector<VkPipeline> made(recorded.size() + built.size(), VK_NULL_HANDLE);
    std::atomic<std::size_t> next{0};
    const auto start = Clock::now();
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
      workers.emplace_back([&] {
        for (std::size_t i = next++; i < made.size(); i = next++)
          made[i] = bare.make(i < built.size() ? built[i].descriptor : recorded[i - built.size()].descriptor);
      });
    for (auto& w : workers) w.join();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    state.counters["variants"] = static_cast<double>(recorded.size());
    state.counters["pipelines"] = static_cast<double>(made.size());
    for (VkPipeline p : made) vkDestroyPipeline(bare.device, p, nullptr);
    for (auto& [key, stage] : bare.stages) vkDestroyShaderModule(bare.device, stage.first, nullptr);
    run.renderer.reset();
    run.gpu.device.poll(gpu_backend::Maintain::wait);
  }
}

BENCHMARK(wait_up_front)->Name("up_front/wait")->Iterations(::testing::bench_runs::iterations(3))->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(bare_threads)->Name("up_front/bare_threads")->Iterations(::testing::bench_runs::iterations(3))->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace up_front_bench
