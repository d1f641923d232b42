/*
 * Plays three story scenes of the park as step machines and runs the blasts, smoke and cloud they
 * need. For each scene one function is called per frame with the current step: its switch gives
 * orders to Corve, the character slots, the fade and the sound, and moves the track time within
 * the keys of that step. After the switch the step is read again, because it may have moved on,
 * and the track time picks the poses, the camera and the light. The step lives in world.steps and
 * the track time, say index and effects in the State, so nothing is kept here between frames. A
 * track time of -1 means that no pose is taken from the track.
 */
#include "game/src/maps/places/map6_s04_scenes.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/src/draw2d.hpp"
#include "game/src/chars/cast.hpp"
#include "game/src/chars/models.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/corve/state.hpp"
#include "game/src/data.hpp"
#include "game/src/effects.hpp"
#include "game/src/effects/blood.hpp"
#include "game/src/effects/heat.hpp"
#include "game/src/effects/starters.hpp"
#include "game/src/effects/view_depth.hpp"
#include "game/src/events/actors.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/input.hpp"
#include "game/src/items/held.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/places/last_area.hpp"
#include "game/src/maps/places/map6_s04_fight.hpp"
#include "game/src/maps/places/map6_s04_glow.hpp"
#include "game/src/maps/places/talks.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/sound/requests/changes.hpp"
#include "game/src/sound/requests/tasks.hpp"
#include "game/src/sound/voice.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map6_s04::scenes {
namespace {

// One key of a track in the fixed-point time of track_time, so 24 * KEY is 98304. Sections of a
// track are given in whole keys and the time moves between them in fractions.
constexpr std::int32_t KEY = 0x1000;
constexpr std::uint32_t LOOP = 1624, LOOP_START = 1625;
constexpr std::int32_t PARASITE = 43, QUORVEX = 40, QUARRA = 30, BRINNE = 34, MONSTER_VESSA = 24;

// The step counter of the running scene. A spoken message, a run along the track or a fade can
// each move it on in the middle of a frame, so code that depends on the result reads it again
// through here.
std::int32_t& step_of(world::World& world) { return world.steps[5]; }
std::int32_t dt(const world::World& world) { return world.clock.delta_time; }
void control(world::World& world, std::int32_t n) { corve::enter(world.corve, n); }
void action(world::World& world, std::int32_t n) { talks::set_action(world, n); }
void slot_action(world::World& world, std::size_t slot, std::int32_t n) {
  // An order to a slot that does not exist is dropped, so a step may address slot 1 without first
  // checking that its character was spawned.
  if (slot >= world.chars.slots.size()) return;
  chars::Character& c = world.chars.slots[slot];
  c.npc.words[chars::cast::COMMAND] = n;
  talks::clear_action(c);
}
void set_flag(world::World& world, std::int32_t n) { world.save.set_story_flag(n); }
void clear_flag(world::World& world, std::int32_t n) { world.save.clear_story_flag(n); }
void strength(world::World& world, std::int16_t s) { world.environment.spot_gain = s; }
void remove(world::World& world, std::size_t slot) { chars::spawn::despawn(world, slot); }

// A track run from a to b: below a it starts there, else it grows by `rate`
// x the frame time; past b the step moves on.
void run(world::World& world, std::int32_t a, std::int32_t b, std::int32_t rate = 10) {
  // The first frame of a section only jumps to a and adds no time, so key a itself is shown. The
  // same jump swallows a small overshoot of the section before: a time just past key 24 becomes
  // exactly key 25 when the next run starts there.
  std::int32_t& t = st(world).track_time;
  if (t < a) {
    t = a;
    return;
  }
  // With a frame time of 136 and the default rate the time grows by 1360, about a third of a key.
  // The end test is strict, and the overshoot stays in the time for the poses of this frame.
  t += rate * dt(world);
  if (t > b) next_step(world);
}
// The same clamped at b, where the step moves on only with `next`.
void clamped(world::World& world, std::int32_t a, std::int32_t b, bool next = false) {
  std::int32_t& t = st(world).track_time;
  if (t < a) {
    t = a;
    return;
  }
  t += 10 * dt(world);
  // Without `next` the time waits at b for as long as the step lasts, which lets a spoken message
  // of unknown length decide when to go on while the pose stays on the last key.
  if (t > b) {
    t = b;
    if (next) next_step(world);
  }
}
// A run held at its end: past b the time stays at b and the step moves on.
void run_held(world::World& world, std::int32_t a, std::int32_t b, std::int32_t twice_rate) {
  std::int32_t& t = st(world).track_time;
  // The rate comes doubled so that half steps can be given in whole numbers: 7 means 3.5, which
  // with a frame time of 136 adds 7 * 136 / 2 = 476. Unlike run, the end is exact, so the pose
  // stands on key b while the next step waits for files.
  t = t < a ? a : t + twice_rate * dt(world) / 2;
  if (t > b) {
    t = b;
    next_step(world);
  }
}

// Sound control code 19 once, as a fade begins.
bool fade_begins(const world::World& world) { return world.steps[7] == 0; }

std::array<std::int32_t, 3> slot_place(const world::World& world, std::size_t slot) {
  // A missing slot gives the origin of the map, so callers can place a sound or a blast without a
  // check of their own.
  return slot < world.chars.slots.size() ? world.chars.slots[slot].position : std::array<std::int32_t, 3>{};
}

void free_steam(world::World& world) {
  // Only the puffs are freed; slots that hold other effects keep running. The system's run bit is
  // cleared as well, since the puffs and the system that makes them are kept apart.
  for (auto& slot : world.effects.slots) {
    if (std::holds_alternative<effects::SteamPuff>(slot)) slot = effects::Free{};
  }
  world.effects.systems &= static_cast<std::uint8_t>(~effects::STEAM_RUNS);
}

void weapon_taken_back(world::World& world) {
  // hold_last_weapon is given nothing but world.held, so the weapon put aside for the scene has to
  // be written there first.
  world.held.weapon = static_cast<std::int8_t>(world.corve.put_aside_weapon);
  items::held::hold_last_weapon(world.held);
}

// The merry-go-round view of the waking scene's end.
void round_view(world::World& world, StepIo& io) {
  // The camera, its target and the flashlight ride on circles about the merry-go-round's centre
  // (81920, 409600) and follow its angle, so they turn with it. At angle 0 the camera stands at z
  // 409600 + 21299 = 430899 and looks at the point 704 units behind on a smaller circle.
  const State& s = st(world);
  const auto& data = *world.data;
  const std::int32_t a = s.ride_angle;
  // A turn has 4096 units, and the mask brings angles such as 0 - 704 back into the table, here to
  // 3392.
  const auto sn = [&](std::int32_t v) { return data.sin(v & 4095); };
  const auto cs = [&](std::int32_t v) { return data.cos(v & 4095); };
  auto& camera = world.camera;
  camera.goal = {81920 + ((sn(a) * 21299) >> 12), -8192, 409600 + ((cs(a) * 21299) >> 12)};
  camera.look = {81920 + ((sn(a - 704) * 15155) >> 12), -4096, 409600 + ((cs(a - 704) * 15155) >> 12)};
  camera.flags = (camera.flags | 0x0F) & ~camera::PLAIN_FOLLOW;
  camera.force_cut = 1;
  camera_moves_from_own(world);
  camera.cut_key = camera::CutKey{};
  camera.cut_key.tag = 3;
  camera.cut_key.name = "round the merry-go-round";
  flashlight::stand_at(world,
                       {81920 + ((sn(a - 896) * 19660) >> 12), -4096, 409600 + ((cs(a - 896) * 19660) >> 12)},
                       -448, static_cast<std::int16_t>(a + 2080), world.environment.spot_gain);
  // A tinted rectangle of 320 by 224 is laid over the middle of the picture. It is centred from
  // the canvas size, so on a canvas of 640 by 480 it starts at (160, 128). It has to be added anew
  // in each frame of the view.
  engine::draw2d::Draw d;
  d.kind = engine::draw2d::Kind::Rectangle;
  d.colour = {0, 8, 48};
  const auto w = static_cast<std::int32_t>(io.canvas.width), h = static_cast<std::int32_t>(io.canvas.height);
  d.rect = {w / 2 - 160, h / 2 - 112, 320, 224};
  d.order = 19;
  d.blend = engine::draw2d::blend_of_word(2).value_or(engine::draw2d::Blend::Opaque);
  io.canvas.draws.push_back(d);
}

void blood_at_bone_10(world::World& world) {
  auto& bones = world.corve.bones;
  std::array<std::int32_t, 3> at{};
  // With ten bones or fewer the place stays at the origin, and the blood is still asked for there.
  if (bones.list.size() > 10) {
    bones.refresh(10);
    const auto& b = bones.list[10];
    constexpr std::array<std::int32_t, 3> POINT{10, -17, 30};
    for (std::size_t i = 0; i < 3; ++i) {
      std::int64_t sum = 0;
      // Turns the point from the bone's space by a matrix with 12 fraction bits; the sum is 64
      // bits wide so that the products cannot overflow. Bone units are 16 world units: with an
      // unturned bone the point (10, -17, 30) lands (160, -272, 480) from the bone.
      for (std::size_t j = 0; j < 3; ++j) sum += std::int64_t{b.world_rotation[i][j]} * POINT[j];
      at[i] = 16 * (static_cast<std::int32_t>(sum >> 12) + b.world_translation[i]);
    }
  }
  effects::blood::spill_on(world, 1, 0, at[0], at[1], at[2], 9, 15);
}

// Sound 1624 kept at character slot 1 (the origin without one).
void loop_sound(world::World& world) {
  // The place is read at each call, so the sound follows the character as long as a step calls
  // this every frame.
  sound::requests::update_with_falloff(world, LOOP, slot_place(world, 1), 32, 0x10000, 0);
}

}  // namespace

