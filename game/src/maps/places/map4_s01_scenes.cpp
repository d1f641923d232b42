// The antique shop's scenes on the World's scene track: the talk with Vessa
// (3), the two scenes of the player alone (4 and 7), the cabinet pushed aside
// (6), the short scripts, and the load waits the scenes continue from. The
// vision (5) is map4_s01_vision.cpp.

#include <algorithm>

#include "game/src/chars.hpp"
#include "game/src/chars/models.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/corve/anims.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/corve/state.hpp"
#include "game/src/environment.hpp"
#include "game/src/events.hpp"
#include "game/src/events/actors.hpp"
#include "game/src/events/items.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/items/held.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/inspect.hpp"
#include "game/src/maps/places/map4_s01.hpp"
#include "game/src/maps/places/map4_s01_steps.hpp"
#include "game/src/maps/places/talks.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/maps/shared.hpp"
#include "game/src/sound/notes.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map4_s01 {

namespace steps {

void take_control_state(world::World& world, std::int32_t n) { corve::enter(world.corve, n); }

void hide_weapon(world::World& world) {
  // An empty hand, -1, is kept here as 255, and the cast back to int8_t in weapon_in_hand makes it
  // -1 again. A second call before the weapon is given back would overwrite the kept number with
  // that empty mark.
  world.corve.put_aside_weapon = static_cast<std::uint8_t>(world.held.weapon);
  world.held.weapon = -1;
  corve::anims::swap_meshes(world.chars.models, world.chars.models.size(), 17);
}

void light_free(world::World& world, std::int16_t strength) {
  world.environment.origin_on_bone = 0;
  world.environment.direction_flags = 0;
  world.environment.spot_gain = strength;
}

void fade_in_now(world::World& world) {
  world.fade.speed = 0;
  world.fade.status = 7;
}

bool track_to(world::World& world, std::int32_t from, std::int32_t to, std::int32_t rate) {
  std::int32_t& t = world.track.time;
  t = talks::grow(t, from, rate, world.clock.delta_time);
  // The test is strict: a time exactly at `to` takes one more call. The overshoot is cut off, so
  // the next stretch begins from a known time: the room's step 3 leaves 0x22000, whatever the last
  // delta was.
  if (t <= to) return false;
  t = to;
  next_step(world);
  return true;
}

void track_up_to(world::World& world, std::int32_t from, std::int32_t to, std::int32_t rate) {
  world.track.time = talks::rise(world.track.time, from, to, rate, world.clock.delta_time);
}

void animating(world::World& world, std::uint8_t on) {
  world.corve.upper_anim.unlocked = on;
  world.corve.lower_anim.unlocked = on;
}

void first_animating(world::World& world, std::uint8_t on) {
  if (!world.chars.slots.empty()) world.chars.slots[0].anim.unlocked = on;
}

bool pose_ended(const world::World& world) { return corve::scripts::map_animation_state(world) == 1; }

void spawn_vessa(world::World& world) { chars::spawn::spawn(world, VESSA, 0, 749568, 249856, 0, 3); }

}  // namespace steps

using namespace steps;

