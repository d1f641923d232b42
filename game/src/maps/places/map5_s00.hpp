#pragma once
// The sewer: a sheet of fire fed by sparks that the burning scene lights, the
// Noosels of that scene, the sewer's own objects and pickups, and the ladder
// climbs its scenes end in.

#include <array>
#include <cstdint>

#include "game/src/maps/places.hpp"

namespace game::maps::places::map5_s00 {

// One spark that feeds the fire grid.
struct Spark {
  std::int32_t x = 0, y = 0, z = 0;  // from the fire origin, 1/256 of its unit
  std::int32_t brightness = 0;  // 255 lit; written into the grid
  std::int32_t delay = 0;  // Q12 seconds; live once negative
  std::int16_t vx = 0, vy = 0, vz = 0;  // added to x, y, z every fire step
};

inline constexpr std::size_t GRID_COLUMNS = 41, GRID_ROWS = 83, SPARKS = 200;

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
  std::array<std::uint64_t, 3> noosel_slots{};  // the burning scene's three Noosels
  std::uint64_t map_object = 0, pad_object = 0;  // "MAP_NEAR", "PAD_NEAR"
  std::array<std::uint64_t, 6> pickup_meshes{};  // resort::name_common's
  std::int32_t burn_height = 0;  // rises in the burning scene, picks the Noosel that burns
};

// The place's State, replacing another place's by a fresh one.
State& st(world::World& world);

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

}  // namespace game::maps::places::map5_s00
