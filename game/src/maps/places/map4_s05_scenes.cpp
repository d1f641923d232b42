// The town's west end: its event table, the walk-in that meets the
// creature, the hum that rises three times into a white fade, and the light
// in the sky along "cutscenes/UFO2" with its wobbling sound.
#include "game/src/chars.hpp"
#include "game/src/corve/map_side.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/effects.hpp"
#include "game/src/effects/blood.hpp"
#include "game/src/events.hpp"
#include "game/src/events/actors.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/map/chunks.hpp"
#include "game/src/maps/doors.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/places/last_area.hpp"
#include "game/src/maps/places/map4_s05.hpp"
#include "game/src/maps/places/talks.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map4_s05 {
namespace {

using Point = std::array<std::int32_t, 3>;

constexpr std::int32_t BORDERS_SHOWN = 20, BORDERS_IN = 18, BORDERS_OUT = 22;
constexpr std::int32_t WALK = 53;

std::int32_t& step(world::World& world) { return world.steps[5]; }
std::int32_t& sub_step(world::World& world) { return world.steps[6]; }
std::int32_t& counter(world::World& world) { return world.steps[8]; }
std::int32_t& timer(world::World& world) { return world.steps[9]; }
std::int32_t dt(const world::World& world) { return world.clock.delta_time; }

void body_animating(world::World& world, std::uint8_t on) {
  world.corve.upper_anim.unlocked = on;
  world.corve.lower_anim.unlocked = on;
}

void corve_at(world::World& world, const Point& at, std::int16_t heading) {
  world.corve.x = at[0];
  world.corve.y = at[1];
  world.corve.z = at[2];
  world.corve.angles[1] = heading;
}

chars::Character& creature_at(world::World& world, const Point& at) {
  chars::Character& c = first_character(world);
  c.position = at;
  return c;
}

// ---- the walk-in ----

// The camera beside the player, following his x.
void beside_corve(world::World& world) {
  auto& camera = world.camera;
  const auto& c = world.corve;
  camera.goal = {c.x + 16384, -4587, 463175};
  camera.look = {c.x, c.y - 6144, c.z};
  camera.force_cut = 1;
  // Bits 0 to 3 and bit 7 are cleared and then bits 0 to 2 set, with the rest kept: 0xFF becomes
  // 0x77.
  camera.flags = (camera.flags & ~0x8Fu) | 0x07u;
  camera.cut_key.tag = 3;
  camera.cut_key.name = "beside Corve";
}

// Both the played and the skipped walk-in end here. The creature's state step goes to 2, and the
// autosave comes last, when flags 348 and 349 are already set.
void walk_in_end(world::World& world) {
  end_event(world);
  camera_loose(world);
  world.events.border_status = BORDERS_OUT;
  world.save.set_story_flag(349);
  first_character(world).state_step = 2;
  autosave(world);
}

void walk_in_step(world::World& world) {
  switch (step(world)) {
    case 0: {
      corve::scripts::freeze(world);
      flashlight::set(world, true);
      corve_at(world, {-473088, 18432, 436838}, 0);
      world.events.border_status = BORDERS_SHOWN;
      auto& walk = world.events.walk;
      if (walk.size() < 5) walk.resize(5);
      const std::int32_t y = world.corve.y;
      walk[0] = {-473088, 18432, 450560};
      walk[1] = {-473497, y, 450969};
      walk[2] = {-474316, y, 452608};
      walk[3] = {-474726, y, 453017};
      walk[4] = {-475463, y, 453427};
      world.events.walk_heading = 0xfc00;
      fix_camera(world, {-422993, 8273, 428441}, {-438517, 8929, 433643});
      next_step(world);
      [[fallthrough]];
    }
    case 1:
      // The walk is driven in steps 1 to 4 alike, so he keeps walking through the fade and both
      // camera shots.
      events::actors::walk_corve(world, WALK, 5);
      if (fade_once(world, false)) next_step(world);
      break;
    case 2:
      events::actors::walk_corve(world, WALK, 5);
      wait(world, 7372);
      break;
    case 3:
      beside_corve(world);
      go_to_step(world, 4);
      events::actors::walk_corve(world, WALK, 5);
      break;
    case 4:
      beside_corve(world);
      events::actors::walk_corve(world, WALK, 5);
      break;
    case 5:
      if (count_time(world) > 3276) go_to_step(world, 6);
      // The walk gets one new goal, written again in each call of this step; step 6 then walks
      // with a count of 1. A skip puts the player on the same x and z.
      last_area::walk_to(world.events.walk, {-491520, world.corve.y, 446464});
      world.events.walk_heading = 0xfb00;
      break;
    case 6:
      beside_corve(world);
      events::actors::walk_corve(world, WALK, 1);
      break;
    case 7: wait(world, 819); break;
    case 8:
      sound::requests::sfx::play_at_with_pitch(world, 1574, Point{-473088, 8192, 452608}, 128, 0);
      next_step(world);
      [[fallthrough]];
    case 9:
      if (sub_step(world) == 0) {
        talks::stop_corve(world, 109);
        timer(world) = 0;
        sub_step(world) = 1;
      } else if (sub_step(world) == 1) {
        if (corve::scripts::map_animation_state(world) == 1) {
          timer(world) = 0;
          sub_step(world) = 2;
        }
      } else {
        go_to_step(world, 10);
      }
      break;
    case 10:
      world.corve.angles[1] = 1024;
      creature_at(world, {-468992, 12288, 442368}).state_step = 1;
      // Flag 348 makes update_world_objects show the other object and switch the wall group, so it
      // is set in the same step that cuts the camera to a new view.
      world.save.set_story_flag(348);
      fix_camera(world, {-502702, -819, 462233}, {-490168, 942, 451829});
      // The player's pose given back and held again for the last look.
      corve::map_side::unfreeze(world, true);
      corve::scripts::freeze(world);
      // The step moves on first, so this wait already runs under step 11, which waits for the same
      // 6144.
      next_step(world);
      wait(world, 6144);
      break;
    case 11: wait(world, 6144); break;
    default: walk_in_end(world); break;
  }
}

// Script 3: the walk-in. A skip puts the player and the creature where the
// walk leaves them and ends at once.
void walk_in(world::World& world) {
  if (step(world) >= 1 && step(world) <= 11 && skip_pressed(world)) {
    corve_at(world, {-491520, world.corve.y, 446464}, 1024);
    creature_at(world, {-468992, 8192, 442368});
    camera_back(world);
    go_to_step(world, -1);
    // Set here as well because a skip before step 10 passes over the line that sets it.
    world.save.set_story_flag(348);
    walk_in_end(world);
    return;
  }
  walk_in_step(world);
}

// ---- the hum ----

// The hum comes up from near silence to full level; it starts three times.
void hum(world::World& world) {
  State& s = st(world);
  // Level 0 means a start is due: the sound is asked for and counted. A full rise takes about 6144
  // time units, 4096 at two thirds a unit.
  if (s.hum_level == 0) {
    sound::requests::tasks::request(world, HUM);
    ++s.hum_starts;
  }
  s.hum_level = std::min(s.hum_level + 2 * dt(world) / 3, 4096);
  // The value is inverted, 0 being the loudest: a level of 91 gives 5, and -5 & 0xff is 251, while
  // 4096 gives 256 and so 0.
  sound::requests::sfx::update_playing(world, HUM, 0, -(s.hum_level >> 4) & 0xff, 0);
  // Only the first two rises go back to 0, which restarts the sound in the next call; the third
  // stays at full level.
  if (s.hum_level == 4096 && s.hum_starts <= 2) s.hum_level = 0;
}

void hum_step(world::World& world) {
  State& s = st(world);
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      go_to_step(world, 1);
      [[fallthrough]];
    case 1:
      if (corve_stopped(world)) go_to_step(world, 2);
      break;
    case 2:
      world.events.border_status = BORDERS_SHOWN;
      talks::stop_corve(world, 52);
      fix_camera(world, {-484229, 5980, 432824}, {-491397, -5734, 441753});
      effects::blood::clear(world);
      world.effects.systems = 0;
      // The hum already sounds while the scene waits for the player to stop, so level and count
      // are cleared here and the three rises are counted from the camera cut.
      s.hum_level = 0;
      s.hum_starts = 0;
      next_step(world);
      [[fallthrough]];
    case 3:
      body_animating(world, 0);
      if (count_time(world) > 14336) go_to_step(world, 4);
      // Both are pinned again in each call of this step: the same x, 16384 apart in z, and the
      // creature turned by 2048, half of a 4096 turn.
      corve_at(world, {-491520, 8192, 425984}, 0);
      creature_at(world, {-491520, 8192, 442368}).rotation[1] = 2048;
      break;
    case 4:
      world.save.set_story_flag(351);
      world.fade.speed = 819;
      world.fade.status = 11;  // out to white
      next_step(world);
      [[fallthrough]];
    case 5: wait(world, 8192); break;
    case 6:
      world.events.border_status = BORDERS_OUT;
      go_to_step(world, 7);
      [[fallthrough]];
    case 7:
      // The mask drops bit 3, which the white fade's 11 carries, so a status of 13 passes as 5
      // does.
      if ((world.fade.status & 7) == 5) go_to_step(world, 8);
      break;
    default:
      body_animating(world, 1);
      end_event(world);
      world.save.set_story_flag(352);
      break;
  }
}

