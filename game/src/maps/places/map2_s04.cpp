/*
 * Draws the road's pickups, pad, shotgun and paper map according to where Corve stands and which
 * story flags are set, and answers the events that look at or take them. init_world_objects
 * fetches the model handles into State, and update_world_objects uses them to add the objects
 * again on each call. Taking an item and hiding it are joined only by its story flag, so the flag
 * in event must match the one tested in the update. The paper map takes two stages, with
 * ask_about_map following once its loads are in.
 */
#include "game/src/maps/places/map2_s04.hpp"

#include <source_location>

#include "game/src/environment.hpp"
#include "game/src/events/items.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/doors.hpp"
#include "game/src/maps/inspect.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map2_s04 {
namespace {

using maps::objects::PickupPlace;
using maps::objects::turned_pickup;

// Looked up by pickup number minus 24, so the order is part of the numbering: number 27 gives
// index 3, the entry with flag 677.
constexpr PickupPlace PICKUPS[] = {
    turned_pickup({1, -1}, {0, 0}, {0, 0}, {-1, 1}, 5, 674, {-70574, -1638, 68526}, 1183),
    turned_pickup({1, -1}, {0, 0}, {0, 0}, {-1, 1}, 3, 675, {-75325, -5734, 85483}, 1399),
    turned_pickup({1, -1}, {0, 0}, {0, 0}, {-1, 1}, 3, 676, {-74301, -5734, 85237}, 352),
    turned_pickup({1, -2}, {-1, -2}, {0, 0}, {-1, 1}, 5, 677, {-243015, -3338, 74833}, 341),
    turned_pickup({1, -2}, {-1, -2}, {0, 0}, {-1, 1}, 3, 678, {-249610, -3338, 87121}, 1228),
    turned_pickup({1, -3}, {-1, -3}, {1, 2}, {-1, 2}, 3, 679, {-418611, -5734, 249282}, 227),
    turned_pickup({1, -3}, {-1, -3}, {1, 2}, {-1, 2}, 4, 680, {-402227, -5734, 249446}, 261),
};
constexpr std::int32_t FIRST_PICKUP = 24;

constexpr const char* PICKUP_MESHES[] = {"AIDKIT_N", "DRINK_NE", "AMPULE_N", "BULLET_N", "SHELL_NE", "SHOT_NEA"};
constexpr std::int32_t ROAD_MAP = 2;
constexpr std::int32_t MAP_HELD = 171;

bool flag(const world::World& world, std::int32_t f) { return world.save.story_flag(f); }
bool within(std::int32_t v, std::int32_t lo, std::int32_t hi) { return v >= lo && v <= hi; }

// `site` is filled in at the caller, so the two places that add the same pad pass on different
// sites.
void add(world::World& world, std::uint64_t object, std::array<std::int32_t, 3> at, std::int16_t turn,
         std::source_location site = std::source_location::current()) {
  map::objects::add(world, object, std::nullopt, site, at, map::objects::pack_angles(0, turn, 0));
}

}  // namespace

State& st(world::World& world) { return held<State>(world.place); }

MapState start_map_state() { return fresh<State>(); }

std::span<const PickupPlace> pickup_list() { return PICKUPS; }

void init_world_objects(world::World& world, StepIo&) {
  State& s = st(world);
  s.pad = map::objects::set_model_name(world, "PAD_NEAR");
  s.paper_map = map::objects::set_model_name(world, "MAP_HIDE");
  s.shotgun = map::objects::set_model_name(world, "SHOTGUN_");
  for (std::size_t i = 0; i < 6; ++i) s.pickup_meshes[i] = map::objects::set_model_name(world, PICKUP_MESHES[i]);
  s.presets_applied = 0;
}

void update_world_objects(world::World& world, StepIo&) {
  const std::int32_t px = world.corve.x, pz = world.corve.z;
  if (within(px, -327679, -163840) && within(pz, 1, 163839)) {
    add(world, st(world).pad, {-249846, -3395, 82357}, -1145);
    if (!flag(world, 95)) add(world, st(world).shotgun, {-243646, -3458, 74349}, -265);
  }
  if (within(px, -163839, 0) && within(pz, 1, 163839) && !flag(world, MAP_HELD)) {
    add(world, st(world).paper_map, {-81920, 0, 83763}, 2048);
  }
  if (within(px, -491519, -327680) && within(pz, 163840, 327679)) {
    // The light is set on the first update inside this area and not again while Corve stays.
    // Leaving clears the mark in the else branch, so coming back sets the presets once more.
    if (st(world).presets_applied == 0) {
      environment::set_presets(world, 7, 4);
      st(world).presets_applied = 1;
    }
    add(world, st(world).pad, {-421355, -5120, 234086}, -1337);
  } else {
    st(world).presets_applied = 0;
  }
  const std::array<std::uint64_t, 6> meshes = st(world).pickup_meshes;
  maps::objects::show_pickups(world, meshes, PICKUPS);
}

pickups::Common common_pickup(const world::World& world, std::int32_t number) {
  const std::int32_t i = number - FIRST_PICKUP;
  // The valid numbers are 24 to 30; 23 gives -1 and 31 gives 7, and both get FALLBACK.
  if (i < 0 || i >= static_cast<std::int32_t>(std::size(PICKUPS))) return pickups::FALLBACK;
  const PickupPlace& e = PICKUPS[static_cast<std::size_t>(i)];
  return pickups::common(world, e.kind, static_cast<std::int32_t>(e.flag));
}

std::int32_t ask_about_map(world::World& world, StepIo& io) {
  // Map and message number match those event gives to take_paper_map, so the question is about the
  // map just picked up.
  return pickups::paper_map_question(world, io, ROAD_MAP, 23);
}

void event(world::World& world, StepIo& io, std::uint32_t script) {
  // The running event's place number; 0 for an event started without a place.
  const std::int32_t place = world.events.running == 2 ? 0 : world.events.point;
  switch (script) {
    case 0: events::messages::show_message_with_sound(world, io, 11, 1334, place); break;
    case 1: doors::locked(world, io); break;
    case 2: {
      const pickups::Common p = common_pickup(world, world.events.running == 2 ? -1 : place);
      events::items::take_item(world, io, p.item, p.count, p.flag, p.message);
      break;
    }
    case 3:
      // Both picture settings are made before the call so that they are in place when the picture
      // is shown.
      world.events.picture.dim = 1;
      world.events.picture.brightness = 80;
      inspect::show_message_over_picture(world, io, 1932, 0, 0, 15);
      break;
    case 4:
      inspect::show_message_over_picture(world, io, 1931, 0, 0, 19);
      // The flag is set in the same call that shows the picture, without waiting for the message
      // to be closed.
      world.save.set_story_flag(145);
      break;
    case 5:
      // Only an answer of 1 goes on to the question, which then runs through ask_about_map; with
      // other answers this script does nothing more in this call.
      if (pickups::take_paper_map(world, io, ROAD_MAP, MAP_HELD, 23) == 1) shared::wait_then(world, io, ask_about_map);
      break;
    // Flag 95 is the one that stops update_world_objects from drawing the shotgun.
    case 6: events::items::take_item(world, io, 162, 6, 95, 26); break;
    default: end_event(world); break;  // no scene here: the event just ends
  }
}

}  // namespace game::maps::places::map2_s04
