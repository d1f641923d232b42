// The boat's event table and scenes: the notice, the locked door and the
// pickups; the meeting with Vessa and Quarra on "cutscenes/SIP" and its
// resume; the short scene in which Vessa has not come back; and the five
// lights over the boat on "cutscenes/UFO4".

#include <algorithm>
#include <array>
#include <cstdint>

#include "game/src/camera.hpp"
#include "game/src/chars.hpp"
#include "game/src/chars/cast.hpp"
#include "game/src/chars/models.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/corve.hpp"
#include "game/src/corve/anims.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/corve/state.hpp"
#include "game/src/effects.hpp"
#include "game/src/environment.hpp"
#include "game/src/events.hpp"
#include "game/src/events/actors.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/events/screen.hpp"
#include "game/src/fade.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/map/chunks.hpp"
#include "game/src/maps/doors.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/hum.hpp"
#include "game/src/maps/places/map6_s01.hpp"
#include "game/src/maps/places/school.hpp"
#include "game/src/maps/places/talks.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/maps/shared.hpp"
#include "game/src/maths.hpp"
#include "game/src/sound/notes.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map6_s01 {
namespace {

// The event point less 13 picks the entry: point 14 gives the second one, flag 723 and kind 3.
constexpr std::int32_t FIRST_PICKUP_POINT = 13;
// The boat's pickups by event point from 13: story flag and pickup kind.
constexpr pickups::PointPickup POINT_PICKUPS[] = {{722, 4}, {723, 3}, {724, 1}};

constexpr Point DOOR_AT{-87244, -4915, 240435};
constexpr Point FAR_AT{-81715, -4915, 248627};
constexpr std::int32_t BLACK_AT_ONCE = 4;
constexpr std::int32_t BORDERS_SHOWN = 20;
// The `switch` cases that fade to black in the two scenes. Renumbering steps there means changing
// these and the step ranges in which a skip is taken.
constexpr std::int32_t MEETING_SKIP_TO = 53, NOT_BACK_SKIP_TO = 8;
constexpr std::uint32_t HUM = 1467;
// The lights scene's one voice line, then none.
constexpr std::uint32_t LIGHT_VOICES[] = {4471};

// The scenes keep their place in these words of the world between frames: a scene is called anew
// each frame and goes on from the step it finds.
std::int32_t& step(world::World& world) { return world.steps[5]; }
std::int32_t& started(world::World& world) { return world.steps[7]; }
std::int32_t& counter(world::World& world) { return world.steps[8]; }
std::int32_t& time(world::World& world) { return world.track.time; }
std::int32_t dt(const world::World& world) { return world.clock.delta_time; }

void sound_at(world::World& world, std::uint32_t sound, const Point& at) {
  sound::requests::sfx::play_at_with_pitch(world, sound, at, 128, 0);
}

// Called before anything is moved or loaded, so that the change of place and camera happens behind
// black.
void scene_view(world::World& world) {
  world.events.border_status = BORDERS_SHOWN;
  world.fade.status = BLACK_AT_ONCE;
}

// A caller that passes a speed hands the same one to the `fade_once` that waits for the fade, as
// `not_back` does with 2048.
void fade_in(world::World& world, std::int32_t speed = 0) {
  world.fade.speed = speed;
  world.fade.status = 7;
}

// The player's scripted pose: control state n, both halves afresh.
void pose(world::World& world, std::int32_t n) { corve::enter(world.corve, n); }

// A cast member of slot k takes command n afresh; nothing for a slot the
// list does not hold.
void slot_to(world::World& world, std::size_t k, std::int32_t n) {
  if (k >= world.chars.slots.size()) return;
  chars::Character& c = world.chars.slots[k];
  c.npc.words[chars::cast::COMMAND] = n;
  talks::clear_action(c);
}

// Unlike a despawn this keeps the character in its slot, still following the track, so it can be
// shown again later.
void slot_visible(world::World& world, std::size_t k, std::uint8_t on) {
  if (k < world.chars.slots.size()) world.chars.slots[k].anim.visible = on;
}

// The track time from `from` (a lower time jumps there) at `rate` frames a
// second, held at `to`.
void track_up_to(world::World& world, std::int32_t from, std::int32_t to, std::int32_t rate) {
  // A track frame is 0x1000 and a second of step time 4096, so rate times step time is the
  // distance to go. From 0x19000 to 0x22000 at rate 10 is nine frames, or 0.9 seconds.
  time(world) = talks::rise(time(world), from, to, rate, dt(world));
}
// The same, the step moving on once the time passes `to`.
void track_to(world::World& world, std::int32_t from, std::int32_t to, std::int32_t rate) {
  const std::int32_t was = time(world);
  track_up_to(world, from, to, rate);
  // The test uses the time from before the rise, because the new one is already held at `to`. A
  // time below `from` does not end the step, so a jump to a new stretch gets a frame of its own.
  // Landing exactly on `to` is not enough either: the next frame moves on. The 64-bit sum cannot
  // overflow.
  if (was >= from && std::int64_t{was} + std::int64_t{rate} * dt(world) > to) next_step(world);
}
// The meeting's first stretch: 9.5 frames a second, a negative time from 0.
std::int32_t slow_stretch(world::World& world) {
  const std::int32_t was = time(world);
  // The rate of 9.5 is not whole, so the step time is scaled instead: 19 halves of it at rate 1.
  // The old time is returned for the caller's own test of the end.
  time(world) = talks::rise(was, 0, 0x15000, 1, (19 * dt(world)) >> 1);
  return was;
}

// A message still up: the step moves on once the timer passes (or, with
// `reached`, reaches) `n` unless the message closed first.
void read_or_wait(world::World& world, std::int32_t at, std::int32_t n, bool reached = false) {
  // When the message has closed in this frame the step is no longer `at`; waiting then would count
  // against the following step and could move the scene on twice.
  if (step(world) == at) wait(world, n, reached);
}

// ---- the meeting (script 3) ----

void meeting_ends(world::World& world) {
  // Reached after the black of step 53, with both companions already removed by step 54, whether
  // the scene ran through or was skipped.
  end_event(world, true);
  flashlight::set(world, true);
  environment::set_presets(world, 7, 4);
  flashlight::on_player(world);
  fade_in(world);
  world.events.border_status = events::screen::BORDERS_OUT;
  camera_back(world);
  // `follow_meeting_track` runs once more after this in the same frame and does nothing on a
  // negative time, so `camera_back` holds.
  time(world) = -1;
  sound::requests::tasks::request(world, 19);
  world.save.set_story_flag(424);
  world.save.set_story_flag(1024);
  weapon_back(world);
  // Step 42 hides the player and step 50 shows her again; a skip from between the two gets here
  // with her still hidden.
  world.corve.shown = 1;
}

// One step of the meeting past its start; false when it returned to wait.
bool meeting_step(world::World& world, StepIo& io) {
  State& s = st(world);
  const auto spoken = [&](std::int32_t m) { say(world, io, m); };
  // Work to be done once sits in a step of its own, which moves on and falls through, so the pose
  // and the first frame of what follows come together. Where a step sets the time to the start of
  // the next stretch, as from 0x15000 to 0x16000, the times between are not played and the view
  // cuts.
  switch (step(world)) {
    case 1:
      if (fade_once(world, false)) next_step(world);
      break;
    case 2:
      pose(world, 113);
      slot_to(world, 0, 14);
      next_step(world);
      [[fallthrough]];
    case 3:
      spoken(15);
      slow_stretch(world);
      break;
    case 4: {
      const std::int32_t was = slow_stretch(world);
      // Finishes the stretch that step 3 began under message 15. If the message was read slowly
      // the time is already held at 0x15000, and the first frame with any step time moves on.
      if (was >= 0 && std::int64_t{was} + ((19 * dt(world)) >> 1) > 0x15000) next_step(world);
      break;
    }
    case 5:
      pose(world, 51);
      slot_to(world, 0, 5);
      time(world) = 0x16000;
      next_step(world);
      [[fallthrough]];
    case 6: spoken(16); break;
    case 7: spoken(22); break;
    case 8:
      // Written in every frame of the step, which holds the cast and camera still until the
      // message is answered.
      time(world) = 0x17000;
      spoken(26);
      break;
    case 9: spoken(29); break;
    case 10:
      time(world) = 0x18000;
      spoken(37);
      break;
    case 11:
      // Quarra is asked for eight steps before she is spawned, so that the talk covers part of the
      // loading.
      chars::models::load_model(world, io.loads, QUARRA);
      next_step(world);
      [[fallthrough]];
    case 12:
      if (map::chunks::chunks_loaded(world, io.loads)) next_step(world);
      break;
    case 13:
      // Until Quarra's loads are in the resume goes on with the meeting.
      if (script::begin_wait(world, io, 1) == 0) return false;
      next_step(world);
      [[fallthrough]];
    case 14: spoken(46); break;
    case 15:
      sound_at(world, 1604, DOOR_AT);
      next_step(world);
      [[fallthrough]];
    case 16: wait(world, 2049, true); break;
    case 17:
      pose(world, 70);
      slot_to(world, 0, 17);
      sound_at(world, 1605, DOOR_AT);
      next_step(world);
      [[fallthrough]];
    case 18: track_to(world, 0x19000, 0x22000, 10); break;
    case 19:
      // Spawned first and then marked as followed: `follow_meeting_track` moves her from this spot
      // to her place on the track within the same frame.
      chars::spawn::spawn(world, QUARRA, 0, -77824, 237568, 0, 3);
      s.quarra_on_track = 1;
      pose(world, 51);
      slot_to(world, 0, 5);
      slot_to(world, 1, 5);
      world.save.set_story_flag(427);
      time(world) = 0x23000;
      next_step(world);
      [[fallthrough]];
    case 20: spoken(50); break;
    case 21:
      time(world) = 0x24000;
      spoken(52);
      break;
    case 22:
      pose(world, 113);
      go_to_step(world, 23);
      [[fallthrough]];
    case 23:
      spoken(63);
      track_up_to(world, 0x25000, 0x31000, 10);
      // The message may be closed first; otherwise the pose changes after a second, 4096 units,
      // with the message still up.
      read_or_wait(world, 23, 4096);
      break;
    // Messages 63, 73 and 79 stay up across two steps: the pose changes
    // once the first step's time has run out.
    case 24:
      pose(world, 131);
      go_to_step(world, 25);
      [[fallthrough]];
    case 25:
      spoken(63);
      track_up_to(world, 0x25000, 0x31000, 10);
      break;
    case 26:
      slot_to(world, 0, 16);
      time(world) = 0x32000;
      // Takes effect in `update_world_objects`. Step 30 undoes this and shows slot 1 again, and
      // step 54 clears the mark for a skip taken in between.
      s.objects_hidden = 1;
      slot_visible(world, 1, 0);
      next_step(world);
      [[fallthrough]];
    case 27:
      spoken(73);
      read_or_wait(world, 27, 6145, true);
      break;
    case 28:
      pose(world, 71);
      go_to_step(world, 29);
      [[fallthrough]];
    case 29: spoken(73); break;
    case 30:
      slot_to(world, 0, 13);
      s.objects_hidden = 0;
      slot_visible(world, 1, 1);
      next_step(world);
      [[fallthrough]];
    case 31: track_to(world, 0x33000, 0x3c000, 6); break;
    case 32:
      pose(world, 51);
      go_to_step(world, 33);
      [[fallthrough]];
    case 33:
      spoken(78);
      // Step 34 names the same stretch. An early answer leaves the rest of the track to it; a late
      // one finds the time held at 0x61000 and passes at once.
      track_up_to(world, 0x3d000, 0x61000, 6);
      break;
    case 34: track_to(world, 0x3d000, 0x61000, 6); break;
    case 35:
      chars::spawn::despawn(world, 0);
      sound_at(world, 1609, FAR_AT);
      pose(world, 113);
      next_step(world);
      [[fallthrough]];
    case 36:
      // About 0.3 seconds after the first sound. Steps 36 to 41 share one stretch from 0x62000 to
      // 0x79000, so the track runs on unbroken while sounds, poses and messages change around it.
      if (count_time(world) > 1228) {
        next_step(world);
        sound_at(world, 1610, FAR_AT);
        events::actors::animate(world, false, 0, false);
      }
      track_up_to(world, 0x62000, 0x79000, 10);
      break;
    case 37:
      events::actors::animate(world, false, 0, false);
      track_up_to(world, 0x62000, 0x79000, 10);
      break;
    case 38:
      pose(world, 131);
      go_to_step(world, 39);
      [[fallthrough]];
    case 39:
      spoken(79);
      track_up_to(world, 0x62000, 0x79000, 10);
      read_or_wait(world, 39, 2457);
      break;
    case 40:
      pose(world, 132);
      go_to_step(world, 41);
      [[fallthrough]];
    case 41:
      spoken(79);
      track_up_to(world, 0x62000, 0x79000, 10);
      break;
    case 42:
      slot_to(world, 1, 8);
      world.corve.shown = 0;
      next_step(world);
      [[fallthrough]];
    case 43:
      spoken(80);
      track_up_to(world, 0x7a000, 0x8e000, 10);
      break;
    case 44:
      go_to_step(world, 45);
      [[fallthrough]];
    case 45:
      spoken(83);
      // Same start as step 43 but a later end, so the time goes on from where that step left it:
      // from 0x85000 it simply continues, with no jump back to 0x7a000.
      track_up_to(world, 0x7a000, 0x9d000, 10);
      break;
    case 46:
      chars::spawn::despawn(world, 1);
      sound_at(world, 1604, DOOR_AT);
      next_step(world);
      [[fallthrough]];
    // 1228 is about 0.3 seconds between the two sounds at the door, and the 2457 of step 49 is 0.6
    // seconds after the second.
    case 47: wait(world, 1228); break;
    case 48:
      sound_at(world, 1605, DOOR_AT);
      next_step(world);
      [[fallthrough]];
    case 49: wait(world, 2457); break;
    case 50:
      events::actors::play_to_end(world, false, 0, 71);
      world.corve.shown = 1;
      track_up_to(world, 0x9e000, 0xa8000, 10);
      break;
    case 51:
      time(world) = 0xa9000;
      wait(world, 8192);
      break;
    case 52: next_step(world); break;
    case 53:
      if (fade_once(world, true)) next_step(world);
      break;
    case 54:
      // Whatever step a skip came from, both are removed here.
      chars::spawn::despawn(world, 0);
      chars::spawn::despawn(world, 1);
      time(world) = 0xa9000;
      next_step(world);
      // A skip from steps 26 to 29 comes here with the seven objects still hidden.
      s.objects_hidden = 0;
      break;
    default: meeting_ends(world); break;
  }
  return true;
}

void meeting(world::World& world, StepIo& io) {
  if (step(world) == 0) {
    corve::scripts::freeze(world);
    scene_view(world);
    world.play_flags.set(flag_words::play::BORDERS_KEEP_CAMERA);
    // The loaded character models are given up before Vessa's is asked for.
    chars::models::free_models(world);
    chars::models::load_model(world, io.loads, VESSA);
    script::ask_track(world, io, "cutscenes/SIP");
    // Until the loads are in the resume goes on with the meeting.
    if (script::begin_wait(world, io, 0) == 0) return;
    // Only when there was nothing to wait for; step 1 then runs in the same call, as `resume` also
    // does after a wait.
    meeting_loaded(world, io.loads);
    if (!meeting_step(world, io)) return;
  } else if (step(world) >= 3 && step(world) <= 51 && skip_pressed(world)) {
    // Steps 0 to 2 cannot be skipped, since the scene is still being set up, nor can 52 and later,
    // which already lead out. The track is still followed below, so the picture holds during the
    // fade.
    skip_to_black(world, MEETING_SKIP_TO);
  } else if (!meeting_step(world, io)) {
    // False comes only from the wait for Quarra; the track is then left to `resume`, which follows
    // it when the loads are in.
    return;
  }
  follow_meeting_track(world);
}

// ---- Vessa has not come back (script 4) ----

void not_back(world::World& world, StepIo& io) {
  using vessa_not_back::say_back;
  // Possible only from step 3, after the player and camera are placed and the fade in has begun.
  if (step(world) >= 3 && step(world) <= 7 && skip_pressed(world)) {
    skip_to_black(world, NOT_BACK_SKIP_TO);
    return;
  }
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      st(world).back_voice_line = 0;
      scene_view(world);
      // No track moves anybody in this scene, so the player is put in place by hand, near DOOR_AT
      // and turned a quarter circle, and the camera is fixed.
      world.corve.x = -85934;
      world.corve.z = 240312;
      world.corve.angles[1] = 1024;
      fix_camera(world, {-76595, -22896, 234373}, {-79708, -7864, 240107});
      sound_at(world, 1604, DOOR_AT);
      flashlight::set(world, true);
      go_to_step(world, 1);
      [[fallthrough]];
    // 3276 is 0.8 seconds of black between the two sounds at the door.
    case 1: wait(world, 3276); break;
    case 2:
      sound_at(world, 1605, DOOR_AT);
      next_step(world);
      fade_in(world, 2048);
      // Marks the fade as already begun, for the `fade_once` of step 3; it is written after
      // `next_step`, so that it belongs to that step.
      started(world) = 1;
      break;
    case 3:
      if (fade_once(world, false, 2048)) next_step(world);
      break;
    case 4: wait(world, 6144); break;
    case 5: say_back(world, io, 84); break;
    case 6: wait(world, 14336); break;
    case 7: say_back(world, io, 85); break;
    case 8:
      if (fade_once(world, true)) next_step(world);
      break;
    // The picture is black here, so the camera goes back unseen before the fade in. The weapon was
    // not put away in this scene and is not brought back.
    default:
      end_event(world);
      camera_back(world);
      fade_in(world);
      world.events.border_status = events::screen::BORDERS_OUT;
      world.save.set_story_flag(426);
      world.save.set_story_flag(1026);
      break;
  }
}

