/*
 * Shows the place's pickups, plays a sound twice at one corner, and runs two short scenes, a white
 * flash and an ambience change. Both scenes are stepped through world.steps[5], one call of event
 * at a time. Story flags carry the order: the flash ends by setting 191, which lets
 * update_world_objects speed up a running fade and restart_ambience start the ambience once, and
 * 194 then closes both. One pickup table serves both the drawing and the handing out.
 */
#include "game/src/maps/places/map2_s02.hpp"

#include <algorithm>
#include <source_location>

#include "game/src/corve/map_side.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/events/items.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/maps/doors.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/sound/ambience.hpp"
#include "game/src/sound/notes.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map2_s02 {
namespace {

using maps::objects::PickupPlace;
using maps::objects::turned_pickup;

// The order matters: common_pickup finds an entry by pickup number minus 41. Number 43 gives index
// 2, the entry with flag 671, so an entry put in the middle would shift the numbers of those after
// it.
constexpr PickupPlace PICKUPS[] = {
    turned_pickup({1, -1}, {0, 0}, {1, -2}, {-1, -2}, 1, 669, {-78659, -4096, -285491}, 0),
    turned_pickup({1, -1}, {0, 0}, {1, -3}, {-1, -3}, 1, 670, {-40259, -614, -424009}, 0),
    turned_pickup({1, -1}, {0, 0}, {1, -3}, {-1, -3}, 3, 671, {-59441, -614, -399011}, 227),
    turned_pickup({1, -4}, {-1, -4}, {1, -1}, {0, 0}, 3, 672, {-595886, 5857, -63488}, 796),
    turned_pickup({1, -5}, {-1, -5}, {0, 0}, {-1, 1}, 1, 673, {-800358, -5345, 48742}, 170),
};
constexpr std::int32_t FIRST_PICKUP = 41;

constexpr const char* PICKUP_MESHES[] = {"AIDKIT_N", "DRINK_NE", "AMPULE_N", "BULLET_N", "SHELL_NE", "SHOT_NEA"};

constexpr std::uint32_t CORNER_SOUND = 1492;
constexpr std::int16_t CORNER_REPEAT = 1228;
constexpr std::array<std::int32_t, 3> CORNER_SOUND_PLACE{-409600, -4915, -442368};

bool flag(const world::World& world, std::int32_t f) { return world.save.story_flag(f); }
bool within(std::int32_t v, std::int32_t lo, std::int32_t hi) { return v >= lo && v <= hi; }

void play_corner_sound(world::World& world) {
  const std::int32_t balance =
      world.options.mono ? 0 : sound::requests::sfx::stereo_balance(world, CORNER_SOUND_PLACE);
  auto& r = world.sound.requests;
  // While recording, the effect is noted with the current length of `recorded`, which keeps its
  // position in the recording.
  if (r.recording) r.recorded_effects.emplace_back(r.recorded.size(), static_cast<std::uint16_t>(CORNER_SOUND));
  sound::requests::sfx::play_sound(world, CORNER_SOUND, balance, 59);
}

// Within about 16384 of the corner point, by the console's flat root.
bool near_corner(std::int32_t px, std::int32_t pz) {
  const auto d = [](std::int32_t v) {
    const std::int64_t s = v >> 6;
    return static_cast<std::uint32_t>(s * s);
  };
  // The shift by 6 keeps the squares small. Inside the band that update_world_objects checks
  // first, the parts stay within 2048 and 2496, so the sum is at most 10424320 and fits 32 bits. A
  // sum of 0, from offsets of 0 to 63 on both axes, counts as near without asking for a length.
  const std::uint32_t v = d(px + 393216) + d(pz + 364544);
  return v == 0 || script::aim_length(v) < 16384;
}

void flashlight_off(world::World& world) {
  world.map.light_on = false;
  world.save.item_toggles |= 2u;
}

void white_flash(world::World& world) {
  auto& step = world.steps[5];
  switch (step) {
    case 0:
      corve::scripts::freeze(world);
      world.fade.status = 12;  // white at once
      sound::notes::direct::key_off(world, 1522);
      clear_counters(world);
      step = 1;
      break;
    case 1:
      world.fade.speed = 1024;
      world.fade.status = 15;  // the white fading back
      go_to_step(world, 2);
      // This frame already counts towards the 4916, so a single long frame can go straight to step
      // 3 and end the scene.
      world.steps[9] = world.clock.delta_time_uncapped;
      if (world.steps[9] >= 4916) go_to_step(world, 3);
      break;
    case 2:
      world.steps[9] += world.clock.delta_time_uncapped;
      if (world.steps[9] >= 4916) go_to_step(world, 3);
      break;
    default:
      end_event(world);
      world.save.set_story_flag(191);
      flashlight_off(world);
      // The save comes last so that it holds flag 191 and the changed flashlight toggle.
      maps::autosave(world);
      break;
  }
}

void ambience_change(world::World& world) {
  world.clock.delta_time = 0;  // game time stands still until the ambience runs
  auto& step = world.steps[5];
  if (step == 0) {
    corve::scripts::freeze(world);
    world.fade.status = 4;  // black at once
    clear_counters(world);
    step = 1;
  }
  if (step == 1) {
    // A result other than 0 keeps the scene in step 1, and the start is tried again on the next
    // call with the screen still black. Step 0 runs on into this test, so the first try comes in
    // the same frame as the freeze.
    if (sound::ambience::start(world) != 0) return;
    next_step(world);
  }
  end_event(world);
  world.save.set_story_flag(189);
  world.fade.speed = 0;
  world.fade.status = 7;
}

}  // namespace