namespace {

constexpr std::int32_t BORDERS_SLIDE_IN = 18;
constexpr std::int32_t BORDERS_OUT = 22;
constexpr std::uint32_t SCRAPE = 1538;
constexpr std::int32_t TALK_SKIP_TO = 43;
constexpr Point TALK_SOUNDS{745472, -4915, 241254};

std::int32_t& step(world::World& world) { return world.steps[5]; }
std::int32_t& sub_step(world::World& world) { return world.steps[6]; }

void talk_say(world::World& world, StepIo& io, std::int32_t message) {
  script::say_spoken(world, io, message, TALK_VOICES, world.track.voice);
}

// The cast placed, and the light aimed, where the track is while it runs.
void on_track(world::World& world, bool with_vessa) {
  // A negative time means that no track runs. The endings write -1, and from then on nobody is
  // placed by the track.
  if (world.track.time < 0) return;
  follow_track(world, with_vessa);
  script::light_on_track(world, world.track.time);
}

// ---- the talk (script 3) ----

// Sub-step 0 puts the player in control state `state`, sub-step 1 plays his
// animation to its end, and then the scene goes on to `next`.
void pose_then(world::World& world, std::int32_t state, std::int32_t next) {
  // The state change, the animation and the move to `next` fall in separate calls. Nothing here
  // takes the sub-step from 1 to 2, so animate has to do that when the animation is over; until
  // then the scene stays in this step.
  if (sub_step(world) == 0) {
    take_control_state(world, state);
    world.steps[9] = 0;
    sub_step(world) = 1;
  } else if (sub_step(world) == 1) {
    events::actors::animate(world, false, 0, true);
  } else {
    go_to_step(world, next);
  }
}

void weapon_in_hand(world::World& world) {
  // The signed cast matters: a kept 255 has to come back as -1, the empty hand, and not as a
  // weapon number.
  world.held.weapon = static_cast<std::int8_t>(world.corve.put_aside_weapon);
  items::held::hold_last_weapon(world.held);
}

void talk_ends(world::World& world, StepIo& io) {
  end_event(world);
  world.track.time = -1;
  // A skip during step 36 or 37 arrives with the second cube still chosen, so the choice is put
  // back for both ways of ending.
  st(world).cube_choice = 0;
  if (!world.chars.slots.empty()) chars::spawn::despawn(world, 0);
  // The event is already over here. If loads are still outstanding, resume runs talk_end_rest
  // later under wait number 1; otherwise it runs in this call, so the same work is done on either
  // way.
  if (script::begin_wait(world, io, 1) != 0) talk_end_rest(world, io);
}

// One call does the work of the current step. A step that falls through does its set-up once,
// moves the step number on first and then starts the next step's repeated work in the same call;
// without that move the set-up would run again on the next call.
void talk_step(world::World& world, StepIo& io) {
  State& s = st(world);
  auto& light = world.environment.spot_gain;
  switch (step(world)) {
    case 0:
      world.track.voice = 0;
      s.track_vessa = 0;
      script::ask_track(world, io, "cutscenes/AQSH1");
      // With loads outstanding the step stays at 0 and nothing else happens. resume then calls
      // talk_start under wait number 0, which moves the scene to step 1, so this case is not
      // entered a second time.
      if (script::begin_wait(world, io, 0) == 0) return;
      talk_start(world, io);
      [[fallthrough]];
    case 1:
      if (fade_once(world, false)) next_step(world);
      break;
    case 2:
      chars::models::finish_loads(world, io.loads);
      next_step(world);
      [[fallthrough]];
    case 3: talk_say(world, io, 15); break;
    case 4:
      sound::requests::sfx::play_at_with_pitch(world, 1309, TALK_SOUNDS, 128, 0);
      next_step(world);
      [[fallthrough]];
    case 5: wait(world, 2049, true); break;
    case 6:
      take_control_state(world, 118);
      sound::requests::sfx::play_at_with_pitch(world, 1310, TALK_SOUNDS, 128, 0);
      next_step(world);
      [[fallthrough]];
    case 7: wait(world, 4097, true); break;
    case 8:
      spawn_vessa(world);
      st(world).track_vessa = 1;
      talks::set_action(world, 5);
      world.held.hidden = 0;
      next_step(world);
      [[fallthrough]];
    case 9:
      if (pose_ended(world)) go_to_step(world, 10);
      // Steps 9 and 10 drive the same stretch, so the camera keeps moving when the animation ends
      // and the message begins. The time stops at 0x1c000 if the message stays open longer.
      track_up_to(world, 0, 0x1c000, 10);
      break;
    case 10:
      talk_say(world, io, 16);
      track_up_to(world, 0, 0x1c000, 10);
      break;
    case 11: pose_then(world, 119, 12); break;
    case 12:
      take_control_state(world, 51);
      talks::set_action(world, 1);
      world.held.hidden = 1;
      world.save.set_story_flag(311);
      next_step(world);
      [[fallthrough]];
    case 13:
      // Answered in the call the track reaches its end, the scene moves on
      // twice and step 14's work is passed over.
      talk_say(world, io, 18);
      track_to(world, 0x1d000, 0x38000, 16);
      break;
    case 14:
      talks::set_action(world, 5);
      world.track.time = 0x39000;
      light = 2867;
      go_to_step(world, 15);
      [[fallthrough]];
    // The same message number as in step 13: if the track got to its end before the answer, the
    // message is asked for again here with the camera standing still.
    case 15: talk_say(world, io, 18); break;
    case 16: talk_say(world, io, 21); break;
    case 17: talk_say(world, io, 27); break;
    case 18:
      // Written on each call of the step, not just the first, so the camera stands on this one
      // moment of the track for as long as the message is open.
      world.track.time = 0x3a000;
      light = 4096;
      talk_say(world, io, 33);
      break;
    case 19: talk_say(world, io, 38); break;
    case 20: wait(world, 6144); break;
    case 21: talk_say(world, io, 41); break;
    case 22:
      world.track.time = 0x3b000;
      light = 2867;
      talk_say(world, io, 47);
      break;
    case 23: talk_say(world, io, 50); break;
    case 24: wait(world, 6144); break;
    case 25:
      take_control_state(world, 72);
      talks::set_action(world, 1);
      go_to_step(world, 26);
      [[fallthrough]];
    case 26: track_to(world, 0x3b000, 0x40000, 10); break;
    case 27:
      // Step 26 stops at 0x40000, which is below this start, so the time is lifted to 0x41000 at
      // once: a cut to the next shot. The other stretches with a gap between them join in the same
      // way.
      track_to(world, 0x41000, 0x53000, 16);
      light = 4096;
      break;
    case 28:
      animating(world, 1);
      take_control_state(world, 51);
      talks::set_action(world, 5);
      world.track.time = 0x57000;
      light = 2048;
      go_to_step(world, 29);
      [[fallthrough]];
    case 29: talk_say(world, io, 61); break;
    case 30:
      take_control_state(world, 140);
      light = 4096;
      go_to_step(world, 31);
      [[fallthrough]];
    case 31:
      world.track.time = 0x58000;
      talk_say(world, io, 73);
      break;
    case 32: wait(world, 3276); break;
    case 33:
      talk_say(world, io, 74);
      // The message and the track run side by side and either may finish first. If the message
      // does, step 34 plays out the rest of the stretch; if the track does, it waits at 0x79000
      // and step 34 passes on as soon as time advances.
      track_up_to(world, 0x58000, 0x79000, 10);
      break;
    case 34: track_to(world, 0x58000, 0x79000, 10); break;
    case 35:
      world.track.time = 0x7a000;
      // The next update shows the second cube in place of the first, and step 38 changes it back,
      // so the swap falls together with the cuts of the camera.
      st(world).cube_choice = 1;
      light = 4915;
      take_control_state(world, 51);
      go_to_step(world, 36);
      [[fallthrough]];
    case 36: talk_say(world, io, 76); break;
    case 37: talk_say(world, io, 86); break;
    case 38:
      take_control_state(world, 130);
      st(world).cube_choice = 0;
      light = 4096;
      go_to_step(world, 39);
      [[fallthrough]];
    case 39:
      talk_say(world, io, 90);
      track_up_to(world, 0x7b000, 0x8b000, 10);
      break;
    case 40:
      light = 5734;
      // This brings the wall piece into the shop while the pose plays. The flag serves just for
      // the end of the scene, as talk_end_rest clears it again.
      world.save.set_story_flag(313);
      pose_then(world, 120, 41);
      track_up_to(world, 0x8c000, 0xa5000, 10);
      break;
    case 41:
      // The hand model follows the weapon, then the weapon is put away again
      // with its hidden mark kept.
      weapon_in_hand(world);
      hide_weapon(world);
      next_step(world);
      fade_once(world, true);
      break;
    case 42:
      if (fade_once(world, true)) {
        // hold_last_weapon already ran in step 41, so the number alone is given back here. Step 44
        // has to do both, because a skipped scene has passed over step 41.
        world.held.weapon = static_cast<std::int8_t>(world.corve.put_aside_weapon);
        go_to_step(world, -1);
      }
      break;
    case 43:
      // Reached by the skip alone: the played scene goes from 42 to -1 and so to the default case.
      if (fade_once(world, true)) go_to_step(world, 44);
      break;
    case 44:
      weapon_in_hand(world);
      next_step(world);
      talk_ends(world, io);
      break;
    default: talk_ends(world, io); break;
  }
}

void talk(world::World& world, StepIo& io) {
  // Kept from before the work, because talk_step may change the step, and the tests below ask
  // where the call began.
  const std::int32_t began = step(world);
  // Steps 0 to 2 are still loading or fading in, and from 41 on the screen is already going black,
  // so a skip has no use there.
  if (began >= 3 && began <= 40 && skip_pressed(world)) {
    skip_to_black(world, TALK_SKIP_TO);
  } else {
    talk_step(world, io);
    if (began == 0 && world.track.waiting != 0) return;  // the loads are not in yet
  }
  // Runs after the step's work, so that the cast and the light use the time this very call has
  // set.
  on_track(world, st(world).track_vessa == 1);
}

// ---- the room (script 4) ----

void room_ready(world::World& world, StepIo& io) {
  // Both step 0 and resume come through here, depending on whether the loads were in at once. It
  // therefore moves the step on itself, and the time of 0 is what lets follow_track begin.
  script::take_track(world, io.loads);
  world.fade.status = 4;  // black at once
  world.track.voice = 0;
  world.track.time = 0;
  take_control_state(world, 121);
  flashlight::set(world, true);
  hide_weapon(world);
  next_step(world);
  world.events.border_status = BORDERS_SHOWN;
  world.play_flags.set(flag_words::play::BORDERS_KEEP_CAMERA);
}

void room_end_rest(world::World& world) {
  fade_in_now(world);
  world.events.border_status = BORDERS_OUT;
  sound::requests::tasks::request(world, 19);
  weapon_back(world);
}

void room_step(world::World& world, StepIo& io) {
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      script::ask_track(world, io, "cutscenes/AQRM");
      if (script::begin_wait(world, io, 2) != 0) room_ready(world, io);
      break;
    case 1:
      fade_in_now(world);  // the screen comes back while the track already runs
      [[fallthrough]];
    case 2:
      go_to_step(world, 3);
      [[fallthrough]];
    case 3: track_to(world, 0, 0x22000, 10); break;
    case 4:
      if (sub_step(world) == 0) {
        take_control_state(world, 116);
        world.steps[9] = 0;
        sub_step(world) = 1;
      } else if (sub_step(world) == 1) {
        // The animation decides when this step ends, not the track. steps[9] is cleared again
        // before the sub-step goes to 2, and the following call moves on to step 5.
        if (pose_ended(world)) {
          world.steps[9] = 0;
          sub_step(world) = 2;
        }
      } else {
        go_to_step(world, 5);
      }
      // The track may be anywhere up to 0x47000 when the pose ends. Step 6 starts from 0x48000, so
      // a shorter pose simply cuts to that shot.
      track_up_to(world, 0x23000, 0x47000, 10);
      break;
    case 5:
      take_control_state(world, 53);
      world.corve.turn_flag = 1;
      go_to_step(world, 6);
      [[fallthrough]];
    case 6: track_to(world, 0x48000, 0x5d000, 15); break;
    case 7: go_to_step(world, 8); break;
    case 8:
      take_control_state(world, 51);
      world.track.time = 0x5f000;
      go_to_step(world, 9);
      [[fallthrough]];
    case 9: script::say_spoken(world, io, 91, ROOM_VOICES, world.track.voice); break;
    case 10:
      if (fade_once(world, true)) {
        go_to_step(world, 11);
        // A skip can come from anywhere in the scene, so the track is set to its last moment for
        // the one call before the ending writes -1.
        world.track.time = 0x5f000;
      }
      break;
    default:
      world.track.time = -1;
      end_event(world);
      world.save.set_story_flag(305);
      camera_back(world);
      if (script::begin_wait(world, io, 3) != 0) room_end_rest(world);
      break;
  }
}

