#pragma once
// The deep sewer: a section of floor that gives way once the story says so
// (taking every creature standing on it), a hanging body that sways and
// creeps, the sewer's paper map and three common pickups, two Noosels that
// drop in once the player has gone far enough along, and two ladder climbs
// played as scenes.

#include <array>
#include <cstdint>

#include "game/src/maps/places.hpp"

namespace game::maps::places::map6_s03 {

struct State : places::State {
  static constexpr std::uint8_t VARIANT = 8;
  std::array<std::uint64_t, 2> floor_objects{};  // "YUKABFO1" before it gives way, "YUKAAFT1" after
  std::array<std::uint64_t, 6> pickup_meshes{};  // the six common pickup meshes
  std::uint64_t body_object = 0;  // "SITAI_NE", the hanging body
  std::uint64_t map_object = 0;  // "MP_DRNBK", the paper map lying in the sewer
  std::int16_t sway = 0;  // the body's turn away from its heading of 2048
  std::int16_t creep = 0;  // how far the body has moved along z, never below 0
  std::int8_t sway_dir = 0;  // the sway's drift, -2 to 2
  std::int8_t creep_dir = 0;  // the creep's drift, -2 to 2
};

// Creatures standing north of this z go down with the floor.
inline constexpr std::int32_t FLOOR_EDGE_Z = 149504;
// The player's x past which the Noosels drop in.
inline constexpr std::int32_t NOOSELS_PAST_X = 196608;
inline constexpr std::int32_t NOOSEL = 10;
inline constexpr std::uint16_t FLOOR_SOUND = 1614, NOOSELS_SOUND = 1585;

// The place's State, replacing another place's.
State& st(world::World& world);

MapState start_map_state();
void init_world_objects(world::World& world, StepIo& io);
void update_world_objects(world::World& world, StepIo& io);
// Scripts 2 (a common pickup), 3 (the ladder down), 4 (the ladder up) and 5
// (the paper map).
void event(world::World& world, StepIo& io, std::uint32_t script);
// The scene track's waiting mark.
bool waits_for_loads(world::World& world);
// Shows the paper map once its picture is in: false while the place does not
// wait or its loads are not done.
bool resume(world::World& world, StepIo& io);

// The floor giving way: every creature with z below the edge is taken (its
// spawn kept from coming back, but for some on the harder settings).
void floor_gives_way(world::World& world);
// One step of the hanging body's sway and creep.
void body_moves(State& s, world::World& world);
// The Noosels dropping in: the creatures behind the player taken and two
// Noosels spawned ahead.
void noosels_drop_in(world::World& world);

inline constexpr PlaceEntry MODULE{.name = "map6_s03",
                                   .start_map_state = start_map_state,
                                   .init_world_objects = init_world_objects,
                                   .update_world_objects = update_world_objects,
                                   .event = event,
                                   .waits_for_loads = waits_for_loads,
                                   .resume = resume};

}  // namespace game::maps::places::map6_s03
