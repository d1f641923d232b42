#pragma once
// What a straight segment meets first: the walls and posts of the held
// chunks, walked cell by cell, and a chosen list of bodies. A walls ray
// meets what stops movement (one-sided edges from their stopping side, every
// post); a sight ray meets what stops sight and shots (edges and posts beside
// ground of a kind other than 0 and 12). Grid units (world >> 4) inside.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "game/src/physics.hpp"

namespace game::physics::rays {

// The most cells one chunk's walk lists.
inline constexpr std::size_t MOST_CELLS = 21;

// The cells listed for the chunk walked, in walk order.
struct Cells {
  std::array<std::array<std::int16_t, 2>, MOST_CELLS> list{};
  std::size_t count = 0;
  void push_back(const std::array<std::int16_t, 2>& c) {
    if (count < MOST_CELLS) list[count++] = c;
  }
  const std::array<std::int16_t, 2>* begin() const { return list.data(); }
  const std::array<std::int16_t, 2>* end() const { return list.data() + count; }
};

// The working record of one cast.
struct Ray {
  std::optional<std::size_t> body;  // the body found so far
  std::span<const std::size_t> bodies;  // the candidates, held by the cast's caller
  Cells cells;
};

// The cells of a chunk's collision grid that a ray from the chunk-local grid
// point (lx, lz) along (mx, mz) crosses, in walk order; the walk samples the
// ray at whole cells of its major axis.
void walk_cells(Cells& out, const records::chunks::Collision& c, std::int32_t lx, std::int32_t lz, std::int32_t mx,
                std::int32_t mz);

// A cast over bodies the caller keeps (the senses cast many rays over one list).
void cast_over(RayHit& out, Physics& physics, const Space& space, bool walls, std::int16_t min_post_radius,
               const std::array<std::int32_t, 3>& start, const std::array<std::int32_t, 3>& vector,
               std::span<const std::size_t> bodies);

}  // namespace game::physics::rays
