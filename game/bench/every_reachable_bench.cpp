// The walk over every picture setting reachable from the page's rows, at
// display heights 0, 1080 and 2160: the settings reached ("settings") and
// the time a setting ("per_setting", in seconds). Beside it the reference:
// the steps alone that the walk takes for as many settings, without the
// seen set, so the ratio shows what keeping the walk's set costs.

#include <benchmark/benchmark.h>

#include "game/src/screens/options/graphics_page.hpp"

namespace every_reachable_bench {
namespace {

namespace page = game::screens::options::graphics_page;

void every_reachable(benchmark::State& state) {
  const auto height = static_cast<std::uint32_t>(state.range(0));
  std::size_t count = 0;
  for (auto _ : state) {
    const auto all = page::every_reachable(engine::picture::Picture{}, height);
    count = all.size();
    benchmark::DoNotOptimize(all.data());
  }
  state.counters["settings"] = static_cast<double>(count);
  state.counters["per_setting"] = benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(every_reachable)->Arg(0)->Arg(1080)->Arg(2160)->Unit(benchmark::kMillisecond);

// The reference: the 28 steps of each setting alone.
void steps_only(benchmark::State& state) {
  const auto height = static_cast<std::uint32_t>(state.range(0));
  const auto all = page::every_reachable(engine::picture::Picture{}, height);
  for (auto _ : state) {
    std::size_t changed = 0;
    for (const auto& p : all) {
      for (int row = 0; row <= 15; ++row) {
        if (row == 1 || row == 11) continue;
        for (int d : {1, -1}) changed += !(page::step_picture(p, row, d, height) == p);
      }
    }
    benchmark::DoNotOptimize(changed);
  }
  state.counters["per_setting"] =
      benchmark::Counter(static_cast<double>(all.size()) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(steps_only)->Arg(0)->Arg(1080)->Arg(2160)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace every_reachable_bench
