/*
 * Tests a moving circle against chunk walls, corners and posts and against bodies, gathering
 * everything in one Query. Query::make converts world units to grid units, the caller sets the
 * switches, then collide_with_chunk and collide_with_cylinder run once per chunk or body and keep
 * improving the same hit, free arcs and floor. Heights grow downwards, so the smaller y is the
 * higher one, and a wall or post matters only when its top is level with or above the circle's
 * bottom. A recorded hard overlap stops later sweep tests, but a hit found earlier stays in the
 * query. Marks on elements and bodies carry over between runs and decide what is tested again.
 */
#include "game/src/physics/collide.hpp"

#include <algorithm>
#include <cstdlib>

namespace game::physics {
namespace {
std::int32_t sq(std::int32_t v) { return maths::mul(v, v); }
std::int32_t root(std::int32_t v) { return static_cast<std::int32_t>(maths::isqrt(static_cast<std::uint32_t>(v))); }
// Wraps to signed 16 bits instead of clamping: 40000 becomes -25536.
std::int32_t s16(std::int64_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }
}  // namespace
}  // namespace game::physics

namespace game::physics::collide {

namespace {

using records::chunks::Collision;
using records::chunks::Edge;
using records::chunks::Post;
using records::chunks::Surface;

// The & 31 keeps the shift in range. The mask has 16 bits, so flag bits 16 to 31 read as inactive.
bool active(std::uint16_t mask, std::uint8_t flag_bit) { return ((mask >> (flag_bit & 31)) & 1) != 0; }

// A surface's plane height at a chunk-local point.
std::int32_t plane(const Surface& s, std::int32_t x, std::int32_t z) {
  // Tilts are Q12 slopes from the surface's reference point: a tilt of 2048 at 10 units from s.x
  // adds 5. The shift rounds down, so 1 unit the other way gives -1, not 0.
  std::int32_t y = s.height;
  if (s.tilt_x != 0) y += (maths::sub(x, s.x) * s.tilt_x) >> 12;
  if (s.tilt_z != 0) y += (maths::sub(z, s.z) * s.tilt_z) >> 12;
  return y;
}

// A missing index and one past the end both give null, and test_edge treats either as a side
// without a surface.
const Surface* surface_at(const Collision& c, const std::optional<std::uint32_t>& i) {
  return i && *i < c.surfaces.size() ? &c.surfaces[*i] : nullptr;
}

// The region, distance and offset of the start in the edge's frame.
void place_in_frame(EdgeScratch& e) {
  // Region 2 lies beyond an end and measures to that corner, region 1 lies beside the edge and
  // measures straight across. With length 100, along 103 and across 4, the distance is 5 and the
  // offset 3.
  if (e.along < 0) {
    e.region = 2;
    e.distance = root(sq(e.along) + sq(e.across));
    e.offset = -e.along;
  } else if (e.along > e.length) {
    e.region = 2;
    e.distance = root(sq(e.along - e.length) + sq(e.across));
    e.offset = e.along - e.length;
  } else {
    e.region = 1;
    e.distance = std::abs(e.across);
    e.offset = 0;
  }
}

// Offers a floor candidate to the edge's surface slot.
void offer_slot(Query& q, const Collision& c, const Edge& edge, std::uint32_t edge_index) {
  (void)edge_index;
  const Surface* s0 = surface_at(c, edge.surface0);
  const Surface* s1 = surface_at(c, edge.surface1);
  if (s0 == nullptr && s1 == nullptr) return;
  // Surface0 names the slot whenever it exists, even if surface1 becomes the candidate below.
  const std::uint8_t slot = s0 ? s0->slot : s1->slot;
  if (slot >= 4) return;
  const bool negative = q.edge.across < 0;
  const Surface* candidate = negative ? s1 : s0;
  // With no surface on the start's side, the slot keeps what it had.
  if (candidate == nullptr) return;
  const std::uint32_t index = negative ? *edge.surface1 : *edge.surface0;
  SlotEntry& entry = q.slots[slot];
  const std::uint8_t R = q.edge.region;
  const std::int32_t D = q.edge.distance, O = q.edge.offset;
  const std::uint8_t r = entry.region;
  const std::int32_t d = entry.distance, o = entry.offset;
  // Being beside an edge is worth a margin of 6 units over being beyond one. A beside candidate at
  // 25 replaces a beyond entry at 20 (26 > 25), while a beyond candidate must come below 14 to
  // replace a beside entry at 20. Two beyond entries closer than 6 to each other are settled by
  // the smaller offset.
  bool replace = r == 0;
  if (!replace && R == 1) replace = (r == 1 && d > D) || (r == 2 && d + 6 > D);
  if (!replace && R == 2) replace = (r == 1 && d - 6 > D) || (r == 2 && (d - 6 > D || (d + 6 > D && o > O)));
  if (!replace) return;
  // A surface with no_height 1 still takes the slot with tag 0. It holds off farther candidates,
  // yet floor_step offers no floor from it.
  entry = SlotEntry{static_cast<std::uint8_t>(candidate->no_height == 1 ? 0 : 1), index, R, D, O};
}

// One side of an edge: its wall stops a body on the negative side.
void wall_side(Query& q) {
  EdgeScratch& e = q.edge;
  // The top runs straight between the corners, so when both corners are below the circle's bottom
  // the whole wall is.
  if (!(e.oy <= q.bottom || e.fy <= q.bottom)) return;
  const bool overlaps = q.push_out && e.distance < q.radius;
  if (overlaps) {
    cells::touch_rim(q, false);
  } else if (q.push_out && e.distance < q.radius + 8) {
    cells::touch_rim(q, true);
  }
  // An overlap by distance skips the sweep even when touch_rim finds the rim too low at that spot
  // and adds nothing.
  if (!q.sweep || overlaps || q.hard.count != 0) return;
  // Cheap rejection: the sweep is needed only if the start or the end comes within the radius of
  // the wall's band, on each of the three open sides.
  const std::int32_t end_along = e.along + e.move_along, end_across = e.across + e.move_across;
  if (!(e.across > -q.radius || end_across > -q.radius)) return;
  if (!(e.along > -q.radius || end_along > -q.radius)) return;
  if (!(e.along < e.length + q.radius || end_along < e.length + q.radius)) return;
  cells::sweep_to_rim(q);
}

void test_edge(Query& q, const Collision& c, std::size_t chunk, std::uint32_t index) {
  const Edge& edge = c.edges[index];
  if (edge.corner0 >= c.corners.size() || edge.corner1 >= c.corners.size()) return;
  // The frame's origin is corner1, so along counts from there towards corner0.
  const auto& origin = c.corners[edge.corner1];
  const auto& far = c.corners[edge.corner0];
  EdgeScratch& e = q.edge;
  e.who = {Who::Kind::Element, static_cast<std::uint32_t>(chunk), index};
  e.ox = origin.x, e.oz = origin.z, e.oy = origin.y;
  e.fx = far.x, e.fz = far.z, e.fy = far.y;
  const Surface* s0 = surface_at(c, edge.surface0);
  const Surface* s1 = surface_at(c, edge.surface1);
  if (q.tall) {
    // Subtracting raises the wall, as y grows downwards: a corner at 100 goes to -3996. The
    // surface1 case sets both corners to -4096 outright and overrides this one when both apply.
    if (s0 && (s0->no_height == 1 || s0->ground == 12)) e.oy -= 4096, e.fy -= 4096;
    if (s1 && (s1->no_height == 1 || s1->ground == 12)) e.oy = e.fy = -4096;
  }
  e.dir_x = edge.dir_x, e.dir_z = edge.dir_z;
  e.length = edge.length;
  // The quarter turn is one short in x when dir_x is not 0, which shifts the rounding of across.
  // For direction (4096, 0) and a start 10 along and exactly on the line, across is -10 >> 12 =
  // -1, so the point counts as on the negative side.
  const auto p = perpendicular(e.dir_x, e.dir_z);
  const std::int32_t rx = q.local_x - e.ox, rz = q.local_z - e.oz;
  e.along = s16((static_cast<std::int64_t>(rx) * e.dir_x + static_cast<std::int64_t>(rz) * e.dir_z) >> 12);
  e.across = s16((static_cast<std::int64_t>(rx) * p[0] + static_cast<std::int64_t>(rz) * p[1]) >> 12);
  e.move_along = maths::add(maths::mul(q.move_x, e.dir_x), maths::mul(q.move_z, e.dir_z)) >> 12;
  e.move_across = maths::add(maths::mul(q.move_x, p[0]), maths::mul(q.move_z, p[1])) >> 12;
  place_in_frame(e);
  // Must run before the frame is turned below, because offer_slot picks the surface by the sign of
  // across in the original frame.
  if (q.floor) offer_slot(q, c, edge, index);
  if (!q.sweep && !q.push_out) return;
  // A side acts as a wall only where it has no surface. An edge with surfaces on both sides
  // therefore blocks nothing and serves the floor search alone.
  if (!s1 && e.across < 0) wall_side(q);
  // The other side: the frame turned end for end.
  if (!s0) {
    // Turning the frame lets wall_side handle both sides with the circle at negative across. With
    // length 100, a start at along 30, across 5 becomes along 70, across -5. Corners, tops,
    // direction and move must all turn together.
    std::swap(e.ox, e.fx);
    std::swap(e.oz, e.fz);
    std::swap(e.oy, e.fy);
    e.dir_x = -e.dir_x, e.dir_z = -e.dir_z;
    e.across = -e.across, e.move_across = -e.move_across;
    e.along = e.length - e.along, e.move_along = -e.move_along;
    place_in_frame(e);
    if (e.across < 0) wall_side(q);
  }
}

// The element number addresses the chunk's marks, where posts follow the edges, while index
// addresses c.posts.
void test_post(Query& q, const Collision& c, std::size_t chunk, std::uint32_t element, std::uint32_t index) {
  const Post& post = c.posts[index];
  const Who who{Who::Kind::Element, static_cast<std::uint32_t>(chunk), element};
  const std::int32_t R = q.radius + post.radius, R8 = R + 8;
  const std::int32_t sx = q.local_x, sz = q.local_z;
  const std::int32_t ex = sx + q.move_x, ez = sz + q.move_z;
  // Skips posts that the whole move misses, with the 8 units of the near margin included.
  if (std::max(sx, ex) < post.x - R8 || std::min(sx, ex) > post.x + R8) return;
  if (std::max(sz, ez) < post.z - R8 || std::min(sz, ez) > post.z + R8) return;
  const std::int32_t px = sx - post.x, pz = sz - post.z;
  const std::int32_t d = root(sq(px) + sq(pz));
  // With its centre inside the post's own radius the circle stands over the post, which then
  // offers a floor instead of a push. The highest such post is kept.
  if (post.radius >= 1 && d < post.radius) {
    if (post.no_height != 1 && (!q.post_floor || post.y < q.post_y)) {
      q.post_floor = true;
      q.post_index = index;
      q.post_y = post.y;
    }
  } else {
    // The height tested drops one unit for each unit away from the rim: a post at y 100 with
    // radius 20 counts as 105 at distance 25.
    const bool reaches = post.y - post.radius + d <= q.bottom;
    if (q.push_out && d < R && reaches) {
      cells::add_blocker(q, who, 0, px, pz, R - d);
    } else if (q.push_out && d < R + 8 && reaches) {
      cells::add_blocker(q, who, 1, px, pz, R - d);
    }
  }
  if (!q.sweep || q.hard.count != 0) return;
  const std::int32_t t = cells::sweep_circle_to_point(q.cos, q.sin, q.length, post.x - sx, post.z - sz, R);
  if (t == 0xFFFF) return;
  // Keys are sixteenths of a grid unit along the move: length 100 at fraction 2048 gives 800,
  // which is 50 units.
  std::int32_t key = (q.length * t) >> 8;
  // A post replaces a corner hit even when met up to nearly 6 units later (96 / 16). The bias
  // serves the comparison only, and the plain key is stored.
  if (q.hit.found && q.hit.kind == 2) key -= 96;
  if (post.y > q.bottom) return;
  if (q.hit.found && key >= q.hit.key) return;
  q.hit = Hit{true, who, 1, t, (q.length * t) >> 8, sx + ((q.move_x * t) >> 12) - post.x,
              sz + ((q.move_z * t) >> 12) - post.z};
}

// Posts, then slots, then the cell's own surfaces are offered, and a later one must be strictly
// higher to win. The best floor carries over from chunk to chunk, so the measuring point is stored
// in grid units rather than chunk-local ones.
void floor_step(Query& q, const Collision& c) {
  const std::int32_t x = q.local_x, z = q.local_z;
  if (q.post_floor && q.post_y < q.best_y && q.post_index < c.posts.size()) {
    const Post& p = c.posts[q.post_index];
    q.best_y = q.post_y;
    q.floor_x = q.start_x, q.floor_z = q.start_z;
    q.tilt_x = q.tilt_z = 0;
    q.no_height = p.no_height;
    q.ground = p.ground;
  }
  const auto offer = [&](const Surface& s) {
    const std::int32_t y = plane(s, x, z);
    if (y >= q.best_y) return;
    q.best_y = y;
    q.floor_x = q.start_x, q.floor_z = q.start_z;
    q.tilt_x = s.tilt_x, q.tilt_z = s.tilt_z;
    q.no_height = s.no_height;
    q.ground = s.ground;
  };
  // Slot surfaces are not checked against the mask here, since they come from edges whose own flag
  // bit was active.
  for (const SlotEntry& e : q.slots) {
    if (e.tag != 0 && e.surface < c.surfaces.size()) offer(c.surfaces[e.surface]);
  }
  if (q.cell >= c.cells.size()) return;
  for (std::uint32_t i : c.cells[q.cell].surfaces) {
    if (i >= c.surfaces.size()) continue;
    const Surface& s = c.surfaces[i];
    if (active(q.mask, s.flag_bit) && s.no_height != 1) offer(s);
  }
}

}  // namespace

// The switches stay off and the body under test has only its kind, so the caller fills in both
// before running tests. Owners of body marks are indices into the `bodies` given here.
Query Query::make(const Space& space, std::vector<Check>& checks, std::uint16_t mask, std::int32_t dx, std::int32_t dy,
                  std::int32_t dz, std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t bottom,
                  std::int32_t top, std::int32_t radius, std::int8_t kind, bool tall, std::span<const Body> bodies) {
  Query q;
  q.sines = space.sines;
  q.placed = space.placed;
  q.checks = &checks;
  q.mask = mask;
  q.tall = tall;
  q.move_x = dx >> 4, q.move_y = dy >> 4, q.move_z = dz >> 4;
  q.start_x = x >> 4, q.start_z = z >> 4;
  q.end_x = q.start_x + q.move_x, q.end_z = q.start_z + q.move_z;
  q.radius = radius >> 4;
  q.top = maths::add(y, top) >> 4;
  q.bottom = maths::add(y, bottom) >> 4;
  const std::int32_t mx = maths::mul(dx, 4096) >> 16, mz = maths::mul(dz, 4096) >> 16;
  q.length = root(maths::add(sq(mx), sq(mz)));
  // A move shorter than one grid unit keeps the default direction along +x, which avoids taking
  // the angle of a zero vector.
  if (q.length >= 1) {
    const std::int32_t a = maths::atan2(mz, mx);
    q.cos = maths::cos(space.sines, a);
    q.sin = maths::sin(space.sines, a);
  }
  q.body.kind = kind;
  // Body marks start at zero for each query, unlike the chunk marks, which live in the checks list
  // and outlast it.
  q.body_marks.assign(bodies.size(), 0);
  q.extra_marks.resize(bodies.size());
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    q.extra_marks[i].assign(bodies[i].shape ? bodies[i].shape->extras.size() : 0, 0);
  }
  return q;
}