// ---- the lights over the boat (script 5) ----

void say_light(world::World& world, StepIo& io) {
  script::say_spoken(world, io, 89, LIGHT_VOICES, world.track.voice);
}

// The hum rises from step 1 to step 9 and fades from step 10 on.
void hum(world::World& world, State& s) { maps::hum::follow(world, HUM, s.hum_level, step(world), 0); }

// The ring widens once the step's counter passes 3276, faster along a
// quarter of a sine wave over the next second.
constexpr std::int32_t RING_BASE[] = {-4915, -4259, -3850, -6635, -4628};
// Works on the State's points directly, so each frame adds to the last and `light_start` must have
// run first. The movement is per second of step time, scaled by the frame's share of 4096.
void widen(world::World& world, State& s) {
  const std::int32_t c = counter(world);
  if (c <= 3276) return;
  const maths::Sines sines = world.data->tables.sine;
  // A quarter of the time past 3276 walks the angle through a quarter circle in one second: at a
  // counter of 7372 it reaches 1024 and stays there.
  const std::int32_t e = std::min((c - 3276) / 4, 1024);
  // Runs from 0 to 4096 as the sine falls from its peak to zero, which doubles the speed by the
  // end.
  const std::int32_t k = 4096 - maths::sin(sines, 1024 + e);
  const std::int64_t d = dt(world);
  for (std::size_t i = 0; i < s.lights.size(); ++i) {
    const std::int64_t base = RING_BASE[i];
    // 4915 is 1.2 in 4096ths. Light 0, base -4915, starts at -5898 a second and ends at -11796.
    // The bases are negative like the starting scales, so the rings grow outward.
    const std::int64_t q = ((base + ((k * base) >> 12)) * 4915) >> 12;
    // Must be the angle `light_start` used for the same light, or the light would drift sideways
    // off its spoke.
    const auto a = static_cast<std::int32_t>(i) * 819;
    s.lights[i][0] += static_cast<std::int32_t>((d * ((maths::sin(sines, a) * q) >> 12)) >> 12);
    s.lights[i][1] += static_cast<std::int32_t>((d * ((maths::cos(sines, a) * q) >> 12)) >> 12);
  }
}