State& st(world::World& world) { return held<State>(world.place); }

MapState start_map_state() { return fresh<State>(); }

std::span<const PickupPlace> pickup_list() { return PICKUPS; }

void init_world_objects(world::World& world, StepIo&) {
  if (flag(world, 944)) world.save.set_story_flag(978);
  const std::int32_t difficulty = world.save.difficulty;
  world.chars.limit = difficulty == -1 ? 2 : difficulty == 0 ? 3 : 4;
  State& s = st(world);
  for (std::size_t i = 0; i < 6; ++i) s.pickup_meshes[i] = map::objects::set_model_name(world, PICKUP_MESHES[i]);
  s.countdown = 0;
}

void update_world_objects(world::World& world, StepIo&) {
  const std::int32_t px = world.corve.x, py = world.corve.y, pz = world.corve.z;
  const bool x_band = within(px, -524287, -360448);
  world.drawing_mode = 1;
  if (x_band && within(pz, -327679, -163840)) {
    if (flag(world, 346)) {
      world.drawing_mode += 4;
      // The mode for this frame is already chosen, so the change from 5 to 3 shows on the next
      // update.
      if (pz < -278528) world.save.clear_story_flag(346);
    } else {
      world.drawing_mode += 2;
    }
  }
  // Works between the end of the flash (191) and the ambience restart (194). A speed of 0 is left
  // alone, so this quickens a fade already under way and does not begin one; the speed stops
  // growing at 0x3000.
  if (flag(world, 191) && !flag(world, 194) && x_band && within(pz, 327680, 491519) && px > -475136 && py >= 1 &&
      world.fade.speed >= 1) {
    world.fade.speed = std::min(world.fade.speed + world.clock.delta_time, 0x3000);
  }
  if (within(px, -1015807, -851968) && within(pz, 327680, 491519)) flashlight_off(world);
  if (!flag(world, 192)) {
    State& s = st(world);
    if (x_band && within(pz, -524287, -360448) && s.countdown == 0 && near_corner(px, pz)) {
      play_corner_sound(world);
      s.countdown = CORNER_REPEAT;
    }
    // The countdown also runs after Corve leaves the corner. With frames of 136, nine bring 1228
    // down to 4 and the tenth gives -132: the sound plays a second time, and flag 192 keeps this
    // whole block from running again.
    if (s.countdown > 0) {
      s.countdown = static_cast<std::int16_t>(s.countdown - world.clock.delta_time);
      if (s.countdown < 0) {
        world.save.set_story_flag(192);
        play_corner_sound(world);
      }
    }
  }
  const std::array<std::uint64_t, 6> meshes = st(world).pickup_meshes;
  maps::objects::show_pickups(world, meshes, PICKUPS);
}

void restart_ambience(world::World& world, StepIo&) {
  if (!flag(world, 191) || flag(world, 194)) return;
  // Setting 194 before the start limits this to one room entry and also ends the fade speed-up in
  // update_world_objects.
  world.save.set_story_flag(194);
  sound::ambience::start(world);
}

pickups::Common common_pickup(const world::World& world, std::int32_t number) {
  const std::int32_t i = number - FIRST_PICKUP;
  if (i < 0 || i >= static_cast<std::int32_t>(std::size(PICKUPS))) return pickups::FALLBACK;
  const PickupPlace& e = PICKUPS[static_cast<std::size_t>(i)];
  return pickups::common(world, e.kind, static_cast<std::int32_t>(e.flag));
}

void event(world::World& world, StepIo& io, std::uint32_t script) {
  // The running event's place number; 0 for an event started without a place.
  const std::int32_t place = world.events.running == 2 ? 0 : world.events.point;
  switch (script) {
    case 0: events::messages::show_message_with_sound(world, io, 11, 1334, place); break;
    case 1: doors::locked(world, io); break;
    case 2:
      items::inventory::remove_from(world, 76, true);
      events::messages::show_message_with_sound(world, io, 15, 1335, place);
      world.save.set_story_flag(190);
      break;
    case 3: {
      // An event without a place passes -1, which lies below the first pickup number and so gets
      // FALLBACK.
      const pickups::Common p = common_pickup(world, world.events.running == 2 ? -1 : place);
      events::items::take_item(world, io, p.item, p.count, p.flag, p.message);
      break;
    }
    case 4: white_flash(world); break;
    case 5: ambience_change(world); break;
    default: end_event(world); break;  // no scene here: the event just ends
  }
}

}  // namespace game::maps::places::map2_s02
