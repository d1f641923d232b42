#include "game/src/maps/places/map5_s00.hpp"

#include "game/src/corve.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/fade.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/pickups.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map5_s00 {
namespace {

constexpr std::uint32_t LADDER_PICTURE = 0x2;  // scene flags
constexpr std::int16_t CLIMB_HEADING = static_cast<std::int16_t>(0xFC00);
constexpr std::int32_t CLIMB_FADE = 6144;
constexpr std::int32_t DARK_WAIT = 4096, CLIMB_TIME = 15564;

// The player rises by a speed over the step's time.
void rise(world::World& world, std::int32_t speed) {
  const std::int64_t y = std::int64_t{world.corve.y} + ((std::int64_t{world.clock.delta_time} * speed) >> 12);
  world.corve.y = static_cast<std::int32_t>(static_cast<std::uint32_t>(y));
}

}  // namespace

State& st(world::World& world) { return held<State>(world.place); }

std::int32_t climb_ladder(world::World& world, bool timed, bool picture, bool slow_fade, const Climb& climb) {
  auto& step = world.steps[5];
  auto& started = world.steps[7];
  auto& counter = world.steps[8];
  if (step >= 1 && step <= 5 && skip_pressed(world)) {
    world.fade.status = 4;  // black at once
    go_to_step(world, -1);
    return 1;
  }
  if (picture) world.scene_flags |= LADDER_PICTURE;
  switch (step) {
    case 0:
      corve::scripts::freeze(world);
      if (slow_fade) {
        world.fade.speed = 0;
        world.fade.status = fade::GOING_OUT;
      } else {
        world.fade.status = 4;
      }
      started = 0;
      step = 1;
      [[fallthrough]];
    case 1:
      if (corve_stopped(world)) {
        step = 2;
        started = 0;
      }
      return 0;
    case 2:
      if (fade::held(world.fade)) {
        go_to_step(world, 3);
      } else if (timed) {
        counter += world.clock.delta_time_uncapped;
        if (counter > DARK_WAIT) go_to_step(world, 3);
      }
      return 0;
    case 3:
      world.corve.x = climb.start[0];
      world.corve.y = climb.start[1];
      world.corve.z = climb.start[2];
      world.corve.angles[1] = CLIMB_HEADING;
      flashlight::set(world, true);
      fix_camera(world, climb.eye, climb.look);
      start_corve_move(world, climb.control_state);
      world.fade.speed = CLIMB_FADE;
      world.fade.status = 7;
      counter = 0;
      started = 0;
      step = 4;
      [[fallthrough]];
    case 4:
      rise(world, climb.up_speed);
      if (count_time(world) > CLIMB_TIME) go_to_step(world, 5);
      return 0;
    case 5:
      if (fade_once(world, true, CLIMB_FADE)) go_to_step(world, 6);
      rise(world, climb.last_speed);
      return 0;
    default: return 1;
  }
}

}  // namespace game::maps::places::map5_s00
