// The weather at its largest: snow map 21's pool of 450 particles, all of
// them falling flakes (heavy snow, twice the layer unit), stepped once per iteration
// (BM_WeatherStep) and handed to the frame (BM_WeatherHandOver), over the
// synthetic data's flat floor. "frame_percent" is the share of the
// console's 33 ms frame; "allocations" counts the allocations per iteration
// (0 once warm). BM_WeatherIdle is the reference: a map without weather.

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/loads.hpp"
#include "engine/core/src/save_files.hpp"
#include "engine/core/src/scene.hpp"
#include "engine/core/src/settings.hpp"
#include "engine/core/tests/allocation_count.hpp"
#include "game/bench/bench_world.hpp"
#include "game/bench/frame_share.hpp"
#include "game/src/camera/follow.hpp"
#include "game/src/effects.hpp"
#include "game/src/effects/particles.hpp"
#include "game/src/maps.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"
#include "testing/src/effect_slots_scene.hpp"

namespace weather_bench {
namespace {

using game::bench::frame_percent;

struct Snowing : game::bench::BenchWorld {
  explicit Snowing(const char* map) {
    testing::effect_slots::lay_town_chunk(world);
    world.map.name = map;
    world.places = {};
    world.clock.ticks = 1;
    world.clock.delta_time = 136;
    game::camera::follow::publish(world.view, {{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}}, {0x800, -0x100, 0x800}}, true);
    world.projection_distance = 256;
    world.effects.weather.system = 0x5B40;  // heavy snow: 2w flakes
    game::maps::run_particles(world, io, 0);
    auto& pool = world.effects.particles;
    pool.layer_count = {450, 0};
    for (std::size_t k = 0; k < pool.particles.size(); ++k) {
      auto& p = pool.particles[k];
      p.state = 1;
      p.kind = static_cast<std::uint8_t>(k & 1);
      p.x = static_cast<std::int32_t>((k * 977) % 0x8000) - 0x4000;
      p.z = static_cast<std::int32_t>((k * 571) % 0x4000) - 0x2000;
      p.y = -static_cast<std::int32_t>((k * 331) % 0x6000);
      p.tail_x = p.x;
      p.tail_z = p.z;
      p.tail_y = p.y - 512;
      p.speed = 100;
    }
    for (int i = 0; i < 4; ++i) step();
  }
  void step() {
    ++world.clock.ticks;
    game::maps::run_particles(world, io, 1);
  }
};

void BM_WeatherStep(benchmark::State& state) {
  Snowing s("map7_s03");
  const auto start = s.world.effects.particles;
  long allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    s.world.effects.particles = start;  // the same particles each time
    state.ResumeTiming();
    const long before = engine::counted::allocations.load();
    s.step();
    allocations += engine::counted::allocations.load() - before;
  }
  state.counters["frame_percent"] = frame_percent(static_cast<double>(state.iterations()), 1);
  state.counters["allocations"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WeatherStep);

void BM_WeatherHandOver(benchmark::State& state) {
  Snowing s("map7_s03");
  long allocations = 0;
  std::size_t items = 0;
  s.frame.clear();
  game::effects::particles::hand_over_weather(s.world, s.frame);  // warms the frame's lists
  for (auto _ : state) {
    s.frame.clear();
    const long before = engine::counted::allocations.load();
    game::effects::particles::hand_over_weather(s.world, s.frame);
    allocations += engine::counted::allocations.load() - before;
    items = s.frame.items.size();
  }
  state.counters["frame_percent"] = frame_percent(static_cast<double>(state.iterations()), 1);
  state.counters["allocations"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
  state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_WeatherHandOver);

void BM_WeatherIdle(benchmark::State& state) {
  Snowing s("map9_s00");
  for (auto _ : state) s.step();
  state.counters["frame_percent"] = frame_percent(static_cast<double>(state.iterations()), 1);
}
BENCHMARK(BM_WeatherIdle);

}  // namespace

}  // namespace weather_bench
