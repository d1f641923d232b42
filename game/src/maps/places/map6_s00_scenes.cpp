// The lighthouse grounds' event table: the common pickups and the scene in
// which the ground cracks open around the held player on "cutscenes/RSU",
// and the resume that goes on with it once its loads are in.
#include <algorithm>

#include "game/src/corve.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/events.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/fade.hpp"
#include "game/src/frame/marks.hpp"
#include "game/src/maps/places/map6_s00.hpp"
#include "game/src/maps/places/school.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/maps/shared.hpp"
#include "game/src/maths.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map6_s00 {
namespace {

constexpr std::int32_t FIRST_PICKUP_POINT = 22;
constexpr pickups::PointPickup POINT_PICKUPS[] = {{719, 1}, {720, 5}, {721, 0}};

constexpr std::int32_t SKIP_TO = 19;
constexpr std::int32_t BLACK_AT_ONCE = 4;
constexpr std::int32_t BORDERS_SHOWN = 20, BORDERS_OUT = 22;

std::int32_t& step(world::World& world) { return world.steps[5]; }
std::int32_t& started(world::World& world) { return world.steps[7]; }
std::int32_t& time(world::World& world) { return world.track.time; }
std::int32_t dt(const world::World& world) { return world.clock.delta_time; }

// The track time grown by `by`, held at most `to`; a negative time becomes 0.
void grow_up_to(world::World& world, std::int32_t by, std::int32_t to) {
  const std::int64_t t = std::min<std::int64_t>(std::int64_t{time(world)} + by, to);
  time(world) = static_cast<std::int32_t>(std::max<std::int64_t>(t, 0));
}
// The track time held at least `from` and grown by `by`; true once it has
// passed `to`, where it is held.
bool grow_past(world::World& world, std::int32_t from, std::int32_t to, std::int32_t by) {
  const std::int64_t t = std::int64_t{std::max(time(world), from)} + by;
  time(world) = static_cast<std::int32_t>(std::min<std::int64_t>(t, to));
  return t > to;
}
// The same, moving the scene on once the time has passed `to`.
void grow_then_next(world::World& world, std::int32_t from, std::int32_t to, std::int32_t by) {
  if (grow_past(world, from, to, by)) next_step(world);
}

void pose(world::World& world, std::int32_t state) { corve::enter(world.corve, state); }

void say(world::World& world, StepIo& io, std::int32_t message) {
  script::say_spoken(world, io, message);
}

void opens_by(world::World& world, std::int32_t by) {
  State& s = st(world);
  s.crack_progress = maths::add(s.crack_progress, by);
}

// The track taken in and the scene set up; the scene is at step 1 and its
// work runs in the same call.
void scene_begins(world::World& world, StepIo& io) {
  script::take_track(world, io.loads);
  set_up_scene(world, io);
  fade_in_on_track(world);
}

void end_scene(world::World& world, StepIo& io) {
  end_event(world);
  camera_back(world);
  world.events.border_status = BORDERS_OUT;
  time(world) = -1;
  world.save.set_story_flag(402);
  world.save.clear_story_flag(414);
  sound::requests::tasks::request(world, 19);
  weapon_back(world);
  sound::requests::stop(world, CRACK_SOUND);
  sound::requests::stop(world, RUMBLE_SOUND);
  rain_now(world, io);
}

void scene_step(world::World& world, StepIo& io) {
  const std::int32_t d = dt(world);
  switch (step(world)) {
    case 1: fade_in_on_track(world); break;
    case 2:
      if (grow_past(world, 0, 0x16000, (25 * d) >> 1)) next_step(world);
      break;
    case 3:
      time(world) = 0x17000;
      pose(world, 52);
      next_step(world);
      break;
    case 4: say(world, io, 15); break;
    case 5:
      pose(world, 126);
      world.save.set_story_flag(413);
      next_step(world);
      [[fallthrough]];
    case 6:
      say(world, io, 16);
      grow_past(world, 0x17000, 0x2b000, 18 * d);
      break;
    case 7: grow_then_next(world, 0x17000, 0x2b000, 18 * d); break;
    case 8:
      pose(world, 133);
      next_step(world);
      break;
    case 9: grow_then_next(world, 0x2c000, 0x2f000, static_cast<std::int32_t>((std::int64_t{17203} * d) >> 12)); break;
    case 10:
      pose(world, 114);
      world.save.set_story_flag(402);
      rain_now(world, io);
      world.save.set_story_flag(414);
      st(world).crack_progress = 13926;
      next_step(world);
      break;
    case 11:
    case 12:
      // The track can run out before the message is answered: the scene
      // then goes on without it.
      if (step(world) == 11) say(world, io, 17);
      opens_by(world, d);
      grow_then_next(world, 0x30000, 0x39000, 4 * d);
      break;
    case 13:
      st(world).crack_progress = 21299;
      next_step(world);
      break;
    case 14:
    case 15:
      if (step(world) == 14) say(world, io, 18);
      crack(world, d);
      grow_then_next(world, 0x3a000, 0x43000, 4 * d);
      break;
    case 16:
      crack(world, d);
      if (count_time(world) >= 9012) next_step(world);
      break;
    case 17:
      pose(world, 127);
      world.save.set_story_flag(415);
      next_step(world);
      break;
    case 18: {
      grow_past(world, 0x44000, 0x8f000, (5 * d) >> 1);
      State& s = st(world);
      s.crack_progress = std::min(maths::add(s.crack_progress, static_cast<std::int32_t>((std::int64_t{d} * 1638) >> 12)),
                                  65536);
      if (events::messages::draw_map_message(world, io, 19) >= 1) next_step(world);
      break;
    }
    case 19:
      if (fade_once(world, true)) go_to_step(world, 20);
      break;
    default: end_scene(world, io); break;
  }
}

// Script 3: the ground cracks open in the rain. Skipping goes straight to
// the fade out; the end sets 402 and clears 414 either way.
void cracking_ground(world::World& world, StepIo& io) {
  if (step(world) == 0) {
    corve::scripts::freeze(world);
    world.fade.status = BLACK_AT_ONCE;
    world.events.border_status = BORDERS_SHOWN;
    world.play_flags.set(flag_words::play::BORDERS_KEEP_CAMERA);
    script::ask_track(world, io, "cutscenes/RSU");
    // Until the loads are in the resume goes on with the scene.
    if (script::begin_wait(world, io, 0) == 0) return;
    scene_begins(world, io);
  } else if (step(world) >= 2 && step(world) <= 18 && skip_pressed(world)) {
    skip_to_black(world, SKIP_TO);
  } else {
    // Steps 5 to 12 have each of their frames shown.
    if (step(world) >= 5 && step(world) <= 12) frame::marks::ask_first(world);
    scene_step(world, io);
  }
  scene_rest(world, io);
}

}  // namespace

void fade_in_on_track(world::World& world) {
  if (started(world) == 0) {
    world.fade.speed = 0;
    world.fade.status = 7;  // back in
    started(world) = 1;
  }
  grow_up_to(world, (25 * dt(world)) >> 1, 0x16000);
  if (world.fade.status == fade::IDLE) next_step(world);
}

void event(world::World& world, StepIo& io, std::uint32_t script) {
  switch (script) {
    case 2: school::common_pickup(world, io, FIRST_PICKUP_POINT, POINT_PICKUPS); break;
    case 3: cracking_ground(world, io); break;
    default: end_event(world); break;  // no scene: the event ends so that play goes on
  }
}

bool waits_for_loads(world::World& world) { return script::waits_for_loads(world); }

bool resume(world::World& world, StepIo& io) {
  if (world.track.waiting != 1) return false;
  if (!shared::loads_done(world, io)) return false;
  world.track.waiting = 0;
  scene_begins(world, io);
  scene_rest(world, io);
  return true;
}

}  // namespace game::maps::places::map6_s00
