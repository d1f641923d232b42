/*
 * Finds the nearest thing a segment meets and reports the point, distance, facing and ground
 * there. A cast is turned into a Line in grid units; for each placed chunk with collision data,
 * walk_cells lists the grid cells under the ray, and the edges and posts named in those cells are
 * tested once per cast. The chosen bodies are tested last. The tests share one Best and overwrite
 * it only with something nearer, so Best and the body in Ray must change together. The winner is
 * scaled back to world units at the end.
 */
#include "game/src/physics/rays.hpp"

#include <algorithm>
#include <cstdlib>

#include "game/src/physics/collide.hpp"

namespace game::physics::rays {

namespace {

using records::chunks::Collision;
using records::chunks::Edge;
using records::chunks::Post;
using records::chunks::Surface;

// Also the upper limit of a hit: the tests accept only distances below Best's m, so m still equal
// to this value after the tests means that nothing was met.
constexpr std::int32_t NOTHING = 0x7FFF;

// s16 wraps and sat16 clamps, so they differ outside 16 bits: 40000 becomes -25536 in the first
// and 32767 in the second.
std::int32_t s16(std::int64_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }
std::int32_t sat16(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -32768, 32767)); }
std::int32_t root(std::int64_t v) {
  return static_cast<std::int32_t>(maths::isqrt(static_cast<std::uint32_t>(v)));
}
// The mask has 16 bits, so a flag_bit whose low five bits give 16 to 31 is never active.
bool active(std::uint16_t mask, std::uint8_t flag_bit) { return ((mask >> (flag_bit & 31)) & 1) != 0; }
bool sight_ground(std::uint8_t g) { return g != 0 && g != 12; }

// An absent index and one beyond the list both answer null, and test_edge treats either as a side
// without a surface.
const Surface* surface_at(const Collision& c, const std::optional<std::uint32_t>& i) {
  return i && *i < c.surfaces.size() ? &c.surfaces[*i] : nullptr;
}

// The best found so far, grid units.
struct Best {
  std::int32_t m = NOTHING;
  std::int32_t x = 0, y = 0, z = 0;
  std::int32_t height = 0;
  // Direction from the surface towards the ray's side, not of unit length; only its angle is used.
  std::int32_t nx = 0, nz = 0;
  std::uint8_t ground = 0;
};

// The ray in grid units with its unit direction.
struct Line {
  bool walls = false;
  std::int32_t min_post_radius = 0;
  std::int32_t sx = 0, sy = 0, sz = 0;
  std::int32_t mx = 0, my = 0, mz = 0;
  std::int32_t ex = 0, ey = 0, ez = 0;
  std::int32_t length = 0;
  std::int32_t cx = 0, cz = 0;  // Q12
  std::array<std::int32_t, 2> p{};  // the perpendicular of (cx, cz)
  // The larger y of the two ends, which is the ray's lowest point because y grows downwards.
  std::int32_t low = 0;
  std::uint16_t mask = 0;
};

std::int32_t dot(std::int32_t x, std::int32_t z, std::int32_t a, std::int32_t b) {
  return s16((static_cast<std::int64_t>(x) * a + static_cast<std::int64_t>(z) * b) >> 12);
}

