#pragma once
// The snowy old town: streets with the water works, a generator room by the
// drawbridge, a gate held by chains and some thirty pickups. Its world objects
// follow the player's map cell and the story flags.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace engine::loads { class Loads; }

#include "game/src/maps/pickups.hpp"
#include "game/src/maps/places.hpp"

namespace game::maps::places::map2_s00 {

struct State : places::State {
  static constexpr std::uint8_t VARIANT = 4;
  std::vector<std::uint64_t> near_objects;  // the shown-by-flag list's objects
  std::optional<std::uint32_t> lock_picture, next_lock_picture;
  std::array<std::uint64_t, 3> lock_slots{};
  std::array<std::uint64_t, 2> bridge_axles_a{}, bridge_axles_b{};
  std::uint64_t gate = 0;
  std::array<std::uint64_t, 3> whole_chains{};
  std::array<std::uint64_t, 4> broken_chains{};
  std::uint64_t drill = 0, chainsaw = 0, pad = 0;
  std::array<std::uint64_t, 6> pickup_meshes{};
  std::uint32_t cafe_marking_level = 0, sketch_marking_level = 0;
  std::int32_t sketch_closing = 0;
  std::uint32_t lock_message = 0;
  std::int32_t light = 0;
  std::uint16_t cafe_closing = 0;
  std::int16_t hum_level = 0, motor_fade = 0;
  std::int16_t bridge_angle = 0;  // negative while the bridge is up
  std::int16_t gate_speed = 0, gate_angle = 0;
  std::uint8_t cafe_skip = 0;
  std::uint8_t wait_code = 255;  // the scene a load wait resumes; 255 none
  std::uint8_t sketch_skip = 0, voice_count = 0;
  std::uint8_t hum = 0;  // the generator hum: 0 off, 1 playing, 255 rising
  std::uint8_t environment = 0;  // the light preset pair last applied: 0 none, 1 to 3
};

// The place's State, replacing another place's.
State& st(world::World& world);

MapState start_map_state();
void init_world_objects(world::World& world, StepIo& io);
void update_world_objects(world::World& world, StepIo& io);
// The State's light while this place's State is held, else 0; makes no State.
std::int32_t light_value(const world::World& world);
void event(world::World& world, StepIo& io, std::uint32_t script);
// A load wait under way; makes no State.
bool waits_for_loads(world::World& world);
bool resume_after_loads(world::World& world, StepIo& io);

// Which alternative spawn list is in force (0 to 2); may set story flag 172.
std::int32_t enemy_set(world::World& world);

// Chooses the enemy set again: the spawn list and the map's enemy-state
// word follow it.
void choose_enemy_set(world::World& world);

// Starts or finishes a load wait for the scene of `code`; true when the
// loads were already complete.
bool begin_wait(world::World& world, StepIo& io, std::uint8_t code);

// The drawbridge's lock: asks for lock picture `file`, on screen when
// `shown`, else the one faded in next; draws the one on screen.
void read_lock_picture(world::World& world, engine::loads::Loads& loads, std::uint32_t file, bool shown);
void draw_locks(world::World& world, StepIo& io);
// One frame of the bridge coming down; true in the frame it arrives.
bool lower_bridge(world::World& world, StepIo& io);
// The story flags of a lowered bridge.
void bridge_down(world::World& world);

// The paper-map scenes, one frame each: leaving the cafe, the sketchbook and
// the water works.
void leaving_cafe_steps(world::World& world, StepIo& io);
void sketchbook_steps(world::World& world, StepIo& io);
void at_water_works(world::World& world, StepIo& io);

// The event scenes, one frame each (scripts 7, 17, 18, 21 to 25, 29, and the
// skips of 8 and 9 before their scenes).
void iron_pipe(world::World& world, StepIo& io);
void picture_lock(world::World& world, StepIo& io);
void darkness(world::World& world, StepIo& io);
void generator_and_bridge(world::World& world, StepIo& io);
void bridge_switch(world::World& world, StepIo& io);
void gate_locked(world::World& world, StepIo& io);
void chains_break(world::World& world, StepIo& io);
void take_town_paper_map(world::World& world, StepIo& io);
void generator_runs(world::World& world, StepIo& io);
void leaving_cafe(world::World& world, StepIo& io);
void sketchbook(world::World& world, StepIo& io);

// The common pickup of pickup number `number` (139 to 170).
pickups::Common common_pickup(const world::World& world, std::int32_t number);

inline constexpr PlaceEntry MODULE{.name = "map2_s00",
                                   .start_map_state = start_map_state,
                                   .init_world_objects = init_world_objects,
                                   .update_world_objects = update_world_objects,
                                   .light_value = light_value,
                                   .event = event,
                                   .waits_for_loads = waits_for_loads,
                                   .resume = resume_after_loads};

}  // namespace game::maps::places::map2_s00
