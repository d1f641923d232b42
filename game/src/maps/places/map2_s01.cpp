/*
 * Shows a place's items frame by frame, holds a fixed camera shot near one of them, and plays a
 * talk along a cutscene track. event picks the work by script number, and the talk keeps its
 * position between calls in world.steps[5]. Step 0 asks for the loads and hands over to
 * talk_ready, which goes on to step 1. From there talk_step moves the track time and
 * talk_every_frame places the characters and the camera from it. The talk sets flag 176, which
 * lets update_world_objects show the hidden item.
 */
#include "game/src/maps/places/map2_s01.hpp"

#include <cstdlib>
#include <source_location>

#include "game/src/chars.hpp"
#include "game/src/chars/cast.hpp"
#include "game/src/chars/models.hpp"
#include "game/src/chars/npc.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/corve/map_side.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/environment.hpp"
#include "game/src/events/items.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/events/screen.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/places/talks.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map2_s01 {
namespace {

constexpr const char* PICKUP_MESHES[] = {"AIDKIT_N", "DRINK_NE", "AMPULE_N", "BULLET_N", "SHELL_NE", "SHOT_NEA"};
constexpr std::int32_t QUARRA = 30;
constexpr std::int32_t SKIP_TO = 31;
constexpr std::int32_t BORDERS_SHOWN = 20;
constexpr std::array<std::int32_t, 3> DOOR_SOUNDS{49152, -4915, 98304};

bool flag(const world::World& world, std::int32_t f) { return world.save.story_flag(f); }
bool in_cell(std::int32_t x, std::int32_t z) { return x >= 1 && x <= 163839 && z >= 1 && z <= 163839; }

// The default argument is evaluated at the caller, so `site` names the line that called this add
// and not the line inside it.
void add(world::World& world, std::uint64_t object, std::array<std::int32_t, 3> at, std::int16_t turn,
         std::source_location site = std::source_location::current()) {
  map::objects::add(world, object, std::nullopt, site, at, map::objects::pack_angles(0, turn, 0));
}

std::int32_t& step(world::World& world) { return world.steps[5]; }
std::int32_t& timer(world::World& world) { return world.steps[9]; }
// A negative track time means no track is running: end_of_talk leaves -1 here and talk_every_frame
// then places nothing.
std::int32_t& track_time(world::World& world) { return st(world).part.timer; }

// Wait n: the timer counts real time; at n the talk goes on.
void wait(world::World& world, std::int32_t n) {
  timer(world) += world.clock.delta_time_uncapped;
  if (timer(world) >= n) next_step(world);
}
// Goes to `next` with the timer already counting this frame.
void wait_from_now(world::World& world, std::int32_t next, std::int32_t n) {
  // The step changes first so that this frame's time counts for `next`. If one frame already
  // reaches n, wait moves on from `next` in the same call.
  go_to_step(world, next);
  wait(world, n);
}
// Moves the track by delta_time while the waits count delta_time_uncapped, so the two need not
// keep pace. The talk's stretches follow on from each other: one ends at 0x17000 and the next
// starts at 0x18000.
void rise(world::World& world, std::int32_t from, std::int32_t to, std::int32_t rate) {
  track_time(world) = talks::rise(track_time(world), from, to, rate, world.clock.delta_time);
}
void set_action(world::World& world, std::int32_t command) {
  talks::set_action(world, command);
  next_step(world);
}

void free_first(world::World& world) {
  if (!world.chars.slots.empty()) chars::spawn::despawn(world, 0);
}

// Undoes what talk_ready set for the scene: the borders go out and held.hidden returns to 0. A
// skipped talk ends here too, so these flags are set whichever steps were played.
void end_of_talk(world::World& world) {
  end_event(world);
  world.fade.speed = 0;
  world.fade.status = 7;
  camera_back(world);
  world.events.border_status = events::screen::BORDERS_OUT;
  for (const std::int32_t f : {179, 176, 946, 980}) world.save.set_story_flag(f);
  free_first(world);
  track_time(world) = -1;
  sound::requests::tasks::request(world, 19);
  world.held.hidden = 0;
}

// One frame of the talk's step; answers the step for the frame's track work.
void talk_step(world::World& world, StepIo& io) {
  switch (step(world)) {
    case 1:
      if (fade_once(world, false)) go_to_step(world, 2);
      break;
    case 2: say(world, io, 15); break;
    case 3: say(world, io, 18); break;
    case 4:
      say(world, io, 23);
      // say may itself have moved the step, so the time counts only while the talk is still in
      // step 4. At 4916 the talk goes on even if the message has not ended; step 6 then asks for
      // message 23 again.
      if (step(world) == 4) wait(world, 4916);
      break;
    case 5:
      talks::stop_corve(world, 113);
      go_to_step(world, 6);
      [[fallthrough]];
    case 6:
      say(world, io, 23);
      rise(world, 0x1000, 0x17000, 5);
      break;
    case 7:
      say(world, io, 24);
      rise(world, 0x1000, 0x17000, 5);
      break;
    case 8:
      world.corve.upper_started = world.corve.lower_started = 1;
      ++world.corve.lower_step;
      wait(world, 3277);
      break;
    case 9: say(world, io, 25); break;
    case 10:
      set_action(world, 9);
      wait_from_now(world, 11, 2049);
      break;
    case 11: wait(world, 2049); break;
    case 12:
      // Message 29 is asked for from here through step 17 while the first character's animation
      // changes. Steps 12, 13 and 15 also end by animation or timer; step 17 leaves its end to say
      // alone.
      if (talks::first_animation_ended(world)) go_to_step(world, 13);
      say(world, io, 29);
      break;
    case 13:
      timer(world) += world.clock.delta_time_uncapped;
      if (timer(world) > 8192) go_to_step(world, 14);
      say(world, io, 29);
      break;
    case 14:
      // Step 14 lasts for this one call, as set_action moves the step on before the fall-through.
      // talk still passes 14 to talk_every_frame, because it read the step beforehand.
      set_action(world, 10);
      [[fallthrough]];
    case 15:
      if (talks::first_animation_ended(world)) go_to_step(world, 16);
      say(world, io, 29);
      break;
    case 16:
      go_to_step(world, 17);
      [[fallthrough]];
    case 17: say(world, io, 29); break;
    case 18:
      set_action(world, 8);
      [[fallthrough]];
    case 19:
      say(world, io, 33);
      rise(world, 0x8E000, 0xA5000, 10);
      break;
    case 20:
      wait(world, 1229);
      rise(world, 0x8E000, 0xA5000, 10);
      break;
    case 21:
      set_action(world, 1);
      timer(world) = 0;
      [[fallthrough]];
    case 22:
      wait(world, 3277);
      rise(world, 0xA6000, 0xB4000, 15);
      break;
    case 23:
      talks::stop_corve(world, 111);
      go_to_step(world, 24);
      [[fallthrough]];
    case 24:
      say(world, io, 34);
      rise(world, 0xA6000, 0xFD000, 15);
      break;
    case 25: {
      const std::int32_t t = talks::grow(track_time(world), 0xA6000, 15, world.clock.delta_time);
      track_time(world) = t;
      // A time of exactly 0xFD000 does not end the step; a later one does, and is pulled back so
      // that the track stays at its end point.
      if (t > 0xFD000) {
        track_time(world) = 0xFD000;
        go_to_step(world, 26);
      }
      break;
    }
    case 26: wait(world, 3277); break;
    case 27:
      sound::requests::sfx::play_at_with_pitch(world, 1323, DOOR_SOUNDS, 128, 0);
      wait_from_now(world, 28, 4916);
      break;
    case 28: wait(world, 4916); break;
    case 29:
      sound::requests::sfx::play_at_with_pitch(world, 1324, DOOR_SOUNDS, 128, 0);
      free_first(world);
      wait_from_now(world, 30, 2049);
      break;
    case 30: wait(world, 2049); break;
    case 31:
      if (fade_once(world, true)) {
        // A skip can arrive from an earlier point of the track, so the time jumps to the end once
        // the fade is done. Step 32 has no case of its own and lands in default, which ends the
        // talk.
        track_time(world) = 0xFD000;
        go_to_step(world, 32);
      }
      break;
    default: end_of_talk(world); break;
  }
}

void talk(world::World& world, StepIo& io) {
  const std::int32_t began = step(world);
  if (began == 0) {
    corve::scripts::freeze(world);
    shared::ask_track(world, io, "cutscenes/CHRC");
    chars::models::free_models(world);
    chars::models::load_model(world, io.loads, QUARRA);
    shared::wait_then(world, io, talk_ready);
    return;
  }
  // Step 0 cannot be skipped, since the character and the track are not set up yet, and from step
  // 31 on the talk is already closing.
  if (began >= 1 && began <= 30 && skip_pressed(world)) {
    go_to_step(world, SKIP_TO);
    world.fade.speed = 0;
    world.fade.status = 3;
    world.steps[7] = 1;
    talk_every_frame(world, SKIP_TO);
    return;
  }
  talk_step(world, io);
  talk_every_frame(world, began);
}

}  // namespace