// Splits the two corners, taken relative to the ray's start, into a part along the ray and a part
// across it. The edge is crossed where the across part changes sign, and the along part there is
// the distance. It relies on l.length not being 0, which cast_over makes sure of.
void test_edge(const Line& l, Best& best, Ray& ray, const map::chunks::PlacedChunk& placed, const Collision& c,
               const Edge& edge, std::int32_t lx, std::int32_t lz) {
  if (!active(l.mask, edge.flag_bit)) return;
  if (edge.corner0 >= c.corners.size() || edge.corner1 >= c.corners.size()) return;
  const Surface* s0 = surface_at(c, edge.surface0);
  const Surface* s1 = surface_at(c, edge.surface1);
  if (l.walls) {
    if (s0 && s1) return;
  } else if (!((s0 && sight_ground(s0->ground)) || (s1 && sight_ground(s1->ground)))) {
    return;
  }
  const auto& k1 = c.corners[edge.corner1];
  const auto& k0 = c.corners[edge.corner0];
  // Both corner tops lie below the ray's lowest point, so the ray passes over the whole edge.
  if (l.low < k1.y && l.low < k0.y) return;
  const std::int32_t r1x = s16(k1.x - lx), r1z = s16(k1.z - lz);
  const std::int32_t r0x = s16(k0.x - lx), r0z = s16(k0.z - lz);
  const std::int32_t across1 = dot(r1x, r1z, l.p[0], l.p[1]), across0 = dot(r0x, r0z, l.p[0], l.p[1]);
  const std::int32_t along1 = dot(r1x, r1z, l.cx, l.cz), along0 = dot(r0x, r0z, l.cx, l.cz);
  // Corners on the same side of the ray's line mean no crossing; an across part of 0 counts as the
  // positive side. Differing signs also keep the divisor below from being 0.
  if ((across1 < 0) == (across0 < 0) || across1 == across0) return;
  if (l.walls) {
    // The sign of this cross product tells from which side the ray comes at the edge. The edge
    // stops it only if the surface slot checked for that side is empty, so a one-sided edge lets
    // the ray through the other way.
    const bool negative =
        static_cast<std::int64_t>(along1) * across0 < static_cast<std::int64_t>(along0) * across1;
    if (negative ? s1 != nullptr : s0 != nullptr) return;
  }
  // t is the Q12 share of the way from corner1 to corner0. With across parts -30 and 10 it is
  // 3072, and along parts 100 and 140 then give v = 100 + 30 = 130.
  const std::int32_t t = static_cast<std::int32_t>((static_cast<std::int64_t>(across1) * 4096) / (across1 - across0));
  const std::int32_t v = along1 + static_cast<std::int32_t>((static_cast<std::int64_t>(t) * (along0 - along1)) >> 12);
  if (v < 0 || v > l.length) return;
  const auto lerp = [&](std::int32_t a, std::int32_t b) {
    return sat16(a + sat16((static_cast<std::int64_t>(t) * (b - a)) >> 12));
  };
  const std::int32_t top = lerp(k1.y, k0.y);
  const std::int32_t cross_x = lerp(k1.x, k0.x), cross_z = lerp(k1.z, k0.z);
  const std::int32_t hy =
      l.my != 0 ? l.sy + static_cast<std::int32_t>((static_cast<std::int64_t>(l.my) * v) / l.length) : l.sy;
  // A ray above the interpolated top passes over. On equal distance the earlier find stays.
  if (hy < top || v >= best.m) return;
  best.m = v;
  best.x = placed.origin_x + cross_x;
  best.y = hy;
  best.z = placed.origin_z + cross_z;
  best.height = top;
  best.ground = s1 ? s1->ground : s0 ? s0->ground : 0;
  ray.body.reset();
  // A sight ray can cross an edge with surfaces on both sides in either direction, so the normal
  // is turned according to which corner has the smaller across part.
  if (!l.walls && s0 && s1 && across1 < across0) {
    best.nx = -edge.dir_z, best.nz = edge.dir_x;
  } else {
    best.nx = edge.dir_z, best.nz = -edge.dir_x;
  }
}

void test_post(const Line& l, Best& best, Ray& ray, const map::chunks::PlacedChunk& placed, const Post& post,
               std::int32_t lx, std::int32_t lz) {
  if (!active(l.mask, post.flag_bit)) return;
  if (!l.walls && !sight_ground(post.ground)) return;
  const std::int32_t R = post.radius;
  if (R < l.min_post_radius || !(post.y < l.low)) return;
  const std::int32_t qx = s16(post.x - lx), qz = s16(post.z - lz);
  const std::int32_t a = dot(qx, qz, l.cx, l.cz), c = dot(qx, qz, l.p[0], l.p[1]);
  // A cheap rejection that also keeps |c| below R, so the product under the root is positive.
  if (!(-R < a && a < l.length + R && -R < c && c < R)) return;
  // Half the chord that the ray's line cuts from the circle. With R = 50 and c = 30 it is root(20
  // * 80) = 40, so a centre 100 along is touched at 60.
  const std::int32_t k = root(static_cast<std::int64_t>(R - c) * (R + c));
  const std::int32_t e = s16(a - k);
  if (e >= best.m || e > l.length || a < 0) return;
  // The distance as a Q12 share of the ray, so that height and position can be scaled from the
  // full vector.
  const std::int32_t f = static_cast<std::int32_t>((static_cast<std::int64_t>(e) * 4096) / l.length);
  const std::int32_t hy = l.sy + sat16((static_cast<std::int64_t>(l.my) * f) >> 12);
  if (hy < post.y) return;
  const std::int32_t px = lx + sat16((static_cast<std::int64_t>(l.mx) * f) >> 12);
  const std::int32_t pz = lz + sat16((static_cast<std::int64_t>(l.mz) * f) >> 12);
  best.m = e;
  best.x = placed.origin_x + px;
  best.y = hy;
  best.z = placed.origin_z + pz;
  best.height = post.y;
  best.ground = post.ground;
  ray.body.reset();
  best.nx = px - post.x, best.nz = pz - post.z;
}