// ---- the light in the sky ----

// The light's sound: its pitch wobbles on three sines of the phase, its level
// rises while the light is seen and falls after.
void light_sound(world::World& world) {
  State& s = st(world);
  const maths::Sines t = world.data->tables.sine;
  const auto at = [&](std::int32_t i) { return maths::sine_entry(t, i); };
  const std::int32_t w = s.wobble;
  // With a table peak of 4096, phase 0 gives 0 + 4096 + 4096 = 8192, and >> 9 makes that a pitch
  // of 16. The three can't pass 16384 together, so the pitch stays within 32 either way and fits
  // the int8.
  const std::int32_t s1 = 2 * at((w >> 1) & 0xfff);
  const std::int32_t s2 = at(((static_cast<std::uint16_t>(w) >> 4) + 1024) & 0xfff);
  const std::int32_t s3 = at((at(((w >> 1) + 1024) & 0xfff) + 1024) & 0xfff);
  const auto pitch = static_cast<std::int8_t>((s1 + s2 + s3) >> 9);
  s.wobble = static_cast<std::int32_t>(static_cast<std::uint32_t>(w) + static_cast<std::uint32_t>(dt(world)));
  const std::int32_t n = step(world);
  if (n > 9) {
    // The fall is twice as fast as the rise: 4080 is gone after about 8160 time units, within step
    // 10's wait of 10240, so the sound is down to silence before the scene ends.
    s.ufo_level = std::max(s.ufo_level - (dt(world) >> 1), 0);
  } else if (n >= 1) {
    s.ufo_level = std::min(s.ufo_level + (dt(world) >> 2), 4080);
  } else {
    // In step 0 the sound hasn't been asked for yet, since light_step does that after this call,
    // so there is nothing to update.
    return;
  }
  sound::requests::sfx::update_playing(world, LIGHT_SOUND, 0, (s.ufo_level >> 4) ^ 0xff, pitch);
}