void room(world::World& world, StepIo& io) {
  const std::int32_t began = step(world);
  if (began >= 3 && began <= 9 && skip_pressed(world)) {
    skip_to_black(world, 10);
  } else {
    room_step(world, io);
  }
  // While step 0 waits for its loads the track has not been taken in, so a time left at 0 or above
  // must not be used to place the player.
  if (world.track.time >= 0 && !(began == 0 && world.track.waiting != 0)) follow_track(world, false);
}

// ---- the suite (script 7) ----

void suite_ready(world::World& world, StepIo& io) {
  script::take_track(world, io.loads);
  world.track.time = 0;
  world.track.voice = 0;
  take_control_state(world, 124);
  // The player's pose is held through the fade-in; step 2 lets it run when the first line is
  // spoken.
  animating(world, 0);
  flashlight::stand_at(world, {80281, 8192, 253952}, 1024, 0, 4096);
  environment::set_presets(world, 14, 14);
  world.held.hidden = 1;
  hide_weapon(world);
  next_step(world);
  world.fade.speed = 2048;  // in over two seconds
  world.fade.status = 7;
  world.steps[7] = 1;
}

void suite_ends(world::World& world) {
  end_event(world, true);
  world.save.set_story_flag(309);
  camera_back(world);
  world.events.border_status = BORDERS_OUT;
  fade_in_now(world);
  // Replaces the 14, 14 that suite_ready chose. The skipped and the played scene both end here, so
  // the presets are put back on either way.
  environment::set_presets(world, 7, 4);
  flashlight::set(world, true);
  flashlight::on_player(world);
  world.track.time = -1;
  weapon_back(world);
}

