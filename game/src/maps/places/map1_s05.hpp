#pragma once
// The school courtyard where the Gorvane is fought: two turning objects, the
// courtyard fire with its crackle and a free-standing scene light that
// flickers while the fire burns. The fight is the creature's own; the place's
// two scripts light the fire (2) and let it die down (3).

#include <cstdint>

#include "game/src/maps/places.hpp"
#include "game/src/maps/shared.hpp"

namespace game::effects { struct FireSettings; }

namespace game::maps::places::map1_s05 {

struct State : places::State {
  static constexpr std::uint8_t VARIANT = 26;
  ScriptPart part;
  std::uint64_t sphere = 0;  // "SPHERE_H"
  std::uint64_t wheel = 0;  // "WHEEL_HI"
  std::int16_t flicker_time = 0;  // runs out to change the flicker's pace and depth
  std::int16_t flicker_phase = 0;  // the flicker wave's phase
  std::uint8_t flicker_pace = 0;  // how fast flicker_time runs out, 32..95
  std::uint8_t flicker_rate = 0;  // how fast the wave runs, 32..95
  std::uint16_t sphere_angle = 0;
  std::uint16_t wheel_angle = 0;
  std::uint8_t flicker_depth = 0;  // 32..63
  std::uint8_t fade_stage = 0;  // the dying fire's sound stage in script 3
  ScriptPart* script_part() override { return &part; }
};

// The courtyard's fire and where its light and crackle stand.
inline constexpr std::int32_t FIRE_X = 80691, FIRE_Z = -78233;
inline constexpr std::uint32_t CRACKLE = 1478;
// The scene light's level once the fire has been lit.
inline constexpr std::int16_t LIT = 5670;

// The place's State, replacing another place's.
State& st(world::World& world);

MapState start_map_state();
void init_world_objects(world::World& world, StepIo& io);
void update_world_objects(world::World& world, StepIo& io);
void event(world::World& world, StepIo& io, std::uint32_t script);

// The fire settings named "courtyard" with the fire's mode byte `mode`.
effects::FireSettings courtyard_fire(std::uint8_t mode);
// One step of the scene light's flicker while the fire burns.
void flicker(world::World& world, State& s);
// The crackle's volume for the fire's strength: 0 at full, 128 when out.
std::int32_t crackle_volume(std::int32_t strength);

// The scripts, one step a call: the fire is lit (2), the fire dies down (3).
void fire_lit(world::World& world, StepIo& io);
void fire_dies(world::World& world, StepIo& io);

inline constexpr PlaceEntry MODULE{.name = "map1_s05",
                                   .start_map_state = start_map_state,
                                   .init_world_objects = init_world_objects,
                                   .update_world_objects = update_world_objects,
                                   .event = event,
                                   .waits_for_loads = shared::waits_for_loads,
                                   .resume = shared::resume};

}  // namespace game::maps::places::map1_s05
