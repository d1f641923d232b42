#pragma once
// What the roaming creatures ask of the map's physics, and the named tables
// and shape rows they read their numbers from. Every question is asked over
// a space built for it alone: the held chunks, the floor under a point, one
// body for every character slot in slot order (free slots too), then the
// player's, always last; the space is dropped when the answer is in. The
// creatures' own members (`dimmet::sees_corve`, `varrow::clear_heading` …)
// live in their modules and ask through these.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <source_location>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "game/src/chars/steering.hpp"
#include "game/src/physics.hpp"

namespace game::world { struct World; }

namespace game::chars {

struct Character;

// One question's space over the world, with the asker's body and the player's.
struct QuerySpace {
  physics::Physics& physics;
  std::vector<map::chunks::PlacedChunk> placed;
  std::vector<physics::Body> bodies;
  maths::Sines sines;
  const map::chunks::Chunks* chunks = nullptr;
  std::size_t asker = 0;  // the asking slot's body
  std::size_t corve = 0;  // the player's body: the number of slots

  physics::Space space() const { return physics::Space{sines, placed, chunks, bodies}; }
};

// Whether slot `slot` lies in the character list; past it the game stops
// naming `where`.
bool in_list(world::World& world, std::size_t slot, std::source_location where = std::source_location::current());

// The space of a question asked by slot `slot`; nothing, with the game
// stopped, when the slot lies past the character list.
std::optional<QuerySpace> query_space(world::World& world, std::size_t slot,
                                      std::source_location where = std::source_location::current());

// Asks `ask` over a fresh space for slot `slot` and answers what it answers;
// a slot past the list stops the game and answers `none`.
template <class Ask, class Answer>
Answer with_space(world::World& world, std::size_t slot, Answer none, Ask&& ask,
                  std::source_location where = std::source_location::current()) {
  std::optional<QuerySpace> q = query_space(world, slot, where);
  if (!q) return none;
  return std::forward<Ask>(ask)(*q);
}

// The light mode: the low two bits of the light byte.
std::uint8_t light_mode(const world::World& world);

// The creatures' distance between two places: the 1/64 offsets squared and
// summed in 32 bits, the game's root of it, in whole 64ths of a unit.
std::int32_t distance(std::int32_t dx, std::int32_t dz);

// The steering rules every creature shares, by their names here too.
using steering::approach;
using steering::fixed_root;

// Turns the slot's two horizontal shape offsets (box and cylinder) by its facing.
void turn_shape_offsets(const world::World& world, Character& slot);

// Strikes spawn entry `spawn_point` from the running place's row of the
// save's spawn masks, so that a creature dead for good does not come back:
// only for a row that exists (the save's map not negative) and an entry of 0
// to 31.
void strike_spawn_mark(world::World& world, std::int32_t spawn_point);

}  // namespace game::chars

namespace game::chars::queries {

// The questions the creatures' members share, each over a fresh space.
bool sees_corve(world::World& world, std::size_t slot, std::int32_t curve, std::int32_t near, std::int32_t far);
bool wall_between(world::World& world, std::size_t slot);
bool blocked_along(world::World& world, std::size_t slot, std::int32_t length, std::int32_t heading);
std::int16_t clear_heading(world::World& world, std::size_t slot, std::int32_t reach, std::int32_t x, std::int32_t z,
                           bool toward);
std::int16_t clear_heading_near(world::World& world, std::size_t slot, std::int32_t reach, std::int32_t wanted);
physics::Ground ground(world::World& world, std::size_t slot, std::int32_t x, std::int32_t z);

// The running map's animation table of that name, or nothing.
std::optional<std::size_t> anim_table(const world::World& world, std::string_view name);
// The same, stopping the game with `message` (the map's name for its one
// placeholder) when the map or its table is missing.
std::optional<std::size_t> table_or_stop(world::World& world, std::string_view name, std::string_view message);

// How far past its end a shape list may be read: 0 not at all, 1 the row
// count itself, 2 the row count and the next.
enum class Overrun : std::uint8_t { None, One, Two };

// Row `row` of the shape list `rows` named `list` for animation status
// `status`; a row at or past the end within `overrun` reads the last row.
// Any other row stops the game with `message` (status, row, list's name and
// row count for its placeholders) and reads a zero row: nothing is read
// outside the list.
const records::maps::ShapeKeyframe& shape_row(world::World& world, std::span<const records::maps::ShapeKeyframe> rows,
                                              std::string_view list, std::int32_t row, std::int32_t status,
                                              Overrun overrun, std::string_view message);

}  // namespace game::chars::queries
