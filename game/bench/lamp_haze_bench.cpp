// The lighthouse's lamp-room haze: one place step (2048 cells stepped, the
// quad list rebuilt) and its hand-over to the frame. BM_LampHaze: the haze
// as it runs, seeded and stepped a while first. BM_LampHazeFull: every live
// cell of the eight layers rising at once, so that every grid square makes
// a quad (2048 handed over). "frame_percent" is the share of the console's
// 33 ms frame; "allocations" counts those of the measured calls per
// iteration.

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include "engine/core/src/scene.hpp"
#include "engine/core/tests/allocation_count.hpp"
#include "game/bench/frame_share.hpp"
#include "game/src/maps/places/map6_s02.hpp"
#include "game/src/world.hpp"
#include "testing/src/data_folder.hpp"

namespace lamp_haze_bench {
namespace {

namespace lighthouse = game::maps::places::map6_s02;
using game::bench::frame_percent;

struct Lamp {
  std::shared_ptr<game::data::GameData> data =
      std::make_shared<game::data::GameData>(testing::data_folder::game_data());
  game::world::World world{data};
  engine::scene::Frame frame;

  Lamp() {
    world.map.name = "map6_s02";
    game::maps::start_state(world);
    world.clock.delta_time = 68;
    world.random.state = 1;
    lighthouse::start_glow(world, true);
  }
  void step() {
    ++world.clock.ticks;
    lighthouse::beam_step(world);
    frame.clear();
    lighthouse::hand_over(world, frame);
  }
  // Every live cell a quarter of the way up, all rising at the same rate.
  void fill() {
    auto& s = lighthouse::st(world);
    for (std::size_t layer = 0; layer < 8; ++layer) {
      for (std::size_t row = 1; row < 16; ++row) {
        for (std::size_t col = 1; col < 16; ++col) s.haze[layer * 256 + row * 16 + col] = 0x20000;
      }
    }
    s.rates.fill(0x100000);
  }
};

void run(benchmark::State& state, bool full) {
  Lamp l;
  long made = 0;
  for (int warm = 0; warm < 120; ++warm) {
    if (full) l.fill();
    l.step();
  }
  for (auto _ : state) {
    if (full) l.fill();
    const long before = engine::counted::allocations.load();
    l.step();
    made += engine::counted::allocations.load() - before;
    benchmark::DoNotOptimize(l.frame.items.size());
  }
  state.counters["frame_percent"] = frame_percent(static_cast<double>(state.iterations()), 1);
  state.counters["items"] = static_cast<double>(l.frame.items.size());
  state.counters["allocations"] = benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
}

void BM_LampHaze(benchmark::State& state) { run(state, false); }
void BM_LampHazeFull(benchmark::State& state) { run(state, true); }

}  // namespace

BENCHMARK(BM_LampHaze);
BENCHMARK(BM_LampHazeFull);

}  // namespace lamp_haze_bench
