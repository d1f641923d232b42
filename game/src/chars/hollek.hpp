#pragma once
// The Hollek's questions of the map and its named table; its update routine
// is declared with the routine table until it lands.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::chars::hollek {

// The routine: one step of the Hollek in slot `slot`.
void update(world::World& world, StepIo& io, std::size_t slot);

// A sight reach: (near, far) as `dimmet::sees_corve` takes them.
using Reach = std::pair<std::int32_t, std::int32_t>;

// Whether it sees the player with the reach the light mode picks: mode 0
// the first, 2 the second, 1 and 3 the third.
bool sees_by_light(world::World& world, std::size_t slot, std::int32_t curve, const std::array<Reach, 3>& reaches);
// Whether anything, wall or character, lies within `length` along `heading`.
bool blocked_along(world::World& world, std::size_t slot, std::int32_t length, std::int32_t heading);
// As `mirlet::clear_heading`; draws twelve times.
std::int16_t clear_heading(world::World& world, std::size_t slot, std::int32_t reach, std::int32_t x, std::int32_t z,
                           bool toward);
// The index of the running map's "hollek" animation table; nothing, with
// the game stopped, when the map has none.
std::optional<std::size_t> table(world::World& world);

}  // namespace game::chars::hollek
