// The upstairs school's event table, its voiced messages, the dark weather
// (the scene that brings it and the restore after loading) and the phone
// scene.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "game/src/corve.hpp"
#include "game/src/corve/anims.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/effects.hpp"
#include "game/src/effects/snow_maps.hpp"
#include "game/src/events/actors.hpp"
#include "game/src/events/items.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/events/screen.hpp"
#include "game/src/fade.hpp"
#include "game/src/items/held.hpp"
#include "game/src/maps.hpp"
#include "game/src/maps/inspect.hpp"
#include "game/src/maps/pickups.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/places/map1_s02.hpp"
#include "game/src/maps/places/school.hpp"
#include "game/src/maps/places/talks.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/sound/voice.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map1_s02 {
namespace {

using Point = std::array<std::int32_t, 3>;

// Point numbers map to rows in order, so point 109 means the third row, flag 617 and kind 5; the
// eleven rows cover points 107 to 117.
constexpr std::int32_t FIRST_PICKUP_POINT = 107;
// The floor pickups by event point from 107: story flag and pickup kind.
constexpr pickups::PointPickup POINT_PICKUPS[] = {{615, 2}, {616, 5}, {617, 5}, {618, 0}, {619, 3}, {620, 3},
                                                   {621, 3}, {622, 2}, {623, 1}, {624, 0}, {625, 1}};
// Steps 27 and 28 are reached only by skipping, because the scene played out leaves step 26 for
// -1.
constexpr std::int32_t PHONE_SKIP_TO = 27;
constexpr std::int32_t PHONE_MODEL = 164, PHONE_ANIMATION = 1499;
constexpr Point DARK_EYE{-86835, -9338, -242606};
constexpr Point PHONE_LAST_EYE{71720, -13025, 590028}, PHONE_LAST_LOOK{83066, -1720, 586629};

// This counter, sub and timer all lie within steps 5 to 9, the range that restore_after_loading
// zeroes.
std::int32_t& step(world::World& world) { return world.steps[5]; }
std::int32_t& sub(world::World& world) { return world.steps[6]; }
std::int32_t& timer(world::World& world) { return world.steps[9]; }
bool pose_ended(const world::World& world) { return corve::scripts::map_animation_state(world) == 1; }
bool answered(world::World& world, StepIo& io, std::int32_t m) {
  return events::messages::draw_map_message(world, io, m) >= 1;
}
// Replaces any walk already set with a single point at the player's present height. A negative
// heading wraps into the unsigned field: -1024 is stored as 64512.
void walk_to(world::World& world, std::int32_t x, std::int32_t z, std::int16_t heading) {
  world.events.walk.assign(1, events::WalkPoint{x, world.corve.y, z});
  world.events.walk_heading = static_cast<std::uint16_t>(heading);
}
void fade_back(world::World& world) {
  world.fade.speed = 0;
  world.fade.status = 7;
}
// Switches both halves of the body together. Step 20 of the phone scene holds them at 0 under
// message 35, so step 21 and the skip's step 28 both have to set them to 1 again.
void animating(world::World& world, std::uint8_t on) {
  world.corve.upper_anim.unlocked = on;
  world.corve.lower_anim.unlocked = on;
}
// The step goes to `next` with the timer holding this call's time.
void go_timed(world::World& world, std::int32_t next) {
  go_to_step(world, next);
  count_time(world);
}


// The dark weather's camera glide: toward its first view until the listener
// comes near that view's eye, then toward the second.
void glide(world::World& world) {
  State& s = st(world);
  auto& camera = world.camera;
  camera_moves_from_own(world);
  // Integer division would turn a limit below 8 into 0 and pin the camera, so such values stay as
  // they are: 20 becomes 2, while 7 stays 7. It works on what camera_moves_from_own leaves, so
  // that call has to come first.
  const auto eighth = [](auto& v) {
    if (v / 8 != 0) v = static_cast<std::remove_reference_t<decltype(v)>>(v / 8);
  };
  eighth(camera.move_override.max_speed_xz);
  eighth(camera.move_override.max_speed_y);
  eighth(camera.turn_override.max_speed_x);
  eighth(camera.turn_override.max_speed_y);
  camera.flags = (camera.flags | 0x03u) & ~0x84u;
  if (!s.view_switched) {
    camera.goal = DARK_EYE;
    camera.look = {-53657, -4915, -279756};
    const auto& heard_at = world.view.eye;  // the listener, in units of 16
    // A square test on x and z; height does not count. A listener x of -5427 scales to -86832, 3
    // away from the eye, and passes; -5350 scales to -85600, 1235 away, and fails.
    if (std::abs(16 * heard_at[0] - DARK_EYE[0]) <= 1227 && std::abs(16 * heard_at[2] - DARK_EYE[2]) <= 1227) {
      s.view_switched = true;
    }
  } else {
    camera.goal = {-72867, -20602, -221552};
    camera.look = {-80158, 0, -250716};
  }
}

void dark_scene_ends(world::World& world, bool skipped) {
  world.save.set_story_flag(1202);
  // A skip can catch the player anywhere along the walk begun in step 0, so he is put at that
  // walk's target and heading.
  if (skipped) {
    world.corve.x = -74465;
    world.corve.y = 0;
    world.corve.z = -254935;
    world.corve.angles[1] = -512;
    end_event(world, true);
    camera_back(world);
  } else {
    end_event(world);
    camera_loose(world);
  }
  world.events.border_status = events::screen::BORDERS_OUT;
  // The save carries flag 225, so that loading it brings the dark weather back.
  world.save.set_story_flag(225);
  // The flag is up only while the save is written. Clearing it earlier would lose the weather on
  // loading; leaving it set would carry it into later saves.
  autosave(world);
  world.save.clear_story_flag(225);
}

// The glide of the phone scene's camera toward the player while he talks.
void phone_glide(world::World& world) {
  State& s = st(world);
  auto& camera = world.camera;
  const std::int32_t d = world.clock.delta_time;
  // Both timers start from 0 in step 0 and stop at 26624, so the glide comes to rest there however
  // long message 31 stays up.
  s.timers[0] = std::min(s.timers[0] + d, 26624);
  s.timers[3] = std::min(s.timers[3] + d, 26624);
  const std::int32_t x = world.corve.x, z = world.corve.z;
  // The two timers run alike, so eye and look point stay 16384 apart in x and the view slides
  // without turning. Halfway, at 13312, the shift is 5734: goal at x + 10650, look at x - 5734. At
  // 0 it equals the fixed view of step 9, so the glide starts without a jump.
  camera.goal = {x + 16384 - 11468 * s.timers[0] / 26624, -6144, z};
  camera.look = {x - 11468 * s.timers[3] / 26624, -4096, z};
  camera.flags = ((camera.flags & ~0x04u) | 0x01u);
  camera.flags = ((camera.flags & ~0x80u) | 0x02u);
  camera_moves_from_own(world);
}

void phone_step(world::World& world, StepIo& io) {
  State& s = st(world);
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      world.save.set_story_flag(122);
      sound::requests::tasks::request(world, 4149);
      walk_to(world, 83148, 587776, -1024);
      s.timers[0] = s.timers[3] = 0;
      s.skipped_early = false;
      go_to_step(world, 1);
      [[fallthrough]];
    case 1:
      if (corve_stopped(world)) go_to_step(world, 2);
      break;
    case 2: wait(world, 6145, true); break;
    case 3:
      if (borders_in(world)) go_to_step(world, 4);
      break;
    case 4:
      events::actors::walk_corve(world, 53, 1);
      // walk_corve can move the step on by itself, so time is counted only while the step is still
      // 4. Past 8192 the scene goes on even if the walk has not finished.
      if (step(world) == 4 && count_time(world) > 8192) go_to_step(world, 5);
      break;
    case 5:
      weapon_aside(world);
      corve::anims::swap_meshes(world.chars.models, world.chars.models.size(), 17);
      flashlight::set(world, true);
      fix_camera(world, {73973, -8151, 584785}, {85811, 1105, 591339});
      go_to_step(world, 6);
      [[fallthrough]];
    case 6: events::actors::walk_corve(world, 53, 1); break;
    case 7:
      talks::stop_corve(world, 97);
      go_timed(world, 8);
      break;
    case 8: wait(world, 2049, true); break;
    case 9:
      fix_camera(world, {world.corve.x + 16384, -6144, world.corve.z}, {world.corve.x, -4096, world.corve.z});
      // Step 10 carries on the wait begun here, so the two lengths have to agree.
      wait_from(world, 10, 14337, true);
      break;
    case 10: wait(world, 14337, true); break;
    case 11:
      sound::requests::tasks::request(world, 1456);
      sound::requests::tasks::request(world, 19);
      // The receiver in the hand: its model and its hand animation.
      if (world.held.held != PHONE_MODEL) {
        world.held.held = PHONE_MODEL;
        world.held.held_file = PHONE_ANIMATION;
      }
      go_to_step(world, 12);
      [[fallthrough]];
    case 12:
      world.held.hidden = 0;
      sound::voice::seek_line(world, 4150);
      next_step(world);
      break;
    case 13:
      sound::voice::seek_line(world, 4150);
      if (pose_ended(world)) next_step(world);
      break;
    case 14:
      sound::requests::tasks::request(world, 4150);
      go_to_step(world, 15);
      [[fallthrough]];
    case 15:
      phone_glide(world);
      if (answered(world, io, 31)) next_step(world);
      break;
    case 16:
      fix_camera(world, PHONE_LAST_EYE, PHONE_LAST_LOOK);
      go_timed(world, 17);
      break;
    case 17: wait(world, 7373, true); break;
    case 18:
      talks::stop_corve(world, 98);
      wait_from(world, 19, 4096);
      break;
    case 19: wait(world, 4096); break;
    case 20:
      animating(world, 0);
      if (answered(world, io, 35)) next_step(world);
      break;
    case 21:
      animating(world, 1);
      wait_from(world, 22, 6145, true);
      break;
    case 22: wait(world, 6145, true); break;
    case 23:
      if (fade_once(world, true)) go_to_step(world, 24);
      break;
    case 24:
      // Written back before hold_last_weapon, which is handed only world.held and so cannot look
      // up put_aside_weapon itself.
      world.held.weapon = static_cast<std::int8_t>(world.corve.put_aside_weapon);
      sound::requests::tasks::request(world, 19);
      items::held::hold_last_weapon(world.held);
      world.events.border_status = events::screen::BORDERS_OUT;
      sound::requests::tasks::request(world, 1457);
      wait_from(world, 25, 4096);
      break;
    case 25: wait(world, 4096); break;
    case 26: go_to_step(world, -1); break;
    case 27:
      // Step 28 moves the player and the camera at one stroke, so it waits until the fade is held.
      if (fade::held(world.fade)) go_to_step(world, 28);
      break;
    case 28:
      sound::requests::tasks::request(world, 19);
      animating(world, 1);
      // After a skip in steps 2 to 5 weapon_aside has not run, and put_aside_weapon would replace
      // the weapon in hand with a value this scene never stored.
      if (!s.skipped_early) world.held.weapon = static_cast<std::int8_t>(world.corve.put_aside_weapon);
      items::held::hold_last_weapon(world.held);
      world.held.hidden = 0;
      fix_camera(world, PHONE_LAST_EYE, PHONE_LAST_LOOK);
      world.corve.x = 83148;
      world.corve.z = 587776;
      world.corve.angles[1] = -1024;
      shared::wait_then(world, io, phone_ready);
      break;
    // Reached with -1 after step 26, and through phone_ready's next_step after step 28, so flags,
    // fade and camera end alike on both ways.
    default:
      fade_back(world);
      end_event(world);
      world.save.set_story_flag(98);
      world.save.clear_story_flag(99);
      camera_back(world);
      break;
  }
}

