#pragma once
// The Varrow (kinds 4 and 5, routine 1): a four-legged creature that
// wanders about a home point, notices the player by noise and sight, and as
// a hunter chases him, crouches, leaps and bites; hits push, spin and make
// it recoil; below a health threshold it collapses and lies until a further
// hit kills it, leaving a blood pool. Its numbers are its own, the running
// map's Varrow tables (sight, shape lists, noticing, pace cuts) and the
// map's "varrow" animation table.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "game/src/records/maps.hpp"

namespace engine::mixer { class Mixer; }
namespace game::world { struct World; }

namespace game::chars::varrow {

// Bits of `varrow.flags`.
inline constexpr std::uint16_t TURNING = 0x0001;  // turning toward its goal while walking
inline constexpr std::uint16_t HURT = 0x0002;  // pushed by a hit; cleared once slow with no spin left
inline constexpr std::uint16_t AIRBORNE = 0x0004;  // the last move left it above its floor
inline constexpr std::uint16_t DOWN = 0x0008;  // collapsed, for good
inline constexpr std::uint16_t SLIDING = 0x0010;  // slides while it collapses
inline constexpr std::uint16_t HUNTER = 0x0020;  // chases what it senses (start step 3)
inline constexpr std::uint16_t POOLED = 0x0040;  // its blood pool is laid
inline constexpr std::uint16_t SENSES = 0x0080;  // noticed or saw the player this step
inline constexpr std::uint16_t STATE_SET = 0x0100;  // the chase or prowl is set up
inline constexpr std::uint16_t LAUNCHED = 0x0200;  // the leap is launched
inline constexpr std::uint16_t CHASING = 0x0400;  // hits do not make it recoil
inline constexpr std::uint16_t JUST_DOWN = 0x1000;  // collapsed; cleared when the hurt cry plays

// Control states.
enum State : std::uint8_t {
  SET_UP = 0, WALK = 1, CHASE = 2, LEAP = 3, PROWL = 4, RECOIL = 5,
  COLLAPSE_AHEAD = 6, COLLAPSE_RIGHT = 7, COLLAPSE_LEFT = 8, DEAD = 9,
};

// Health at or below which a hit makes it collapse.
inline constexpr std::int32_t COLLAPSES_AT = 409600;
// The bite's attack kind.
inline constexpr std::uint8_t BITE = 43;

// The routine: one step of the Varrow in slot `slot`. Its sounds go through
// the world's sound requests.
void update(world::World& world, engine::mixer::Mixer* mixer, std::size_t slot);
// Sets its status row's speed, plays its animation and bends its body into
// the turn; the facing is kept as a signed 12-bit angle.
void animate(world::World& world, std::size_t slot);
// Fits its collision shape to its status and keyframe from the running
// map's Varrow shape lists (one row, or two blended), the offsets turned by
// the facing; the update does this after `animate` with the map's tables.
void fit_shape(world::World& world, std::size_t slot);
// The signed turn from its facing to the player, -2047 … 2048.
std::int32_t turn_to_corve(const world::World& world, std::size_t slot);

// Whether anything, wall or character, lies within `length` along `heading`.
bool is_blocked_along(world::World& world, std::size_t slot, std::int32_t length, std::int32_t heading);
// As `mirlet::clear_heading`; draws twelve times.
std::int16_t clear_heading(world::World& world, std::size_t slot, std::int32_t reach, std::int32_t x, std::int32_t z,
                           bool toward);
// The clear heading nearest `wanted` of fifteen widening tries; 4096 when
// none is clear. Draws fifteen times.
std::int16_t clear_heading_near(world::World& world, std::size_t slot, std::int32_t reach, std::int32_t wanted);
// Row `row` of the shape list `rows` named `list` for status `status`; one
// or two rows past the end read the last row. Any other row outside the list
// stops the game and reads a zero row.
const records::maps::ShapeKeyframe& row(world::World& world, std::span<const records::maps::ShapeKeyframe> rows,
                                        std::string_view list, std::int32_t row, std::int32_t status);

}  // namespace game::chars::varrow