// The raised mark takes a thing already pushed against out of later tests: elements in a following
// keep_stamp run, bodies in further calls on this query. Indices out of range are ignored.
void Query::bump(const Who& who) {
  switch (who.kind) {
    case Who::Kind::Element:
      if (checks && who.owner < checks->size() && who.index < (*checks)[who.owner].marks.size()) {
        ++(*checks)[who.owner].marks[who.index];
      }
      return;
    case Who::Kind::Body:
      if (who.owner < body_marks.size()) ++body_marks[who.owner];
      return;
    case Who::Kind::Extra:
      if (who.owner < extra_marks.size() && who.index < extra_marks[who.owner].size()) {
        ++extra_marks[who.owner][who.index];
      }
      return;
    case Who::Kind::None:
      return;
  }
}

// Extends the tilted floor from its measuring point, so x and z are grid units and not
// chunk-local.
std::int32_t Query::floor_at(std::int32_t x, std::int32_t z) const {
  std::int32_t y = best_y;
  if (tilt_x != 0) y += (maths::sub(x, floor_x) * tilt_x) >> 12;
  if (tilt_z != 0) y += (maths::sub(z, floor_z) * tilt_z) >> 12;
  return y;
}

void collide_with_chunk(Query& q, std::size_t i) {
  if (i >= q.placed.size() || q.checks == nullptr || i >= q.checks->size()) return;
  const auto& placed = q.placed[i];
  const Collision& c = *placed.collision;
  if (c.surfaces.empty() && c.edges.empty() && c.posts.empty()) return;
  q.local_x = q.start_x - placed.origin_x;
  q.local_z = q.start_z - placed.origin_z;
  const std::int32_t end_x = q.end_x - placed.origin_x, end_z = q.end_z - placed.origin_z;
  const std::int64_t size = c.cell_size;
  const std::int64_t width = static_cast<std::int64_t>(c.cells_x) * size;
  const std::int64_t depth = static_cast<std::int64_t>(c.cells_z) * size;
  if (width <= 0 || depth <= 0) {
    q.in_cell = false;
    return;
  }
  // Widened to 64 bits so that adding the radius cannot overflow.
  std::int64_t x0 = std::min(q.local_x, end_x) - std::int64_t{q.radius};
  std::int64_t x1 = std::max(q.local_x, end_x) + std::int64_t{q.radius};
  std::int64_t z0 = std::min(q.local_z, end_z) - std::int64_t{q.radius};
  std::int64_t z1 = std::max(q.local_z, end_z) + std::int64_t{q.radius};
  if (x1 < 0 || x0 >= width || z1 < 0 || z0 >= depth) return;
  // Clamping after the rejection keeps the cell range below inside the grid, with no negative
  // indices.
  x0 = std::max<std::int64_t>(x0, 0), z0 = std::max<std::int64_t>(z0, 0);
  x1 = std::min(x1, width - 1), z1 = std::min(z1, depth - 1);

  // Slots and post_index refer to this chunk's own lists, so they are cleared before the chunk
  // holding the start is tested. With 4 cells of 512 per row, local (1100, 600) lies in cell 2 + 1
  // * 4 = 6.
  if (q.local_x >= 0 && q.local_x < width && q.local_z >= 0 && q.local_z < depth) {
    q.in_cell = true;
    q.cell = static_cast<std::uint32_t>(q.local_x / size + (q.local_z / size) * c.cells_x);
    q.post_floor = false;
    q.slots.fill(SlotEntry{});
  } else {
    q.in_cell = false;
  }

  Check& check = (*q.checks)[i];
  // A fresh run raises the stamp before and after. From 10 it tests at 11, marks elements 12 and
  // ends at 12, and a bumped element has 13. A keep_stamp run then tests the 12s again and skips
  // the 13s.
  if (!q.keep_stamp) {
    // Restarting above 252 keeps the marks within a byte: a run at 252 writes 253, and a
    // keep_stamp run after it writes 254, which a bump raises to 255.
    if (++check.stamp > 252) {
      check.stamp = 0;
      std::fill(check.marks.begin(), check.marks.end(), 0);
    }
  }
  const std::size_t edges = c.edges.size();
  for (std::int64_t cz = z0 / size; cz <= z1 / size; ++cz) {
    for (std::int64_t cx = x0 / size; cx <= x1 / size; ++cx) {
      const auto k = static_cast<std::size_t>(cx + cz * c.cells_x);
      if (k >= c.cells.size()) continue;
      for (std::uint32_t element : c.cells[k].elements) {
        if (element >= check.marks.size()) continue;
        std::uint8_t& mark = check.marks[element];
        // An element can be listed in several cells, and its mark stops a second test within the
        // run.
        if (mark > check.stamp) continue;
        // Written before the test, because the test may bump the mark and a later write would undo
        // that.
        mark = static_cast<std::uint8_t>(check.stamp + 1);
        if (element < edges) {
          if (active(q.mask, c.edges[element].flag_bit)) test_edge(q, c, i, element);
        } else {
          // Elements number the edges first: with 10 edges, element 12 is post 2.
          const std::uint32_t post = element - static_cast<std::uint32_t>(edges);
          if (post < c.posts.size() && active(q.mask, c.posts[post].flag_bit)) test_post(q, c, i, element, post);
        }
      }
    }
  }
  if (!q.keep_stamp) ++check.stamp;
  if (q.floor && q.in_cell) floor_step(q, c);
}

}  // namespace game::physics::collide