void say(world::World& world, StepIo& io, std::int32_t message, std::span<const std::uint32_t> lines) {
  script::say_spoken(world, io, message, lines, st(world).say_index);
}

// ---- the waking ----------------------------------------------------------

void wake_rest(world::World& world, StepIo& io, std::int32_t step) {
  // A step that gives orders once calls next_step and falls through, so the step that follows
  // already runs in the same frame and no frame passes with new orders but an old track time.
  State& s = st(world);
  const auto wsay = [&](std::int32_t m) { say(world, io, m, WAKING_LINES); };
  switch (step) {
    case 0:
    case 1:
      control(world, 170);
      action(world, 8);
      next_step(world);
      [[fallthrough]];
    case 2: {
      run(world, 0, 24 * KEY);
      const std::int32_t t = st(world).track_time;
      // The window is strictly between key 6 (24576) and key 8 (32768), and blood is spilled in
      // each frame inside it, at the place the bone has then.
      if (t >= 24577 && t <= 32767) blood_at_bone_10(world);
      break;
    }
    case 3:
      control(world, 185);
      go_to_step(world, 5);
      run(world, 25 * KEY, 58 * KEY);
      break;
    case 4:
      control(world, 185);
      next_step(world);
      [[fallthrough]];
    case 5: run(world, 25 * KEY, 58 * KEY); break;
    case 6:
      // Waits until no file is outstanding, as finish_loads needs what was read. The track time is
      // left alone meanwhile, so the code after the switch holds the last pose instead of letting
      // the picture run on.
      if (!world.files.empty()) break;
      s.track_time = 59 * KEY;
      chars::models::finish_loads(world, io.loads);
      control(world, 160);
      action(world, 5);
      set_flag(world, 462);
      smoke(world, 0);
      wsay(39);
      go_to_step(world, 7);
      [[fallthrough]];
    case 7:
      advance(world, 59 * KEY, 139 * KEY, false, true);
      smoke(world, 2);
      break;
    case 8:
      // The spawn comes before the sounds because they take their place from slot 1; without that
      // slot they would start at the origin.
      chars::spawn::spawn(world, PARASITE, 0, 81920, 409600, 0, 3);
      for (const std::uint32_t n : {LOOP_START, LOOP}) {
        sound::requests::sfx::play_at_with_pitch(world, n, slot_place(world, 1), 32, 0);
      }
      smoke(world, 1);
      next_step(world);
      [[fallthrough]];
    case 9:
      run(world, 140 * KEY, 183 * KEY);
      loop_sound(world);
      smoke(world, 2);
      break;
    case 10:
      sound::requests::tasks::request(world, 19);
      st(world).track_time = 186 * KEY;
      control(world, 163);
      free_steam(world);
      next_step(world);
      [[fallthrough]];
    case 11:
      // Half the usual rate: these seven keys take twice as long as they would elsewhere.
      run(world, 186 * KEY, 193 * KEY, 5);
      loop_sound(world);
      break;
    case 12:
      st(world).track_time = 195 * KEY;
      if (world.chars.slots.size() >= 2) ++world.chars.slots[1].anim.status;
      control(world, 151);
      next_step(world);
      [[fallthrough]];
    case 13:
      // The loop is fed each frame up to key 202 and told to stop from there on, while the track
      // still runs to key 213. The test comes before run, so it sees the time of the frame before.
      if (st(world).track_time >= 202 * KEY) {
        sound::requests::stop(world, LOOP);
      } else {
        parasite_loop(world);
      }
      run(world, 195 * KEY, 213 * KEY);
      break;
    case 14:
      st(world).track_time = 216 * KEY;
      remove(world, 1);
      control(world, 161);
      next_step(world);
      [[fallthrough]];
    case 15:
      run(world, 216 * KEY, 243 * KEY);
      // The message starts at key 219 while the track is still moving. If run has just left the
      // step, the message must not be asked for again, since its end would move the step on a
      // second time. Whichever ends first, track or message, ends the step.
      if (st(world).track_time >= 219 * KEY && step_of(world) == 15) wsay(17);
      break;
    case 16: next_step(world); [[fallthrough]];
    case 17: wsay(18); break;
    case 18:
      wsay(19);
      // The step reads 19 only in the frame in which the message ended, so the action is given
      // once and not on each frame of the speech.
      if (step_of(world) == 19 && !world.chars.slots.empty()) action(world, 6);
      break;
    case 19: wsay(20); break;
    case 20:
      if (fade_once(world, true, 4096)) next_step(world);
      break;
    case 21:
      // The change of set happens between the fade out of step 20 and the fade in of step 22. The
      // track time of -1 stops the track poses, and as next_step makes the step 22, round_view
      // takes the picture over in this same frame. Setting steps[7] by hand marks the fade as
      // already begun.
      s.ride_drift = -122;
      world.corve.shown = 0;
      remove(world, 0);
      s.track_time = -1;
      flashlight::stand_at(world, world.environment.offset, static_cast<std::int16_t>(world.environment.pitch),
                           static_cast<std::int16_t>(world.environment.yaw), 1472);
      s.ride_flag = 1;
      next_step(world);
      world.fade.speed = 4096;
      world.fade.status = 7;
      world.steps[7] = 1;
      break;
    case 22:
      if (fade_once(world, false, 4096)) next_step(world);
      break;
    case 23: wsay(22); break;
    case 24: wsay(28); break;
    case 25: wsay(34); break;
    case 26: wsay(36); break;
    case 27:
      // Asked before fade_once, because fade_begins holds only until the fade is under way; the
      // other way round the sound request could be missed.
      if (fade_begins(world)) sound::requests::tasks::request(world, 19);
      if (fade_once(world, true, 3276)) next_step(world);
      break;
    case 28:
      if (fade_begins(world)) sound::requests::tasks::request(world, 19);
      if (fade_once(world, true)) next_step(world);
      break;
    // Any step past the last one lands here, so the ending relies on no earlier step having run:
    // it frees the steam, stops both sounds, empties both slots and hands camera and flashlight
    // back itself.
    default: {
      free_steam(world);
      st(world).track_time = -1;
      weapon_taken_back(world);
      last_area::end_scene(world, false);
      chars::Character& c = first_character(world);
      c.npc.words[3] = 1;
      c.npc.words[chars::cast::COMMAND] = 0;
      c.state_step = 0;
      c.anim.unlocked = 1;
      maps::camera_back(world);
      flashlight::on_player(world);
      set_flag(world, 449);
      set_flag(world, 450);
      remove(world, 0);
      remove(world, 1);
      sound::requests::stop(world, LOOP_START);
      sound::requests::stop(world, LOOP);
      world.corve.shown = 1;
      break;
    }
  }
  const std::int32_t now = step_of(world);
  if (now >= 22 && now <= 27) round_view(world, io);
  // Time 0 counts as no pose here, while the artefact scene takes its poses from 0 on. The slot is
  // tested first because slot 1 is filled only for part of the scene.
  if (st(world).track_time > 0) {
    fight::corve_and_vessa_on_track(world);
    if (world.chars.slots.size() >= 2) place_slot(world, 1, character_at(st(world), "ICU", st(world).track_time));
    camera_and_light_on_track(world);
  }
}

