// The last fight's lightning and the endings' light shows at full load.
// BM_BossLightning: 30 growing bolts, a running heat burst over a hot grid
// (a full halo of 1200 cells) and a stream of impact pieces, stepped and
// handed to the frame once per iteration. BM_EndingEffects: 80 glowing
// puffs, 200 flying sparks with the heat spread and bands, a flash, and the
// hand-over. BM_BossIdle is the reference: the same record set up with
// nothing running. BM_LastFight: one frame of the last place's fight at
// its worst: phase 4's lightning, both beams drawn, the hot blast and burst
// spread and handed over (about 4,700 halo quads). "frame_percent" is the share of the console's 33 ms
// frame; "allocations" counts those of the measured calls per iteration.

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include "engine/core/src/scene.hpp"
#include "engine/core/tests/allocation_count.hpp"
#include "game/bench/bench_world.hpp"
#include "game/bench/frame_share.hpp"
#include "game/src/camera/follow.hpp"
#include "game/src/effects/bolts.hpp"
#include "game/src/effects/ending.hpp"
#include "game/src/effects/heat.hpp"
#include "game/src/maps/places/map7_s03.hpp"
#include "game/src/maps/places/map7_s03_beams.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"
#include "testing/src/data_folder.hpp"
#include "testing/src/last_fight_scenes.hpp"

namespace boss_effects_bench {
namespace {

namespace bolts = game::effects::bolts;
namespace ending = game::effects::ending;
using game::bench::frame_percent;

struct Last : game::bench::BenchWorld {
  Last() { testing::last_fight::place(world, *data); }
};

struct Lightning : Last {
  explicit Lightning(bool busy) { testing::last_fight::lightning(world, busy); }
  void refill() { testing::last_fight::lightning_refill(world); }
};

void lightning(benchmark::State& state, bool busy) {
  Lightning l(busy);
  long made = 0;
  for (int warm = 0; warm < 40; ++warm) {
    l.refill();
    bolts::update_boss(l.world);
    bolts::update_burst(l.world);
    l.frame.clear();
    bolts::hand_over(l.world, l.frame);
  }
  for (auto _ : state) {
    l.refill();
    const long before = engine::counted::allocations.load();
    bolts::update_boss(l.world);
    bolts::update_burst(l.world);
    l.frame.clear();
    bolts::hand_over(l.world, l.frame);
    made += engine::counted::allocations.load() - before;
    benchmark::DoNotOptimize(l.frame.items.size());
  }
  state.counters["frame_percent"] = frame_percent(static_cast<double>(state.iterations()), 1);
  state.counters["items"] = static_cast<double>(l.frame.items.size());
  state.counters["allocations"] = benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
}

void BM_BossLightning(benchmark::State& state) { lightning(state, true); }
void BM_BossIdle(benchmark::State& state) { lightning(state, false); }

struct Show : Last {
  Show() { testing::last_fight::light_show(world); }
  void refill() { testing::last_fight::light_show_refill(world); }
};

void BM_EndingEffects(benchmark::State& state) {
  Show s;
  long made = 0;
  for (int warm = 0; warm < 40; ++warm) {
    s.refill();
    ending::frame(s.world, {.effects_on = true, .held = false, .flash = true});
    s.frame.clear();
    ending::hand_over(s.world, s.frame);
    ++s.world.clock.ticks;
  }
  for (auto _ : state) {
    s.refill();
    const long before = engine::counted::allocations.load();
    ending::frame(s.world, {.effects_on = true, .held = false, .flash = true});
    s.frame.clear();
    ending::hand_over(s.world, s.frame);
    made += engine::counted::allocations.load() - before;
    ++s.world.clock.ticks;
    benchmark::DoNotOptimize(s.frame.items.size());
  }
  state.counters["frame_percent"] = frame_percent(static_cast<double>(state.iterations()), 1);
  state.counters["items"] = static_cast<double>(s.frame.items.size());
  state.counters["allocations"] = benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
}

struct Fight : Last {
  Fight() { testing::last_fight::fight(world, *data); }
  void refill() { testing::last_fight::fight_refill(world); }
};

void BM_LastFight(benchmark::State& state) {
  namespace place = game::maps::places::map7_s03;
  Fight l;
  long made = 0;
  const auto one = [&] {
    l.canvas.clear_step();
    place::after_camera(l.world, l.io);
    game::effects::heat::update(l.world.fight.blast, l.world, &l.world.random);
    game::effects::heat::update_burst(l.world.fight.burst, l.world);
    l.frame.clear();
    place::hand_over(l.world, l.frame);
    ++l.world.clock.ticks;
  };
  for (int warm = 0; warm < 40; ++warm) {
    l.refill();
    one();
  }
  for (auto _ : state) {
    l.refill();
    const long before = engine::counted::allocations.load();
    one();
    made += engine::counted::allocations.load() - before;
    benchmark::DoNotOptimize(l.frame.items.size());
  }
  state.counters["frame_percent"] = frame_percent(static_cast<double>(state.iterations()), 1);
  state.counters["items"] = static_cast<double>(l.frame.items.size());
  state.counters["quads_2d"] = static_cast<double>(l.canvas.draws.size());
  state.counters["allocations"] = benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(BM_BossLightning)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BossIdle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LastFight)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EndingEffects)->Unit(benchmark::kMicrosecond);

}  // namespace boss_effects_bench
