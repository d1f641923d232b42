#pragma once
// The school's valve and boxes rooms: a valve wheel the player turns with his
// own hand while the water runs and the camera tours the drain, two boxes
// whose doors rattle, spring open and bounce, a chime that strikes while the
// player lingers in one corner, a key and ten pickups. Its last scene plays
// the lights over the school along the cutscene track "cutscenes/UFO1".

#include <array>
#include <cstdint>

#include "game/src/maps/places.hpp"
#include "game/src/maps/shared.hpp"

namespace game::maps::places::map1_s03 {

// The State's objects: the six pickup meshes, then the place's own.
enum Object : std::size_t {
  FIRST_PICKUP_MESH = 0,
  BALL = 6, VALVE, DOOR_1A, DOOR_1B, DOOR_2, BOX_1, BOX_2, KEY,
  OBJECT_COUNT
};

struct State : places::State {
  static constexpr std::uint8_t VARIANT = 25;
  ScriptPart part;
  std::array<std::uint64_t, OBJECT_COUNT> objects{};
  std::array<std::int32_t, 3> light_point{-57344, -47104, 98304};  // the drifting glow
  std::uint32_t scene_time = 0;  // the lights scene's running time, Q12 seconds
  std::int32_t track_time = -1;  // -1: no track followed
  std::int32_t lid_speed = 0;  // the moving box door's speed
  std::int32_t chime_clock = 0;  // time spent in the chime corner
  std::uint16_t hand_angle = 0;  // the hand's last angle about the valve
  std::uint16_t view_time = 0;  // the drain tour's time
  std::uint16_t flow_level = 0;  // the running water's sound level, 0..4080
  std::int16_t turn_calls = 0;
  std::uint16_t valve_angle = 0;
  std::int16_t hum_level = 0;  // the lights' hum, 0..4080
  std::int16_t lid_timer = 0;
  std::int16_t lid1_angle = 0, lid2_angle = 0;
  bool flow_on = false;
  std::uint8_t turn_stage = 0;  // turning and pausing phases of the hand so far
  std::uint8_t voice_count = 0;
  std::uint8_t lid_state = 0;  // the box doors' machine, 0..7
  std::uint8_t view_state = 0;  // the box corner's view: 0 none, 1 following, 2 fixed
  std::uint8_t chime_index = 0;  // the next stroke, 0..6
  ScriptPart* script_part() override { return &part; }
};

// The chime's strokes by chime_index: the time in the corner each comes after.
inline constexpr std::int32_t CHIMES[] = {10240, 16384, 18841, 30310, 35225, 38092};

// The place's State, replacing another place's.
State& st(world::World& world);

MapState start_map_state();
void init_world_objects(world::World& world, StepIo& io);
void update_world_objects(world::World& world, StepIo& io);
// Room entry: the creatures by difficulty, story and the player's health.
void choose_enemies(world::World& world, StepIo& io);
void event(world::World& world, StepIo& io, std::uint32_t script);

// The valve scene's running water: its sources, drops and splashes, more of
// them once the drain has been opened (story flag 111).
void set_up_water(world::World& world);
// The glow over the school for this one step.
void place_light(world::World& world);
// The fixed view at the valve.
void camera_at_valve(world::World& world);
// The lights scene's track is in: its step goes on.
std::int32_t track_taken(world::World& world, StepIo& io);

// The scenes, one step a call: the valve (8), the first box (12), the lights
// over the school (16).
void valve(world::World& world, StepIo& io);
void first_box(world::World& world, StepIo& io);
void lights_over_school(world::World& world, StepIo& io);

inline constexpr PlaceEntry MODULE{.name = "map1_s03",
                                   .start_map_state = start_map_state,
                                   .init_world_objects = init_world_objects,
                                   .update_world_objects = update_world_objects,
                                   .room_entry = choose_enemies,
                                   .event = event,
                                   .waits_for_loads = shared::waits_for_loads,
                                   .resume = shared::resume};

}  // namespace game::maps::places::map1_s03
