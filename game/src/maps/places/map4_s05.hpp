#pragma once
// The other-world town's west end with the Hovrak: one of two objects shown
// in the west area, collision groups and story flags by the player's area,
// the area's light changed once, and the scenes: a message, the locked door,
// the walk-in that meets the creature, the rising hum that ends in white and
// the glowing light in the sky along "cutscenes/UFO2".

#include <cstdint>

#include "game/src/maps/places.hpp"

namespace game::maps::places::map4_s05 {

struct State : places::State {
  static constexpr std::uint8_t VARIANT = 17;
  std::uint64_t kidn04_object = 0;  // "KIDN04_H"
  std::uint64_t kidn05_object = 0;  // "KIDN05_H"
  std::int32_t hum_level = 0;  // the hum's level, 0..4096
  std::int32_t wobble = 0;  // the phase of the light's pitch wobble
  std::int32_t ufo_level = 0;  // the light's sound level, 0..4080
  std::int32_t light_x = 0, light_y = 0, light_z = 0;  // the glowing light, world units
  std::uint8_t hum_starts = 0;  // how many times the hum has started
  std::uint8_t light_rising = 0;  // 1 while the light moves up
  std::uint8_t preset_set = 0;  // 1 once the west area's light has changed
};

inline constexpr std::uint32_t HUM = 1522, LIGHT_SOUND = 1467;
// The light's say: one voice line, then sound 0.
inline constexpr std::uint32_t LIGHT_VOICES[] = {4471};

// The place's State, replacing another place's.
State& st(world::World& world);

MapState start_map_state();
void init_world_objects(world::World& world, StepIo& io);
void update_world_objects(world::World& world, StepIo& io);
void event(world::World& world, StepIo& io, std::uint32_t script);

// The glowing light for one step as an effect slot: variant byte `v`, size
// `a` and spread `b` (fractions of a unit).
void draw_light(world::World& world, std::uint8_t v, double a, double b);

inline constexpr PlaceEntry MODULE{.name = "map4_s05",
                                   .start_map_state = start_map_state,
                                   .init_world_objects = init_world_objects,
                                   .update_world_objects = update_world_objects,
                                   .event = event};

}  // namespace game::maps::places::map4_s05