// ---- the artefact ----------------------------------------------------------

void quorvex_rest(world::World& world, StepIo& io, std::int32_t step) {
  State& s = st(world);
  const auto qsay = [&](std::int32_t m) { say(world, io, m, ARTEFACT_LINES); };
  const auto sound_flat = [&](std::uint32_t n) {
    sound::requests::sfx::play_at_with_pitch(world, n, sound::requests::Position{}, 255, 3);
  };
  switch (step) {
    case 0: break;
    case 1: sound::requests::crossfade_to(world, 36); break;
    case 2:
      control(world, 51);
      action(world, 1);
      strength(world, 4096);
      next_step(world);
      world.fade.speed = 0;
      world.fade.status = 7;
      world.steps[7] = 1;
      break;
    case 3:
      if (fade_once(world, false)) next_step(world);
      break;
    case 4: qsay(42); break;
    case 5: action(world, 4); next_step(world); [[fallthrough]];
    case 6: run(world, KEY, 24 * KEY); break;
    case 7:
      qsay(47);
      advance(world, KEY, 39 * KEY, false, true);
      break;
    case 8:
      control(world, 149);
      s.blast_lit = 1;
      input::start_pattern(world, 8);
      next_step(world);
      // The step is already 9 at this point, so the blast made here also gets its first update
      // after the switch in this frame.
      start_air_blast(world);
      [[fallthrough]];
    case 9: {
      world.frame_flags.set(flag_words::frame::SPOKEN);
      const std::int32_t r = events::messages::draw_map_message(world, io, 47);
      if (r == 1) next_step(world);
      std::int32_t& t = st(world).track_time;
      // This time has no upper end: it runs until the message answers 1. Step 11 goes on from
      // wherever it stands and leaves on its first frame if key 59 is already passed.
      t = t < KEY ? KEY : t + 10 * dt(world);
      break;
    }
    case 10:
      // The model is asked for here but spawned only in step 25, so the reading can go on behind
      // the track keys in between and the wait there is short or none.
      chars::models::load_model(world, io.loads, QUORVEX);
      st(world).blast_lit = 0;
      next_step(world);
      [[fallthrough]];
    case 11: run(world, KEY, 59 * KEY); break;
    case 12: action(world, 8); next_step(world); [[fallthrough]];
    case 13: clamped(world, KEY, 79 * KEY, true); break;
    case 14:
      advance(world, 80 * KEY, 104 * KEY, true, true);
      strength(world, 8192);
      // Flag 452 stays set through the rest of the first track and is cleared again in step 45,
      // once the second track has been taken.
      set_flag(world, 452);
      break;
    case 15:
      control(world, 150);
      glow::start_flash(world);
      strength(world, 3276);
      next_step(world);
      [[fallthrough]];
    case 16: run(world, 105 * KEY, 114 * KEY); break;
    case 17:
      qsay(48);
      advance(world, 105 * KEY, 162 * KEY, true, false);
      break;
    case 18: advance(world, 105 * KEY, 162 * KEY, true, true); break;
    case 19:
      control(world, 152);
      glow::stop_flash(world);
      glow::start_quorvex_glow(world);
      st(world).artefact_follow = 3;
      set_flag(world, 464);
      strength(world, 2867);
      next_step(world);
      [[fallthrough]];
    case 20:
      qsay(49);
      clamped(world, 163 * KEY, 199 * KEY);
      break;
    case 21: advance(world, 163 * KEY, 199 * KEY, true, true); break;
    case 22:
      control(world, 188);
      strength(world, 2457);
      s.artefact_follow = 1;
      sound_flat(1635);
      next_step(world);
      [[fallthrough]];
    case 23:
      // The message is spoken with the time held at key 229 at the latest, so a long line leaves
      // the pose on the last key. Step 24 then covers the same keys without a line.
      qsay(50);
      clamped(world, 200 * KEY, 229 * KEY);
      break;
    case 24: advance(world, 200 * KEY, 229 * KEY, true, true); break;
    case 25:
      if (!world.files.empty()) break;
      chars::models::finish_loads(world, io.loads);
      strength(world, 4096);
      sound_flat(1636);
      glow::stop_quorvex_glow(world);
      glow::start_bone_glows(world);
      chars::spawn::spawn(world, QUORVEX, 0, world.corve.x + 4096, world.corve.z, 128, 3);
      // From here slot 1 stands in for the artefact. Mode 2 makes the code after the switch clear
      // flag 454 in this same frame, so the object and the character do not both claim to be
      // shown; step 29 changes them back.
      st(world).artefact_follow = 2;
      next_step(world);
      [[fallthrough]];
    case 26: clamped(world, 230 * KEY, 299 * KEY, true); break;
    case 27: action(world, 3); next_step(world); [[fallthrough]];
    case 28: clamped(world, 300 * KEY, 310 * KEY, true); break;
    case 29:
      control(world, 51);
      remove(world, 1);
      st(world).artefact_follow = 1;
      next_step(world);
      [[fallthrough]];
    case 30: run(world, 311 * KEY, 357 * KEY); break;
    case 31:
      sound::requests::stop(world, 1636);
      sound::requests::stop(world, 1635);
      sound_flat(1634);
      next_step(world);
      [[fallthrough]];
    // The start key is that of step 30 on purpose: the time is already past it, so the run carries
    // on from key 357 without a jump.
    case 32: run(world, 311 * KEY, 365 * KEY); break;
    case 33: {
      qsay(51);
      glow::stop_bone_glows(world);
      const auto at = world.chars.slots.empty() ? std::array<std::int32_t, 3>{} : world.chars.slots[0].position;
      // Heights grow downwards, so the beam starts 4096 above slot 0. The place is written before
      // the beam is started so that it is ready for it.
      st(world).beam_start = {at[0], at[1] - 4096, at[2]};
      glow::start_beam(world);
      next_step(world);
      [[fallthrough]];
    }
    case 34:
      if (last_area::timer_passes(world, 819)) next_step(world);
      break;
    case 35: sound_flat(1633); next_step(world); [[fallthrough]];
    case 36:
      if (first_animation_ended(world)) next_step(world);
      clamped(world, 311 * KEY, 386 * KEY);
      break;
    case 37: next_step(world); [[fallthrough]];
    case 38:
      // steps[6] is a step within the step: 0 gives the action, 1 plays its animation, and 2 moves
      // on. A character without an animation goes straight to 2, as it would otherwise be waited
      // for without end. The counters are cleared before moving on so that later steps start from
      // zero.
      if (world.steps[6] == 0) {
        action(world, 5);
        world.steps[9] = 0;
        world.steps[6] = 1;
      } else if (world.steps[6] == 1) {
        if (!first_has_animation(world)) {
          world.steps[6] = 2;  // nothing to play: the animation has ended
        } else {
          events::actors::animate(world, true, 0, true);
        }
      } else {
        clear_counters(world);
        next_step(world);
      }
      clamped(world, 387 * KEY, 431 * KEY);
      break;
    case 39:
      control(world, 53);
      world.corve.no_death = 1;  // the byte freezing clears
      glow::stop_beam(world);
      st(world).artefact_follow = 0;
      next_step(world);
      [[fallthrough]];
    case 40: clamped(world, 432 * KEY, 454 * KEY, true); break;
    case 41: control(world, 51); strength(world, 2457); next_step(world); [[fallthrough]];
    case 42:
      qsay(52);
      // The time is pinned while the message plays, and the sound request goes out once, in the
      // frame in which the message moves the step to 43.
      st(world).track_time = 455 * KEY;
      if (step_of(world) == 43) sound::requests::tasks::request(world, 19);
      break;
    case 43:
      // A line that cannot play asks nothing and never holds the scene.
      if (sound::voice::playing(world) || sound::voice::pending(world)) break;
      // No pose may be taken while one track replaces the other, and -1 switches the poses off. It
      // also lies below 0, so the run of step 47 begins exactly at the first key of the new track,
      // whose keys count from 0 again.
      st(world).track_time = -1;
      chars::models::load_model(world, io.loads, QUARRA);
      read_track(world, io, "cutscenes/AMUSE2B");
      next_step(world);
      [[fallthrough]];
    case 44:
      if (world.files.empty()) next_step(world);
      break;
    case 45:
      if (!world.files.empty()) break;
      // Track and models have to be in place before the spawn and before any step gives the track
      // time a value of 0 or more.
      take_track(world, io.loads);
      chars::models::finish_loads(world, io.loads);
      // The place given here is only a start: from step 46 on quarra_follows lets the track place
      // slot 1.
      chars::spawn::spawn(world, QUARRA, 0, -0x28000, -0x28000, 0, 3);
      clear_flag(world, 452);
      set_flag(world, 465);
      strength(world, 2457);
      next_step(world);
      break;
    case 46:
      slot_action(world, 1, 14);
      st(world).quarra_follows = 1;
      next_step(world);
      [[fallthrough]];
    case 47:
      // Message 54 is asked for in this step and again in step 49, so the speech carries across
      // the action that step 48 gives at key 10. Message 71 is carried over steps 55 and 57 in the
      // same way.
      qsay(54);
      run(world, 0, 10 * KEY);
      break;
    case 48: action(world, 6); next_step(world); [[fallthrough]];
    case 49:
      qsay(54);
      clamped(world, 0, 30 * KEY);
      break;
    case 50:
      control(world, 51);
      action(world, 9);
      slot_action(world, 1, 12);
      // Three messages are spoken on key 31, because steps 51 to 53 leave the time alone. The run
      // of step 55 then jumps to key 32.
      st(world).track_time = 31 * KEY;
      next_step(world);
      [[fallthrough]];
    case 51: qsay(56); break;
    case 52: qsay(58); break;
    case 53: qsay(62); break;
    case 54: slot_action(world, 1, 13); strength(world, 2867); next_step(world); [[fallthrough]];
    case 55:
      qsay(71);
      run(world, 32 * KEY, 80 * KEY);
      break;
    case 56: action(world, 7); next_step(world); [[fallthrough]];
    case 57:
      qsay(71);
      clamped(world, 32 * KEY, 110 * KEY);
      break;
    case 58: advance(world, 32 * KEY, 110 * KEY, true, true); break;
    case 59: control(world, 123); strength(world, 4096); next_step(world); [[fallthrough]];
    case 60:
      qsay(74);
      clamped(world, 111 * KEY, 145 * KEY);
      break;
    case 61:
      world.fade.speed = 2048;
      world.fade.status = 3;
      world.events.border_status = 22;
      next_step(world);
      [[fallthrough]];
    case 62:
      qsay(75);
      clamped(world, 111 * KEY, 145 * KEY);
      break;
    case 63:
      go_to_step(world, 65);
      sound::requests::stop(world, 1636);
      world.fade.speed = 0;
      world.fade.status = 3;
      world.steps[7] = 1;
      break;
    case 64:
      next_step(world);
      world.fade.speed = 0;
      world.fade.status = 3;
      world.steps[7] = 1;
      break;
    case 65:
      if (fade_once(world, true)) next_step(world);
      break;
    case 66:
      if (world.chars.slots.size() >= 2 && world.chars.slots[1].kind == QUORVEX) remove(world, 1);
      next_step(world);
      [[fallthrough]];
    default:
      // Reached from step 66 and from any step past it. The slots are emptied, the weapon is given
      // back and the flashlight returned to the player here, whatever the earlier steps did.
      last_area::end_scene(world, false);
      world.fade.status = 4;
      remove(world, 0);
      remove(world, 1);
      set_flag(world, 451);
      items::inventory::remove_from(world, 100, true);
      weapon_taken_back(world);
      world.held.hidden = 0;
      sound::requests::tasks::request(world, 19);
      flashlight::on_player(world);
      world.play_flags.clear(flag_words::play::HOLD_SPAWNS);
      break;
  }
  // The blasts go by the step as it is after the switch, so a blast begins and ends with the frame
  // in which the step changes.
  const std::int32_t now = step_of(world);
  if (now >= 8 && now <= 11) update_blast(world, &State::air_blast);
  if (now >= 15 && now <= 18) stop_blast_frame(world);
  State& after = st(world);
  const std::int32_t t = after.track_time;
  if (t >= 0) {
    place_corve(world, t);
    camera_and_light_on_track(world);
    place_slot(world, 0, character_at(after, "BRNI", t));
    if (after.quarra_follows == 1 && world.chars.slots.size() >= 2) {
      place_slot(world, 1, character_at(after, "QUAR", t));
    }
    // Modes 1 and 3 both move the artefact along its track, but only 1 sets flag 454; 3 leaves the
    // flag as it is. In the other modes the flag is cleared, and only if it is set.
    if (after.artefact_follow == 1 || after.artefact_follow == 3) {
      const auto at = character_at(after, "SQUO", t);
      after.artefact_place = at.position;
      after.artefact_angles = at.rotation;
      if (after.artefact_follow == 1) set_flag(world, 454);
    } else if (world.save.story_flag(454)) {
      clear_flag(world, 454);
    }
    if (after.artefact_follow == 2) place_slot(world, 1, character_at(after, "BQUO", t));
  }
  // The cloud starts by itself once the time is past key 100, which the second track reaches in
  // steps 57 or 58. The first track goes past key 100 as well, so without the step test the cloud
  // would start far too early.
  if (now >= 48) cloud(world, io.canvas);
}

