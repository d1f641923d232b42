#pragma once
// The trace program's functions on the host, step for step as the card runs
// them: the yardstick the card's results are checked against, and the
// host's own speed for comparison.

#include <array>
#include <cstdint>

#include "engine/gpu/src/ground.hpp"

namespace gpu::ground::reference {

struct Hit {
  float t = 0;
  float side = 0;
};
// hidden, rising, covered, behind
using Sums = std::array<float, 4>;

struct Tracer {
  const Tree& tree;
  float contact_reach = CONTACT_REACH;
  float sky_reach = SKY_REACH;

  Hit nearest(const Point& o, const Point& d, float most) const;
  Sums rays_from(const Point& p, const Point& n, std::uint32_t seed, std::uint32_t first, std::uint32_t step,
                 std::uint32_t count) const;
  bool way_out(const Point& p, const Point& n) const;
  // One texel of a bake: (contact, sky, closed-in mark) as cs_bake computes them.
  std::array<float, 3> bake_texel(const Baked& baked, const Job& job, std::uint32_t rays,
                                   std::uint32_t way_out_switch) const;
};

std::uint32_t mixed(std::uint32_t i);
bool closed_in(const Sums& sums, float rays);
// The place and facing at shares (u, v) of a chart's inside.
std::array<Point, 2> chart_place(const Chart& chart, float u, float v);
// A float in 0..1 as an 8-bit unsigned normalised store keeps it.
std::uint8_t unorm8(float v);

}  // namespace gpu::ground::reference
