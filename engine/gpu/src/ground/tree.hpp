#pragma once
// The bounding-volume tree the trace program follows rays through: boxes
// around the triangles that block rays, built on the host and handed to
// the card as two flat buffers laid out exactly as the host keeps them.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/gpu/src/ground/shapes.hpp"

namespace gpu::ground {

struct Tree {
  // 8 words a node: min xyz (f32 bits), first, max xyz (f32 bits), count.
  // count > 0: a leaf over triangles first .. first + count - 1; count 0: an
  // inner node whose children are `first` and `first + 1`.
  std::vector<std::array<std::uint32_t, 8>> nodes;
  // 12 words a triangle: a xyz, side, b - a, 0, c - a, 0.
  std::vector<std::array<float, 12>> triangles;

  // Triangles past the end of `sides` get side 0.
  static Tree of_sided(const std::vector<Triangle>& triangles, const std::vector<float>& sides);

  struct Bytes {
    std::vector<std::uint8_t> nodes;
    std::vector<std::uint8_t> triangles;  // never empty: 48 zero bytes for no triangles
  };
  Bytes bytes() const;
};

}  // namespace gpu::ground
