#pragma once
// The Mirlet (kind 11, routine 5): a small creature living in groups. It
// waits and calls to the others, notices the player by sight, hearing or a
// biting neighbour, runs at him and bites; the first hit stuns it, the
// second kills it, and it leaves blood pools. Its numbers are the running
// map's "mirlet" animation table and shape table.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace engine::mixer { class Mixer; }
namespace game::combat { struct Attack; }
namespace game::records::maps { struct KindTables; struct ShapeKeyframe; }
namespace game::world { struct World; }

namespace game::chars::mirlet {

// Bits of `mirlet.flags`.
inline constexpr std::uint16_t BITTEN = 0x1;  // a bite was made since the last long re-plan
inline constexpr std::uint16_t HURT = 0x2;  // moves along its pushed heading
inline constexpr std::uint16_t AIRBORNE = 0x4;  // still falling after the last move
inline constexpr std::uint16_t DEATH_DONE = 0x8;  // its death is handled
inline constexpr std::uint16_t HAS_HOME = 0x10;
inline constexpr std::uint16_t GOING_HOME = 0x20;
inline constexpr std::uint16_t WAITING = 0x40;  // a caller: waits in its group for a call
inline constexpr std::uint16_t ANSWERING = 0x80;  // answers a call
inline constexpr std::uint16_t ALERTED = 0x100;  // a biting neighbour or a map start; cleared each step

// Control states.
enum State : std::uint8_t { SET_UP = 0, WAIT = 1, RUN = 2, BITE = 3, STUNNED = 4, DEAD = 5 };

inline constexpr std::int32_t HEALTH = 819200;  // 200.0
inline constexpr std::int32_t STUNNED_HEALTH = 81920;  // 20.0
inline constexpr std::uint8_t BITE_KIND = 53;

// The routine: one step of the Mirlet in slot `slot`.
void update(world::World& world, engine::mixer::Mixer* mixer, std::size_t slot);

// Arms a bite or blow in an odd status (its counters zeroed when it was
// not armed yet) and disarms it in an even one.
void arm(combat::Attack& attack, bool odd);

// Row `row` of the list named `list` of a kind's shape table, counted across
// the table's lists in order (a row past its own list reads on into the
// next). A missing list or a row outside all lists stops the game and
// reads a zero row.
const records::maps::ShapeKeyframe& keyframe_at(world::World& world, const records::maps::KindTables& table,
                                                std::string_view list, std::int32_t row);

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
