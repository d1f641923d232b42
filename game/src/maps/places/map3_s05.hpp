#pragma once
// The other hospital's floor of the basement rooms: the elevator, a bed and a
// key, a tape, a shelf the player can push aside, a room behind whose door a
// fire flares up and dies (its light value rising and falling with it), a
// humming room with a hammer and a corridor where creaks sound by chance.
// Its events: messages, pickups, pictures, the sounds and the knocking behind
// the wall, the fire, the walk to the picture and the shelf.

#include <array>
#include <cstdint>

#include "game/src/maps/places.hpp"
#include "game/src/maps/shared.hpp"

namespace game::maps::places::map3_s05 {

// The State's objects, in the order their names are registered.
enum Object : std::size_t {
  HAMMER, TAPE, BED, KEY, SHELF, DOOR_1, DOOR_2, DOOR_1L, DOOR_1R, DOOR_3L, DOOR_3R, DOOR_2L, DOOR_2R, AID_KIT,
  OBJECT_COUNT = AID_KIT + 6
};

struct State : places::State {
  static constexpr std::uint8_t VARIANT = 36;
  ScriptPart part;  // its doors are the elevator's
  std::array<std::uint64_t, OBJECT_COUNT> objects{};
  std::int32_t light_value = 0;  // what the light-value hook answers; the fire moves it
  std::int32_t shelf_x = 0;  // where the shelf stands
  std::int16_t knock_time = 0;  // the knocking's timer
  std::uint16_t scrape_level = 0;  // the shelf's scraping, 0..4096
  std::uint16_t creak_wait = 0;  // Q12 seconds before the next creak may sound
  std::uint8_t hum_on = 0;  // 1 while the hammer room's hum plays
  std::uint8_t voice_index = 0;  // the walk's next voice line
  ScriptPart* script_part() override { return &part; }
};

inline constexpr std::uint32_t VOICES[] = {4320, 4273};
inline constexpr std::uint32_t HUM = 1503, CREAK = 1537, FIRE_SOUND = 1533, SCRAPE = 1535;
// Where the shelf stands before and after it is pushed aside (story flag 282).
inline constexpr std::int32_t SHELF_AT_REST = 245760, SHELF_PUSHED = 250880;

// The place's State, replacing another place's.
State& st(world::World& world);

MapState start_map_state();
void init_world_objects(world::World& world, StepIo& io);
void update_world_objects(world::World& world, StepIo& io);
// The place's light value: the State's, 0 while another State is held.
std::int32_t light_value(const world::World& world);
void event(world::World& world, StepIo& io, std::uint32_t script);
// One frame of a voiced message of the walk to the picture.
void speak(world::World& world, StepIo& io, std::int32_t message);

// The long scenes: the fire (8), the walk to the picture (12), the shelf (13).
void fire(world::World& world, StepIo& io);
void walk_to_picture(world::World& world, StepIo& io);
void shelf(world::World& world, StepIo& io);
// Whether a call of the fire begun at step `began` and left at `now` keeps
// the fire's sound up: while it burns, but not in the call its fade ends.
bool fire_sound_refreshed(std::int32_t began, std::int32_t now);

inline constexpr PlaceEntry MODULE{.name = "map3_s05",
                                   .start_map_state = start_map_state,
                                   .init_world_objects = init_world_objects,
                                   .update_world_objects = update_world_objects,
                                   .light_value = light_value,
                                   .event = event,
                                   .waits_for_loads = shared::waits_for_loads,
                                   .resume = shared::resume};

}  // namespace game::maps::places::map3_s05