// ---- Brinne ----------------------------------------------------------------

void brinne_rest(world::World& world, StepIo& io, std::int32_t step) {
  // The loads are finished before the spawn, which needs the model. Callers first make sure that
  // no file is outstanding.
  const auto bring = [&] {
    chars::models::finish_loads(world, io.loads);
    chars::spawn::spawn(world, BRINNE, 0, world.corve.x + 4096, world.corve.z, 128, 3);
  };
  switch (step) {
    case 0: break;
    case 1:
      control(world, 53);
      world.corve.no_death = 1;  // the byte freezing clears
      world.fade.speed = 0;
      world.fade.status = 7;
      next_step(world);
      [[fallthrough]];
    case 2:
      // The rest of this frame runs at 65 % of its time.
      world.clock.delta_time = static_cast<std::int32_t>((std::int64_t{world.clock.delta_time} * 2662) >> 12);
      // The frame time has been cut first, so the track slows down with everything else: a frame
      // time of 136 becomes 88, and the time grows by 20 * 88 / 2 = 880 instead of 1360.
      run_held(world, 0, 22 * KEY, 20);
      break;
    case 3:
      if (!world.files.empty()) break;
      bring();
      control(world, 70);
      strength(world, 10240);
      next_step(world);
      [[fallthrough]];
    case 4: run_held(world, 23 * KEY, 33 * KEY, 7); break;
    case 5:
      if (fade_once(world, true, 4096)) next_step(world);
      break;
    case 6:
      if (fade_once(world, true)) next_step(world);
      break;
    case 7:
      // When step 3 has not put BRINNE into slot 0, this step does it, waiting for the files as
      // step 3 does. The ending then finds the character there either way.
      if (world.chars.slots.empty() || world.chars.slots[0].kind != BRINNE) {
        if (!world.files.empty()) break;
        bring();
      }
      next_step(world);
      [[fallthrough]];
    default:
      last_area::end_scene(world, false);
      set_flag(world, 468);
      weapon_taken_back(world);
      world.held.hidden = 0;
      st(world).brinne_ramp = 0;
      break;
  }
  const std::int32_t now = step_of(world);
  State& after = st(world);
  if (after.track_time >= 0) {
    const std::int32_t t = after.track_time;
    camera_along_track(world, t);
    if (now < 4) {
      place_corve(world, t);
    } else {
      place_slot(world, 0, character_at(after, "BRNI", t));
      place_corve(world, t);
      // Turns Corve by a sixteenth of a circle (256 of 4096) from the pose on the track. It has to
      // follow place_corve, and the sum is cut to 16 bits, where an angle simply wraps.
      world.corve.angles[1] = static_cast<std::int16_t>(world.corve.angles[1] + 256);
    }
  }
  // The light is on only while the character in slot 0 can be seen. Kind 2 stands for off; the
  // last place is kept then, while strength and angles are written in both cases.
  const bool lit = now >= 4 && !world.chars.slots.empty() && world.chars.slots[0].kind == BRINNE &&
                   world.chars.slots[0].anim.visible == 1;
  after.place_light.kind = lit ? 0 : 2;
  if (lit) {
    const auto& at = world.chars.slots[0].position;
    after.place_light.place = {at[0], at[1] - 9830, at[2]};
  }
  after.place_light.strength = 1228;
  after.place_light.angle_a = -1024;
  after.place_light.angle_b = 0;
}