void suite_step(world::World& world, StepIo& io) {
  const auto say = [&](std::int32_t message) {
    script::say_spoken(world, io, message, SUITE_VOICES, world.track.voice);
  };
  const auto note = [&](std::int32_t message) {
    // These messages go without a voice line. A result of 0 or less leaves the step as it is, and
    // the same message is drawn again on the next call.
    if (events::messages::draw_map_message(world, io, message) > 0) next_step(world);
  };
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      world.events.border_status = BORDERS_SHOWN;
      world.fade.status = 4;  // black at once
      world.play_flags.set(flag_words::play::BORDERS_KEEP_CAMERA);
      script::ask_track(world, io, "cutscenes/SQSU");
      if (script::begin_wait(world, io, 4) != 0) suite_ready(world, io);
      break;
    case 1:
      if (fade_once(world, false, 2048)) go_to_step(world, 2);
      break;
    case 2:
      animating(world, 1);
      say(102);
      track_up_to(world, 0, 0x6a000, 10);
      break;
    case 3:
      wait(world, 6144);
      track_up_to(world, 0, 0x6a000, 10);
      break;
    case 4:
      say(103);
      track_up_to(world, 0, 0x6a000, 10);
      break;
    // Steps 2 to 4 have been driving this stretch behind the talk. This one waits for whatever is
    // left of it before the player changes pose.
    case 5: track_to(world, 0, 0x6a000, 10); break;
    case 6:
      take_control_state(world, 153);
      go_to_step(world, 7);
      [[fallthrough]];
    case 7: track_to(world, 0x6b000, 0x80000, 10); break;
    case 8: note(104); break;
    case 9: wait(world, 6144); break;
    case 10: note(108); break;
    case 11: wait(world, 2457); break;
    case 12:
      if (fade_once(world, true, 4096)) next_step(world);
      break;
    case 13: go_to_step(world, -1); break;
    case 14:
      if (fade_once(world, true)) go_to_step(world, 15);
      break;
    default: suite_ends(world); break;
  }
}

