#pragma once
// The other hospital: two dark rooms whose light grows as the player walks
// through them, a sound heard once in each, and its events: a message, the
// locked door, a sound in the dark, the light coming on and Brinne seen on
// the stairway along the cutscene track "cutscenes/DWSTWY".

#include <cstdint>

#include "game/src/maps/places.hpp"
#include "game/src/maps/shared.hpp"

namespace game::maps::places::map3_s02 {

struct State : places::State {
  static constexpr std::uint8_t VARIANT = 33;
  ScriptPart part;  // its timer is the stairway scene's track time
  std::int32_t light = 0;  // what the light-value hook answers; it only grows
  std::uint8_t lit_by_rooms = 0;  // 1 while the rooms raise the light
  ScriptPart* script_part() override { return &part; }
};

// The sound heard once in each dark room.
inline constexpr std::uint32_t ROOM_SOUND = 1523;

// The place's State, replacing another place's.
State& st(world::World& world);

MapState start_map_state();
void init_world_objects(world::World& world, StepIo& io);
void update_world_objects(world::World& world, StepIo& io);
// The place's light value: the State's light, 0 while another State is held.
std::int32_t light_value(const world::World& world);
// The light the second room gives at the player's place (102400 to 200704).
std::int32_t second_room_light(const world::World& world);
void event(world::World& world, StepIo& io, std::uint32_t script);

// The stairway scene set up once its track is in: Brinne spawned, the
// scene's light and presets; the scene goes on.
std::int32_t track_read(world::World& world, StepIo& io);
// Brinne, the camera and the scene light where the track has them.
void place_by_track(world::World& world);

inline constexpr PlaceEntry MODULE{.name = "map3_s02",
                                   .start_map_state = start_map_state,
                                   .init_world_objects = init_world_objects,
                                   .update_world_objects = update_world_objects,
                                   .light_value = light_value,
                                   .event = event,
                                   .waits_for_loads = shared::waits_for_loads,
                                   .resume = shared::resume};

}  // namespace game::maps::places::map3_s02
