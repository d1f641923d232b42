#pragma once
// What a straight segment meets first: the walls and posts of the held
// chunks, walked cell by cell, and a chosen list of bodies. A walls ray
// meets what stops movement (one-sided edges from their stopping side, every
// post); a sight ray meets what stops sight and shots (edges and posts beside
// ground of a kind other than 0 and 12). Grid units (world >> 4) inside.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "game/src/physics.hpp"

namespace game::physics::rays {

// The working record of one cast.
struct Ray {
  std::optional<std::size_t> body;  // the body found so far
  std::vector<std::size_t> bodies;  // the candidates, owned by the cast
  std::vector<std::array<std::int16_t, 2>> cells;  // the cells listed for the chunk walked, at most 21
};

// The most cells one chunk's walk lists.
inline constexpr std::size_t MOST_CELLS = 21;

// The cells of a chunk's collision grid that a ray from the chunk-local grid
// point (lx, lz) along (mx, mz) crosses, in walk order; the walk samples the
// ray at whole cells of its major axis.
void walk_cells(std::vector<std::array<std::int16_t, 2>>& out, const records::chunks::Collision& c, std::int32_t lx,
                std::int32_t lz, std::int32_t mx, std::int32_t mz);

}  // namespace game::physics::rays