// Treats the body as an upright cylinder in world grid units, not chunk-local ones. A walls ray
// and a sight ray take radius, offsets and bottom from different shape values, so one body can
// stop one kind and not the other.
void test_body(const Line& l, Best& best, Ray& ray, const Space& space, std::size_t i) {
  if (i >= space.bodies.size()) return;
  const Body& b = space.bodies[i];
  if (b.shape == nullptr) return;
  const auto& v = b.shape->values;
  const std::int32_t radius = l.walls ? v[4] : v[5];
  const std::int32_t ox = l.walls ? v[8] : v[6], oz = l.walls ? v[9] : v[7];
  const std::int32_t bottom_offset = l.walls ? v[1] : v[2];
  const std::int32_t gx = maths::add(b.x, ox) >> 4, gz = maths::add(b.z, oz) >> 4;
  const std::int32_t r = radius >> 4;
  const std::int32_t top = s16(maths::add(b.y, v[0]) >> 4), bottom = s16(maths::add(b.y, bottom_offset) >> 4);
  // These three checks compare the bounding boxes of ray and body on x, z and y before the
  // costlier sweep.
  if (!(gx + r >= std::min(l.sx, l.ex) && std::max(l.sx, l.ex) >= gx - r)) return;
  if (!(gz + r >= std::min(l.sz, l.ez) && std::max(l.sz, l.ez) >= gz - r)) return;
  if (!(std::max(l.sy, l.ey) >= top && bottom >= std::min(l.sy, l.ey))) return;
  // The answer is used as a Q12 share of the ray, with 0xFFFF taken as no touch.
  const std::int32_t t = cells::sweep_circle_to_point(l.cx, l.cz, l.length, gx - l.sx, gz - l.sz, r);
  if (t == 0xFFFF) return;
  const std::int32_t d = static_cast<std::int32_t>((static_cast<std::int64_t>(l.length) * t) >> 12);
  if (!(d < best.m)) return;
  const std::int32_t hy = l.sy + static_cast<std::int32_t>((static_cast<std::int64_t>(l.my) * t) >> 12);
  std::int32_t px, py, pz;
  if (top <= hy && hy <= bottom) {
    px = l.sx + static_cast<std::int32_t>((static_cast<std::int64_t>(l.mx) * t) >> 12);
    py = hy;
    pz = l.sz + static_cast<std::int32_t>((static_cast<std::int64_t>(l.mz) * t) >> 12);
  } else {
    // Over its top or under its bottom at the touch: the ray may still
    // pass through the cap.
    if (l.my == 0) return;
    const std::int32_t level = hy < top ? top : bottom;
    // The share of the ray at which it reaches the plane of the cap. Starting at y 0 with my =
    // 400, a top at 200 gives 2048, half way. Above 4096 the ray ends first.
    const std::int64_t f = (static_cast<std::int64_t>(level - l.sy) * 4096) / l.my;
    if (f > 4096) return;
    px = l.sx + static_cast<std::int32_t>((l.mx * f) >> 12);
    py = level;
    pz = l.sz + static_cast<std::int32_t>((l.mz * f) >> 12);
    const std::int64_t ddx = gx - px, ddz = gz - pz;
    // The point on the cap's plane must lie strictly inside the circle, or the ray passes beside
    // the body.
    if (!(ddx * ddx + ddz * ddz < static_cast<std::int64_t>(r) * r)) return;
  }
  best.m = d;
  best.x = px, best.y = py, best.z = pz;
  best.height = top;
  best.ground = 0;
  best.nx = px - gx, best.nz = pz - gz;
  ray.body = i;
}

}  // namespace