State& st(world::World& world) { return held<State>(world.place); }

MapState start_map_state() { return fresh<State>(); }

void init_world_objects(world::World& world, StepIo&) {
  environment::set_presets(world, 1, 1);
  State& s = st(world);
  s.hidden_item = map::objects::set_model_name(world, "ITEM_HID");
  s.hidden_key = map::objects::set_model_name(world, "KEY_HIDE");
  s.pad = map::objects::set_model_name(world, "PAD_NEAR");
  for (std::size_t i = 0; i < 6; ++i) s.pickup_meshes[i] = map::objects::set_model_name(world, PICKUP_MESHES[i]);
  s.camera_held = 0;
}

void update_world_objects(world::World& world, StepIo&) {
  const std::int32_t px = world.corve.x, pz = world.corve.z;
  const bool cell = in_cell(px, pz);
  if (cell) {
    if (flag(world, 176) && !flag(world, 177)) add(world, st(world).hidden_item, {81219, -5584, 98605}, 0);
    // Flag 927 is kept the same as flag 178, but this happens only while Corve is inside the cell.
    if (flag(world, 178)) {
      world.save.set_story_flag(927);
    } else {
      add(world, st(world).hidden_key, {82219, -3514, 98905}, 261);
      world.save.clear_story_flag(927);
    }
    add(world, st(world).pad, {75098, -3728, 58157}, 119);
  }
  State& s = st(world);
  const std::int64_t dx = std::abs(std::int64_t{px} - 81920), dz = std::abs(std::int64_t{pz} - 97894);
  // The release limits are wider than the taking limits, so the camera does not flicker at the
  // border. With dz at 0, a dx of 2866 takes the shot, 3500 changes nothing and 4916 gives the
  // camera back. Flag 178 prevents a new shot but does not end one being held.
  if (s.camera_held == 1) {
    if (dx >= 4916 || dz > 4096) {
      camera_back(world);
      s.camera_held = 0;
    }
  } else if (s.camera_held == 0 && !flag(world, 178) && dx < 2867 && dz < 2048) {
    fix_camera(world, {80158, -11919, 97935}, {84746, 3768, 99205});
    s.camera_held = 1;
  }
  if (cell && !flag(world, 668)) add(world, st(world).pickup_meshes[1], {63488, -4587, 103424}, 0);
}

