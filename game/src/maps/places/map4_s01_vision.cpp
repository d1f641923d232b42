// The antique shop's vision (script 5): a fire under the hanging lamp in the
// back of the shop while the light value darkens the place towards another
// preset, four spoken messages, then Vessa and the shop again.

#include <algorithm>

#include "game/src/chars.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/effects.hpp"
#include "game/src/effects/starters.hpp"
#include "game/src/environment.hpp"
#include "game/src/frame/marks.hpp"
#include "game/src/map/chunks.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/places/map4_s01.hpp"
#include "game/src/maps/places/map4_s01_steps.hpp"
#include "game/src/maps/places/talks.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/sound/notes.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map4_s01 {

using namespace steps;

namespace {

constexpr std::uint32_t FIRE_SOUND = 1540;
constexpr std::int32_t FULL_LIGHT = 409600;
constexpr std::int32_t SKIP_TO = 30;

// The fire under the lamp: flames starting anywhere within a radius of its
// centre.
effects::FireSettings shop_fire() {
  effects::FireSettings f;
  f.name = "shop";
  f.centre_x = 722096;
  f.centre_z = 78542;
  f.drift_scale = 128;
  f.turn_speed = 4096;
  f.bits = 250;
  f.rise = -2048;
  f.top_y = -9011;
  f.base_y = -4915;
  f.radius = 1024;
  f.shape = 0x11;
  f.mode = 3;
  f.rate = 8;
  f.reach = 64;
  f.narrow = 0x80;  // the 16-bit value -128, low byte first
  f.narrow_share = 0xFF;
  f.brightness = 20;
  return f;
}

std::int32_t& step(world::World& world) { return world.steps[5]; }

void free_every_effect(world::World& world) {
  // The slots are overwritten in place, so the list keeps its length and each entry becomes free.
  std::fill(world.effects.slots.begin(), world.effects.slots.end(), effects::EffectSlot{effects::Free{}});
}

void vision_ends(world::World& world) {
  end_event(world);
  st(world).vision_mark = 0;
  // Step 9 does this in the played scene, but a skip before it arrives here with the fire still
  // burning.
  free_every_effect(world);
  world.events.border_status = 22;
  world.track.time = -1;
  sound::requests::tasks::request(world, 19);
  fade_in_now(world);
  world.save.set_story_flag(306);
  // Step 10 hides the player and no later step shows him again, so both the played and the skipped
  // scene rely on this line.
  world.corve.shown = 1;
  world.environment.spot_gain = 4096;
  weapon_back(world);
}

void vision_step(world::World& world, StepIo& io) {
  switch (step(world)) {
    case 0: {
      corve::scripts::freeze(world);
      st(world).vision_mark = 0;
      world.events.border_status = BORDERS_SHOWN;
      world.play_flags.set(flag_words::play::BORDERS_KEEP_CAMERA);
      world.track.time = 0x60000;
      world.effects.fire = shop_fire();
      effects::fire::start(world);
      flashlight::stand_at(world, {722096, -8192, 84686}, -1024, 0, 10240);
      world.environment.change_presets(world.data->tables3d.light.presets, 11, 11, {1, 0, FULL_LIGHT});
      State& s = st(world);
      // The rise starts from 0 each time the vision begins; a value left from an earlier run would
      // end step 7 too soon.
      s.light_value = 0;
      world.corve.x = 737280;
      world.corve.z = 245760;
      // Called after the player has been moved, so that the choice can go by the new position.
      map::chunks::choose_chunks(world, io);
      sound::requests::tasks::request(world, FIRE_SOUND);
      st(world).vision_sound = 1;
      world.save.set_story_flag(312);
      world.held.hidden = 1;
      hide_weapon(world);
      next_step(world);
      [[fallthrough]];
    }
    case 1:
      take_control_state(world, 142);
      st(world).vision_mark = 1;
      next_step(world);
      [[fallthrough]];
    case 2:
      vision_blend_up(world);
      say_vision(world, io, 95);
      track_up_to(world, 0x60000, 0x73000, 5);
      break;
    case 3:
      track_to(world, 0x60000, 0x73000, 5);
      vision_blend_up(world);
      break;
    case 4:
    case 5:
    case 6:
      take_control_state(world, 51);
      go_to_step(world, 7);
      [[fallthrough]];
    case 7:
      // The camera is held at one moment of the track here, because this step ends by the light
      // value and not by time.
      world.track.time = 0x8b000;
      vision_blend_up(world);
      // At 12 a unit the full 409600 takes about 34134 units of delta, counted from step 2. If the
      // earlier steps lasted that long already, this step passes at once.
      if (st(world).light_value >= FULL_LIGHT) next_step(world);
      break;
    case 8:
      if (fade_once(world, true, 2048)) go_to_step(world, 9);
      break;
    case 9:
      // The screen has gone black in step 8, so the fire, the presets and the light can all be
      // changed without the change being seen.
      st(world).vision_mark = 0;
      free_every_effect(world);
      // Cleared before the sound is switched off, since vision_tail runs at the end of this same
      // call and would otherwise update the sound once more.
      st(world).vision_sound = 0;
      sound::notes::direct::key_off(world, FIRE_SOUND);
      world.track.time = 0x8c000;
      environment::set_presets(world, 7, 4);
      flashlight::stand_at(world, {732364, 0, 257228}, 341, -1024, 4096);
      next_step(world);
      break;
    case 10:
      spawn_vessa(world);
      world.corve.shown = 0;
      next_step(world);
      break;
    case 11:
      talks::set_action(world, 18);
      fade_in_now(world);
      // With loads outstanding the step stays at 11, and resume moves it on under wait number 5.
      if (script::begin_wait(world, io, 5) != 0) next_step(world);
      break;
    case 12:
      first_animating(world, 0);
      wait(world, 4096);
      break;
    case 13:
      first_animating(world, 1);
      next_step(world);
      [[fallthrough]];
    case 14:
      say_vision(world, io, 97);
      // 819200 is 0xc8000, just short of the 0xc9000 where step 17 takes up the track.
      track_up_to(world, 0x8c000, 819200, 10);
      break;
    case 15: track_to(world, 0x8c000, 819200, 10); break;
    case 16:
      talks::set_action(world, 19);
      next_step(world);
      [[fallthrough]];
    case 17:
      say_vision(world, io, 98);
      track_up_to(world, 0xc9000, 0xd8000, 2);
      break;
    case 18: track_to(world, 0xc9000, 0xd8000, 2); break;
    case 19:
      // The character's animation ends this step; the track stands at 0xd8000 meanwhile.
      if (talks::first_animation_ended(world)) go_to_step(world, 20);
      break;
    case 20:
      if (fade_once(world, true)) go_to_step(world, 21);
      break;
    case 21:
      talks::set_action(world, 20);
      flashlight::stand_at(world, {720486, -4096, 93388}, 0, 682, 4096);
      world.track.time = 0xd9000;
      next_step(world);
      break;
    case 22:
      first_animating(world, 0);
      fade_in_now(world);
      if (script::begin_wait(world, io, 6) != 0) vision_after_lights(world);
      break;
    case 23: wait(world, 1228); break;
    case 24:
      first_animating(world, 1);
      next_step(world);
      [[fallthrough]];
    case 25:
      say_vision(world, io, 99);
      track_up_to(world, 0xd9000, 0x103000, 8);
      break;
    case 26: track_to(world, 0xd9000, 0x103000, 8); break;
    case 27: wait(world, 5734); break;
    case 28:
      if (fade_once(world, true, 2048)) go_to_step(world, 29);
      break;
    case 29: go_to_step(world, -1); break;
    case 30:
      // Reached by the skip alone; the played scene leaves step 29 for -1 and the default case.
      if (fade_once(world, true)) go_to_step(world, 31);
      break;
    default: vision_ends(world); break;
  }
}

}  // namespace

