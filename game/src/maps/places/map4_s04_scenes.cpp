// The room where Teyl is met twice: its event table and the two talks on
// "cutscenes/HSPTL4" and "cutscenes/HSPTL5".
#include "game/src/chars.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/frame/marks.hpp"
#include "game/src/maps/doors.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/places/last_area.hpp"
#include "game/src/maps/places/map4_s04.hpp"
#include "game/src/maps/places/talks.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map4_s04 {
namespace {

// A skip lands on these steps. Each one only waits for black before the ending step, 14 before 15
// and 26 before 27, so they must change together with the case numbers of first_step and
// second_step.
constexpr std::int32_t FIRST_SKIP_TO = 14, SECOND_SKIP_TO = 26;
constexpr std::int32_t BORDERS_OUT = 22;
constexpr std::array<std::int32_t, 3> MACHINE_AT{223641, -4915, 579584};

// These hand out references into world.steps, so progress is kept between calls: each call of a
// talk does one step's work and returns.
std::int32_t& step(world::World& world) { return world.steps[5]; }
std::int32_t& sub_step(world::World& world) { return world.steps[6]; }
std::int32_t& timer(world::World& world) { return world.steps[9]; }
std::int32_t& time(world::World& world) { return world.track.time; }
std::int32_t dt(const world::World& world) { return world.clock.delta_time; }

void say(world::World& world, StepIo& io, std::int32_t message, std::span<const std::uint32_t> voices) {
  script::say_spoken(world, io, message, voices, world.track.voice);
}

// The track time from `from` on grows by `by` up to `to`, where it stops.
void track_up_to(world::World& world, std::int32_t from, std::int32_t to, std::int32_t by) {
  time(world) = talks::rise(time(world), from, to, 1, by);
}
// The same, the step moving on once the time passes `to`.
void track_to(world::World& world, std::int32_t from, std::int32_t to, std::int32_t by) {
  // The old time is kept because track_up_to holds the new one at `to`, so the stored time can't
  // show that the end was passed. With `to` 0x36000 (221184), a time of 221000 and a growth of
  // 1088, the time stops at 221184 but the sum 222088 moves the step on.
  const std::int32_t was = time(world);
  track_up_to(world, from, to, by);
  if (was >= from && std::int64_t{was} + by > to) next_step(world);
}
// Below `from` the time becomes `from`; else it grows by `by` and the step
// moves on once it passes `past`, the time not held there.
void track_past(world::World& world, std::int32_t from, std::int32_t past, std::int32_t by) {
  const std::int32_t was = time(world);
  time(world) = talks::grow(was, from, 1, by);
  // The overshoot is kept, so a following call with a higher `past` goes on from there without a
  // jump. The call that only brings the time up to `from` doesn't move the step.
  if (was >= from && time(world) > past) next_step(world);
}

void body_animating(world::World& world, std::uint8_t on) {
  world.corve.upper_anim.unlocked = on;
  world.corve.lower_anim.unlocked = on;
}
void teyl_animating(world::World& world, std::uint8_t on) {
  if (!world.chars.slots.empty()) world.chars.slots[0].anim.unlocked = on;
}

// ---- the first talk ----

void first_step(world::World& world, StepIo& io) {
  State& s = st(world);
  const auto say_first = [&](std::int32_t m) { say(world, io, m, FIRST_VOICES); };
  // Steps 11, 12 and 13 all call this, so the track runs on under the message, the animation and
  // the start of the fade. It covers 0x15000 (86016) at 10 a time unit, about 8602 units, and then
  // holds at 0x2e000.
  const auto chair_track = [&] { track_up_to(world, 0x19000, 0x2e000, 10 * dt(world)); };
  switch (step(world)) {
    case 1:
      body_animating(world, 0);
      talks::set_action(world, 9);
      s.track_teyl = 1;
      next_step(world);
      fade_once(world, false, 4096);
      break;
    case 2:
      if (fade_once(world, false, 4096)) go_to_step(world, 3);
      break;
    case 3:
      body_animating(world, 1);
      go_to_step(world, 4);
      break;
    case 4:
      if (count_time(world) > 4915) go_to_step(world, 5);
      // Steps 4 and 5 run the same ramp, so the track passes from the silent wait to the message
      // without a jump. The wait ends near 39320 of 94208, and step 5 does the rest.
      track_up_to(world, 0, 0x17000, 8 * dt(world));
      break;
    case 5:
      say_first(15);
      track_up_to(world, 0, 0x17000, 8 * dt(world));
      break;
    case 6:
      // The track jumps past the first ramp's end at 0x17000 and stays here through the messages,
      // short of 0x19000 where the next ramp starts.
      time(world) = 0x18000;
      s.chair_z = 576716;
      talks::stop_corve(world, 135);
      next_step(world);
      say_first(16);
      break;
    case 7: say_first(16); break;
    case 8: say_first(25); break;
    case 9: say_first(30); break;
    case 10: say_first(37); break;
    case 11:
      say_first(44);
      chair_track();
      s.chair_z = 577331;
      break;
    case 12:
      // The sub-step must be 0 on entry. 0 starts the action, 1 waits for its end and 2 moves on
      // in a later call, so the end isn't tested in the call that starts the action.
      if (sub_step(world) == 0) {
        talks::set_action(world, 10);
        timer(world) = 0;
        sub_step(world) = 1;
      } else if (sub_step(world) == 1) {
        if (talks::first_animation_ended(world)) {
          timer(world) = 0;
          sub_step(world) = 2;
        }
      } else {
        go_to_step(world, 13);
      }
      chair_track();
      break;
    case 13:
      if (fade_once(world, true, 3276)) go_to_step(world, 14);
      chair_track();
      break;
    case 14:
      if (fade_once(world, true)) go_to_step(world, 15);
      break;
    default:
      // A skip during step 2 passes over step 3, which frees the body again, so the ending has to
      // do it too.
      body_animating(world, 1);
      end_event(world);
      last_area::remove_first(world);
      world.save.set_story_flag(338);
      sound::requests::tasks::request(world, 19);
      weapon_back(world);
      break;
  }
}

// Script 3: the first talk. Its end leaves the track time as it was, so the
// last call still places the player from the track.
void first_talk(world::World& world, StepIo& io) {
  frame::marks::ask_second(world);
  if (step(world) == 0) {
    corve::scripts::freeze(world);
    world.track.voice = 0;
    script::ask_track(world, io, "cutscenes/HSPTL4");
    // Until the loads are in the resume goes on with the talk.
    if (script::begin_wait(world, io, 0) == 0) return;
    first_start(world, io);
  } else if (step(world) <= 13 && skip_pressed(world)) {
    skip_to_black(world, FIRST_SKIP_TO);
  } else {
    first_step(world, io);
  }
  if (!world.chars.slots.empty()) world.chars.slots[0].position[1] = 0;
  follow_track(world, st(world).track_teyl != 0);
}

// ---- the second talk ----

// The second talk's walk on the track: from 0x15000 up to 0x36000, the
// player posed once the time reaches 0x20000.
void walk_track(world::World& world, bool moves_on) {
  State& s = st(world);
  // The ramp before ends at 81920, which is 0x14000, so the first call of step 7 jumps to the
  // walk's start and stays at that point for one step before moving.
  if (time(world) < 0x15000) {
    time(world) = 0x15000;
    return;
  }
  // Step 7 walks while its message is up and holds at the end; step 8 finishes what is left and
  // moves on. So the scene waits for whichever of the message and the walk is longer.
  if (moves_on) {
    track_to(world, 0x15000, 0x36000, 8 * dt(world));
  } else {
    track_up_to(world, 0x15000, 0x36000, 8 * dt(world));
  }
  // The flag makes the pose a single request, though the time stays above 0x20000 for the rest of
  // the walk. From 0x15000 that point is 45056 away, 5632 time units at 8 each.
  if (time(world) >= 0x20000 && s.pose_given == 0) {
    talks::stop_corve(world, 134);
    s.pose_given = 1;
  }
}

void second_step(world::World& world, StepIo& io) {
  const auto say_second = [&](std::int32_t m) { say(world, io, m, SECOND_VOICES); };
  // Multiplying before the shift keeps the half: a delta of 137 gives 1781 >> 1 = 890, where 6 *
  // 137 would give 822.
  const std::int32_t half_steps = (13 * dt(world)) >> 1;  // 6.5 a unit of time
  auto& light = world.environment.spot_gain;
  switch (step(world)) {
    case 1:
      talks::set_action(world, 11);
      talks::stop_corve(world, 51);
      go_to_step(world, 2);
      break;
    case 2:
      teyl_animating(world, 0);
      if (fade_once(world, false)) next_step(world);
      break;
    case 3:
      teyl_animating(world, 1);
      go_to_step(world, 4);
      [[fallthrough]];
    case 4:
      say_second(48);
      track_up_to(world, 0, 81920, half_steps);
      break;
    case 5: track_to(world, 0, 81920, half_steps); break;
    case 6:
      talks::set_action(world, 12);
      light = 4096;
      go_to_step(world, 7);
      [[fallthrough]];
    case 7:
      say_second(49);
      walk_track(world, false);
      break;
    case 8: walk_track(world, true); break;
    case 9:
      talks::stop_corve(world, 51);
      talks::set_action(world, 5);
      light = 4915;
      time(world) = 0x37000;
      go_to_step(world, 10);
      [[fallthrough]];
    case 10: say_second(50); break;
    case 11:
      time(world) = 0x38000;
      go_to_step(world, 12);
      [[fallthrough]];
    case 12: say_second(53); break;
    case 13: wait(world, 8192); break;
    case 14: say_second(59); break;
    case 15: say_second(65); break;
    case 16:
      time(world) = 0x39000;
      light = 4096;
      say_second(70);
      break;
    case 17:
      talks::set_action(world, 13);
      light = 4915;
      go_to_step(world, 18);
      say_second(79);
      break;
    case 18:
      say_second(79);
      track_up_to(world, 0x3a000, 0x7e000, 10 * dt(world));
      break;
    case 19: track_to(world, 0x3a000, 0x7e000, 10 * dt(world)); break;
    case 20:
      // The player stays hidden from here until the ending shows him again, which also covers a
      // skip made during step 21.
      world.corve.shown = 0;
      talks::stop_corve(world, 53);
      talks::set_action(world, 21);
      go_to_step(world, 21);
      [[fallthrough]];
    // Steps 21, 23 and 25 share one ramp with two sounds on the way: the first once the time
    // passes 0x97000, the second past 0xa0000. The last stretch stops at 0xc8000.
    case 21: track_past(world, 0x7f000, 0x97000, 10 * dt(world)); break;
    case 22:
      sound::requests::sfx::play_at_with_pitch(world, 1309, MACHINE_AT, 128, 0);
      talks::stop_corve(world, 51);
      next_step(world);
      [[fallthrough]];
    case 23: track_past(world, 0x7f000, 0xa0000, 10 * dt(world)); break;
    case 24:
      sound::requests::sfx::play_at_with_pitch(world, 1310, MACHINE_AT, 128, 0);
      next_step(world);
      [[fallthrough]];
    case 25: track_to(world, 0x7f000, 0xc8000, 10 * dt(world)); break;
    case 26:
      if (fade_once(world, true)) go_to_step(world, 27);
      break;
    default:
      end_event(world);
      sound::requests::tasks::request(world, 19);
      world.corve.shown = 1;
      world.held.hidden = 0;
      last_area::remove_first(world);
      world.save.set_story_flag(1471);
      world.save.set_story_flag(340);
      world.events.border_status = BORDERS_OUT;
      world.fade.speed = 0;
      world.fade.status = 7;
      flashlight::on_player(world);
      // A negative time marks that no track is followed: the test at the end of second_talk then
      // skips the track, which would otherwise be applied after the camera is let go.
      time(world) = -1;
      camera_loose(world);
      world.held.weapon = static_cast<std::int8_t>(world.corve.put_aside_weapon);
      break;
  }
}

// Script 4: the second talk, ending with the light back on the player.
void second_talk(world::World& world, StepIo& io) {
  if (step(world) == 0) {
    corve::scripts::freeze(world);
    flashlight::set(world, true);
    world.track.voice = 0;
    script::ask_track(world, io, "cutscenes/HSPTL5");
    if (script::begin_wait(world, io, 1) == 0) return;
    second_start(world, io);
  } else if (step(world) <= 21 && skip_pressed(world)) {
    skip_to_black(world, SECOND_SKIP_TO);
  } else {
    second_step(world, io);
  }
  if (time(world) >= 0) {
    follow_track(world, true);
    script::light_on_track(world, time(world));
  }
}

}  // namespace

void event(world::World& world, StepIo& io, std::uint32_t script) {
  switch (script) {
    case 0: events::messages::show_message_with_sound(world, io, 11, 1334, event_place(world)); break;
    case 1: doors::locked(world, io); break;
    case 3: first_talk(world, io); break;
    case 4: second_talk(world, io); break;
    default: end_event(world); break;  // no scene: the event ends so that play goes on
  }
}

}  // namespace game::maps::places::map4_s04
