// The sewer's fire sheet at full load: one fire step (200 live sparks
// projected and stamped, the 3403-byte grid's cooling pass) and its hand-over
// of all 3200 quads, through a turned camera, once per iteration. The grid
// and the sparks are refilled each iteration (a copy of 10 KB, counted in) so
// that every quad stays lit. "frame_percent" is the share of the console's
// 33 ms frame; "allocations" counts those of the measured calls per iteration.

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include "engine/core/src/scene.hpp"
#include "engine/core/tests/allocation_count.hpp"
#include "game/bench/frame_share.hpp"
#include "game/src/camera/follow.hpp"
#include "game/src/maps/places/map5_s00.hpp"
#include "game/src/world.hpp"
#include "testing/src/data_folder.hpp"

namespace fire_sheet_bench {
namespace {

namespace sewer = game::maps::places::map5_s00;
using game::bench::frame_percent;

struct Sewer {
  std::shared_ptr<game::data::GameData> data =
      std::make_shared<game::data::GameData>(testing::data_folder::game_data());
  game::world::World world{data};
  engine::scene::Frame frame;
  std::array<sewer::Spark, sewer::SPARKS> sparks{};

  Sewer() {
    world.map.name = "map5_s00";
    world.clock.ticks = 1;
    world.clock.delta_time = 68;
    world.projection_distance = 256;
    world.random.state = 1;
    sewer::light_fire(world);
    auto& s = sewer::st(world);
    s.fire_delay = 0;
    for (auto& k : s.sparks) k.delay = -1;  // every spark live
    sparks = s.sparks;
    // A view like the burning scene's: turned -70 degrees, 1000 units from
    // the fire and looking at it.
    const game::maths::Matrix turn{{{1401, 0, -3849}, {0, 4096, 0}, {3849, 0, 1401}}};
    const auto& o = s.fire_origin;
    game::camera::follow::publish(world.view, game::camera::ViewRecord{turn, {o[0] + 940, o[1], o[2] - 342}}, true);
  }
  void refill() {
    auto& s = sewer::st(world);
    s.fire_grid.fill(255);
    s.sparks = sparks;
  }
  void step() {
    sewer::fire_step(world);
    frame.clear();
    sewer::hand_over(world, frame);
  }
};

void BM_FireSheet(benchmark::State& state) {
  Sewer s;
  for (int warm = 0; warm < 40; ++warm) {
    s.refill();
    s.step();
  }
  long made = 0;
  for (auto _ : state) {
    const long before = engine::counted::allocations.load();
    s.refill();
    s.step();
    made += engine::counted::allocations.load() - before;
    benchmark::DoNotOptimize(s.frame.items.size());
  }
  state.counters["frame_percent"] = frame_percent(static_cast<double>(state.iterations()), 1);
  state.counters["items"] = static_cast<double>(s.frame.items.size());
  state.counters["allocations"] = benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(BM_FireSheet);

}  // namespace fire_sheet_bench
