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

namespace engine::counted {
// The program's allocation count (the replacement operator new lives in one bench source).
inline std::atomic<long> allocations{0};
}  // namespace engine::counted

namespace {

namespace bolts = game::effects::bolts;
namespace ending = game::effects::ending;
using game::bench::frame_percent;

struct Last : game::bench::BenchWorld {
  Last() {
    game::records::maps::Map m;
    m.name = "map7_s03";
    game::records::maps::KindTables t;
    t.character = "broodel";
    game::records::maps::KindNumbers heat{"heat_colours", {}};
    for (std::int32_t i = 0; i < 256; ++i) heat.values.push_back(i | ((i / 2) << 8) | ((i / 4) << 16));
    t.numbers.push_back(heat);
    m.kind_tables.push_back(t);
    data->maps.maps.push_back(m);
    // The bolts' thunder (sounds 1680 to 1683) is in the effect table, as on a
    // disc: a sound past the table logs a line, and so allocates, every strike.
    constexpr std::size_t THUNDER_END = 1684 - game::data::FIRST_EFFECT;
    if (data->sounds.sound_effects.size() < THUNDER_END) data->sounds.sound_effects.resize(THUNDER_END);
    world.map.name = "map7_s03";
    world.clock.ticks = 1;
    world.clock.delta_time = 68;
    world.projection_distance = 256;
    game::camera::follow::publish(world.view, {{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}}, {0, -300, -3000}}, true);
    world.random.state = 1;
  }
};

struct Lightning : Last {
  explicit Lightning(bool busy) {
    auto& b = world.effects.bolts;
    b.owner = 1;
    b.harmless = 1;
    b.pictures_ready = 1;
    bolts::start_bolts(world);
    if (!busy) return;
    for (std::int32_t i = 0; i < 30; ++i) {
      bolts::Point start{-20000 + 1300 * i, -8192, 0};
      bolts::cutscene_bolt(world, start, {20000 - 1300 * i, -4096, 30000}, 1228, 4096);
    }
    b.burst_origin = {0, -300, 0};
    b.burst_time = 1;
    bolts::update_burst(world);
    b.heat.assign(b.heat.size(), 255);
  }
  void refill() {
    auto& b = world.effects.bolts;
    for (auto& bolt : b.list) {
      if (bolt.kind == 0) continue;
      bolt.active = 1;
      bolt.time_left = 2048;
      bolt.tail = 0;
      for (auto& p : bolt.points) p.colour = 0xC0C0C0;
    }
    if (b.burst_time != 0) {
      b.burst_time = 2;
      for (auto& s : b.sparks) s.heat = 255;
      bolts::burst(world, {0, -4096, 4096}, true);
    }
  }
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
  Show() {
    auto& e = world.effects.ending;
    world.view.eye = {35840, -300, -24000};
    ending::start_particles(world);
    ending::clear_sparks(world);
    e.spark_base = {35840, -300, -14080};
    for (std::size_t i = 0; i < e.particles.size(); ++i) {
      auto& p = e.particles[i];
      p.active = 1;
      p.kind = 2;
      p.phase = 1;
      p.mode = 1;
      p.anim = 36 + i % 8;
      p.size = 4096;
      p.brightness = 128;
      p.timer = 1 << 30;
      p.serial = static_cast<std::uint32_t>(i);
      p.x = 35840 * 16 - 262144 + static_cast<std::int32_t>(i) * 800 - 32000;
      p.z = -14080 * 16 + 262144;
    }
  }
  void refill() {
    auto& e = world.effects.ending;
    for (std::size_t i = 0; i < e.sparks.size(); ++i) {
      auto& s = e.sparks[i];
      const auto k = static_cast<std::int32_t>(i);
      s = ending::EndingSpark{(k % 20) * 1600 - 16000, 18433 + (k / 20) * 900, (k % 7) * 4000 - 14000,
                              (k % 9) * 900 - 4000, -2000, 1000, 4095, 4096, -1, 1};
    }
    e.flash_count = 2;
  }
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
  Fight() {
    namespace place = game::maps::places::map7_s03;
    world.view.eye = {35763, -600, -26800};
    world.chars.slots.resize(5);
    world.chars.slots[1].position = {573440, 0, -405504};
    world.chars.slots[2].position = {573440, 0, -409600};
    world.chars.slots[4].position = {572211, 0, -409600};
    world.effects.bolts.pictures_ready = 1;
    auto& f = world.fight;
    f.phase = 4;
    f.count = 1;
    f.clock = 80000;  // the highest bolt chance
    bolts::start_bolts(world);
    place::beams::aim(world, 6);
    f.beams[1] = f.beams[0];
    f.beams[1].start[0] += 2048;
    game::effects::heat::start(f.blast, *data, world.random, 572211, -405504, 572211, -409600);
    game::effects::heat::start_burst(f.burst, *data, world.random, {572211, -4096, -409600});
  }
  void refill() {
    auto& f = world.fight;
    f.blast.grid.assign(f.blast.grid.size(), 200);
    f.burst.grid.assign(f.burst.grid.size(), 200);
    f.beam_on = 0;  // the beams stay as set
  }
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