void bob(world::World& world, State& s) {
  const std::int32_t d = (7 * dt(world)) >> 1;
  // The light moves 3.5 units for each unit of time. Up is negative y, so rising ends below -71680
  // and falling ends at -59391; between the two limits the direction is kept.
  if (s.light_rising == 1) {
    s.light_y -= d;
    if (s.light_y < -71680) s.light_rising = 0;
  } else {
    s.light_y += d;
    if (s.light_y >= -59391) s.light_rising = 1;
  }
}

void look_from_bone(world::World& world) {
  auto& bones = world.corve.bones;
  maths::Matrix bone{};
  // With fewer than three bones the view uses the empty matrix. Bone 2 is refreshed first because
  // its world rotation is read right after.
  if (bones.list.size() > 2) {
    bones.refresh(2);
    bone = bones.list[2].world_rotation;
  }
  world.camera.look_from_bone(world.data->tables.sine, bone, {}, {632053, -63488, 98590});
}

void light_step(world::World& world, StepIo& io) {
  State& s = st(world);
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      world.track.voice = 0;
      effects::ask_picture(world, io, "shine");
      script::ask_track(world, io, "cutscenes/UFO2");
      // Below 0 until the loads are in, so light_in_the_sky doesn't follow a track that hasn't
      // been taken yet.
      world.track.time = -1;
      world.fade.status = 4;
      sound::requests::tasks::request(world, LIGHT_SOUND);
      sound::requests::sfx::update_playing(world, LIGHT_SOUND, 0, 255, 0);
      s.wobble = 0;
      s.ufo_level = 0;
      next_step(world);
      [[fallthrough]];
    case 1:
      if (corve_stopped(world)) go_to_step(world, 2);
      break;
    case 2:
      // No resume routine: the scene polls its own loads.
      if (map::chunks::chunks_loaded(world, io.loads)) next_step(world);
      break;
    case 3:
      script::take_track(world, io.loads);
      world.track.time = 0;
      world.fade.speed = 0;
      world.events.border_status = BORDERS_IN;
      world.play_flags.set(flag_words::play::BORDERS_KEEP_CAMERA);
      last_area::put_weapon_away(world);
      flashlight::set(world, true);
      s.light_x = 634880;
      s.light_y = -65536;
      s.light_z = 114688;
      s.light_rising = 0;
      next_step(world);
      fade_once(world, false);
      break;
    case 4:
      if (fade_once(world, false)) go_to_step(world, 5);
      break;
    case 5:
      script::say_spoken(world, io, 15, LIGHT_VOICES, world.track.voice);
      break;
    case 6: {
      const std::int32_t was = world.track.time;
      world.track.time = talks::rise(was, 0, 0x1e000, 40, dt(world));
      // The held time never passes 0x1e000, so the end is told from the sum without the hold. The
      // stretch takes 122880 / 40 = 3072 time units.
      if (was >= 0 && std::int64_t{was} + 40 * std::int64_t{dt(world)} > 0x1e000) next_step(world);
      draw_light(world, 0, 0.6, 0.15);
      break;
    }
    case 7:
      if (events::messages::draw_map_message(world, io, 16) >= 1) next_step(world);
      draw_light(world, 0, 0.6, 0.15);
      break;
    case 8:
      look_from_bone(world);
      draw_light(world, 1, 1.0, 0.2);
      wait(world, 10240);
      break;
    case 9:
      draw_light(world, 0, 0.6, 0.15);
      counter(world) += dt(world);
      // The light hangs still up to 2048, then drifts in x by 2.5 a time unit, and past 6144 also
      // moves up and down. By 24576 it has gone about 56320 from 634880.
      if (counter(world) <= 2048) break;
      if (counter(world) > 6144) bob(world, s);
      s.light_x -= (5 * dt(world)) >> 1;
      if (counter(world) > 24576) next_step(world);
      break;
    case 10: wait(world, 10240); break;
    default: break;
  }
}

