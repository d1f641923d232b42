#pragma once
// The Mirlet's questions of the map, its call to the waiting Mirlets near
// it and its named table; its update routine is declared with the routine
// table until it lands.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace game::world { struct World; }

namespace game::chars::mirlet {

// Bits of `mirlet.flags` the call reads and writes.
inline constexpr std::uint16_t WAITING = 0x40;  // waits in its group for a call
inline constexpr std::uint16_t ANSWERING = 0x80;  // answers a call

// Whether it sees the player (as `dimmet::sees_corve`).
bool sees_corve(world::World& world, std::size_t slot, std::int32_t curve, std::int32_t near, std::int32_t far);
// Whether a wall stands between it and the player.
bool wall_between(world::World& world, std::size_t slot);
// Whether a wall (not a character) lies within `length` along `heading`.
bool wall_along(world::World& world, std::size_t slot, std::int32_t length, std::int32_t heading);
// The clear heading of twelve random ones whose end lies nearest (toward) or
// farthest from (x, z); 4096 when none is clear. Draws twelve times.
std::int16_t clear_heading(world::World& world, std::size_t slot, std::int32_t reach, std::int32_t x, std::int32_t z,
                           bool toward);
// The index of the running map's "mirlet" animation table; nothing, with
// the game stopped, when the map has none.
std::optional<std::size_t> table(world::World& world);
// Marks every waiting Mirlet of another spawn point within 16.0 units of
// slot `slot` as answering it and counts each in `mirlets.unanswered`.
void ask_for_answers(world::World& world, std::size_t slot);

}  // namespace game::chars::mirlet