void suite(world::World& world, StepIo& io) {
  std::int32_t began = step(world);
  if (began >= 2 && began <= 12 && skip_pressed(world)) {
    sound::requests::tasks::request(world, 19);
    // `began` changes along with the step, so this same call already runs step 14 and the last
    // stretch of the track below.
    step(world) = began = 14;  // the step's fields kept: a fade under way goes on
  }
  suite_step(world, io);
  if ((began >= 8 && began <= 12) || began == 14) {
    // The track's last stretch at 15564/4096 frames a unit of delta.
    std::int32_t& t = world.track.time;
    // Step 7 ends at 0x80000 and a skip may come from much earlier; both are lifted to 0x81000 on
    // the first call and move on from the second.
    if (t < 0x81000) {
      t = 0x81000;
    } else {
      // A delta of 2048 adds 7782, and the time stops at 0xe4000. The product is taken in 64 bits,
      // as 32 would overflow for deltas above about 137900.
      t = static_cast<std::int32_t>(
          std::min<std::int64_t>(t + ((std::int64_t{world.clock.delta_time} * 15564) >> 12), 0xe4000));
    }
  }
  if (world.track.time >= 0 && !(began == 0 && world.track.waiting != 0)) follow_track(world, false);
}

// ---- the cabinet (script 6) ----