void lights_end(world::World& world) {
  end_event(world);
  world.events.border_status = events::screen::BORDERS_OUT;
  camera_back(world);
  world.save.set_story_flag(459);
  // This scene takes no skip, so the item and the flag are given only after all its steps have
  // run, in the same frame that ends the event.
  items::inventory::add_to(world, 88, 1);
  weapon_back(world);
  time(world) = -1;
  sound::notes::direct::key_off(world, HUM);
}

void lights_step(world::World& world, StepIo& io, State& s) {
  const std::int32_t d = dt(world);
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      world.track.voice = 0;
      effects::ask_picture(world, io, "shine");
      script::ask_track(world, io, "cutscenes/UFO4");
      // Negative until step 3 has taken the track in: `lights_over_boat` then leaves the player
      // and the camera alone while the loads are still out.
      time(world) = -1;
      world.fade.status = BLACK_AT_ONCE;
      sound::requests::tasks::request(world, HUM);
      sound::requests::sfx::update_playing(world, HUM, 0, 255, 0);
      s.hum_level = 0;
      s.light_time = 0;
      s.lights = light_start(world.data->tables.sine);
      next_step(world);
      [[fallthrough]];
    case 1:
      if (corve_stopped(world)) next_step(world);
      break;
    case 2:
      // Unlike the meeting, this scene does not hand over to `resume`; it asks again each frame
      // and stays black until the track can be taken.
      if (map::chunks::chunks_loaded(world, io.loads)) next_step(world);
      break;
    case 3:
      script::take_track(world, io.loads);
      time(world) = 0;
      world.fade.speed = 0;
      world.events.border_status = events::screen::BORDERS_IN;
      world.play_flags.set(flag_words::play::BORDERS_KEEP_CAMERA);
      weapon_aside(world);
      corve::anims::swap_meshes(world.chars.models, world.chars.models.size(), 17);
      flashlight::set(world, true);
      next_step(world);
      fade_in(world);
      started(world) = 1;
      say_light(world, io);
      break;
    case 4:
      // The fade comes in while message 89 may already be read.
      if (fade_once(world, false)) go_to_step(world, 5);
      say_light(world, io);
      break;
    case 5: say_light(world, io); break;
    case 6: {
      // 40 frames a second from 0 to 0x1e000, or 0.75 seconds for the 30 frames. The 64-bit sum is
      // tested before it is held, so the step ends in the frame that passes the end.
      const std::int64_t t = std::max(time(world), 0) + 40 * std::int64_t{d};
      time(world) = static_cast<std::int32_t>(std::min<std::int64_t>(t, 0x1e000));
      if (t > 0x1e000) next_step(world);
      hover(world, 0);
      break;
    }
    case 7:
      if (events::messages::draw_map_message(world, io, 90) >= 1) next_step(world);
      hover(world, 0);
      break;
    case 8: {
      auto& bones = world.corve.bones;
      // Bone 2 is the third entry, so a shorter list leaves the view as it was. The bone is
      // refreshed before its world rotation is read.
      if (bones.list.size() > 2) {
        bones.refresh(2);
        world.camera.look_from_bone(world.data->tables.sine, bones.list[2].world_rotation, {}, {-95723, -5120, 78970});
      }
      hover(world, 1);
      wait(world, 10241, true);
      break;
    }
    case 9:
      // Before the counter grows: the frame that carries it past 3276 does not widen yet, the next
      // one does. The step ends at 7373, just as the widening has reached full speed.
      widen(world, s);
      hover(world, 0);
      counter(world) += d;
      if (counter(world) >= 7373) next_step(world);
      break;
    // `hover` is not called here, so the lights are gone while the hum fades for 2.5 seconds.
    case 10: wait(world, 10240); break;
    default: lights_end(world); break;
  }
}

