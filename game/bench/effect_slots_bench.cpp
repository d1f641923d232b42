// The effect slot list at full load: 300 busy slots of mixed kinds (blood
// stains, drops and pools, gun smoke, glass, slime, acid, fire bits, steam
// puffs, running water and splashes) stepped and handed to the frame once
// per iteration, the slots put back as they were before each step.
// "frame_percent" is the share of the console's 33 ms frame; "allocations"
// counts the hand-over's per iteration (0 once the frame's lists are warm).
// BM_EffectSlotsIdle is the reference: the same list with every slot free.

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include "engine/core/src/scene.hpp"
#include "engine/core/tests/allocation_count.hpp"
#include "game/bench/frame_share.hpp"
#include "game/src/effects.hpp"
#include "game/src/effects/slots.hpp"
#include "game/src/world.hpp"
#include "testing/src/effect_slots_scene.hpp"

namespace effect_slots_bench {
namespace {

namespace fx = game::effects;
using game::bench::frame_percent;

struct Busy : testing::effect_slots::Busy {
  explicit Busy(bool busy) : testing::effect_slots::Busy(busy) { step(); }
  void step() {
    refill();
    fx::slots::step_on(world, c);
    frame.clear();
    fx::slots::hand_over(world, frame);
  }
};

void run(benchmark::State& state, bool busy) {
  Busy b(busy);
  long handing = 0;
  for (auto _ : state) {
    b.refill();
    fx::slots::step_on(b.world, b.c);
    b.frame.clear();
    const long before = engine::counted::allocations.load();
    fx::slots::hand_over(b.world, b.frame);
    handing += engine::counted::allocations.load() - before;
    benchmark::DoNotOptimize(b.frame.items.size());
  }
  state.counters["frame_percent"] = frame_percent(static_cast<double>(state.iterations()), 1);
  state.counters["items"] = static_cast<double>(b.frame.items.size());
  state.counters["allocations"] = benchmark::Counter(static_cast<double>(handing), benchmark::Counter::kAvgIterations);
}

void BM_EffectSlotsBusy(benchmark::State& state) { run(state, true); }
void BM_EffectSlotsIdle(benchmark::State& state) { run(state, false); }

}  // namespace

BENCHMARK(BM_EffectSlotsBusy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EffectSlotsIdle)->Unit(benchmark::kMicrosecond);

}  // namespace effect_slots_bench