// The spawn comes before first_character so that the new character can be set up, and the track
// time must be 0 before talk_every_frame so that the placing happens in this same frame. Moving
// the step on from 0 is what takes talk out of its loading branch.
std::int32_t talk_ready(world::World& world, StepIo& io) {
  chars::spawn::spawn(world, QUARRA, 0, 81920, 96256, 0, 3);
  chars::Character& first = first_character(world);
  first.npc.words[1] = first.npc.words[2] = 0;
  chars::cast::walk_speed(first) = 0;
  track_time(world) = 0;
  world.events.border_status = BORDERS_SHOWN;
  world.play_flags.set(flag_words::play::BORDERS_KEEP_CAMERA);
  talks::stop_corve(world, 51);
  talks::set_action(world, 0);
  world.held.hidden = 1;
  world.save.set_story_flag(182);
  st(world).voice_counter = 0;
  clear_counters(world);
  ++step(world);
  world.fade.speed = 0;
  world.fade.status = 7;
  world.steps[7] = 1;
  talk_every_frame(world, 0);
  (void)io;
  return 1;
}

void say(world::World& world, StepIo& io, std::int32_t message) {
  script::say_spoken(world, io, message, VOICES, st(world).voice_counter);
}

void talk_every_frame(world::World& world, std::int32_t s) {
  if (s >= 10 && s <= 14) rise(world, 0x18000, 0x8D000, 10);
  if (s == 14 && !world.chars.slots.empty()) {
    const chars::Character& first = world.chars.slots[0];
    std::int32_t f = 0;
    if (const auto table = chars::npc::anim_table(world, first.kind, true);
        table && *table < world.chars.map_anims.size() && first.anim.status < world.chars.map_anims[*table].size()) {
      f = world.chars.map_anims[*table][first.anim.status].start_keyframe;
    }
    // Times count 4096 per keyframe, and the window covers keyframes 21 to 30 after the
    // animation's start. With f = 10 it opens at 31 * 4096 = 126976, where `into` is 0, and closes
    // at 40 * 4096. A failed table lookup leaves f at 0.
    const std::int64_t into = std::int64_t{first.anim.time} - 0x15000 - std::int64_t{f} * 4096;
    if (into >= 0 && into <= 0x9000) world.save.set_story_flag(176);
  }
  const std::int32_t t = track_time(world);
  if (t >= 0) {
    shared::place_corve(world, t);
    shared::place_first(world, "QUARRA", t);
    shared::camera_along_track(world, t);
  }
}

void event(world::World& world, StepIo& io, std::uint32_t script) {
  // The running event's place number; 0 for an event started without a place.
  const bool placed = world.events.running != 2;
  const std::int32_t place = placed ? world.events.point : 0;
  const auto message = [&](std::int32_t m, std::uint32_t sound) {
    events::messages::show_message_with_sound(world, io, m, sound, place);
  };
  switch (script) {
    case 0: message(11, 1334); break;
    case 1:
      if (placed && place == 2) {
        message(flag(world, 180) ? 38 : 12, 1486);
      } else {
        message(12, 1344);
      }
      break;
    case 2:
      // Place 25 is the drink that update_world_objects draws until flag 668 is set, so both
      // places must use the same flag.
      if (placed && place == 25) {
        events::items::take_item(world, io, 32, 1, 668, 6);
      } else {
        events::items::take_item(world, io, 33, 1, 0, 5);
      }
      break;
    case 3: talk(world, io); break;
    case 4: events::items::take_item(world, io, 100, 1, 177, 35); break;
    case 5: events::items::take_item(world, io, 72, 1, 178, 36); break;
    default: end_event(world); break;  // no scene here: the event just ends
  }
}

}  // namespace game::maps::places::map2_s01
