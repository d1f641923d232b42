#pragma once
// Not built yet: attacks and hits (combat). The least the game loop needs of it, under its
// real names; the owning work fills it in without changing callers.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/src/named.hpp"

namespace game::world { struct World; }

namespace game::combat {

using Point = std::array<std::int32_t, 3>;

// One attacker's attack as the attack test follows it: the player's in the
// combat part, each creature's in its character slot.
struct Attack {
  std::vector<std::int32_t> hit_ids;  // characters this attack has hit
  std::uint32_t hit_mask = 0;  // bit per slot hit (31 for slots 31 and up; all for the player)
  std::int32_t progress = 0;  // Q12 keyframes of the hit window handled
  Point origin{};  // hand, muzzle or mouth, set by the attacker
  Point near_point{};
  Point previous_near_point{};
  Point previous_origin{};
  Point reach{};  // the blade, or the ray of a shot
  Point previous_reach{};  // after a ray hit: the ray's unit direction
  Point push_offset{};  // the attacker's own; only the push direction reads it
  std::int16_t phase = 0;  // 0 idle, 1 armed, 2 first step in the window, 3 running, -1 finished
  std::uint16_t yaw = 0;
  std::uint16_t from_vertical = 0;  // angle from +y: 1024 is level
  std::uint16_t previous_yaw = 0;
  std::uint16_t previous_from_vertical = 0;
  std::uint8_t kind = 0;  // index into the attack kinds
  std::uint8_t shots_left = 0;
  std::uint8_t shots_fired = 0;
  friend bool operator==(const Attack&, const Attack&) = default;
};

// Attacks and hits.
struct Combat {
  Attack attack;  // the player's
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
