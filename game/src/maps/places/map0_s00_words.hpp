#pragma once
// The words the alley's source files share: story flags, the shared random
// generator, the sine table, the fixed camera and its sounds.

#include <array>
#include <cstdint>

#include "game/src/maps/places/map0_s00.hpp"

namespace game::maps::places::map0_s00::words {

bool flag(const world::World& world, std::int32_t f);
void set(world::World& world, std::int32_t f);
// Clears flag f when the flag list holds it; a shorter list is left alone.
void clear(world::World& world, std::int32_t f);

// One step of the World's generator, shifted right by 17.
std::uint32_t draw(world::World& world);
std::int32_t sin(const world::World& world, std::int32_t a);
std::int32_t cos(const world::World& world, std::int32_t a);

// Plays sound n at level L (centred).
void play(world::World& world, std::uint32_t n, std::int32_t level);
void key_off(world::World& world, std::uint32_t n);

// The camera's goal becomes P and its look A; its move and turn values stay.
void place_camera(world::World& world, const Point& place, const Point& aim);
// The camera placed at P aimed at A, its move and turn values started again
// from the camera's own, without tilt.
void fixed_camera(world::World& world, const Point& place, const Point& aim);
// Its turn values alone started again from its own, without tilt.
void turn_afresh(world::World& world);
void cut(world::World& world);
// Mode words: +F with no plain follow, +2, +3 (a glide).
void mode_f(world::World& world);
void mode_2(world::World& world);
void mode_3(world::World& world);
// The camera is given back to the player's follow: a cut when `cutting`,
// its angle word taking its current heading.
void give_back(world::World& world, bool cutting);

// The three creatures of kind 8, each at state step 5.
void spawn_creatures(world::World& world);

}  // namespace game::maps::places::map0_s00::words
