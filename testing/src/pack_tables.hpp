#pragma once
// Test support: the Dimmet's and the Noosel's tables for the creature
// bench, made in code: their animation tables with the chains their
// routines rely on (a lunge back into the walk, a grab into its hold, a fall
// into lying, a death into its body's pose …), the Dimmet's shape lists and
// the Noosel's "keyframes" rows, every shape row telling its list and row
// (`creatures::list_of`, `creatures::row_of`).

#include <vector>

#include "game/src/records/maps.hpp"

namespace testing::pack_tables {

// The "dimmet" table: statuses 0 … 95.
std::vector<game::records::maps::CharacterAnim> dimmet_rows();
// The Dimmet's 21 shape lists, list n the n-th of the record's order
// ("base" 0 … "from_477" 20), each as long as its statuses read.
game::records::maps::DimmetShapes dimmet_shapes();
// The "hanged_noosel" table: statuses 0 … 47.
std::vector<game::records::maps::CharacterAnim> noosel_rows();
// The list number of the Noosel's "keyframes" rows.
inline constexpr std::int32_t NOOSEL_LIST = 40;

// Puts both into a bench map record made by `creatures::fill_map`.
void fill(game::records::maps::Map& record);

}  // namespace testing::pack_tables
