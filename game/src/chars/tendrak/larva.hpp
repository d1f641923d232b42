#pragma once
// The Tendrak's larvae: half-buried worms of kind 20 that cry now and then
// and die from a single hit, run by routine 11 while `tendraks.awake` bit 0
// is clear. A larva is placed by its spawn entry (start values 18 to 21 give
// its index 0 to 3), sized and buried by its index and never moves.

#include <cstddef>
#include <cstdint>

namespace game::world { struct World; }

namespace game::chars::tendrak::larva {

inline constexpr std::uint32_t CRY_A = 1552, CRY_B = 1553;

// One row per index: depth, tilt, facing, scale (4096 full size).
struct Row {
  std::int16_t depth = 0, tilt = 0, facing = 0;
  std::int32_t scale = 0;
};
// The row of index i; past 3 a zero row.
Row row(std::int32_t i);

// The slot's shade from the World's light: its base less 16 per level of
// the light's darkness at the slot.
std::int16_t shade(const world::World& world, std::size_t slot, std::int32_t index);

// One frame of the larva in slot `slot`.
void update(world::World& world, std::size_t slot);

}  // namespace game::chars::tendrak::larva
