#pragma once
// The other-world town's street of turning fans: optional walls opened and
// closed by where the player stands, one extra object in a corner, sixteen
// fans that turn every step and hum while the player is near, a message with
// a sound and a locked door.

#include <array>
#include <cstdint>

#include "game/src/maps/places.hpp"

namespace game::maps::places::map4_s02 {

inline constexpr std::size_t FANS = 16;
inline constexpr std::uint32_t FAN_HUM = 1542;
// At this distance from the nearer hum point the hum stops.
inline constexpr std::int32_t HUM_REACH = 131072;

struct State : places::State {
  static constexpr std::uint8_t VARIANT = 14;
  std::uint64_t extra_object = 0;  // "KIDN04_H"
  std::uint64_t fan_object = 0;  // "FAN0_HID"
  std::array<std::uint16_t, FANS> fan_angles{};  // 4096 to a turn, wrapping
  bool hum_on = false;  // the hum asked for and not keyed off
};

// The place's State, replacing another place's.
State& st(world::World& world);

MapState start_map_state();
void init_world_objects(world::World& world, StepIo& io);
void update_world_objects(world::World& world, StepIo& io);
void event(world::World& world, StepIo& io, std::uint32_t script);

// The hum's distance from the player at (x, z): 0 in the box between the
// fans' rows, else the flat distance to the nearer of the two hum points.
std::int32_t hum_distance(std::int32_t x, std::int32_t z);

inline constexpr PlaceEntry MODULE{.name = "map4_s02",
                                   .start_map_state = start_map_state,
                                   .init_world_objects = init_world_objects,
                                   .update_world_objects = update_world_objects,
                                   .event = event};

}  // namespace game::maps::places::map4_s02
