#pragma once
// The town road: a stretch of road with a few pickups, windows and scenery
// that story flags show; its events only hand out items.

#include <array>
#include <cstdint>
#include <vector>

#include "game/src/maps/pickups.hpp"
#include "game/src/maps/places.hpp"

namespace game::maps::places::map0_s02 {

struct State : places::State {
  static constexpr std::uint8_t VARIANT = 3;
  std::vector<std::uint64_t> near_objects;  // the five shown-by-flag objects
  std::array<std::uint64_t, 8> windows{};  // four lit ("WINR") then four unlit ("WINU")
  std::uint64_t katana = 0;
  std::array<std::uint64_t, 6> pickup_meshes{};  // by pickup kind
  std::uint8_t presets_done = 0;  // the second area's light presets applied this visit
};

// The place's State, replacing another place's.
State& st(world::World& world);

MapState start_map_state();
void init_world_objects(world::World& world, StepIo& io);
void update_world_objects(world::World& world, StepIo& io);
void event(world::World& world, StepIo& io, std::uint32_t script);

// What the common pickup of pickup number `number` hands out.
pickups::Common common_pickup(const world::World& world, std::int32_t number);

inline constexpr PlaceEntry MODULE{.name = "map0_s02",
                                   .start_map_state = start_map_state,
                                   .init_world_objects = init_world_objects,
                                   .update_world_objects = update_world_objects,
                                   .event = event};

}  // namespace game::maps::places::map0_s02
