#pragma once
// The Noosel's questions of the map and its named table; its update routine
// is declared with the routine table until it lands.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace game::world { struct World; }

namespace game::chars::hanged_noosel {

// Whether it sees the player within `near` plus `far` weighted once by how
// nearly it faces him, the ray placed by `mode` (its own light mode).
bool sees_corve_in_light(world::World& world, std::size_t slot, std::int32_t near, std::int32_t far,
                         std::uint8_t mode);
// Whether a wall stands between it and the player.
bool wall_between(world::World& world, std::size_t slot);
// The floor's ground kind under (x, z); 0 where there is no floor.
std::int8_t ground_kind(world::World& world, std::size_t slot, std::int32_t x, std::int32_t z);
// The index of the running map's "hanged_noosel" animation table; nothing,
// with the game stopped, when the map has none.
std::optional<std::size_t> table(world::World& world);

}  // namespace game::chars::hanged_noosel