void scrape(world::World& world) {
  const State& s = st(world);
  // The shift turns the level's 0..4096 into 0..128, so 2048 is played at 64. The sound's place
  // uses the current cabinet_z and so travels with the cabinet.
  sound::requests::update_with_falloff(world, SCRAPE, {730186, -1585, s.cabinet_z}, s.cabinet_level >> 5, 49152, 0);
}

void cabinet(world::World& world, StepIo& io) {
  // Steps 0 and 1 have no case below and would fall to the default, which ends the event. The hold
  // therefore has to bring the scene to step 2 before it lets a call through.
  if (hold_until_still(world)) return;
  const std::int32_t began = step(world);
  State& s = st(world);
  const std::int32_t dt = world.clock.delta_time;
  switch (began) {
    case 2: choose(world, io, 100, 3, -1); break;
    case 3:
      world.events.border_status = BORDERS_SLIDE_IN;
      go_to_step(world, 4);
      [[fallthrough]];
    case 4: wait(world, 6144); break;
    case 5:
      fix_camera(world, {734617, -6144, 249896}, {724910, -2007, 262430});
      sound::requests::tasks::request(world, SCRAPE);
      take_control_state(world, 105);
      // The player is put 3468 behind the cabinet's first z, 257010 less 253542. Step 6 moves both
      // by the same amount, which keeps that gap.
      world.corve.x = 730316;
      world.corve.z = 253542;
      world.corve.angles[1] = 0;
      world.held.hidden = 1;
      hide_weapon(world);
      if (world.held.held != 160) {
        world.held.held = 160;
        world.held.held_file = 1484;
      }
      // Freeing comes first so that it does not take the new model with it. Vessa's model then
      // comes in during the push, and the talk calls finish_loads in step 2, well before it spawns
      // her.
      chars::models::free_models(world);
      chars::models::load_model(world, io.loads, VESSA);
      // Set before the cabinet moves: from the next update in the shop its collision group is off,
      // so it does not stand in the way of the push.
      world.save.set_story_flag(302);
      next_step(world);
      break;
    case 6: {
      // A delta of 128 moves both by 28. The whole way is 3829, a little over four units of 4096.
      const std::int32_t d = (dt * 901) >> 12;
      world.corve.z += d;
      s.cabinet_z += d;
      s.cabinet_level = std::min(s.cabinet_level + 2 * dt, 4096);
      if (s.cabinet_z > CABINET_PUSHED) {
        // The player gives back the same overshoot as the cabinet. If the cabinet came to 260860,
        // both go back by 21 and the gap stays as it was.
        world.corve.z -= s.cabinet_z - CABINET_PUSHED;
        s.cabinet_z = CABINET_PUSHED;
        next_step(world);
      }
      break;
    }
    case 7:
      s.cabinet_level = std::max(s.cabinet_level - 2 * dt, 0);
      if (fade_once(world, true, 0x3000)) go_to_step(world, 8);
      break;
    default:
      // The flag tells the two ways in apart: the push has set it in step 5, while a choice that
      // leads to -1 has not, and that one ends the event in the ordinary way.
      if (world.save.story_flag(302)) {
        // The screen stays black and the player held for the scene after.
        sound::notes::direct::key_off(world, SCRAPE);
        world.play_state = PlayState::Gameplay;
        // end_event is not called on this way, so the step fields are cleared by hand; the next
        // scene counts on finding step and sub-step at 0.
        for (std::size_t i = 5; i <= 9; ++i) world.steps[i] = 0;
        world.events.border_status = BORDERS_OUT;
      } else {
        end_event(world);
      }
      break;
  }
  // Goes by the step the call began with, so the call that leaves step 7 still updates the sound,
  // and the one that switches it off does not touch it again.
  if (began == 6 || began == 7) scrape(world);
}

}  // namespace