namespace game::physics::cells {

using collide::Arc;
using collide::Query;
using collide::Who;

namespace {

// The wall's top at an along position of the edge frame.
std::int32_t wall_top(const collide::EdgeScratch& e, std::int32_t along) {
  if (along < 0) return e.oy;
  if (along > e.length) return e.fy;
  // Tops of 100 and 140 on a length of 80 give 110 at along 20.
  return e.oy + maths::div(maths::mul(e.fy - e.oy, along), e.length);
}
}  // namespace

void merge(Arc& a, std::int32_t g, std::int32_t h) {
  if (a.count == 0) {
    a.start = g, a.end = h;
    a.count = 1;
    return;
  }
  // Angles are taken relative to the old start, so wrapping past 4096 needs no special case.
  // Merging 1000 … 3025 into 0 … 2025 leaves 1000 … 2025.
  const std::int32_t o = a.start;
  const std::int32_t gr = (g - o) & 0xFFF, hr = (h - o) & 0xFFF, r = (a.end - o) & 0xFFF;
  const std::int32_t m = std::min(hr, r);
  // When gr < hr the new arc does not wrap over the old start. If it begins past the old end, both
  // ends fall on that end: 0 … 500 with 1000 … 3000 leaves the empty arc 500 … 500.
  const std::int32_t start = o + (gr < hr ? std::min(m, gr) : 0);
  // An arc that wraps over the old start keeps that start and ends at the nearer end, so 0 … 2025
  // with 3000 … 929 leaves 0 … 929. Only one piece is kept even if the two arcs overlap twice.
  const std::int32_t end = o + (gr < hr ? m : (hr == 0 ? r : m));
  a.start = start & 0xFFF;
  a.end = end & 0xFFF;
  ++a.count;
}

void add_blocker(Query& q, const Who& who, std::uint8_t kind, std::int32_t px, std::int32_t pz, std::int32_t depth) {
  const std::int32_t angle = maths::atan2(pz, px);
  // The push (px, pz) points from the obstacle to the circle. The free arc reaches 1012 steps
  // before it and 1013 after, slightly less than a half turn, so moves straight along the obstacle
  // are left out.
  const std::int32_t g = (angle + 3084) & 0xFFF, h = (angle + 1013) & 0xFFF;
  if (kind == 0) {
    q.bump(who);
    merge(q.hard, g, h);
    q.hard_depth = std::max(q.hard_depth, depth);
  } else if (kind == 1) {
    // Near contacts are listed without a bump and their depth is not used. Past eight the list
    // stops growing, but the arc still narrows.
    merge(q.near_arc, g, h);
    if (q.near.size() < 8) q.near.push_back(who);
  } else {
    q.bump(who);
    merge(q.bodies, g, h);
    q.body_depth = std::max(q.body_depth, depth);
  }
}

std::int32_t sweep_circle_to_point(std::int32_t cos, std::int32_t sin, std::int32_t len, std::int32_t dx,
                                   std::int32_t dz, std::int32_t r) {
  const auto p = collide::perpendicular(cos, sin);
  const std::int32_t a = s16((static_cast<std::int64_t>(cos) * dx + static_cast<std::int64_t>(sin) * dz) >> 12);
  const std::int32_t c = s16((static_cast<std::int64_t>(p[0]) * dx + static_cast<std::int64_t>(p[1]) * dz) >> 12);
  // The closest distance between the point and the path of the centre, measured to an end of the
  // path when the point lies before or beyond it.
  std::int32_t d;
  if (a < 0) {
    d = root(sq(a) + sq(c));
  } else if (a <= len) {
    d = std::abs(c);
  } else {
    d = root(sq(a - len) + sq(c));
  }
  if (len == 0) return d < r ? 0 : 0xFFFF;
  if (d >= r) return 0xFFFF;
  // Half the chord that the path cuts through a circle of radius r around the point, so first
  // contact is at a - k. With len 100, a 60, c 0 and r 20, k is 20 and t is 40 * 4096 / 100 =
  // 1638.
  const std::int32_t k = root(maths::mul(r + c, r - c));
  const std::int32_t t = s16(maths::div(maths::shl(a - k, 12), len));
  return std::clamp(t, 0, 4096);
}

void touch_rim(Query& q, bool near) {
  const auto& e = q.edge;
  // Tests the top at the nearest point of the wall, so a sloping wall can block at one end and be
  // passed at the other.
  if (wall_top(e, e.along) > q.bottom) return;
  std::int32_t px, pz;
  if (e.along < 0) {
    px = q.local_x - e.ox, pz = q.local_z - e.oz;
  } else if (e.along > e.length) {
    px = q.local_x - e.fx, pz = q.local_z - e.fz;
  } else {
    // Beside the wall the push is its normal towards the negative side, where the circle stands.
    px = e.dir_z, pz = -e.dir_x;
  }
  add_blocker(q, e.who, near ? 1 : 0, px, pz, q.radius - e.distance);
}

void sweep_to_corner(Query& q, int corner) {
  const auto& e = q.edge;
  const std::int32_t cx = corner == 0 ? e.ox : e.fx, cz = corner == 0 ? e.oz : e.fz, cy = corner == 0 ? e.oy : e.fy;
  const std::int32_t t = sweep_circle_to_point(q.cos, q.sin, q.length, cx - q.local_x, cz - q.local_z, q.radius);
  if (t == 0xFFFF) return;
  std::int32_t key = (q.length * t) >> 8;
  // The counterpart of the bias for flat contacts: a corner must come more than 6 units earlier to
  // replace a wall, post or body.
  if (q.hit.found && q.hit.kind == 1) key += 96;
  if (!(cy < q.bottom)) return;
  if (q.hit.found && key >= q.hit.key) return;
  q.hit = collide::Hit{true, e.who, 2, t, (q.length * t) >> 8, q.local_x + ((q.move_x * t) >> 12) - cx,
                       q.local_z + ((q.move_z * t) >> 12) - cz};
}

void sweep_to_rim(Query& q) {
  const auto& e = q.edge;
  std::int32_t fraction = 0;
  std::int32_t at = e.along;
  // The start is already within a radius of the wall's line, so contact is at fraction 0 unless it
  // lies past an end, where only the corner can be met.
  if (e.across >= -q.radius) {
    if (e.along < 0) return sweep_to_corner(q, 0);
    if (e.along > e.length) return sweep_to_corner(q, 1);
  } else if (e.move_across == 0) {
    at = std::clamp(e.along, 0, e.length);
  } else {
    // The fraction at which the centre comes within a radius of the line: radius 20, across -50
    // and move_across 60 give 30 / 60, or 2048.
    fraction = maths::div(maths::shl(-q.radius - e.across, 12), e.move_across);
    at = e.along + ((e.move_along * fraction) >> 12);
    if (at < 0) return sweep_to_corner(q, 0);
    if (at > e.length) return sweep_to_corner(q, 1);
  }
  std::int32_t key = (q.length * fraction) >> 8;
  if (q.hit.found && q.hit.kind == 2) key -= 96;
  // Moving away from the wall is no hit, while sliding parallel to it within the radius still is.
  if (e.move_across < 0) return;
  if (q.hit.found && key >= q.hit.key) return;
  if (!(wall_top(e, at) < q.bottom)) return;
  q.hit = collide::Hit{true, e.who, 1, fraction, (q.length * fraction) >> 8, e.dir_z, -e.dir_x};
}

void collide_with_cylinder(Query& q) {
  const auto& b = q.body;
  if (b.kind <= 1) return;
  const auto mark = [&]() -> std::uint8_t {
    if (b.who.kind == Who::Kind::Body) return b.who.owner < q.body_marks.size() ? q.body_marks[b.who.owner] : 1;
    if (b.who.owner < q.extra_marks.size() && b.who.index < q.extra_marks[b.who.owner].size()) {
      return q.extra_marks[b.who.owner][b.who.index];
    }
    // An owner or row out of range reads as already marked, so it is skipped.
    return 1;
  };
  if (mark() != 0) return;
  // The vertical spans must meet, and merely touching counts.
  if (!(q.top <= b.bottom && q.bottom >= b.top)) return;
  const std::int32_t reach = q.radius + q.length;
  if (b.x < std::min(q.start_x, q.end_x) - reach || b.x > std::max(q.start_x, q.end_x) + reach) return;
  if (b.z < std::min(q.start_z, q.end_z) - reach || b.z > std::max(q.start_z, q.end_z) + reach) return;
  const std::int32_t t = sweep_circle_to_point(q.cos, q.sin, q.length, b.x - q.start_x, b.z - q.start_z, b.radius);
  if (t == 0xFFFF) return;
  // A positive fraction is a contact later in the move and competes for the hit. Zero is an
  // overlap at the start, which only push_out handles, so a query that only sweeps ignores it.
  if (t > 0) {
    if (!q.sweep || q.hard.count != 0) return;
    std::int32_t key = (q.length * t) >> 8;
    if (q.hit.found && q.hit.kind == 2) key -= 96;
    if (q.hit.found && key >= q.hit.key) return;
    q.hit = collide::Hit{true, b.who, 1, t, (q.length * t) >> 8, q.start_x - b.x + ((q.move_x * t) >> 12),
                         q.start_z - b.z + ((q.move_z * t) >> 12)};
    return;
  }
  if (!q.push_out) return;
  const std::int32_t px = q.start_x - b.x, pz = q.start_z - b.z;
  add_blocker(q, b.who, 2, px, pz, b.radius - root(sq(px) + sq(pz)));
}

}  // namespace game::physics::cells
