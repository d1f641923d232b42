#pragma once
// The old-town road: pickups, a pad, the shotgun, the paper map of the road
// and two pictures looked at; the third area changes the light once a visit.

#include <array>
#include <cstdint>
#include <span>

#include "game/src/maps/objects.hpp"
#include "game/src/maps/pickups.hpp"
#include "game/src/maps/places.hpp"
#include "game/src/maps/shared.hpp"

namespace game::maps::places::map2_s04 {

struct State : places::State {
  static constexpr std::uint8_t VARIANT = 30;
  ScriptPart part;
  std::array<std::uint64_t, 6> pickup_meshes{};  // by pickup kind
  std::uint64_t pad = 0, paper_map = 0, shotgun = 0;
  std::uint8_t presets_applied = 0;  // the third area's light changed since the player came in
  ScriptPart* script_part() override { return &part; }
};

// The place's State, replacing another place's.
State& st(world::World& world);

MapState start_map_state();
void init_world_objects(world::World& world, StepIo& io);
void update_world_objects(world::World& world, StepIo& io);
void event(world::World& world, StepIo& io, std::uint32_t script);

// Once the paper map's loads are in: one frame of the map and its question;
// answers the question's result.
std::int32_t ask_about_map(world::World& world, StepIo& io);

// The place's pickups, by pickup number 24 on.
std::span<const maps::objects::PickupPlace> pickup_list();
pickups::Common common_pickup(const world::World& world, std::int32_t number);

inline constexpr PlaceEntry MODULE{.name = "map2_s04",
                                   .start_map_state = start_map_state,
                                   .init_world_objects = init_world_objects,
                                   .update_world_objects = update_world_objects,
                                   .event = event,
                                   .waits_for_loads = shared::waits_for_loads,
                                   .resume = shared::resume};

}  // namespace game::maps::places::map2_s04
