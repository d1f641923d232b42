#pragma once
// The Dimmet's questions of the map and its named tables; its update
// routine is declared with the routine table until it lands.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "game/src/records/maps.hpp"

namespace game::world { struct World; }

namespace game::chars::dimmet {

// Whether it sees the player: within `near` plus `far` weighted by how
// nearly it faces him (the weight to the power `curve`), ray by the light mode.
bool sees_corve(world::World& world, std::size_t slot, std::int32_t curve, std::int32_t near, std::int32_t far);
// Whether a wall stands between it and the player.
bool wall_between(world::World& world, std::size_t slot);
// The index of the running map's "dimmet" animation table; nothing, with
// the game stopped, when the map has none.
std::optional<std::size_t> table(world::World& world);
// Row `row` of the shape list `rows` named `list` for status `status`; the
// row count itself reads the last row when `end` allows it. Any other row
// outside the list stops the game and reads a zero row.
const records::maps::ShapeKeyframe& row(world::World& world, std::span<const records::maps::ShapeKeyframe> rows,
                                        std::string_view list, std::int32_t row, std::int32_t status, bool end);

}  // namespace game::chars::dimmet
