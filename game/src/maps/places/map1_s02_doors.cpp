// The upstairs school's other scenes: a message once the player stops, two
// pictures cross-faded, a scene with two sounds, the door that swings open,
// the two doors that turn when a ring is pulled, and the lift.

#include <algorithm>
#include <array>

#include "game/src/corve.hpp"
#include "game/src/corve/anims.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/events/screen.hpp"
#include "game/src/fade.hpp"
#include "game/src/map/chunks.hpp"
#include "game/src/maps/places/map1_s02.hpp"
#include "game/src/maps/places/talks.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map1_s02 {
namespace {

using Point = std::array<std::int32_t, 3>;

constexpr std::uint32_t TURNING = 1453, LIFT = 1451;
// A circle is 4096 units, so FULL_TURN is half a circle and HALF_TURN a quarter.
constexpr std::int32_t FULL_TURN = 2048, HALF_TURN = 1024;

std::int32_t& step(world::World& world) { return world.steps[5]; }
std::int32_t& sub(world::World& world) { return world.steps[6]; }
std::int32_t& timer(world::World& world) { return world.steps[9]; }
bool flag(const world::World& world, std::int32_t f) { return world.save.story_flag(f); }
// Draws the message as well as asking for the answer, so a step must call it again each time to
// keep the message up.
bool answered(world::World& world, StepIo& io, std::int32_t m) {
  return events::messages::draw_map_message(world, io, m) >= 1;
}
bool pose_ended(const world::World& world) { return corve::scripts::map_animation_state(world) == 1; }
void fade(world::World& world, std::int32_t status) {
  world.fade.speed = 0;
  world.fade.status = status;
}
void sound_at(world::World& world, std::uint32_t sound, const Point& at) {
  sound::requests::sfx::play_at_with_pitch(world, sound, at, 128, 0);
}

// A scripted pose on the sub-step: 0 starts it, 1 waits for its end, 2 goes
// to step `next`.
void pose_then(world::World& world, std::int32_t pose, std::int32_t next) {
  // At most one change is made in a call, so the pose is not tested for its end in the call that
  // started it. A caller that has started the pose itself enters with the sub-step at 1, as step 6
  // of two_sounds does.
  if (sub(world) == 0) {
    talks::stop_corve(world, pose);
    timer(world) = 0;
    sub(world) = 1;
  } else if (sub(world) == 1) {
    if (pose_ended(world)) sub(world) = 2;
  } else {
    go_to_step(world, next);
  }
}

// The door's speed at door time v: a first swing, a settle, then the slow
// opening that eases off.
std::int32_t door_speed(std::int32_t v) {
  // Over the 820 units at -512 the door swings about -102, then comes back about 28 at speed 56.
  if (v < 1228) return 0;
  if (v < 2048) return -512;
  if (v < 4096) return 56;
  // The speed runs in a straight line from -398 at time 4096 to -62 at 28672, where it meets the
  // last value. This stretch alone would turn the door about -1380, so the limit of -1280 in
  // door_swings_open is reached.
  if (v <= 28672) return (896 * v - 29753344) >> 16;
  return -62;
}

// The swinging door's camera pan once the door has swung a while.
void door_pan(world::World& world, std::int32_t d) {
  State& s = st(world);
  auto& camera = world.camera;
  // Advances a timer in place, stops it at 20480 and returns the new value.
  const auto grow = [&](std::int32_t& t) { return t = std::min(t + d, 20480); };
  const std::int32_t t0 = grow(s.timers[0]);
  camera.flags = (camera.flags & ~0x04u) | 0x01u;
  // At time 0 this is the position step 2 of the scene fixed, so the pan begins without a jump. At
  // 20480 x has come down to 79872.
  camera.goal = {86016 - 6144 * t0 / 20480, -2048, 245760};
  camera_moves_from_own(world);
  // The first timer is advanced a second time here, so the look point is a little ahead of the
  // goal. This timer is full after two and a half seconds, the one for the height after five.
  const std::int32_t t0_again = grow(s.timers[0]);
  const std::int32_t t1 = grow(s.timers[1]);
  camera.flags = (camera.flags & ~0x80u) | 0x02u;
  camera.look = {69632 - 6144 * t0_again / 20480, -2048 - 6144 * t1 / 20480, 245760};
  camera.turn_override.accel_x = 12288;
  camera.turn_override.max_speed_x = 1228;
}

// One call of the doors' turn: the pulled ring's door turns a half turn, the
// other a quarter, speeding up, then slowing to a stop on quarter turns.
void turn_step(world::World& world) {
  State& s = st(world);
  const std::int32_t d = world.clock.delta_time;
  if (s.turn_progress == 0) sound::requests::tasks::request(world, TURNING);
  const std::int32_t change = (682 * d) >> 12;
  // The first half speeds up and the second slows down, but never below 170, so the doors cannot
  // come to rest short of the end.
  if (s.turn_progress >= HALF_TURN) {
    s.turn_speed = static_cast<std::int16_t>(std::max(170, s.turn_speed - change));
  } else {
    s.turn_speed = static_cast<std::int16_t>(s.turn_speed + change);
  }
  // The stored speed may climb past 682; only the movement is capped.
  const std::int32_t a = (d * std::min<std::int32_t>(s.turn_speed, 682)) >> 12;
  // Limited to what is left, so the total comes to exactly 2048.
  const std::int32_t full = std::min(a, FULL_TURN - s.turn_progress);
  s.turn_progress = static_cast<std::int16_t>(s.turn_progress + full);
  // The half is rounded the other way when the turn is reversed: 5 units give 2 forward and 3 in
  // reverse.
  const std::int32_t halved = s.turn_reversed ? (a + 1) >> 1 : a >> 1;
  const std::int32_t half = std::min(halved, HALF_TURN - s.turn_half);
  s.turn_half = static_cast<std::int16_t>(s.turn_half + half);
  const std::int32_t sign = s.turn_reversed ? -1 : 1;
  const auto turn = [&](std::uint16_t& angle, std::int32_t by) { angle = static_cast<std::uint16_t>(angle + sign * by); };
  // Flag 118 tells which ring was pulled and so which door takes the larger turn.
  if (flag(world, 118)) {
    turn(s.door2_angle, full);
    turn(s.door1_angle, half);
  } else {
    turn(s.door2_angle, half);
    turn(s.door1_angle, full);
  }
  sound::requests::update_with_falloff(world, TURNING, {239206, -4096, -245760}, s.turn_speed / 8, 73728, 0);
  // Rounding lets one door finish before the other. The finished one then moves by 0 until the
  // other has reached its total too.
  if (s.turn_progress != FULL_TURN || s.turn_half != HALF_TURN) return;
  // Brings an angle to a quarter turn from 0 to 3072, forgiving up to 64 units below it. A door
  // turned back from 1024 by 2048 holds 64512 and becomes 3072.
  const auto snap = [](std::uint16_t& angle) { angle = static_cast<std::uint16_t>((angle + 64) & 0xC00); };
  snap(s.door1_angle);
  snap(s.door2_angle);
  sound::requests::stop(world, TURNING);
  // Back to the question, so the player can turn the doors again without leaving the scene.
  go_to_step(world, 1);
}

}  // namespace

