// On the software driver, a refresh whose picture repeats the one on screen
// (shown from the held picture: one full-screen copy) beside the same
// refresh drawn (a menu-like 2D screen over an empty scene) at the window's
// 896 × 672; the aim is a quarter or less.

#include <benchmark/benchmark.h>

#include "app/src/window/screen.hpp"
#include "engine/gpu/src/again.hpp"
#include "engine/gpu/src/renderer.hpp"
#include "engine/gpu/src/renderer/frame.hpp"
#include "testing/src/temp_folder.hpp"

namespace again_bench {
namespace {

using namespace gpu::renderer;
using quellmoor_vantorel::window::PICTURE_FORMAT;

constexpr std::uint32_t W = 896, H = 672;

struct Refresh {
  const ::testing::temp_folder::Folder folder{"qm-again-bench"};  // outlives the renderer
  gpu::device::Gpu gpu = std::get<gpu::device::Gpu>(gpu::device::Gpu::headless());
  Renderer renderer = [this] {
    auto [resources, sight] = Renderer::parts(gpu.device, gpu.queue, folder);
    return Renderer::with(gpu, std::move(resources), std::move(sight), false);
  }();
  gpu::again::Again again = gpu::again::Again::make(gpu.device, PICTURE_FORMAT);
  engine::draw2d::Canvas canvas;
  gpu::device::Offscreen out = gpu::device::Offscreen::make(gpu.device, W, H, PICTURE_FORMAT);

  Refresh() {
    for (int i = 0; i < 200; ++i) {
      engine::draw2d::Draw d;
      d.kind = engine::draw2d::Kind::Rectangle;
      d.rect = {(i * 13) % 300, (i * 7) % 210, 8 + i % 12, 8 + i % 10};
      d.colour = {static_cast<std::uint8_t>(i), 80, 160};
      canvas.draws.push_back(d);
    }
  }
};

void BM_RefreshDrawn(benchmark::State& state) {
  Refresh r;
  const DrawingTarget target{r.out.view, PICTURE_FORMAT, W, H};
  engine::scene::Frame frame;
  for (auto _ : state) {
    draw_as(r.renderer, frame, r.canvas, target, 0, true);
    r.gpu.device.poll(gpu_backend::Maintain::wait);
  }
}
BENCHMARK(BM_RefreshDrawn)->Unit(benchmark::kMillisecond);

void BM_RefreshShownAgain(benchmark::State& state) {
  Refresh r;
  // The first repeat makes the held picture; the next ones show it.
  (void)r.again.way(r.gpu.device, true, {W, H});
  for (auto _ : state) {
    const auto way = r.again.way(r.gpu.device, true, {W, H});
    if (way.is != gpu::again::Way::Is::again) state.SkipWithError("the held picture was not kept");
    r.again.show(r.gpu.device, r.gpu.queue, r.out.view);
    r.gpu.device.poll(gpu_backend::Maintain::wait);
  }
}
BENCHMARK(BM_RefreshShownAgain)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace again_bench
