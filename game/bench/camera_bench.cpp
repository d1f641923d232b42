// One step of the camera (its run over five roads, the player walking and
// one creature near) and one step of the light (a ranged blend, the
// flashlight fading, the fog table and the flare), in nanoseconds a step;
// the "frame_percent" counter gives a step as a percentage of the
// console's 33 ms frame.

#include <benchmark/benchmark.h>

#include <memory>

#include "game/src/environment.hpp"
#include "game/src/world.hpp"
#include "game/tests/camera_fixture.hpp"

namespace camera_bench {
namespace {

namespace pr = game::environment::presets;
using game::testing::road;

constexpr double FRAME_SECONDS = 0.033;

benchmark::Counter frame_percent(double iterations) {
  return benchmark::Counter(iterations * FRAME_SECONDS / 100.0,
                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

std::vector<game::camera::CameraRoad> roads() {
  return {road({-200, 0, -40, 40}, {-220, 20, -60, 60}), road({0, 200, -40, 40}, {-20, 220, -60, 60}),
          road({60, 120, 40, 100}, {40, 140, 20, 120}, 2), road({200, 300, -40, 40}, {180, 320, -60, 60}, 0, 1),
          road({300, 400, -40, 40}, {280, 420, -60, 60}, 1, 2)};
}

void camera_run(benchmark::State& state) {
  game::testing::CameraRig r(roads());
  game::camera::Sighted creature;
  creature.id = 1;
  creature.kind = 3;
  creature.health = 100;
  r.sighted = {creature};
  std::int32_t x = -40000;
  for (auto _ : state) {
    x = x > 100000 ? -40000 : x + 900;
    r.at(x, 0, 1024);
    r.sighted[0].x = x + 8000;
    r.cam.subject_speed = 3000;
    benchmark::DoNotOptimize(r.step());
  }
  state.counters["frame_percent"] = frame_percent(static_cast<double>(state.iterations()));
}
BENCHMARK(camera_run);

void environment_update(benchmark::State& state) {
  auto data = std::make_shared<game::data::GameData>(::testing::data_folder::game_data());
  auto& light = data->tables3d.light;
  pr::LightPreset a, b;
  a.fog_distance = 65536;
  a.fog_mode = 1;
  a.flags = pr::DARK | pr::FLARE;
  a.light_kind = 1;
  b = a;
  b.fog_distance = 30000;
  b.light_kind = 2;
  light.presets = {a, b};
  for (std::size_t i = 0; i < light.fog_curve.size(); ++i) light.fog_curve[i] = static_cast<std::int32_t>(16 * i);
  game::world::World world(data);
  world.clock.delta_time = 68;
  world.view.matrix = game::anim::bones::IDENTITY;
  world.view.eye = {0, 0, -1000};
  world.environment.spot_gain = 4096;
  world.environment.origin_on_bone = 1;
  world.environment.direction_flags = 1;
  world.environment.change_presets(light.presets, 0, 1, {1, 0, 1 << 20});
  std::int32_t step = 0;
  for (auto _ : state) {
    world.map.light_on = (++step & 64) != 0;
    game::environment::environment_update(world);
    benchmark::DoNotOptimize(world.scene_light);
  }
  state.counters["frame_percent"] = frame_percent(static_cast<double>(state.iterations()));
}
BENCHMARK(environment_update);

}  // namespace

}  // namespace camera_bench
