// The frame loop's own cost per refresh at a 240 Hz screen: reading no
// controllers, the frame clock, a hand-over of an empty frame about every
// fourth refresh, the blend and the call to draw; the game and the drawing
// do nothing.

#include <benchmark/benchmark.h>

#include "engine/platform/src/looping.hpp"

namespace looping_bench {
namespace {

using platform::looping::Instant;

class Idle final : public platform::runner::Game {
 public:
  bool step(platform::runner::StepArgs args) override {
    args.host.elapsed = 0;
    return false;
  }
  bool ready() override { return true; }
};

class Blank final : public platform::runner::Draw {
 public:
  void draw(const platform::runner::DrawArgs& args) override { benchmark::DoNotOptimize(args.blend); }
  void handed_over(const engine::scene::Frame&) override {}
  bool ready_for(const platform::runner::Runner&) override { return true; }
};

void BM_FrameLoopRefreshAt240Hz(benchmark::State& state) {
  auto looping = platform::looping::Looping::window(
      {std::make_unique<platform::runner::NoControllers>(), std::make_unique<Idle>(), std::make_unique<Blank>()});
  const std::chrono::nanoseconds refresh(1'000'000'000 / 240);
  std::int64_t j = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(looping.frame({Instant{refresh * j}, Instant{refresh * (j + 1)}}));
    ++j;
  }
  state.counters["steps_per_refresh"] = benchmark::Counter(static_cast<double>(looping.runner.counters.steps) /
                                                           static_cast<double>(looping.runner.counters.callbacks));
}
BENCHMARK(BM_FrameLoopRefreshAt240Hz);

}  // namespace

}  // namespace looping_bench