void message_after_stop(world::World& world, StepIo& io) {
  if (hold_until_still(world)) return;
  // Tested before the message is drawn, so the event ends on the call after the answer.
  if (step(world) >= 3) {
    end_event(world);
  } else if (answered(world, io, 18)) {
    next_step(world);
  }
}

void two_pictures(world::World& world, StepIo& io) {
  State& s = st(world);
  // The flag is set only as the scene ends, so the value does not change during one showing. Seen
  // before, the scene uses message 25 in place of 23 and leaves out message 26.
  const bool seen = flag(world, 94);
  switch (step(world)) {
    case 0: {
      corve::scripts::freeze(world);
      fade(world, fade::GOING_OUT);
      auto& first = world.events.picture;
      // The ticket is kept because the cross-fade in steps 7 and 8 needs it again.
      first.ticket = world.files.request_picture(io.loads, world.data->record_name(1934));
      first.requested = 1;
      s.picture_blend = 0;
      next_step(world);
      break;
    }
    case 1:
      if (map::chunks::chunks_loaded(world, io.loads)) next_step(world);
      break;
    case 2:
      // The picture must not appear until the screen is fully black.
      if (fade::held(world.fade)) go_to_step(world, 3);
      break;
    case 3:
      // The second picture is asked for while the first comes up; step 6 makes sure it is in
      // before the blend needs it.
      events::screen::ask_second_picture(world, io, 1935);
      go_to_step(world, 4);
      [[fallthrough]];
    case 4:
      events::screen::draw_picture(world, io);
      if (fade_once(world, false)) next_step(world);
      break;
    case 5:
      events::screen::draw_picture(world, io);
      if (answered(world, io, seen ? 25 : 23)) next_step(world);
      break;
    case 6:
      events::screen::draw_picture(world, io);
      if (map::chunks::chunks_loaded(world, io.loads)) next_step(world);
      break;
    case 7:
    case 8: {
      if (step(world) == 7 && (seen || answered(world, io, 26))) next_step(world);
      // The blend rises a step a call; until message 26 is answered it stays full.
      const auto& a = world.events.picture;
      const auto& b = world.events.second_picture;
      events::screen::cross_fade_pictures(world, io, a.requested == 1, a.ticket, b.requested == 1, b.ticket,
                                          s.picture_blend);
      // Counted in calls and not in time: from 0 to 4096 takes 33 drawn blends.
      s.picture_blend = static_cast<std::int16_t>(s.picture_blend + 128);
      if (s.picture_blend > 4096) {
        // Step 8 may leave only with the blend complete. If message 26 was answered late the blend
        // is already full, and the scene goes on in the same call.
        if (step(world) == 8) {
          go_to_step(world, 9);
        } else {
          s.picture_blend = 4096;
        }
      }
      break;
    }
    case 9:
      events::screen::draw_second_picture(world, io);
      if (answered(world, io, 27)) next_step(world);
      break;
    case 10:
      events::screen::draw_second_picture(world, io);
      if (fade_once(world, true)) next_step(world);
      break;
    default:
      fade(world, 7);
      world.save.set_story_flag(94);
      end_event(world);
      break;
  }
}

