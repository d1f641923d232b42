#pragma once
// The shop quarter: a few pickups, a corner where a sound plays twice, a
// white flash that ends with the flashlight off and an ambience change.

#include <array>
#include <cstdint>
#include <span>

#include "game/src/maps/objects.hpp"
#include "game/src/maps/pickups.hpp"
#include "game/src/maps/places.hpp"
#include "game/src/maps/shared.hpp"

namespace game::maps::places::map2_s02 {

struct State : places::State {
  static constexpr std::uint8_t VARIANT = 29;
  ScriptPart part;
  std::array<std::uint64_t, 6> pickup_meshes{};  // by pickup kind
  std::int16_t countdown = 0;  // until the corner sound plays again; 0 not started
  ScriptPart* script_part() override { return &part; }
};

// The place's State, replacing another place's.
State& st(world::World& world);

MapState start_map_state();
void init_world_objects(world::World& world, StepIo& io);
void update_world_objects(world::World& world, StepIo& io);
// Starts the ambience again, once, after the white flash.
void restart_ambience(world::World& world, StepIo& io);
void event(world::World& world, StepIo& io, std::uint32_t script);

// The place's pickups, by pickup number 41 on.
std::span<const maps::objects::PickupPlace> pickup_list();
// What the common pickup of pickup number `number` hands out.
pickups::Common common_pickup(const world::World& world, std::int32_t number);

inline constexpr PlaceEntry MODULE{.name = "map2_s02",
                                   .start_map_state = start_map_state,
                                   .init_world_objects = init_world_objects,
                                   .update_world_objects = update_world_objects,
                                   .room_entry = restart_ambience,
                                   .event = event,
                                   .waits_for_loads = shared::waits_for_loads,
                                   .resume = shared::resume};

}  // namespace game::maps::places::map2_s02
