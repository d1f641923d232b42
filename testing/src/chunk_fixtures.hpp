#pragma once
// Test support: hand-made map chunks for the synthetic data folder. A 3 x 3
// grid of chunk files for the nine-cell kind, one chunk for the closed kind
// and two for a one-cell kind, each a Chunk record with models, drawing
// groups and collision. The centre chunk of the grid holds every collision
// element the ground code knows: a two-sided wall, a one-sided edge, a
// post, a tilted floor, a hole of ground 12 and a post on flag bit 3.

#include <cstdint>
#include <string>

#include "game/src/records/chunks.hpp"
#include "testing/src/data_folder.hpp"

namespace testing::data_folder {

// Disc file rows of the chunk files, after the default table's rows.
inline constexpr std::uint32_t TOWN_CHUNKS = FILE_ROWS;  // 9 rows: cell (x, z) at TOWN_CHUNKS + 3 (z + 1) + (x + 1)
inline constexpr std::uint32_t CLOSED_CHUNK = FILE_ROWS + 9;  // "SCHL0000"
inline constexpr std::uint32_t ONE_CELL_CHUNKS = FILE_ROWS + 10;  // "HALL0000", "HALL0100"
inline constexpr std::uint32_t CHUNK_ROWS = FILE_ROWS + 12;

// Map kinds: 0 "TOWN" nine cells; 1 "SCHL" one cell, closed; 2 "HALL" one cell.
inline constexpr std::uint32_t NINE_CELLS_KIND = 0;
inline constexpr std::uint32_t CLOSED_KIND = 1;
inline constexpr std::uint32_t ONE_CELL_KIND = 2;

// The centre chunk's collision, chunk-local grid units (the chunk is 10240 square).
namespace centre {
inline constexpr std::int32_t WALL_Z = 5000;  // a wall along x from 2000 to 8000, solid both sides
inline constexpr std::int32_t WALL_X0 = 2000, WALL_X1 = 8000;
inline constexpr std::int32_t EDGE_X = 8000;  // a one-sided edge along z from 5000 to 9000: stops only from -x
inline constexpr std::int32_t POST_X = 3000, POST_Z = 3000, POST_RADIUS = 300, POST_TOP = -2048;
inline constexpr std::int32_t GATED_X = 5000, GATED_Z = 2000, GATED_RADIUS = 200;  // on flag bit 3
inline constexpr std::int32_t CELL = 2560;  // collision cells: 4 x 4
// Collision cell 3 (x 7680 … 10240, z 0 … 2560): a floor tilted up toward +x, 0 at x = 7680.
inline constexpr std::int32_t TILT_X = -409;
// Collision cell 12 (x 0 … 2560, z 7680 … 10240): a hole of ground 12.
inline constexpr std::uint8_t FLOOR_GROUND = 1;
}  // namespace centre

// The chunk record of a cell of the nine-cell kind (the centre one with its elements).
game::records::chunks::Chunk town_chunk(std::int8_t x, std::int8_t z);

// Adds the chunk files, their records, the kinds and a picture for the
// chunks' material to a data folder; the nine-cell kind's chunk model
// library becomes disc file 197's.
void add_chunks(DataFolder& folder);

}  // namespace testing::data_folder
