#pragma once
// The characters' update routines by number: one row per routine that the
// place table pairs with a kind.

#include <cstddef>
#include <cstdint>
#include <span>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::chars {

// One routine: runs slot `slot`'s behaviour for one step.
using Routine = void (*)(world::World& world, StepIo& io, std::size_t slot);

inline constexpr std::size_t ROUTINE_COUNT = 31;

// The game's routines, indexed by routine number.
std::span<const Routine> routine_table();

// Runs routine `routine` of the world's routine table for a live slot; a
// number past the table runs nothing.
void run_update(world::World& world, StepIo& io, std::size_t slot, std::uint8_t routine);

}  // namespace game::chars