void two_sounds(world::World& world, StepIo& io) {
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      world.corve.speed = 0;
      world.events.border_status = 20;  // shown at once
      // The player is moved and the camera cut in the same call, so the walk to the spot is not
      // seen.
      world.corve.x = 231424;
      world.corve.z = 79052;
      world.corve.angles[1] = -1024;
      fix_camera(world, {248176, -3399, 75120}, {232529, -5939, 79216});
      // Paired with weapon_back in the last step. The scene has no skip, so one does not run
      // without the other.
      weapon_aside(world);
      corve::anims::swap_meshes(world.chars.models, world.chars.models.size(), 17);
      go_to_step(world, 1);
      [[fallthrough]];
    case 1:
      // A fade still running on entry is allowed to finish before the timed steps begin.
      if (world.fade.status == fade::IDLE) go_to_step(world, 2);
      break;
    case 2: wait(world, 820, true); break;
    case 3: pose_then(world, 94, 4); break;
    case 4:
      sound_at(world, 1454, {228761, -4505, 79052});
      go_to_step(world, 5);
      [[fallthrough]];
    case 5:
      if (answered(world, io, 30)) next_step(world);
      break;
    case 6:
      sound_at(world, 1343, {229376, -4915, 79052});
      go_to_step(world, 7);
      talks::stop_corve(world, 95);
      // The pose has just been started, so step 7 must only wait for its end. The sub-step is
      // written after go_to_step so that this value is the one that stays.
      sub(world) = 1;
      break;
    case 7: pose_then(world, 95, 8); break;
    case 8:
      if (fade_once(world, true)) go_to_step(world, 9);
      break;
    default:
      end_event(world, true);
      world.events.border_status = events::screen::BORDERS_OUT;
      fade(world, 7);
      camera_back(world);
      world.save.set_story_flag(1207);
      weapon_back(world);
      break;
  }
}

void door_swings_open(world::World& world, StepIo&) {
  State& s = st(world);
  // This block precedes the hold, so flag 121 and the sound do not wait for the player to stand
  // still.
  if (step(world) == 0) {
    world.save.set_story_flag(121);
    sound::requests::tasks::request(world, 4152);
  }
  if (hold_until_still(world)) return;
  switch (step(world)) {
    case 2:
      // The player is hidden while the camera looks at the door; the last step shows the player
      // again.
      world.corve.shown = 0;
      s.timers[0] = s.timers[1] = 0;
      fix_camera(world, {86016, -2048, 245760}, {69632, -2048, 245760});
      world.events.border_status = events::screen::BORDERS_IN;
      next_step(world);
      break;
    case 3: {
      const std::int32_t d = world.clock.delta_time;
      // Uses the time before this call's delta is added, so the pan starts one call after the door
      // has passed 4096.
      if (s.door_time > 4096) door_pan(world, d);
      s.door_time = static_cast<std::uint16_t>(s.door_time + d);
      const std::int32_t v = s.door_time;
      const std::int32_t speed = v >= 34816 ? 0 : door_speed(v);
      // The stored angle is unsigned and must be read as signed, or -1280 would count as 64256 and
      // the limit below would not work.
      const std::int32_t angle = static_cast<std::int16_t>(s.door_angle) + ((speed * d) >> 12);
      s.door_angle = static_cast<std::uint16_t>(std::max(angle, -1280));
      // The scene closes after 34816 units, eight and a half seconds, whether or not the door
      // reached its limit earlier.
      if (v >= 34816) next_step(world);
      break;
    }
    default:
      end_event(world);
      world.corve.shown = 1;
      world.events.border_status = events::screen::BORDERS_OUT;
      camera_back(world);
      // Hands the door over to update_world_objects, which keeps it open and takes its collision
      // group away.
      world.save.set_story_flag(96);
      break;
  }
}

