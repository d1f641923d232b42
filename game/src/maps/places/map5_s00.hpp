#pragma once
// The sewer: a sheet of fire fed by sparks that the burning scene lights, the
// Noosels of that scene, the sewer's own objects and pickups, and the ladder
// climbs its scenes end in.

#include <array>
#include <cstdint>

#include "game/src/maps/places.hpp"
#include "game/src/maps/script.hpp"

namespace game::maps::places::map5_s00 {

// One spark that feeds the fire grid.
struct Spark {
  std::int32_t x = 0, y = 0, z = 0;  // from the fire origin, 1/256 of its unit
  std::int32_t brightness = 0;  // 255 lit; written into the grid
  std::int32_t delay = 0;  // Q12 seconds; live once negative
  std::int16_t vx = 0, vy = 0, vz = 0;  // added to x, y, z every fire step
};

inline constexpr std::size_t GRID_COLUMNS = 41, GRID_ROWS = 83, SPARKS = 200;

// A Noosel slot whose spawn was refused: no character is set alight or moved.
inline constexpr std::uint64_t NO_NOOSEL = ~std::uint64_t{0};
// The kinds the place runs.
inline constexpr std::int32_t NOOSEL = 10, MIRLET = 11;

struct State : places::State {
  static constexpr std::uint8_t VARIANT = 9;
  std::array<std::uint8_t, GRID_COLUMNS * GRID_ROWS> fire_grid{};  // intensities, row after row
  std::array<Spark, SPARKS> sparks{};
  std::int32_t grid_ready = 0;  // 1 once a fire step has run
  std::int32_t grid_screen_x = 0, grid_screen_y = 0;  // the fire origin on the screen at the last fire step
  std::int32_t grid_tick = 0;  // `clock.ticks` at the last fire step
  std::int32_t grid_depth = 0;  // the fire origin's view depth then
  std::array<std::int32_t, 3> fire_origin{};  // world units / 16
  std::int32_t fire_delay = 0;  // Q12 seconds before sparks and grid run
  std::array<std::uint64_t, 3> noosel_slots{};  // the burning scene's three Noosels (NO_NOOSEL refused)
  std::uint64_t map_object = 0, pad_object = 0;  // "MAP_NEAR", "PAD_NEAR"
  std::array<std::uint64_t, 6> pickup_meshes{};  // resort::name_common's
  std::int32_t burn_height = 0;  // rises in the burning scene, picks the Noosel that burns
};

// The place's State, replacing another place's by a fresh one.
State& st(world::World& world);

MapState start_map_state();
// The water's shimmer, the map's and the pad's objects, the spawns by the
// difficulty and the six pickup meshes.
void init_world_objects(world::World& world, StepIo& io);
// The map and the pads by the player's cell, the one-shot sound past the
// fire, and the pickups.
void update_world_objects(world::World& world, StepIo& io);
// Room entry: the Noosels' spawns once the fire has burnt.
void set_noosel_spawns(world::World& world, StepIo& io);
void event(world::World& world, StepIo& io, std::uint32_t script);
// Goes on with the paper map once its loads are in: false while the place
// does not wait or the loads are not done.
bool resume(world::World& world, StepIo& io);

// The fire palette: red, green and blue of a grid intensity.
std::array<std::uint8_t, 3> fire_colour(std::uint8_t v);
// The burning scene's fire lit: its origin, its delay, a cold grid and 200
// sparks thrown from the origin by the World's random numbers.
void light_fire(world::World& world);
// One fire step: after the delay, the sparks projected into the grid and
// moved, and the grid's cooling pass; the State notes where and when.
void fire_step(world::World& world);
// The fire sheet's quads, only in the step in which a fire step ran.
void hand_over(world::World& world, engine::scene::Frame& frame);

// Where a climb puts the player and the camera.
struct Climb {
  std::array<std::int32_t, 3> start{};  // the player, at the ladder's foot
  std::array<std::int32_t, 3> eye{}, look{};  // the fixed view
  std::int32_t control_state = 0;  // the climbing animation
  std::int32_t up_speed = 0, last_speed = 0;  // height per Q12 second while climbing and fading out
};

// One call of a ladder climb on the event step: the player held and the
// screen dark (faded with `slow_fade`, else at once), a wait (with `timed`
// also ended by time), the climb seen from the fixed view and faded out. A
// skip in steps 1 to 5 cuts to black and ends it at step -1. `picture` marks
// bit 1 of the scene flags on every call. Answers 1 once it is over.
std::int32_t climb_ladder(world::World& world, bool timed, bool picture, bool slow_fade, const Climb& climb);

inline constexpr PlaceEntry MODULE{.name = "map5_s00",
                                   .start_map_state = start_map_state,
                                   .init_world_objects = init_world_objects,
                                   .update_world_objects = update_world_objects,
                                   .room_entry = set_noosel_spawns,
                                   .hand_over = hand_over,
                                   .event = event,
                                   .waits_for_loads = script::waits_for_loads,
                                   .resume = resume};

}  // namespace game::maps::places::map5_s00
