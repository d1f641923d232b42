#pragma once
// The school in fog: the first school place. Its world objects follow the
// player's map cell and the story flags: two holes in a picture that take the
// gold and silver symbols, a red symbol wall that hums and glows once the
// silver symbol is set, a switch, the school map and five pickups. Its events
// show pictures, set the two symbols, climb a ladder down and up, work the
// switch and take the school map.

#include <array>
#include <cstdint>

#include "game/src/maps/places.hpp"
#include "game/src/maps/shared.hpp"

namespace game::maps::places::map1_s00 {

// The State's objects, in the order their names are registered.
enum Object : std::size_t {
  PICTURE, PAPER, NOTE, TIN_1, TIN_2, TIN_3, GRID, GOLD, SILVER, GOLD_HOLE, SILVER_HOLE, RED_WALL,
  RED_WALL_SET, GREEN_WALL, PAD, SCHOOL_MAP, FIRST_PICKUP_MESH,
  OBJECT_COUNT = FIRST_PICKUP_MESH + 6
};

struct State : places::State {
  static constexpr std::uint8_t VARIANT = 22;
  ScriptPart part;
  std::array<std::uint64_t, OBJECT_COUNT> objects{};
  std::uint32_t blink_time = 0;  // the switch's blinking, never reset by the place
  std::uint16_t sound_level = 0;  // the hum's level, 0 to 4096; 0 while it is off
  std::uint8_t cue_stage = 0;  // how many times the cue has played (0 to 2)
  ScriptPart* script_part() override { return &part; }
};

// The hum of the red wall.
inline constexpr std::uint32_t HUM = 1430;

// The place's State, replacing another place's.
State& st(world::World& world);

MapState start_map_state();
void init_world_objects(world::World& world, StepIo& io);
void update_world_objects(world::World& world, StepIo& io);
// Room entry: flag 70 lets two creatures spawn.
void set_enemy_spawns(world::World& world, StepIo& io);
void event(world::World& world, StepIo& io, std::uint32_t script);

// One step of setting a symbol into a picture: picture `first` fades in, is
// cross-faded into `second`, message `message` is shown, and story flag
// `flag` is set.
void set_symbol(world::World& world, StepIo& io, std::uint32_t first, std::uint32_t second, std::int32_t message,
                std::int32_t flag);
// The school map's question once its picture is in; answers the message's result.
std::int32_t ask_about_school_map(world::World& world, StepIo& io);

inline constexpr PlaceEntry MODULE{.name = "map1_s00",
                                   .start_map_state = start_map_state,
                                   .init_world_objects = init_world_objects,
                                   .update_world_objects = update_world_objects,
                                   .room_entry = set_enemy_spawns,
                                   .event = event,
                                   .waits_for_loads = shared::waits_for_loads,
                                   .resume = shared::resume};

}  // namespace game::maps::places::map1_s00
