#pragma once
// The upstairs school: two fans that turn and hum, running water switched on
// by a story flag, a door that swings open, two doors that turn together when
// a ring is pulled, a lift that lowers a box, the phones, a key, a pad and
// eleven pickups. Its scenes bring the dark weather, answer a phone, and turn
// the doors and the lift.

#include <array>
#include <cstdint>

#include "game/src/maps/places.hpp"
#include "game/src/maps/shared.hpp"

namespace game::maps::places::map1_s02 {

// The State's objects: the six pickup meshes, then the place's own.
enum Object : std::size_t {
  FIRST_PICKUP_MESH = 0,
  FAN = 6, DOOR, GUN, RING_1, RING_2, DOOR_2, DOOR_1, BOX, KEY, PHONE_3, PHONE_2, BALL, PAD,
  OBJECT_COUNT
};

struct State : places::State {
  static constexpr std::uint8_t VARIANT = 24;
  ScriptPart part;
  std::array<std::uint64_t, OBJECT_COUNT> objects{};
  std::int32_t box_y = 0;  // the lowered box's height
  std::array<std::uint16_t, 2> fan_angle{};
  std::uint16_t door_time = 0;  // the swinging door's scene time
  std::int16_t picture_blend = 0;  // the two pictures' cross-fade
  std::int16_t turn_progress = 0;  // one turn of the two doors, 0 to 2048
  std::int16_t turn_half = 0;  // its half turn, 0 to 1024
  std::int16_t turn_speed = 0;
  std::int16_t lift_speed = 0;  // 0 to 1638
  bool view_switched = false;  // the dark weather's camera took its second view
  bool skipped_early = false;  // the phone scene was skipped before the weapon went
  bool turn_reversed = false;
  std::uint8_t turns = 0;  // turns made since the turning doors' scene began
  std::uint16_t door_angle = 0;  // 0 closed, -1280 open
  std::uint16_t door2_angle = 0, door1_angle = 0;
  bool hum_on = false;
  bool water_on = false;
  std::uint8_t voice_count = 0;  // the next voice line of `spoken`
  std::array<std::int32_t, 4> timers{};  // a scene's free timers (the camera glides)
  ScriptPart* script_part() override { return &part; }
};

// The voice lines of `spoken`, by the State's counter.
inline constexpr std::uint32_t VOICES[] = {4179, 4175, 4157};

// The place's State, replacing another place's.
State& st(world::World& world);

MapState start_map_state();
void init_world_objects(world::World& world, StepIo& io);
void update_world_objects(world::World& world, StepIo& io);
// Room entry: the creatures the story has let in.
void choose_enemies(world::World& world, StepIo& io);
void event(world::World& world, StepIo& io, std::uint32_t script);

// One step of a voiced map message with the place's voice lines.
void spoken(world::World& world, StepIo& io, std::int32_t message);
// The place's weather turns dark (rain where the place's weather map has it).
void dark_weather(world::World& world, StepIo& io);
// The phone scene's wait is over: the borders go and the scene goes on.
std::int32_t phone_ready(world::World& world, StepIo& io);

// The scenes, one step a call: the dark weather (5), the phone (14), the
// message after a stop (8), the two pictures (10), the scene with two sounds
// (11), the door that swings open (15), the turning doors (18), the lift (19).
void dark_weather_scene(world::World& world, StepIo& io);
void phone(world::World& world, StepIo& io);
void message_after_stop(world::World& world, StepIo& io);
void two_pictures(world::World& world, StepIo& io);
void two_sounds(world::World& world, StepIo& io);
void door_swings_open(world::World& world, StepIo& io);
void turning_doors(world::World& world, StepIo& io);
void lift(world::World& world, StepIo& io);

inline constexpr PlaceEntry MODULE{.name = "map1_s02",
                                   .start_map_state = start_map_state,
                                   .init_world_objects = init_world_objects,
                                   .update_world_objects = update_world_objects,
                                   .room_entry = choose_enemies,
                                   .event = event,
                                   .waits_for_loads = shared::waits_for_loads,
                                   .resume = shared::resume};

}  // namespace game::maps::places::map1_s02