void turning_doors(world::World& world, StepIo& io) {
  State& s = st(world);
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      s.turns = 0;
      next_step(world);
      break;
    case 1: {
      // Steps 2 to 7 may come round several times, so the values of one turn are cleared before
      // each question.
      s.turn_reversed = false;
      s.turn_speed = s.turn_progress = s.turn_half = 0;
      const std::int32_t answer = events::messages::draw_map_message(world, io, 41);
      if (answer == 1) go_to_step(world, 2);
      if (answer == 2) go_to_step(world, 4);
      // There is no case for -1, so the default ends the event.
      if (answer == 3) go_to_step(world, -1);
      break;
    }
    case 2:
    case 3:
    case 4:
      // Answer 1 enters at step 2 and turns backward, answer 2 enters at step 4 and turns forward.
      // The step stays where it is while the camera glides.
      if (step(world) == 2) s.turn_reversed = true;
      // Only the first turn of a scene waits two seconds for the camera; later ones go straight
      // on, as it is already in place.
      if (s.turns == 0) {
        auto& camera = world.camera;
        camera.flags = (camera.flags & ~0x04u) | 0x01u;
        camera.goal = {249856, -4915, -245760};
        camera.move_override = {10240, 3072, 6144, 2048};
        if (count_time(world) <= 8192) break;
        ++s.turns;
      }
      go_to_step(world, 5);
      [[fallthrough]];
    case 5:
      // The sound comes from the ring that flag 118 names.
      sound_at(world, 1452, flag(world, 118) ? Point{247808, -2867, -249856} : Point{247808, -2867, -241664});
      wait_from(world, 6, 4096);
      break;
    case 6: wait(world, 4096); break;
    case 7: turn_step(world); break;
    default:
      end_event(world);
      world.save.clear_story_flag(119);
      world.save.clear_story_flag(118);
      // The camera is let go only if the glide was completed; a player who declined at once never
      // had it moved.
      if (s.turns != 0) camera_loose(world);
      break;
  }
}

void lift(world::World& world, StepIo&) {
  State& s = st(world);
  if (step(world) == 0) {
    world.events.border_status = events::screen::BORDERS_IN;
    s.lift_speed = 0;
  }
  // While the player is still being stopped the switch is skipped, but the code below it runs. It
  // does nothing then, as the step is still under 2.
  if (!hold_until_still(world)) {
    switch (step(world)) {
      case 2: wait(world, 1228); break;
      case 3:
      case 4:
        talks::stop_corve(world, 106);
        // The fade starts slowly, and the rule below the switch speeds it up in each call.
        world.fade.speed = 122;
        world.fade.status = fade::GOING_OUT;
        go_to_step(world, 5);
        break;
      case 5:
        if (fade::held(world.fade)) go_to_step(world, 6);
        break;
      default:
        end_event(world);
        world.save.set_story_flag(120);
        sound::requests::stop(world, LIFT);
        // Leaving here keeps the box and the player from moving on after the sound has been
        // stopped.
        return;  // the screen stays black
    }
  }
  // The rules of steps 3 to 5 and 2 to 5 follow the step the call has reached.
  const std::int32_t at = step(world);
  const std::int32_t d = world.clock.delta_time;
  // With a delta of 136 the speed gains 13 a call, up to 12288.
  if (at >= 3 && at <= 5) world.fade.speed = std::min(world.fade.speed + ((d * 409) >> 12), 12288);
  if (at < 2 || at > 5) return;
  // The box and the player on it go down together, ever faster.
  if (s.lift_speed == 0) sound::requests::tasks::request(world, LIFT);
  // The volume runs from 25 at rest (409 >> 4) to 127 at full speed (2047 >> 4).
  sound::requests::update_with_falloff(world, LIFT, {223109, s.box_y, -245760}, (s.lift_speed + 409) >> 4, 131072, 0);
  // The lift reaches its top speed after 1638 units, four tenths of a second.
  s.lift_speed = static_cast<std::int16_t>(std::min(s.lift_speed + d, 1638));
  // At top speed a delta of 136 gives 54 units. The same whole number goes to the box and the
  // player, so rounding cannot part them; y grows downward, so adding lowers both.
  const std::int32_t a = (d * s.lift_speed) >> 12;
  s.box_y += a;
  world.corve.y += a;
}

}  // namespace game::maps::places::map1_s02
