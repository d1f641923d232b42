// The deep sewer's event table: the common pickups, the two ladder climbs
// played as scenes and the paper map, with the resume that shows the map
// once its picture is in.
#include "game/src/corve.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/fade.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/pickups.hpp"
#include "game/src/maps/places/map6_s03.hpp"
#include "game/src/maps/places/school.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/maps/shared.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map6_s03 {
namespace {

constexpr std::int32_t FIRST_PICKUP_POINT = 10;
constexpr pickups::PointPickup POINT_PICKUPS[] = {{725, 1}, {726, 3}, {727, 1}};

constexpr std::int32_t PAPER_MAP = 15, PAPER_MAP_FLAG = 436, PAPER_MAP_MESSAGE = 15;
constexpr std::int32_t BLACK_AT_ONCE = 4, BACK_IN = 7;
constexpr std::int32_t LADDER_FADE = 6144;

std::int32_t& step(world::World& world) { return world.steps[5]; }
std::int32_t& started(world::World& world) { return world.steps[7]; }
std::int32_t dt(const world::World& world) { return world.clock.delta_time; }

// How far a climb moves the player this step at `rate` (world units a
// second, Q12 of the step's time).
std::int32_t climbed(const world::World& world, std::int32_t rate) {
  return static_cast<std::int32_t>((std::int64_t{dt(world)} * rate) >> 12);
}

struct Climb {
  std::array<std::int32_t, 2> at;  // x, z
  std::int16_t heading;
  std::array<std::int32_t, 3> eye, look;
  std::int32_t control_state;
};
constexpr Climb DOWN{{-82119, 101226}, 2048, {-80527, 696, 107724}, {-83927, -13230, 99819}, 88};
constexpr Climb UP{{368268, 77363}, 1024, {364216, -6717, 82575}, {372654, -18227, 74547}, 87};

// The player put on the ladder, the light on, the fixed view, the screen
// fading back in; the scene goes to step `next`.
void onto_ladder(world::World& world, const Climb& c, std::int32_t next) {
  auto& corve = world.corve;
  corve.x = c.at[0];
  corve.z = c.at[1];
  corve.angles[1] = c.heading;
  flashlight::set(world, true);
  fix_camera(world, c.eye, c.look);
  corve::enter(corve, c.control_state);
  world.fade.speed = LADDER_FADE;
  world.fade.status = BACK_IN;
  go_to_step(world, next);
}

void fade_out(world::World& world) {
  world.fade.speed = LADDER_FADE;
  world.fade.status = fade::GOING_OUT;
  started(world) = 1;
}

// The last step of a climb: the fade to black started once, then step
// `next` once it has ended.
void fade_then(world::World& world, std::int32_t next) {
  if (started(world) == 0) {
    fade_out(world);
  } else if (fade::held(world.fade)) {
    go_to_step(world, next);
  }
}

// The climb's timed part: step `next` once the timer has reached `most`
// (`past`: passed it).
void climb_wait(world::World& world, std::int32_t most, bool past, std::int32_t next) {
  const std::int32_t t = count_time(world);
  if (past ? t > most : t >= most) go_to_step(world, next);
}

// Script 3: down the ladder, with an autosave at its end.
void ladder_down(world::World& world) {
  constexpr std::int32_t DOWN_RATE = 1638, TIME = 15565;
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      world.fade.status = BLACK_AT_ONCE;
      go_to_step(world, 1);
      [[fallthrough]];
    case 1:
      if (corve_stopped(world)) go_to_step(world, 2);
      break;
    case 2:
      onto_ladder(world, DOWN, 3);
      world.corve.y = -16670 + climbed(world, DOWN_RATE);
      climb_wait(world, TIME, false, 4);
      break;
    case 3:
      // A skip still moves the player down through the fade.
      world.corve.y += climbed(world, DOWN_RATE);
      if (skip_pressed(world)) {
        go_to_step(world, 4);
        fade_out(world);
      } else {
        climb_wait(world, TIME, false, 4);
      }
      break;
    case 4:
      fade_then(world, 5);
      world.corve.y += climbed(world, DOWN_RATE);
      break;
    default:
      end_event(world, true);
      world.save.set_story_flag(431);
      maps::autosave(world);
      break;
  }
}

// Script 4: up the ladder.
void ladder_up(world::World& world) {
  constexpr std::int32_t UP_RATE = 1699, LAST_RATE = 1679, TIME = 20480;
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      world.fade.speed = 0;
      world.fade.status = fade::GOING_OUT;
      world.save.set_story_flag(437);
      go_to_step(world, 1);
      [[fallthrough]];
    case 1:
      if (corve_stopped(world)) go_to_step(world, 2);
      break;
    case 2:
      if (fade::held(world.fade)) go_to_step(world, 3);
      break;
    case 3:
      onto_ladder(world, UP, 4);
      world.corve.y = -300 - climbed(world, UP_RATE);
      climb_wait(world, TIME, true, 5);
      break;
    case 4:
      if (skip_pressed(world)) {
        go_to_step(world, 5);
        fade_out(world);
        world.corve.y -= climbed(world, LAST_RATE);
      } else {
        world.corve.y -= climbed(world, UP_RATE);
        climb_wait(world, TIME, true, 5);
      }
      break;
    case 5:
      fade_then(world, 6);
      world.corve.y -= climbed(world, LAST_RATE);
      break;
    default:
      end_event(world, true);
      world.save.set_story_flag(433);
      break;
  }
}

void paper_map_question(world::World& world, StepIo& io) {
  pickups::paper_map_question(world, io, PAPER_MAP, PAPER_MAP_MESSAGE);
}

// Script 5: the paper map; once its picture has been asked for, the place
// waits for it and the resume shows it.
void take_paper_map(world::World& world, StepIo& io) {
  if (pickups::take_paper_map(world, io, PAPER_MAP, PAPER_MAP_FLAG, PAPER_MAP_MESSAGE) != 1) return;
  if (script::begin_wait(world, io, 0) == 0) return;
  paper_map_question(world, io);
}

}  // namespace

void event(world::World& world, StepIo& io, std::uint32_t script) {
  switch (script) {
    case 2: school::common_pickup(world, io, FIRST_PICKUP_POINT, POINT_PICKUPS); break;
    case 3: ladder_down(world); break;
    case 4: ladder_up(world); break;
    case 5: take_paper_map(world, io); break;
    default: end_event(world); break;  // no scene: the event ends so that play goes on
  }
}

bool waits_for_loads(world::World& world) { return script::waits_for_loads(world); }

bool resume(world::World& world, StepIo& io) {
  if (world.track.waiting != 1) return false;
  if (!shared::loads_done(world, io)) return false;
  world.track.waiting = 0;
  paper_map_question(world, io);
  return true;
}

}  // namespace game::maps::places::map6_s03