// Script 5: the light in the sky. Its end gives the player item 88.
void light_in_the_sky(world::World& world, StepIo& io) {
  light_sound(world);
  const std::int32_t n = step(world);
  // The ending runs in a call of its own, once the step has left 0 to 10. Its return keeps
  // follow_track from acting on the camera that was just given back.
  if (n < 0 || n > 10) {
    end_event(world);
    world.events.border_status = BORDERS_OUT;
    camera_back(world);
    world.save.set_story_flag(457);
    items::inventory::add_to(world, 88, 1);
    weapon_back(world);
    world.track.time = -1;
    return;
  }
  light_step(world, io);
  if (world.track.time >= 0) script::follow_track(world);
}

}  // namespace

void event(world::World& world, StepIo& io, std::uint32_t script) {
  switch (script) {
    case 0: events::messages::show_message_with_sound(world, io, 11, 1334, event_place(world)); break;
    case 1: doors::locked(world, io); break;
    case 3: walk_in(world); break;
    case 4:
      // The step goes first, so the level and count it clears in step 2 take effect in the same
      // call and the first counted hum starts at once.
      hum_step(world);
      hum(world);
      break;
    case 5: light_in_the_sky(world, io); break;
    default: end_event(world); break;  // no scene: the event ends so that play goes on
  }
}

}  // namespace game::maps::places::map4_s05
