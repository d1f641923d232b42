#pragma once
// Not built yet: attacks and hits (combat). The least the game loop needs of it, under its
// real names; the owning work fills it in without changing callers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/src/named.hpp"

namespace game::world { struct World; }

namespace game::combat {
// Attacks and hits.
struct Combat {
  std::int32_t loop_level_1 = 0;  // the weapon loops' levels, Q12 over 0x100000
  std::int32_t loop_level_2 = 0;
};

// The combat values of the named values, in their order.
engine::named::Values named(const world::World& world);
}  // namespace game::combat

namespace game::combat::weapons {
// Sets a weapon loop's level (0 stops it); true when a loop was playing.
bool set_weapon_loop(world::World& world, std::int32_t channel, std::int32_t level);
// Stops every weapon sound.
void stop_weapon_sounds(world::World& world);
// Steps a weapon's motor sounds for a mode.
void step_motor_sounds(world::World& world, std::int32_t weapon, std::int32_t mode);
}  // namespace game::combat::weapons