// ---- the blasts -------------------------------------------------------------

std::unique_ptr<HeatBlast> make_blast(world::World& world, std::int32_t x0, std::int32_t z0, std::int32_t x1,
                                      std::int32_t z1) {
  auto made = std::make_unique<HeatBlast>();
  // The blast draws from its own generator, which starts as a copy of the world's. Its numbers
  // depend on the moment it begins, but the world's own sequence is not moved by them. Both live
  // in one object because each update needs them together.
  made->random.state = world.random.state;
  effects::heat::start(made->blast, *world.data, made->random, x0, z0, x1, z1);
  return made;
}

void start_air_blast(world::World& world) {
  // The air blast runs from slot 0 to Corve on the ground plane; heights are not used. The later
  // stop blast runs the other way.
  const auto from = slot_place(world, 0);
  st(world).air_blast = make_blast(world, from[0], from[2], world.corve.x, world.corve.z);
}

void update_blast(world::World& world, std::unique_ptr<HeatBlast> State::*which) {
  // The blast is taken out of the State while update works on the whole world, and put back
  // afterwards. Code reached from the update therefore finds the pointer empty. A blast not yet
  // made is left alone.
  std::unique_ptr<HeatBlast> held = std::move(st(world).*which);
  if (!held) return;
  effects::heat::update(held->blast, world, &held->random);
  st(world).*which = std::move(held);
}