void talk_start(world::World& world, StepIo& io) {
  script::take_track(world, io.loads);
  world.track.time = 0;
  take_control_state(world, 51);
  world.events.border_status = BORDERS_SHOWN;
  world.play_flags.set(flag_words::play::BORDERS_KEEP_CAMERA);
  light_free(world, 4096);
  next_step(world);
}

void talk_end_rest(world::World& world, StepIo&) {
  world.held.hidden = 0;
  sound::requests::tasks::request(world, 19);
  world.save.set_story_flag(303);
  flashlight::on_player(world);
  // Takes the wall piece away again after step 40 set the flag. If a skip came before that step,
  // there is nothing to clear.
  world.save.clear_story_flag(313);
  world.events.border_status = 0;
  on_track(world, st(world).track_vessa == 1);
}

void event(world::World& world, StepIo& io, std::uint32_t script) {
  switch (script) {
    case 0: events::messages::show_message_with_sound(world, io, 11, 1541, event_place(world)); break;
    case 3: talk(world, io); break;
    case 4: room(world, io); break;
    case 5: vision(world, io); break;
    case 6: cabinet(world, io); break;
    case 7: suite(world, io); break;
    case 8: events::items::take_item(world, io, 135, 1, 310, 113); break;
    case 9: inspect::show_message_over_picture(world, io, 1812, 0, 0, 114); break;
    default: end_event(world); break;  // no scene: the event ends so that play goes on
  }
}

bool resume(world::World& world, StepIo& io) {
  // The loads are asked about only when the place is waiting, so an ordinary call ends at the
  // first test.
  if (world.track.waiting != 1 || !shared::loads_done(world, io)) return false;
  world.track.waiting = 0;
  // The cases are the numbers given to begin_wait: 0 and 1 for the talk, 2 and 3 for the room, 4
  // for the suite, 5 and 6 for the vision. Each does what its scene would have done had the loads
  // been in at once, so a change to one way needs the same change here.
  switch (world.track.step) {
    case 0:
      talk_start(world, io);
      // Stands in for the fall through from step 0 to step 1. The result is not needed, since step
      // 1 asks again on the next call.
      fade_once(world, false);
      on_track(world, st(world).track_vessa == 1);
      break;
    case 1: talk_end_rest(world, io); break;
    case 2:
      room_ready(world, io);
      if (world.track.time >= 0) follow_track(world, false);
      break;
    case 3: room_end_rest(world); break;
    case 4:
      suite_ready(world, io);
      if (world.track.time >= 0) follow_track(world, false);
      break;
    case 5:
      next_step(world);
      vision_tail(world, io);
      break;
    case 6:
      vision_after_lights(world);
      vision_tail(world, io);
      break;
    default: break;
  }
  return true;
}

}  // namespace game::maps::places::map4_s01
