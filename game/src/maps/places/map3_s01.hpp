#pragma once
// The hospital in fog: the elevator hall and the rooms about it. Its world
// objects follow the player's map cell and the story flags, each room brings
// its light preset once, the hall has its own scene light, doors and button
// panel, and a room hums once the switch is pulled. Its events show messages,
// take items and two paper maps, ride the elevator and run five short scenes.

#include <array>
#include <cstdint>

#include "game/src/maps/places.hpp"
#include "game/src/maps/shared.hpp"

namespace game::maps::places::map3_s01 {

// The State's objects, in its field order. MAP is the basement map in its
// room and the hospital map by the pad.
enum Object : std::size_t {
  BUTTONS, BUTTONS_LIT, DOOR_1L, DOOR_1R, DOOR_3L, DOOR_3R, DOOR_2L, DOOR_2R, BOTTLE, MAP, MAP_TAKEN, KEY, PAD,
  AID_KIT, DRINK, OBJECT_COUNT
};

struct State : places::State {
  static constexpr std::uint8_t VARIANT = 32;
  ScriptPart part;  // its doors are the hall's six elevator doors
  std::array<std::uint64_t, OBJECT_COUNT> objects{};
  std::uint8_t light_preset = 0;  // the preset `lights` applied last; 0 none yet
  std::uint8_t hum_on = 0;  // 1 while the humming room's two sounds are kept up
  ScriptPart* script_part() override { return &part; }
};

// The hall's doors at rest.
inline constexpr std::int32_t DOORS_AT_REST = 78233;
// The two sounds of the humming room.
inline constexpr std::uint32_t SWITCH_HUM = 1495, ROOM_HUM = 1503;

// The place's State, replacing another place's.
State& st(world::World& world);

MapState start_map_state();
void init_world_objects(world::World& world, StepIo& io);
void update_world_objects(world::World& world, StepIo& io);
void event(world::World& world, StepIo& io, std::uint32_t script);

// Light preset `preset` brought in once: the light changes from preset
// `from` to `to`, and with `dark` the flashlight goes off.
void lights(world::World& world, std::uint8_t preset, std::size_t from, std::size_t to, bool dark);

// The two paper maps' questions once their pictures are in.
std::int32_t ask_about_hospital_map(world::World& world, StepIo& io);
std::int32_t ask_about_basement_map(world::World& world, StepIo& io);

inline constexpr PlaceEntry MODULE{.name = "map3_s01",
                                   .start_map_state = start_map_state,
                                   .init_world_objects = init_world_objects,
                                   .update_world_objects = update_world_objects,
                                   .event = event,
                                   .waits_for_loads = shared::waits_for_loads,
                                   .resume = shared::resume};

}  // namespace game::maps::places::map3_s01