void stop_blast_frame(world::World& world) {
  State& s = st(world);
  // The search for the stopping key is repeated only until the blast exists; after that this just
  // updates it. With a stopping key of 120 the blast is made in the first frame whose time is at
  // least 491520.
  if (!s.stop_blast) {
    const float stop = static_cast<float>(run_stopped(world)) * 4096.0f;
    if (static_cast<float>(s.track_time) >= stop) {
      const auto to = slot_place(world, 0);
      s.stop_blast = make_blast(world, world.corve.x, world.corve.z, to[0], to[2]);
    }
  }
  update_blast(world, &State::stop_blast);
}

std::int32_t run_stopped(const world::World& world) {
  const auto* s = peek<State>(world.place);
  // Looks through the keys 105 to 162 for the one where "HERO" and "BRNI" stand closest on the
  // ground. Squares are compared, in 64 bits, since a distance of 0x10000 already squares to more
  // than 32 bits hold. Of equal distances the earliest key wins, and without a State the answer is
  // 105.
  std::int32_t best = 105;
  std::int64_t best_key = 0;
  for (std::int32_t k = 105; k <= 162; ++k) {
    std::int64_t key = 0;
    if (s) {
      const auto t = static_cast<std::int32_t>(static_cast<float>(k) * 4096.0f);
      const auto h = character_at(*s, "HERO", t).position;
      const auto b = character_at(*s, "BRNI", t).position;
      const std::int64_t dz = std::int64_t{h[2]} - b[2], dx = std::int64_t{h[0]} - b[0];
      key = dz * dz + dx * dx;
    }
    if (k == 105 || key < best_key) {
      best = k;
      best_key = key;
    }
  }
  return best;
}

// ---- the smoke and the parasite ------------------------------------------------

