/*
 * Traces rays through a tree of boxes to work out how much of a texel's surroundings is covered.
 * bake_texel turns a job into sixteen starts on a chart with chart_place, sends a share of the
 * rays from each through rays_from, and leaves out starts that closed_in finds buried behind
 * surfaces. Rays end in nearest, which reports the distance and the side struck. Tracer refers to
 * a tree it does not own, which must outlive it.
 */
#include "engine/gpu/src/ground/reference.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace gpu::ground::reference {

namespace {

constexpr float SPREAD[4] = {-0.375f, -0.125f, 0.125f, 0.375f};
constexpr float GOLDEN = 2.39996323f;
constexpr float FULL_TURN = 6.28318531f;

Point sub(const Point& a, const Point& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Point add(const Point& a, const Point& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Point mul(const Point& a, float k) { return {a[0] * k, a[1] * k, a[2] * k}; }
float dot(const Point& a, const Point& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Point cross(const Point& a, const Point& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Point unit(const Point& a) { return mul(a, 1.0f / std::sqrt(dot(a, a))); }

// n must be a unit vector. The helper axis switches to x when n is within about 26 degrees of y,
// since crossing near-parallel vectors leaves almost nothing to normalise.
void frame_of(const Point& n, Point& a, Point& b) {
  const Point up = std::abs(n[1]) > 0.9f ? Point{1, 0, 0} : Point{0, 1, 0};
  a = unit(cross(up, n));
  b = cross(n, a);
}

Point record(const Chart& c, int r) { return {c[r * 4], c[r * 4 + 1], c[r * 4 + 2]}; }

}  // namespace

std::uint32_t mixed(std::uint32_t i) {
  std::uint32_t x = i * 747796405u + 2891336453u;
  x = ((x >> ((x >> 28u) + 4u)) ^ x) * 277803737u;
  return (x >> 22u) ^ x;
}

// Squared closeness makes this strict: if all hits lay at one distance, it would have to be within
// about 5% of contact_reach, as 0.949 squared is 0.9.
bool closed_in(const Sums& s, float rays) { return s[3] >= 0.9f * rays && s[0] >= 0.9f * rays; }

std::uint8_t unorm8(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

Hit Tracer::nearest(const Point& o, const Point& d, float most) const {
  Point inverse;
  // A component near zero gets a huge finite inverse instead of a division by zero, so its slab
  // covers almost the whole ray if the origin lies within it.
  for (int k = 0; k < 3; ++k) inverse[k] = std::abs(d[k]) > 1e-9f ? 1.0f / d[k] : 1e30f;
  std::uint32_t stack[64];
  stack[0] = 0;
  std::uint32_t top = 1, visits = 0;
  Hit best{most, 0};
  while (top > 0 && visits <= 100000) {
    const std::uint32_t n = stack[--top];
    ++visits;
    if (n >= tree.nodes.size()) continue;
    const auto& node = tree.nodes[n];
    float near = -INFINITY, far = INFINITY;
    for (int k = 0; k < 3; ++k) {
      const float t0 = (std::bit_cast<float>(node[k]) - o[k]) * inverse[k];
      const float t1 = (std::bit_cast<float>(node[4 + k]) - o[k]) * inverse[k];
      near = std::max(near, std::min(t0, t1));
      far = std::min(far, std::max(t0, t1));
    }
    if (far < std::max(near, 0.0f) || near > best.t) continue;
    // A count of 0 marks an inner node with adjacent children at node[3]; 0 is the root, so as a
    // child number it means none.
    if (node[7] == 0) {
      if (node[3] != 0 && top + 2 <= 64) stack[top] = node[3], stack[top + 1] = node[3] + 1, top += 2;
      continue;
    }
    const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{node[3]} + node[7], tree.triangles.size());
    for (std::uint64_t i = node[3]; i < end; ++i) {
      const auto& r = tree.triangles[i];
      const Point a{r[0], r[1], r[2]}, e1{r[4], r[5], r[6]}, e2{r[8], r[9], r[10]};
      // Möller–Trumbore test. Triangles are hit from both sides; a negative det means the ray runs
      // along e1 × e2 rather than against it, which flips the stored side.
      const Point p = cross(d, e2);
      const float det = dot(e1, p);
      if (std::abs(det) < 1e-12f) continue;
      const float k = 1.0f / det;
      const Point s = sub(o, a);
      const float u = dot(s, p) * k;
      if (u < 0 || u > 1) continue;
      const Point q = cross(s, e1);
      const float v = dot(d, q) * k;
      if (v < 0 || u + v > 1) continue;
      const float t = dot(e2, q) * k;
      if (t > 0 && t < best.t) best = {t, r[3] * (det < 0 ? -1.0f : 1.0f)};
    }
  }
  return best;
}

Sums Tracer::rays_from(const Point& p, const Point& n, std::uint32_t seed, std::uint32_t first, std::uint32_t step,
                       std::uint32_t count) const {
  Point a, b;
  frame_of(n, a, b);
  const float turn = static_cast<float>(mixed(seed) & 0xFFFFu) / 65536.0f * FULL_TURN;
  const Point o = add(p, mul(n, 0.01f));
  const float rays = static_cast<float>(step * count);
  const float most = std::max(contact_reach, sky_reach);
  Sums sums{};
  for (std::uint32_t j = 0; j < count; ++j) {
    const std::uint32_t i = first + j * step;
    // The square root spreads rays evenly over a disk, and lifting them to the hemisphere weights
    // them by cosine. With step 16 and count 16, first = 3 takes rays 3, 19, 35 and so on of one
    // spiral of 256, so sixteen calls share it without overlap.
    const float r = std::sqrt((static_cast<float>(i) + 0.5f) / rays);
    const float angle = static_cast<float>(i) * GOLDEN + turn;
    const Point d = unit(add(add(mul(a, r * std::cos(angle)), mul(b, r * std::sin(angle))),
                             mul(n, std::sqrt(std::max(1.0f - r * r, 0.0f)))));
    const Hit h = nearest(o, d, most);
    if (h.side < 0) sums[3] += 1;
    if (h.t < contact_reach) sums[0] += (1 - h.t / contact_reach) * (1 - h.t / contact_reach);
    // y grows downward, so a negative d[1] rises.
    if (d[1] < -0.05f) {
      sums[1] += 1;
      if (h.t < sky_reach) sums[2] += 1 - h.t / sky_reach;
    }
  }
  return sums;
}

// Stops at the first of sixteen near-level rays that does not strike a back side within
// contact_reach; a miss has side 0 and counts as a way out.
bool Tracer::way_out(const Point& p, const Point& n) const {
  Point a, b;
  frame_of(n, a, b);
  const Point o = add(p, mul(n, 0.01f));
  for (int i = 0; i < 16; ++i) {
    const float angle = static_cast<float>(i) * FULL_TURN / 16.0f;
    const Point d = unit(add(add(mul(a, std::cos(angle)), mul(b, std::sin(angle))), mul(n, 0.05f)));
    if (!(nearest(o, d, contact_reach).side < 0)) return true;
  }
  return false;
}

std::array<Point, 2> chart_place(const Chart& c, float u, float v) {
  u = std::clamp(u, 0.0f, 1.0f), v = std::clamp(v, 0.0f, 1.0f);
  const bool quad = c[4 * 4 + 3] > 0.5f;
  // Beyond a triangle's slanted edge the shares are scaled back onto it: (0.9, 0.6) becomes (0.6,
  // 0.4).
  if (!quad && u + v > 1) {
    const float s = u + v;
    u /= s, v /= s;
  }
  const Point a = record(c, 0), b = record(c, 1), cc = record(c, 2), d = record(c, 3);
  const Point fa = record(c, 7), fb = record(c, 8), fc = record(c, 9), fd = record(c, 10);
  Point place, spread;
  if (!quad || u + v <= 1) {
    place = add(add(a, mul(sub(b, a), u)), mul(sub(cc, a), v));
    spread = add(add(fa, mul(sub(fb, fa), u)), mul(sub(fc, fa), v));
  } else {
    // The second half is measured from d; both halves give the same place along u + v = 1.
    place = add(add(d, mul(sub(cc, d), 1 - u)), mul(sub(b, d), 1 - v));
    spread = add(add(fd, mul(sub(fc, fd), 1 - u)), mul(sub(fb, fd), 1 - v));
  }
  Point facing = record(c, 4);
  if (c[7 * 4 + 3] > 0.5f && dot(spread, spread) > 1e-12f) facing = unit(spread);
  return {place, facing};
}

std::array<float, 3> Tracer::bake_texel(const Baked& baked, const Job& job, std::uint32_t rays,
                                        std::uint32_t way_out_switch) const {
  const Chart& c = baked.charts[job[0]];
  // Charts carry a border one texel wide, so column 1 has its centre at 0.5 and column 0 at -0.5,
  // which chart_place clamps to the edge.
  const float tx = static_cast<float>(job[1] & 0xFFFFu) + 0.5f - 1.0f;
  const float ty = static_cast<float>(job[1] >> 16) + 0.5f - 1.0f;
  const float w = c[5 * 4 + 2], h = c[5 * 4 + 3];
  const std::uint32_t each = std::max(rays / 16, 1u);
  Sums all{}, seen{};
  std::uint32_t open = 0;
  for (std::uint32_t k = 0; k < 16; ++k) {
    const auto [p, n] = chart_place(c, (tx + SPREAD[k % 4]) / w, (ty + SPREAD[k / 4]) / h);
    const Sums s = rays_from(p, n, 0, k, 16, each);
    for (int i = 0; i < 4; ++i) all[i] += s[i];
    // Buried starts are dropped so they do not darken the texel; if all sixteen are buried, their
    // sums are used anyway and the texel is marked 1.
    if (!closed_in(s, static_cast<float>(each)) || (way_out_switch == 1 && way_out(p, n))) {
      for (int i = 0; i < 4; ++i) seen[i] += s[i];
      ++open;
    }
  }
  const Sums& used = open == 0 ? all : seen;
  const float starts = static_cast<float>(open == 0 ? 16 : open);
  const float contact = 1 - used[0] / (starts * static_cast<float>(each));
  float sky = used[1] > 0 ? 1 - used[2] / used[1] : 1;
  if (c[6 * 4 + 1] > 0.5f) {
    // The more such a chart faces down, the less its cover counts: sky 0.4 with down 0.5 gives 1 -
    // 0.6 * 0.5 = 0.7.
    const float down = std::clamp(chart_place(c, tx / w, ty / h)[1][1], 0.0f, 1.0f);
    sky = 1 - (1 - sky) * (1 - down);
  }
  return {contact, sky, open == 0 ? 1.0f : 0.0f};
}

}  // namespace gpu::ground::reference