// Steps one cell at a time along the axis with the larger extent and adds the corner cell passed
// when the other axis changes cell. At least one of mx and mz must be nonzero, since the larger
// one is a divisor. With cells of 256, a ray from (300, 100) along (700, 350) lists (1,0), (2,0),
// (2,1) and (3,1).
void walk_cells(Cells& out, const Collision& c, std::int32_t lx, std::int32_t lz, std::int32_t mx, std::int32_t mz) {
  out.count = 0;
  if (c.cells_x == 0 || c.cells_z == 0 || c.cell_size <= 0) return;
  const std::int64_t size = c.cell_size;
  const std::int64_t width = static_cast<std::int64_t>(c.cells_x) * size;
  const std::int64_t depth = static_cast<std::int64_t>(c.cells_z) * size;
  const std::int64_t ex = std::int64_t{lx} + mx, ez = std::int64_t{lz} + mz;
  if (lx < 0 && ex < 0 && lz < 0 && ez < 0) return;
  if (lx >= width && ex >= width && lz >= depth && ez >= depth) return;
  // The walk's samples overshoot the ray's end by less than two cells: a
  // ray whose box, widened by two cells, misses the grid lists none.
  const std::int64_t margin = 2 * size;
  if (std::max<std::int64_t>(lx, ex) + margin < 0 || std::min<std::int64_t>(lx, ex) - margin >= width) return;
  if (std::max<std::int64_t>(lz, ez) + margin < 0 || std::min<std::int64_t>(lz, ez) - margin >= depth) return;

  const bool z_major = std::abs(mx) < std::abs(mz);
  const bool flip_x = mx < 0, flip_z = mz < 0;
  const bool flip_major = z_major ? flip_z : flip_x;
  const bool flip_minor = z_major ? flip_x : flip_z;
  std::int64_t major = z_major ? lz : lx, minor = z_major ? lx : lz;
  std::int64_t major_extent = z_major ? mz : mx, minor_extent = z_major ? mx : mz;
  // Negative directions are mirrored so that the walk only ever counts upwards; the list lambda
  // mirrors the cells back.
  if (flip_major) major = -major, major_extent = -major_extent;
  if (flip_minor) minor = -minor, minor_extent = -minor_extent;

  std::int64_t a = major * 4096 / size;
  std::int64_t b = minor * 4096 / size;
  // In Q12 cells: k is how far the minor axis moves per major cell, and r is the part of that
  // belonging to the start's offset inside its own cell.
  const std::int64_t k = std::abs(minor_extent) * 4096 / std::abs(major_extent);
  const std::int64_t r = (k * (a & 0xFFF)) >> 12;
  const std::int64_t cells_major = z_major ? c.cells_z : c.cells_x;
  const std::int64_t far = flip_major ? 0 : cells_major * size;
  const std::int64_t end = major + major_extent;
  // The last major cell to visit: the one holding the ray's end, or the grid's limit if the ray
  // runs past it. In a mirrored walk the grid ends at 0.
  const std::int64_t n = end < far ? (end * 4096 / size) >> 12 : far / size;
  if ((a >> 12) > n) return;

  const auto list = [&](std::int64_t qa, std::int64_t qb) {
    const std::int64_t ca = flip_major ? (-qa) >> 12 : qa >> 12;
    const std::int64_t cb = flip_minor ? (-qb) >> 12 : qb >> 12;
    const std::int64_t cx = z_major ? cb : ca, cz = z_major ? ca : cb;
    // Cells outside the grid are dropped, but the walk goes on, as the ray may still enter the
    // grid.
    if (cx < 0 || cz < 0 || cx >= static_cast<std::int64_t>(c.cells_x) || cz >= static_cast<std::int64_t>(c.cells_z)) {
      return;
    }
    out.push_back({static_cast<std::int16_t>(cx), static_cast<std::int16_t>(cz)});
  };
  for (;;) {
    list(a, b);
    const std::int64_t b2 = b + k, a2 = a + 4096;
    if ((b >> 12) < (b2 >> 12)) {
      // Both samples share one offset within their major cell, so being less than r past the minor
      // boundary means the major boundary was crossed first. The cell cut in between is then the
      // next major one, otherwise the next minor one.
      if ((b2 & 0xFFF) < r) {
        list(a2, b);
      } else {
        list(a, b2);
      }
    }
    if ((a2 >> 12) > n) break;
    a = a2, b = b2;
    // A round adds at most two cells, so leaving at 20 keeps the list within MOST_CELLS, 21.
    if (out.count >= 20) break;
  }
}

}  // namespace game::physics::rays

namespace game::physics {

// The vector is taken by value so that it outlives the span cast_over works on.
void Physics::cast(RayHit& out, Physics& physics, const Space& space, bool walls, std::int16_t min_post_radius,
                   const std::array<std::int32_t, 3>& start, const std::array<std::int32_t, 3>& vector,
                   std::vector<std::size_t> bodies) {
  rays::cast_over(out, physics, space, walls, min_post_radius, start, vector, bodies);
}

}  // namespace game::physics

