// The park's artefact scene at its busiest: the beam's 50 sparks and the
// artefact's glow stamped into the glow grid, the ribbon handed over, the
// smoke cloud stepped, spread and drawn over a hot grid (up to 960 quads),
// and two heat blasts stepped and handed over, once per iteration.
// BM_ParkQuiet is the reference: the same scene with nothing running.
// "frame_percent" is the share of the console's 33 ms frame; "allocations"
// counts those of the measured calls per iteration.

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/scene.hpp"
#include "engine/core/tests/allocation_count.hpp"
#include "game/bench/frame_share.hpp"
#include "game/src/world.hpp"
#include "testing/src/data_folder.hpp"
#include "testing/src/park_scene.hpp"

namespace park_bench {
namespace {

using game::bench::frame_percent;

std::shared_ptr<game::data::GameData> park_data() {
  auto made = std::make_shared<game::data::GameData>(testing::data_folder::game_data());
  made->maps.maps.push_back(testing::park::record());
  return made;
}

struct Park {
  game::world::World world{park_data()};
  engine::scene::Frame frame;
  engine::draw2d::Canvas canvas;

  explicit Park(bool busy) { testing::park::artefact_scene(world, busy); }
  void refill() { testing::park::refill(world); }
  void step() { testing::park::step(world, frame, canvas); }
};

void run(benchmark::State& state, bool busy) {
  Park p(busy);
  for (int warm = 0; warm < 40; ++warm) {
    p.refill();
    p.step();
  }
  long made = 0;
  for (auto _ : state) {
    p.refill();
    const long before = engine::counted::allocations.load();
    p.step();
    made += engine::counted::allocations.load() - before;
    benchmark::DoNotOptimize(p.frame.items.size());
  }
  state.counters["frame_percent"] = frame_percent(static_cast<double>(state.iterations()), 1);
  state.counters["items"] = static_cast<double>(p.frame.items.size());
  state.counters["draws"] = static_cast<double>(p.canvas.draws.size());
  state.counters["allocations"] = benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
}

void BM_ParkArtefactScene(benchmark::State& state) { run(state, true); }
void BM_ParkQuiet(benchmark::State& state) { run(state, false); }

}  // namespace

BENCHMARK(BM_ParkArtefactScene);
BENCHMARK(BM_ParkQuiet);

}  // namespace park_bench
