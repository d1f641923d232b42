// One free-control step of the player aiming a gun at a creature in range
// over the fixtures' centre chunk: the legs in their aimed walk, the upper
// body's aim at the held target (which looks for its target again, the
// player having moved) and the aim control, in nanoseconds a step. The
// "frame_percent" counter gives one step as a percentage of the console's
// 33 ms frame. BM_FreeStand is the reference: the same step standing with no
// weapon raised.

#include <benchmark/benchmark.h>

#include <memory>

#include "game/bench/frame_share.hpp"
#include "game/src/corve.hpp"
#include "game/src/corve/logic.hpp"
#include "game/src/corve/sounds.hpp"
#include "game/src/world.hpp"
#include "testing/src/chunk_fixtures.hpp"
#include "testing/src/data_folder.hpp"

namespace free_bench {
namespace {

namespace df = testing::data_folder;
using game::bench::frame_percent;

struct Quiet final : game::corve::sounds::Sinks {
  void play_at(std::uint32_t, const game::corve::sounds::Point&, std::int32_t, std::uint32_t) override {}
  void play_with_pitch(std::uint32_t, std::int32_t, std::int32_t, std::int32_t) override {}
  std::int32_t stereo_balance(const game::corve::sounds::Point&) override { return 0; }
  std::int32_t volume_at_distance(const game::corve::sounds::Point&, std::int32_t level) override { return level; }
  void request(std::uint32_t) override {}
  void vibrate(std::int32_t, std::int32_t) override {}
};

struct Scene {
  game::world::World world{std::make_shared<game::data::GameData>(df::game_data())};
  Quiet sinks;
  std::int32_t target_id = 0;

  Scene() {
    world.clock.delta_time = world.clock.delta_time_uncapped = 136;
    world.map.physics.flags = 0xFFFF;
    auto& chunks = world.map.chunks;
    chunks.slots.resize(1);
    auto& s = chunks.slots[0];
    s.content.emplace();
    s.content->name = "C0";
    s.content->chunk = df::town_chunk(0, 0);
    chunks.grid[{0, 0}] = 0;
    auto& c = world.corve;
    c.health = game::corve::FULL_HEALTH;
    c.x = c.z = 3000 * 16;
    c.status_rows[0].resize(1);
    world.held.weapon = 32;
    world.held.count = 10;
    world.save.equipped_weapon = 160;
    auto& creature = game::chars::spawn::fresh(world.chars, 2);
    creature.kind = 10;
    creature.position = {c.x, 0, c.z + 4000};
    creature.health = 4096;
    creature.shape.values[0] = -1600;
    creature.shape.values[2] = 1600;
    creature.shape.values[4] = creature.shape.values[5] = 400;
    creature.shape.kind = 2;
    target_id = creature.id;
  }
  // The aimed walk at the held target, the player one step on from where he was.
  void aiming() {
    auto& c = world.corve;
    c.control_state = 1;
    c.upper_state = 20;
    c.upper_step = 1;
    c.lower_state = 21;
    c.lower_started = 1;
    c.lower_anim.status = 5;
    c.lower_anim.keyframe = 5;
    c.aiming = 1;
    c.forward = 1;
    c.target = {1, target_id};
    c.previous = {c.x, c.y, c.z - 100};
    c.aim.target_place = world.chars.slots[2].position;
  }
  void standing() {
    auto& c = world.corve;
    c.control_state = 0;
    c.upper_state = c.lower_state = 0;
    c.aiming = 0;
    c.state_timer = 0;
    world.held.weapon = -1;
  }
};

void BM_FreeAimingStep(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    scene.aiming();
    game::corve::logic::free(scene.world, scene.sinks);
    benchmark::DoNotOptimize(scene.world.corve.aim_heading);
  }
  state.counters["frame_percent"] = frame_percent(static_cast<double>(state.iterations()), 1);
}
BENCHMARK(BM_FreeAimingStep);

void BM_FreeStand(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    scene.standing();
    game::corve::logic::free(scene.world, scene.sinks);
    benchmark::DoNotOptimize(scene.world.corve.step_speed);
  }
  state.counters["frame_percent"] = frame_percent(static_cast<double>(state.iterations()), 1);
}
BENCHMARK(BM_FreeStand);

}  // namespace

}  // namespace free_bench