namespace game::physics::rays {

void cast_over(RayHit& out, Physics& physics, const Space& space, bool walls, std::int16_t min_post_radius,
               const std::array<std::int32_t, 3>& start, const std::array<std::int32_t, 3>& vector,
               std::span<const std::size_t> bodies) {
  Ray ray;
  ray.bodies = bodies;
  out = RayHit{};
  Line l;
  l.walls = walls;
  l.min_post_radius = min_post_radius;
  l.mask = physics.flags;
  l.sx = start[0] >> 4, l.sy = start[1] >> 4, l.sz = start[2] >> 4;
  l.mx = maths::wrap16(vector[0] >> 4), l.my = maths::wrap16(vector[1] >> 4), l.mz = maths::wrap16(vector[2] >> 4);
  l.length = rays::root(std::int64_t{l.mx} * l.mx + std::int64_t{l.mz} * l.mz);
  // A miss reports the far end of the full vector; clear_heading relies on that point to score its
  // free ways.
  const auto nothing = [&](std::int32_t distance) {
    out.x = maths::add(start[0], vector[0]);
    out.y = maths::add(start[1], vector[1]);
    out.z = maths::add(start[2], vector[2]);
    out.distance = distance;
  };
  // A ray without horizontal extent in grid units has no direction to divide by, so it ends here
  // with distance 0 and no hit.
  if ((vector[0] == 0 && vector[2] == 0) || l.length == 0) {
    nothing(0);
    return;
  }
  // Q12 direction: (300, 400) has length 500 and becomes (2457, 3276).
  l.cx = l.mx * 4096 / l.length;
  l.cz = l.mz * 4096 / l.length;
  l.p = collide::perpendicular(l.cx, l.cz);
  l.ex = l.sx + l.mx, l.ey = l.sy + l.my, l.ez = l.sz + l.mz;
  l.low = l.my < 0 ? l.sy : l.ey;

  auto& checks = Physics::checks_for(physics, space.placed);
  Best best;
  for (std::size_t i = 0; i < space.placed.size() && i < checks.size(); ++i) {
    const auto& placed = space.placed[i];
    if (placed.collision == nullptr) continue;
    const records::chunks::Collision& c = *placed.collision;
    if (c.surfaces.empty() && c.edges.empty() && c.posts.empty()) continue;
    const std::int32_t lx = rays::s16(l.sx - placed.origin_x), lz = rays::s16(l.sz - placed.origin_z);
    rays::walk_cells(ray.cells, c, lx, lz, l.mx, l.mz);
    Check& check = checks[i];
    // An element listed in several cells must be tested only once per cast. Tested marks are set
    // to stamp + 1, so with stamp 6 a mark of 7 is skipped, while the next cast raises the stamp
    // to 7 and the same mark counts as old. Clearing at 253 keeps the marks within a byte.
    if (++check.stamp >= 253) {
      check.stamp = 0;
      std::fill(check.marks.begin(), check.marks.end(), 0);
    }
    const std::size_t edges = c.edges.size();
    for (const auto& cell : ray.cells) {
      const std::size_t index = static_cast<std::size_t>(cell[0]) + c.cells_x * static_cast<std::size_t>(cell[1]);
      if (index >= c.cells.size()) continue;
      for (std::uint32_t element : c.cells[index].elements) {
        if (element >= check.marks.size()) continue;
        std::uint8_t& mark = check.marks[element];
        if (mark > check.stamp) continue;
        mark = static_cast<std::uint8_t>(check.stamp + 1);
        // Element numbers run through the edges first and then the posts.
        if (element < edges) {
          rays::test_edge(l, best, ray, placed, c, c.edges[element], lx, lz);
        } else if (element - edges < c.posts.size()) {
          rays::test_post(l, best, ray, placed, c.posts[element - edges], lx, lz);
        }
      }
    }
  }
  // Tested after the chunks with a strict comparison, so a wall at the same distance wins over a
  // body.
  for (std::size_t i : ray.bodies) rays::test_body(l, best, ray, space, i);

  if (best.m == rays::NOTHING) {
    nothing(maths::shl(l.length, 4));
    return;
  }
  out.hit = true;
  out.body = ray.body;
  out.x = maths::shl(best.x, 4), out.y = maths::shl(best.y, 4), out.z = maths::shl(best.z, 4);
  out.distance = maths::shl(best.m, 4);
  out.height = maths::shl(best.height, 4);
  out.facing = static_cast<std::int16_t>(maths::atan2(best.nx, best.nz));
  out.ground = best.ground;
}

}  // namespace game::physics::rays