// The dark weather again after a load of the save that carried flag 225.
void restore_after_loading(world::World& world, StepIo& io) {
  dark_weather(world, io);
  world.save.clear_story_flag(225);
  world.play_state = PlayState::Gameplay;
  for (std::size_t i = 5; i <= 9; ++i) world.steps[i] = 0;
}

}  // namespace

void spoken(world::World& world, StepIo& io, std::int32_t message) {
  script::say_spoken(world, io, message, VOICES, st(world).voice_count);
}

void dark_weather(world::World& world, StepIo& io) { maps::start_rain(world, io); }

std::int32_t phone_ready(world::World& world, StepIo&) {
  world.events.border_status = 0;
  next_step(world);
  return 1;
}

void dark_weather_scene(world::World& world, StepIo& io) {
  State& s = st(world);
  // Read once, so a step changed during this call takes effect on the next one.
  const std::int32_t at = step(world);
  if (at == 0) fix_camera(world, {-81756, -5734, -251699}, {-70205, -6103, -263249});
  // Step 0 cannot be skipped, because it starts the rain and the skipped ending does not. The last
  // wait, step 10, cannot be skipped either.
  if (at >= 1 && at <= 9 && skip_pressed(world)) {
    go_to_step(world, -1);
    dark_scene_ends(world, true);
    return;
  }
  if (at >= 7 && at <= 10) glide(world);
  switch (at) {
    case 0:
      corve::scripts::freeze(world);
      flashlight::set(world, true);
      dark_weather(world, io);
      world.corve.x = -54476;
      world.corve.z = -278937;
      walk_to(world, -74465, -254935, -512);
      world.save.clear_story_flag(92);
      s.voice_count = 0;
      next_step(world);
      borders_in(world);
      break;
    case 1:
      if (borders_in(world)) next_step(world);
      break;
    case 2: wait(world, 6145, true); break;
    case 3:
      // Waits for the walk begun in step 0, which went on while the borders came in and step 2
      // waited.
      if (corve_stopped(world)) next_step(world);
      break;
    case 4: spoken(world, io, 15); break;
    case 5:
      // Sub-step 0 starts the pose, 1 polls for its end and 2 moves on, so the first check for the
      // end comes a call after the start.
      if (sub(world) == 0) {
        talks::stop_corve(world, 74);
        timer(world) = 0;
        sub(world) = 1;
      } else if (sub(world) == 1) {
        if (pose_ended(world)) sub(world) = 2;
      } else {
        go_to_step(world, 6);
      }
      break;
    case 6: spoken(world, io, 16); break;
    case 7:
      world.save.set_story_flag(92);
      events::actors::walk_corve(world, 53, 1);
      break;
    case 8: wait(world, 9012, true); break;
    case 9: spoken(world, io, 17); break;
    case 10: wait(world, 4096); break;
    default: dark_scene_ends(world, false); break;
  }
}

