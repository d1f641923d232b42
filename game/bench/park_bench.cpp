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
#include "game/bench/frame_share.hpp"
#include "game/src/camera/follow.hpp"
#include "game/src/effects/heat.hpp"
#include "game/src/maps/places/map6_s04.hpp"
#include "game/src/maps/places/map6_s04_glow.hpp"
#include "game/src/maps/places/map6_s04_scenes.hpp"
#include "game/src/world.hpp"
#include "testing/src/data_folder.hpp"

namespace engine::counted {
// The program's allocation count (the replacement operator new lives in one bench source).
inline std::atomic<long> allocations{0};
}  // namespace engine::counted

namespace {

namespace park = game::maps::places::map6_s04;
using game::bench::frame_percent;

// The park's record with its two ramps: byte v is (v, v/2, 255 - v) in the
// glow and (v, v/3, v/4) in the heat.
game::records::maps::Map park_record() {
  game::records::maps::KindTables kind;
  kind.character = "quorvex";
  kind.numbers = {{"glow_colours", {}}, {"heat_colours", {}}};
  for (std::int32_t v = 0; v < 256; ++v) {
    kind.numbers[0].values.push_back(v | ((v / 2) << 8) | ((255 - v) << 16));
    kind.numbers[1].values.push_back(v | ((v / 3) << 8) | ((v / 4) << 16));
  }
  game::records::maps::Map record;
  record.name = "map6_s04";
  record.kind_tables = {kind};
  return record;
}

std::shared_ptr<game::data::GameData> park_data() {
  auto made = std::make_shared<game::data::GameData>(testing::data_folder::game_data());
  made->maps.maps.push_back(park_record());
  return made;
}

struct Park {
  game::world::World world{park_data()};
  engine::scene::Frame frame;
  engine::draw2d::Canvas canvas;

  explicit Park(bool busy) {
    world.map.name = "map6_s04";
    game::camera::follow::publish(world.view, {{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}}, {0, -300, -3000}}, true);
    world.projection_distance = 256;
    world.clock.delta_time = 68;
    world.clock.ticks = 1;
    world.random.state = 1;
    world.place = park::start_map_state();
    auto& s = park::st(world);
    s.glow = park::glow::fresh();
    s.artefact_place = {0, -8192, 20480};
    s.beam_start = {8192, -4096, 40960};
    world.chars.slots.resize(1);
    world.chars.slots[0].position = {16384, 0, 8192};
    if (!busy) return;
    s.glow.phase = 1;
    park::glow::start_quorvex_glow(world);
    park::glow::start_beam(world);
    s.glow.phase = 4;
    park::scenes::start_cloud(s.glow);
    park::scenes::start_air_blast(world);
    world.corve.z = 40960;
    s.stop_blast = park::scenes::make_blast(world, 0, 40960, 16384, 8192);
  }
  // The cloud and the blasts kept hot, as at the scene's height.
  void refill() {
    auto& s = park::st(world);
    for (auto& c : s.glow.cloud_grid) c = 200;
    for (auto* b : {s.air_blast.get(), s.stop_blast.get()}) {
      if (!b) continue;
      for (auto& spark : b->blast.sparks) {
        spark.heat = 255;
        spark.wait = -1;
        spark.place = {0, 0, 0};
      }
    }
    for (auto& g : s.glow.sources) g.size = 0;  // the beam's band starts again
  }
  void step() {
    ++world.clock.ticks;
    canvas.clear_step();
    frame.clear();
    park::scenes::update_blast(world, &park::State::air_blast);
    park::scenes::update_blast(world, &park::State::stop_blast);
    park::glow::pass(world, canvas);
    park::scenes::cloud(world, canvas);
    park::hand_over(world, frame);
  }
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
