// A run of the effects' frame over the synthetic data with a test place
// whose step hook spills blood and starts a fire, a steam vent and running
// water as place scripts do: the frame's effect items every 30 steps and
// the effects' named values against a golden file.

#include <gtest/gtest.h>

#include <array>

#include "engine/core/src/named.hpp"
#include "engine/core/src/scene.hpp"
#include "game/src/camera/follow.hpp"
#include "game/src/effects/blood.hpp"
#include "game/src/effects/slots.hpp"
#include "game/src/effects/starters.hpp"
#include "game/src/maps/places.hpp"
#include "game/src/moments.hpp"
#include "game/tests/effects/effects_fixture.hpp"
#include "game/tests/golden.hpp"
#include "testing/src/frame_items.hpp"

namespace game_effects_run_test {
namespace {

namespace fx = game::effects;

// Each start below waits for one exact tick, so the caller has to pass through the ticks one at a
// time: a run that skipped tick 20 would never light the fire.
void place_step(game::world::World& w) {
  auto& e = w.effects;
  const std::int32_t t = w.clock.ticks;
  // Spills come at ticks 1, 26, 51 and so on to 226, ten in the run, and x moves with the tick
  // from 16040 to 25040 so that they land in different spots.
  if (t % 25 == 1) fx::blood::spill_on(w, 0, 0, 16000 + 40 * t, -2000, 96000, 4, 2);
  if (t == 10) fx::blood::pool_at(w, 20000, 0, 100000, 60, 3, 0);
  if (t == 20) {
    // Heights grow downward, so the top at -8000 lies above the base at 0 and a rising speed is
    // negative.
    e.fire = fx::FireSettings{.name = "shop", .centre_x = 24000, .centre_z = 96000, .drift_scale = 200,
                              .turn_speed = 300, .bits = 12, .rise = -400, .top_y = -8000, .base_y = 0,
                              .half_x = 1500, .half_z = 1500, .shape = 2, .mode = 0, .reach = 40, .narrow = 4,
                              .narrow_share = 8, .brightness = 90};
    fx::fire::start(w);
  }
  if (t == 120) e.fire.mode = 2;
  if (t == 125) {
    // The fire has been in mode 2 since tick 120, so its bits have had steps to go out before the
    // system stops. Masking out one bit keeps the others, among them the place step's own, which
    // this hook needs to be called again.
    e.systems = static_cast<std::uint8_t>(e.systems & ~fx::FIRE_RUNS);
    e.steam = fx::SteamSettings{.centre_x = 18000, .centre_z = 90000, .delay = 4000, .puffs = 6, .top_y = -6000,
                                .base_y = 0, .spread = 400, .rise = -600, .thin_rate = 2048, .size = 30};
    fx::steam::start(w);
  }
  if (t == 180) {
    e.systems = static_cast<std::uint8_t>(e.systems & ~fx::STEAM_RUNS);
    // The points join up: 4000 along x from 16000 reaches the second point at 20000, and 3000
    // along z from 100000 reaches the last at 103000, where the length is 0 and the splashes
    // stand.
    e.water.path = {{.x = 16000, .z = 100000, .y = -2000, .length = 4000, .angle = 1024, .width = 800, .period = 1000,
                     .scroll_speed = 300, .lane_width = 300, .fade = 500, .speed = 128},
                    {.x = 20000, .z = 100000, .y = -2000, .length = 3000, .angle = 0, .width = 800, .period = 1000,
                     .lane_width = 300, .fade = 500, .speed = 128},
                    {.x = 20000, .z = 103000, .y = 0, .length = 0}};
    e.water.flow = 2;
    e.water.lanes = 3;
    e.water.splash_places = {{.x = 20000, .z = 103000, .y = 0, .radius = 400, .height = 600, .duration = 900,
                              .count = 3, .shape = 2}};
    fx::water::start(w);
    fx::water::start_splashes(w, 0);
  }
}

const std::array<game::maps::places::PlaceEntry, 1> PLACES{{{.name = "test_fx", .characters = {}, .step = place_step}}};

TEST(effects_run, a_place_that_bleeds_burns_steams_and_runs_water) {
  game::testing::EffectsWorld w;
  w.floor();
  auto& world = w.world;
  world.places = PLACES;
  world.map.name = "test_fx";
  ::game::camera::follow::publish(world.view, {{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}}, world.view.eye}, true);
  world.view.eye = {1000, -200, 5500};
  world.projection_distance = 256;
  world.corve.x = 16000;
  world.corve.z = 96000;
  world.clock.gravity = 45;
  // A fixed seed makes the random draws, and with them the golden lines, the same in each run.
  world.random.state = 12345;
  fx::enter_map(world, 48, 6);
  // Assigned rather than added, so that the place step is the only system on until the hook starts
  // the others.
  world.effects.systems = fx::PLACE_STEP_RUNS;
  world.effects.blood_arrived = {"blood_0", "blood_4", "blood_6", "blood_shape"};
  world.effects.fire_flakes.ready = world.effects.water_drops.ready = 1;
  engine::scene::Frame frame;
  std::vector<std::string> lines;
  // Of the 241 steps, nine are written out: 0, 30, 60 and so on to 240.
  for (std::int32_t t = 0; t <= 240; ++t) {
    world.clock.ticks = t;
    fx::update(world, w.loads);
    frame.clear();
    fx::slots::hand_over(world, frame);
    if (t % 30 != 0) continue;
    lines.push_back("-- step " + std::to_string(t));
    const auto items = ::testing::frame_items::lines(frame);
    lines.insert(lines.end(), items.begin(), items.end());
    engine::named::Values named;
    for (const auto& v : game::moments::values(world)) {
      // Values outside the effects are left out, so a change to them does not disturb the golden
      // file.
      if (v.first.starts_with("effects.") || v.first.starts_with("acid.")) named.push_back(v);
    }
    lines.push_back(engine::named::moment_line("step", t, named));
  }
  EXPECT_EQ(world.effects.systems & fx::WATER_RUNS, fx::WATER_RUNS);
  game::testing::golden("effect_items.txt", lines);
}

}  // namespace
}  // namespace game_effects_run_test