void phone(world::World& world, StepIo& io) {
  // Steps 27 and 28 lie outside the range, so a second press cannot start the skip over.
  if (step(world) >= 2 && step(world) <= 25 && skip_pressed(world)) {
    State& s = st(world);
    // Until step 5 has run the weapon is still in hand (see the locker scene).
    if (step(world) <= 5) s.skipped_early = true;
    skip_to_black(world, PHONE_SKIP_TO);
    return;
  }
  phone_step(world, io);
}

void event(world::World& world, StepIo& io, std::uint32_t script) {
  // Shared scripts get the first chance; a number handled there never reaches the switch.
  if (school::ordinary_script(world, io, script)) return;
  switch (script) {
    case 3: school::common_pickup(world, io, FIRST_PICKUP_POINT, POINT_PICKUPS); break;
    case 5: dark_weather_scene(world, io); break;
    case 6: inspect::show_message_over_picture(world, io, 1851, 12288, 10240, 21); break;
    case 7: inspect::show_message_over_picture(world, io, 1944, 12288, 10240, 22); break;
    case 8: message_after_stop(world, io); break;
    case 10: two_pictures(world, io); break;
    case 11: two_sounds(world, io); break;
    case 12: events::items::take_item(world, io, 85, 1, 93, 29); break;
    case 13: events::items::take_item(world, io, 99, 1, 110, 37); break;
    case 14: phone(world, io); break;
    case 15: door_swings_open(world, io); break;
    case 16:
      world.save.set_story_flag(97);
      inspect::show_message_over_picture(world, io, 1891, 0, 0, 38);
      break;
    case 17: pickups::take_from_floor(world, io, 162, 6, 95, 40); break;
    case 18: turning_doors(world, io); break;
    case 19: lift(world, io); break;
    case 20: pickups::take_from_floor(world, io, 70, 1, 114, 51); break;
    case 21: restore_after_loading(world, io); break;
    // Scripts 4 and 9 have no scene, nor have the numbers past the table:
    // the event ends so that play goes on.
    default: end_event(world); break;
  }
}

}  // namespace game::maps::places::map1_s02