void say_vision(world::World& world, StepIo& io, std::int32_t message) {
  script::say_spoken(world, io, message, VISION_VOICES, st(world).vision_voice);
}

void vision_blend_up(world::World& world) { st(world).light_value += 12 * world.clock.delta_time; }

void vision_tail(world::World& world, StepIo&) {
  const State& s = st(world);
  if (s.vision_sound == 1) {
    // The level runs against the fire's strength: a strength of 0 gives 128, 2048 gives 64 and
    // 4096 gives 0.
    const std::int32_t level = 128 - (world.effects.fire.strength >> 5);
    sound::requests::update_with_falloff(world, FIRE_SOUND, {722124, -6144, 78561}, level, 65536, 0);
  }
  if (world.track.time >= 0) {
    // The step is read after the call's work. Up to 9 the track places the player alone; later
    // steps have Vessa on it too, and from 21 the light follows the track as well.
    follow_track(world, step(world) > 9);
    if (step(world) >= 21) script::light_on_track(world, world.track.time);
  }
  if (s.vision_mark == 1) frame::marks::ask_first(world);
}

void vision_after_lights(world::World& world) {
  next_step(world);
  // The uncapped delta counts the whole of a long call towards step 23's wait. With 1500 that wait
  // is already over and the scene goes on to step 24; with 300 it still has to run.
  world.steps[9] = world.clock.delta_time_uncapped;
  if (world.steps[9] > 1228) next_step(world);
}

void vision(world::World& world, StepIo& io) {
  const std::int32_t began = step(world);
  if (began >= 2 && began <= 28 && skip_pressed(world)) {
    go_to_step(world, SKIP_TO);
    // The fade is asked for in the same call as the skip, and if it is already complete the scene
    // goes straight on to its ending.
    if (fade_once(world, true)) go_to_step(world, 31);
  } else {
    vision_step(world, io);
  }
  // Also runs on calls that skip or wait for loads, so the sound and the cast are kept up through
  // them.
  vision_tail(world, io);
}

}  // namespace game::maps::places::map4_s01