void smoke(world::World& world, std::int32_t mode) {
  State& s = st(world);
  // The model is chosen by the mode stored by an earlier call, not by the argument. A call with
  // mode 1 therefore still places the steam at the old source, and the next call with mode 2 moves
  // it to the new one.
  const std::int32_t kind = s.smoke_mode == 0 ? MONSTER_VESSA : PARASITE;
  auto* model = chars::models::model_of(world.chars.models, kind);
  if (!model) return;
  std::array<std::int32_t, 3> source{};
  auto& bones = model->bones;
  // A model without bone 1 reads as zeros, as a missing one would.
  if (bones.list.size() > 1) {
    bones.refresh(1);
    const auto& b = bones.list[1];
    const std::array<std::int32_t, 3> v =
        kind == MONSTER_VESSA ? std::array<std::int32_t, 3>{0, -41, -21} : std::array<std::int32_t, 3>{0, -14, 20};
    for (std::size_t i = 0; i < 3; ++i) {
      std::int64_t sum = 0;
      for (std::size_t j = 0; j < 3; ++j) sum += std::int64_t{b.world_rotation[i][j]} * v[j];
      source[i] = 16 * (static_cast<std::int32_t>(sum >> 12) + b.world_translation[i]);
    }
  }
  auto& steam = world.effects.steam;
  steam.centre_x = source[0];
  steam.centre_z = source[2];
  const std::int32_t old_height = static_cast<std::int16_t>(steam.base_y);
  // Puffs already in the air follow half of the source's change in height, which softens the jump.
  // From -1000 to -2000 the shift is 500, and each puff of mode 14 rises by 500. The old height is
  // stored unsigned, so it has to be read back as a signed 16-bit value first.
  const std::int32_t shift = (old_height - source[1]) / 2;
  for (auto& slot : world.effects.slots) {
    if (auto* puff = std::get_if<effects::SteamPuff>(&slot); puff && puff->mode == 14) puff->y -= shift;
  }
  steam.base_y = static_cast<std::uint16_t>(source[1]);
  steam.top_y = static_cast<std::int16_t>(source[1] - 819);
  if (mode == 0) {
    // Mode 0 sets all values before it starts the system. Mode 1 changes a running one, narrowing
    // the spread from 614 to 286 and the size from 28 to 16.
    steam.delay = 0x8000;
    steam.puffs = 28;
    steam.spread = 614;
    steam.rise = static_cast<std::int16_t>(0xFE67);  // the colour word's halves
    steam.thin_rate = 0x51;
    steam.depth_bias = -128;
    steam.size = 28;  // the rate word's bytes
    steam.square = 1;
    steam.hold = 0;
    effects::steam::start(world);
  } else if (mode == 1) {
    steam.spread = 286;
    steam.size = 16;
    steam.depth_bias = 0;
  }
  // Mode 2 only follows the source, so it must not replace the stored mode that picks the model.
  if (mode <= 1) st(world).smoke_mode = static_cast<std::uint8_t>(mode);
}

void parasite_loop(world::World& world) { loop_sound(world); }

// ---- the smoke cloud ------------------------------------------------------------

void spread_cloud(std::span<std::uint8_t> cells) {
  effects::heat::Grid::spread(cells, glow::CLOUD_COLUMNS, glow::CLOUD_ROWS - 2, nullptr);
}

void draw_cloud(const std::vector<std::uint8_t>& cells, const std::vector<std::int32_t>* colours,
                engine::draw2d::Canvas& canvas) {
  // The loops below read up to row 25 and column 40, one beyond the last quad drawn, so a grid
  // that is not full size draws nothing.
  if (!colours || cells.size() < glow::CLOUD_CELLS) return;
  const auto colour = [&](std::size_t g, std::size_t j) {
    return glow::colour_of(colours, cells[g * glow::CLOUD_COLUMNS + j]);
  };
  const auto rgb = glow::rgb;
  const float cx = static_cast<float>(canvas.width / 2), cy = static_cast<float>(canvas.height / 2);
  const auto blend = engine::draw2d::blend_of_word(257).value_or(engine::draw2d::Blend::Opaque);
  for (std::size_t g = 1; g <= 24; ++g) {
    for (std::size_t j = 0; j < 40; ++j) {
      const std::uint32_t c00 = colour(g, j), c01 = colour(g, j + 1), c10 = colour(g + 1, j),
                          c11 = colour(g + 1, j + 1);
      if ((c00 | c01 | c10 | c11) == 0) continue;
      // Cells are 8 pixels wide and laid out from the middle of the canvas: on one of 320 by 240
      // the first quad, row 1 and column 0, has its corner at (8, 32).
      const float x0 = cx + 8.0f * static_cast<float>(j) - 152.0f, y0 = cy + 8.0f * static_cast<float>(g) - 96.0f;
      const engine::draw2d::Point tl{x0, y0}, tr{x0 + 8, y0}, bl{x0, y0 + 8}, br{x0 + 8, y0 + 8};
      // The light names the draw by its index, which is the present count of draws. It must
      // therefore be added before the quad itself.
      canvas.lights.push_back(
          {static_cast<std::uint32_t>(canvas.draws.size()), engine::scene::Name::fixed("quorvex")});
      engine::draw2d::Draw d;
      d.kind = engine::draw2d::Kind::Shaded;
      d.quad = true;
      // Every second quad is mirrored like the squares of a chessboard, so that quads split into
      // two triangles do not all show the same slant. Corners and colours have to change places
      // together. Row 1, column 0 is plain and column 1 is mirrored.
      if ((g + 1 + j) % 2 == 1) {
        d.corners = {tr, tl, br, bl};
        d.colours = {rgb(c01), rgb(c00), rgb(c11), rgb(c10)};
      } else {
        d.corners = {tl, tr, bl, br};
        d.colours = {rgb(c00), rgb(c01), rgb(c10), rgb(c11)};
      }
      d.order = 17;
      d.blend = blend;
      canvas.draws.push_back(d);
    }
  }
}

void start_cloud(glow::Glow& g) {
  g.cloud_on = 1;
  g.cloud_grid.assign(glow::CLOUD_CELLS, 0);
  g.cloud_particles.clear();
  // Room for the cloud at its thickest, so its growth takes nothing a step.
  g.cloud_particles.reserve(2048);
  g.cloud_emission = 0;
  g.cloud_origin = {512, -77, -7808};
}