void lights_over_boat(world::World& world, StepIo& io) {
  State& s = st(world);
  s.light_time = static_cast<std::int32_t>(static_cast<std::uint32_t>(s.light_time) +
                                           static_cast<std::uint32_t>(dt(world)));
  hum(world, s);
  lights_step(world, io, s);
  // Last in the frame, so it uses the time the step has just set. After `lights_end` that time is
  // -1 and the released camera is not touched.
  if (time(world) >= 0) {
    shared::place_corve(world, world.track.track, time(world));
    shared::camera_along_track(world, world.track.track, time(world));
  }
}

}  // namespace

bool resume(world::World& world, StepIo& io) {
  if (world.track.waiting != 1) return false;
  if (!shared::loads_done(world, io)) return false;
  // Cleared before the scene goes on; otherwise the next call would set the meeting up a second
  // time.
  world.track.waiting = 0;
  switch (world.track.step) {
    case 0:
      meeting_loaded(world, io.loads);
      // Step 1 of the meeting, done here so that the fade in begins in the frame in which the
      // loads arrive.
      if (fade_once(world, false)) next_step(world);
      follow_meeting_track(world);
      break;
    case 1:
      // From step 13 to 14, as the meeting itself does when there is nothing to wait for.
      next_step(world);
      say(world, io, 46);
      follow_meeting_track(world);
      break;
    default: break;
  }
  return true;
}

// Called again each frame while the event runs. Nothing about the progress is kept here: every
// scene finds its own step in the world.
void event(world::World& world, StepIo& io, std::uint32_t script) {
  switch (script) {
    case 0: events::messages::show_message_with_sound(world, io, 11, 1334, event_place(world)); break;
    case 1: doors::locked(world, io); break;
    case 2: school::common_pickup(world, io, FIRST_PICKUP_POINT, POINT_PICKUPS); break;
    case 3: meeting(world, io); break;
    case 4: not_back(world, io); break;
    case 5: lights_over_boat(world, io); break;
    default: end_event(world); break;  // no scene: the event ends so that play goes on
  }
}

}  // namespace game::maps::places::map6_s01
