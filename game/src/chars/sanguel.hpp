#pragma once
// The Sanguel (kind 21, routine 12): a blood-drinking creature that never
// walks. It crouches over its meal, turns alert while the player stands on
// the far side of a line across its room and back to feeding when he
// leaves it, carries a bite in its mouth, and the first of a room hums and
// slurps. One rests in a scene whose script poses it.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::chars::sanguel {

// Control states.
inline constexpr std::uint8_t START = 0, POSED = 1, FEEDING = 2, ALERT = 3, DRAWN = 4;
// Bits of `sanguel.flags`.
inline constexpr std::int32_t HUMMING = 0x1, SLURPING = 0x2;
// The player's x beyond which a feeding Sanguel turns alert, and short of
// which an alert one feeds again; between the two nothing changes.
inline constexpr std::int32_t ALERT_BELOW = -576512, FEED_ABOVE = -575488;
// The story flag that starts the room's Sanguels in their second feeding rows.
inline constexpr std::int32_t FED_FLAG = 250;
inline constexpr std::uint32_t HUM = 1525, SLURP = 1527;

// Routine 12.
void update(world::World& world, StepIo& io, std::size_t slot);
// The running map's "sanguel" animation table; without it the game stops.
std::optional<std::size_t> anim_table(world::World& world);

}  // namespace game::chars::sanguel