void cloud(world::World& world, engine::draw2d::Canvas& canvas) {
  State& s = st(world);
  // The glow is moved out of the State for the length of the call and put back on both ways out. A
  // further early return must put it back too, or the cloud would be lost.
  glow::Glow g = std::move(s.glow);
  const std::int32_t step_dt = dt(world);
  bool started = false;
  if (g.cloud_on == 0) {
    if (s.track_time > 100 * KEY) {
      start_cloud(g);
      sound::requests::sfx::play_noted(world, 1636, 0, 0);
      started = true;
    } else {
      st(world).glow = std::move(g);
      return;
    }
  }
  const auto& data = *world.data;
  if (!started) {
    g.cloud_emission += 30 * step_dt;
    // The emission grows with time, so the cloud thickens. The whole part of c gives particles
    // outright and the rest is a chance: with a frame time of 136, after 30 frames c is 136 *
    // 122400 / 4096 = 4064, which makes one particle in 4064 of 4096 cases. After 60 frames c is
    // 8128, so one is certain and a second likely.
    const std::int32_t c = static_cast<std::int32_t>((std::int64_t{step_dt} * g.cloud_emission) >> 12);
    const std::uint32_t r = world.random.next();
    std::int32_t n = c / 4096 + ((c % 4096) > static_cast<std::int32_t>(r >> 20) ? 1 : 0);
    for (; n > 0; --n) {
      const std::uint32_t v1 = world.random.next(), v2 = world.random.next();
      const std::int32_t a1 = static_cast<std::int32_t>((v1 >> 17) & 0xfff), a2 = static_cast<std::int32_t>((v2 >> 17) & 0xfff);
      const std::int32_t s1 = data.sin(a1), c1 = data.cos(a1), s2 = data.sin(a2), c2 = data.cos(a2);
      glow::CloudParticle p;
      // Two random angles give a point on a sphere about the origin of the cloud, with a radius of
      // about 3 * 4096 = 12288.
      p.offset = {3 * ((c1 * s2) >> 12), 3 * s1, 3 * ((c1 * c2) >> 12)};
      const std::int64_t len2 = std::int64_t{p.offset[0]} * p.offset[0] + std::int64_t{p.offset[1]} * p.offset[1] +
                                std::int64_t{p.offset[2]} * p.offset[2];
      const auto len = static_cast<std::int32_t>(maths::isqrt(static_cast<std::uint32_t>(len2)));
      for (std::size_t i = 0; i < 3; ++i) {
        // The velocity points back to the centre at a speed of 4 * 4096. A length of 0 has no
        // direction and would divide by zero, so such a particle stands still.
        p.velocity[i] = len == 0 ? 0 : static_cast<std::int32_t>(-std::int64_t{p.offset[i]} * 4096 / len) * 4;
      }
      // The life is the time that speed needs for the way in: a length of 12288 gives 3072, and
      // 16384 * 3072 / 4096 is 12288 again, so the particle ends at the centre.
      p.life = len / 4;
      p.brightness = 0xff000;
      p.alive = 1;
      // A dead particle's place is used again before the list grows, so its size follows the
      // number alive at once.
      auto free = std::find_if(g.cloud_particles.begin(), g.cloud_particles.end(),
                               [](const glow::CloudParticle& q) { return q.alive != 1; });
      if (free == g.cloud_particles.end()) {
        g.cloud_particles.push_back(p);
      } else {
        *free = p;
      }
    }
  }
  const auto& view = world.view;
  const auto row_dot = [&](std::size_t r, const std::array<std::int32_t, 3>& v) {
    return static_cast<std::int32_t>(effects::view::turn(view, r, v));
  };
  const std::array<std::int32_t, 3> minus_eye{-view.eye[0], -view.eye[1], -view.eye[2]};
  std::array<std::int32_t, 3> centre{};
  // Origin and eye are turned into view space once per frame; each particle then only adds its own
  // turned offset.
  for (std::size_t r = 0; r < 3; ++r) centre[r] = row_dot(r, g.cloud_origin) + row_dot(r, minus_eye);
  if (g.cloud_grid.size() < glow::CLOUD_CELLS) g.cloud_grid.resize(glow::CLOUD_CELLS, 0);
  for (auto& p : g.cloud_particles) {
    if (p.alive != 1) continue;
    // A particle that has run out first stops for one more frame with a life of 0, which the end
    // of the loop makes negative, and is freed on the next. Even then it marks its cell once more,
    // as the rest of the loop still runs.
    if (p.life < 0) {
      if (p.fading == 0) {
        p.life = 0;
        p.velocity = {};
        p.fading = 1;
      } else {
        p.alive = 0;
      }
    }
    // Offsets are kept 16 times finer than view units, so that slow movement is not lost between
    // frames.
    const std::array<std::int32_t, 3> o{p.offset[0] >> 4, p.offset[1] >> 4, p.offset[2] >> 4};
    std::array<std::int32_t, 3> at{};
    for (std::size_t r = 0; r < 3; ++r) at[r] = centre[r] + row_dot(r, o);
    const auto screen = effects::view::project(at[0], at[1], at[2], world.projection_distance);
    std::int32_t x = screen[0] + 160, y = screen[1] + 96;
    x = x > 0 ? x + 4 : x - 4;
    y = y > 0 ? y + 4 : y - 4;
    if (x - 8 >= 0 && x - 8 <= 319 && y - 8 >= 0 && y - 8 <= 191) {
      // Cells are 8 pixels, with a row left free at the top. A particle in the middle of the
      // screen has x 164 and y 100 here, which gives column 20 and row 13. The test above lets
      // through columns 1 to 40 and rows 2 to 25.
      const std::size_t cell = static_cast<std::size_t>((y >> 3) + 1) * glow::CLOUD_COLUMNS +
                               static_cast<std::size_t>(x >> 3);
      if (cell < g.cloud_grid.size()) g.cloud_grid[cell] = static_cast<std::uint8_t>(p.brightness >> 12);
    }
    for (std::size_t i = 0; i < 3; ++i) {
      p.offset[i] += static_cast<std::int32_t>((std::int64_t{p.velocity[i]} * step_dt) >> 12);
    }
    // The upper limit matters for the grid: 0xff000 shifted by 12 is 255, the largest value a cell
    // holds, and a brighter particle would wrap round to dark.
    p.brightness = std::clamp<std::int32_t>(
        p.brightness + static_cast<std::int32_t>((std::int64_t{p.rate} * step_dt) >> 12), 0, 0xff000);
    p.life -= step_dt;
  }
  // Spreading comes after all particles have marked their cells and before drawing. The grid is
  // kept from frame to frame, so old marks spread on as smoke behind the particles.
  spread_cloud(g.cloud_grid);
  draw_cloud(g.cloud_grid, glow::colours(world, "heat_colours"), canvas);
  st(world).glow = std::move(g);
}

}  // namespace game::maps::places::map6_s04::scenes
