/*
 * Moves a body through the map's chunks, its solid boxes and the other bodies, and finds the floor
 * below a point. A wanted move is first slowed and pushed, then run through a Query for at most
 * two passes; each pass turns its contacts into an advance, and the floor is read from the first.
 * The marks kept in Physics must line up with the placed chunks before a Query is built. Factors
 * and sines count 4096 as one, a full turn is 4096, y grows downward, and queries hold positions
 * in units 16 times coarser than the bodies'.
 */
#include "game/src/physics.hpp"

#include <algorithm>
#include <cstdlib>

#include "game/src/physics/collide.hpp"
#include "game/src/world.hpp"

namespace game::physics {

namespace {

using collide::Arc;
using collide::Query;

std::int32_t sq(std::int32_t v) { return maths::mul(v, v); }
std::int32_t root(std::int32_t v) { return static_cast<std::int32_t>(maths::isqrt(static_cast<std::uint32_t>(v))); }
// Wraps an angle difference into -2048 … 2047, so that near and far sides of zero compare
// properly: 3000 becomes -1096.
std::int32_t s12(std::int32_t a) { return ((a + 2048) & 0xFFF) - 2048; }

// Movers whose walls over open or missing floor stand taller.
bool tall_walls(std::int32_t kind) { return kind == 1 || kind == 4 || kind == 5 || kind == 12; }

// Movers that keep their own height over a narrow raised spot or a hole's edge.
bool minds_ledges(std::int32_t kind) {
  switch (kind) {
    case 1: case 4: case 5: case 6: case 7: case 8: case 9: case 11: case 12: case 16: case 18: return true;
    default: return false;
  }
}

// The slope factor: a climb shortens the flat step by the rise.
std::int32_t slope_factor(const Query& q) {
  // A result of 4096 leaves the move whole. That holds when the floor at the end is the best one
  // already found, or lies lower than the bottom after the vertical move.
  if (q.best_y == 7680) return 4096;
  const std::int32_t e = q.ground == 12 ? 0x800 : q.floor_at(q.end_x, q.end_z);
  if (e == q.best_y) return 4096;
  if (e > q.bottom + q.move_y) return 4096;
  // Flat length over slanted length: a length of 300 with a rise of 400 gives 300/500, about 2457
  // of 4096.
  return maths::div(maths::shl(q.length, 12), root(sq(e - q.bottom) + sq(q.length)));
}

// The pieces of one pass: what it advances and what it leaves for the next.
struct Step {
  std::int32_t ax = 0, az = 0;  // the advance
  std::int32_t rx = 0, rz = 0;  // the remaining move
};

// Advances to the first hit and leaves the part of the remaining move that runs along the wall.
// With dx 1000, dz 400, a hit at 2048 and a normal of (-4096, 0), the advance is (484, 200) and
// (0, 200) remains for the next pass.
Step free_move(const Query& q, std::int32_t dx, std::int32_t dz, std::int32_t s, const maths::Sines& sines) {
  (void)sines;
  Step st;
  // The caller has already scaled dx and dz by s, so a hit at a fraction beyond s lies past the
  // shortened move and does not stop it.
  if (!q.hit.found || q.hit.fraction > s) {
    st.ax = dx, st.az = dz;
    return st;
  }
  const std::int32_t t = q.hit.fraction;
  const std::int32_t ux = (dx * static_cast<std::int64_t>(t)) >> 12, uz = (dz * static_cast<std::int64_t>(t)) >> 12;
  // A zero contact vector has no length to divide by; the -1 pair stands in and scales the
  // remaining move down to almost nothing.
  std::int32_t nx = -1, nz = -1;
  if (q.hit.contact_x != 0 || q.hit.contact_z != 0) {
    const std::int32_t len = root(sq(q.hit.contact_x) + sq(q.hit.contact_z));
    nx = maths::div(maths::shl(q.hit.contact_x, 12), len);
    nz = maths::div(maths::shl(q.hit.contact_z, 12), len);
  }
  // Steps back from the wall by 16 on each axis where the normal has at least about a third of its
  // length, so the next pass does not start right on the contact.
  st.ax = ux + (nx >= 0x556 ? 16 : nx <= -0x556 ? -16 : 0);
  st.az = uz + (nz >= 0x556 ? 16 : nz <= -0x556 ? -16 : 0);
  const std::int32_t rest_x = dx - ux, rest_z = dz - uz;
  // The signed length of the rest along the tangent (nz, -nx); the part heading into the wall is
  // dropped here.
  const std::int32_t along = static_cast<std::int32_t>((static_cast<std::int64_t>(rest_x) * nz - static_cast<std::int64_t>(rest_z) * nx) >> 12);
  st.rx = static_cast<std::int32_t>((static_cast<std::int64_t>(nz) * along) >> 12);
  st.rz = static_cast<std::int32_t>((static_cast<std::int64_t>(-nx) * along) >> 12);
  return st;
}

// Resolves the contacts of a pass into one advance; nothing remains.
Step contact_move(const Query& q, std::int32_t dx, std::int32_t dz, const maths::Sines& sines) {
  // Arc angles run from +x towards +z, so cosine goes with x and sine with z. collide_character
  // measures its headings the other way round, with sine for x; the two must not be mixed.
  const std::int32_t a = q.length >= 1 ? maths::atan2(q.sin, q.cos) : 0;
  Arc free;
  std::int32_t depth = 0;
  Arc t;
  if (q.hard.count != 0 && q.near_arc.count != 0) {
    t = q.hard;
    cells::merge(t, q.near_arc.start, q.near_arc.end);
  } else if (q.hard.count != 0) {
    t = q.hard;
  } else {
    t = q.near_arc;
  }
  free = q.hard;
  depth = q.hard_depth;
  // Bodies take part when no wall arc exists, or when an edge of the wall arc lies within about a
  // quarter turn of the heading. Otherwise the walls alone decide the way out.
  const bool body_counts = (q.hard.count == 0 && q.near_arc.count == 0) ||
                           (s12(t.end - a) >= -1024 && s12(t.end - a) <= 1023) ||
                           (s12(t.start - a) >= -1024 && s12(t.start - a) <= 1024);
  if (q.bodies.count != 0 && body_counts) {
    if (free.count == 0) {
      free = q.bodies;
    } else {
      cells::merge(free, q.bodies.start, q.bodies.end);
    }
    depth = std::max(depth, q.body_depth);
  }
  // Near contacts shape the arc but bring no depth of their own; when they stand alone the push is
  // the smallest one, 32.
  if (q.near_arc.count != 0) {
    if (free.count == 0) {
      free = q.near_arc;
      depth = 0;
    } else {
      cells::merge(free, q.near_arc.start, q.near_arc.end);
    }
  }
  Step st;
  // An arc that starts where it ends leaves no direction open, so the body stays where it is for
  // this pass.
  if (free.start == free.end) return st;
  depth = std::min(depth, 14);
  // The push grows from 32 at depth 0 to 256 at depth 14; a depth of 3 gives 80.
  const std::int32_t push = std::min(16 * depth + 32, 256);
  // The plain mean points the wrong way for an arc across zero, hence the half turn: 3900 to 300
  // gives 2100 + 2048, which wraps to 52.
  const std::int32_t middle = ((free.start + free.end) / 2 + (free.end < free.start ? 2048 : 0)) & 0xFFF;
  const std::int32_t px = (push * maths::cos(sines, middle)) >> 12, pz = (push * maths::sin(sines, middle)) >> 12;
  const std::int32_t rx = dx - px, rz = dz - pz;
  st.ax = px, st.az = pz;
  if (rx == 0 && rz == 0) return st;
  const std::int32_t direction = maths::atan2(rz, rx);
  const std::int32_t span = (free.end - free.start) & 0xFFF;
  const std::int32_t rel = (direction - free.start) & 0xFFF;
  // The rest points into the open arc, so it is added back and the advance comes out as exactly
  // dx, dz.
  if (rel <= span) {
    st.ax += rx, st.az += rz;
    return st;
  }
  // Halfway through the blocked part, measured from the arc's start, decides which edge is nearer.
  // With a span of 1000 it is 2548: a rel of 1500 slides along the end, 3000 along the start.
  const std::int32_t gap_middle = (span + 4096) / 2;
  const std::int32_t to = rel <= gap_middle ? free.end : free.start;
  const std::int32_t c = maths::cos(sines, to), s = maths::sin(sines, to);
  const std::int64_t projection = (static_cast<std::int64_t>(rx) * c + static_cast<std::int64_t>(rz) * s) >> 12;
  // A negative projection would drag the body backwards along the edge, so then only the push
  // remains.
  if (projection > 0) {
    st.ax += static_cast<std::int32_t>((projection * c) >> 12);
    st.az += static_cast<std::int32_t>((projection * s) >> 12);
  }
  return st;
}

// The bodies j meets in a pass, each as the query's current body.
void collide_bodies(Query& q, const Space& space, std::size_t mover, const std::vector<std::size_t>& others,
                    bool first) {
  const Body& m = space.bodies[mover];
  for (std::size_t j : others) {
    const Body& b = space.bodies[j];
    const auto& v = b.shape->values;
    const bool wider = m.shape->kind > b.shape->kind;
    // The mover's radius is added to the other's, so the mover itself can be tested as a point.
    // The mover with the greater shape kind gets 15 less and comes slightly closer.
    q.body = collide::Cylinder{{collide::Who::Kind::Body, static_cast<std::uint32_t>(j), 0},
                               maths::add(b.x, v[8]) >> 4,
                               maths::add(b.z, v[9]) >> 4,
                               maths::add(b.y, v[0]) >> 4,
                               maths::add(b.y, v[1]) >> 4,
                               q.radius + (v[4] >> 4) - (wider ? 15 : 0),
                               b.shape->kind};
    // Marks are cleared in the first pass only; the second works on those handed over from it.
    if (first && j < q.body_marks.size()) q.body_marks[j] = 0;
    cells::collide_with_cylinder(q);
    for (std::size_t r = 0; r < b.shape->extras.size(); ++r) {
      const chars::ShapeRow& row = b.shape->extras[r];
      // An extra row's x, z and y are used as they stand, without the body's position added.
      q.body = collide::Cylinder{{collide::Who::Kind::Extra, static_cast<std::uint32_t>(j), static_cast<std::uint32_t>(r)},
                                 row.x >> 4,
                                 row.z >> 4,
                                 maths::add(row.y, row.top) >> 4,
                                 maths::add(row.y, row.bottom) >> 4,
                                 q.radius + (row.radius >> 4) - (wider ? 15 : 0),
                                 row.kind};
      if (first && j < q.extra_marks.size() && r < q.extra_marks[j].size()) q.extra_marks[j][r] = 0;
      cells::collide_with_cylinder(q);
    }
  }
}

}  // namespace

// Returns the checks with entry k belonging to placed chunk k. An unchanged list is returned
// untouched, so repeated calls within one move keep the entries in place; after a change,
// references to single entries no longer hold.
std::vector<Check>& Physics::checks_for(Physics& physics, std::span<const map::chunks::PlacedChunk> placed) {
  auto& checks = physics.checks;
  const auto same = [](const Check& c, const map::chunks::PlacedChunk& p) {
    return c.name == p.name && c.origin_x == p.origin_x && c.origin_z == p.origin_z;
  };
  if (checks.size() == placed.size() && std::equal(checks.begin(), checks.end(), placed.begin(), same)) return checks;
  std::vector<Check> old = std::move(checks);
  std::vector<Check> fresh;
  fresh.reserve(placed.size());
  for (const auto& p : placed) {
    auto found = std::find_if(old.begin(), old.end(), [&](const Check& c) { return same(c, p); });
    // A chunk that stays placed keeps its marks even if its index changes. The taken entry is
    // replaced by the last one and dropped, so no old entry is used twice.
    if (found != old.end()) {
      fresh.push_back(std::move(*found));
      *found = std::move(old.back());
      old.pop_back();
    } else {
      fresh.push_back(Check{std::string(p.name),
                            std::vector<std::uint8_t>(p.collision->edges.size() + p.collision->posts.size(), 0), 0,
                            p.origin_x, p.origin_z});
    }
  }
  checks = std::move(fresh);
  return checks;
}

// Runs a query without length or bodies against just the chunk under the point. If there is no
// chunk or no usable height, the height stays at its default and only the ground value may tell
// more.
void Physics::ground_at(Ground& out, Physics& physics, const Space& space, std::int32_t x, std::int32_t z) {
  out = Ground{};
  const map::chunks::Under under = space.under(x, z);
  if (under.answer == 1) return;
  auto& checks = checks_for(physics, space.placed);
  Query q = Query::make(space, checks, physics.flags, 0, 0, 0, x, 0, z, 0, 0, 0, 0, false, {});
  q.floor = true;
  if (under.answer == 0) collide::collide_with_chunk(q, under.placed);
  if (q.no_height == 1 || q.ground == 12) {
    out.ground = q.no_height == 1 ? 0 : q.ground;
    return;
  }
  out.height = maths::shl(q.floor_at(x >> 4, z >> 4), 4);
  out.tilt_x = static_cast<std::int16_t>(q.tilt_x);
  out.tilt_z = static_cast<std::int16_t>(q.tilt_z);
  out.ground = q.ground;
}

// Reports the allowed move in out and leaves the body itself unmoved. The index must name a body
// with a shape, as both are used unchecked. Status is 0 for an untouched move, 1 when something
// was met or no chunk lies below, and -1 when no direction was free.
void Physics::collide_character(Collided& out, Physics& physics, const Space& space, std::size_t i, std::int32_t dx,
                                std::int32_t dy, std::int32_t dz) {
  out = Collided{};
  const Body& body = space.bodies[i];
  const chars::Shape& shape = *body.shape;
  const auto& v = shape.values;
  const maths::Sines sines = space.sines;
  if (space.under(body.x, body.z).answer == 1) {
    out.status = 1;
    return;
  }
  const std::int32_t cx = maths::add(body.x, v[8]), cz = maths::add(body.z, v[9]), cy = maths::sub(body.y, 81);
  const std::vector<std::size_t> others = collide::collidable(space.bodies, i, true);

  // Other bodies ahead slow the move, the smaller ones the larger.
  if (shape.kind != 5) {
    std::int32_t factor = 4096;
    const std::int32_t a = maths::atan2(dx, dz);
    for (std::size_t j : others) {
      const Body& b = space.bodies[j];
      const auto& w = b.shape->values;
      if (!(b.shape->kind > 1 && b.shape->kind < shape.kind)) continue;
      // Slots 0 and 1 of the shape values are the top and bottom offsets, so this asks whether the
      // two columns overlap in height.
      if (!(b.y + w[0] <= cy + v[1] && cy + v[0] <= b.y + w[1])) continue;
      const std::int32_t ox = maths::sub(maths::add(b.x, w[8]), cx), oz = maths::sub(maths::add(b.z, w[9]), cz);
      if (maths::flat_length(ox, oz) > v[4] + 409 + w[4]) continue;
      const std::int32_t c = maths::cos(sines, maths::atan2(ox, oz) - a);
      // Only bodies ahead slow the move, and the cap is reached well before head-on. One straight
      // ahead takes 1638 of 4096, or 2457 for kind 10; two together would leave 820, which the
      // lower limit raises to 1638.
      const std::int32_t reduction = std::min(std::max(0, (c * 6144) >> 12), b.kind == 10 ? 0x999 : 0x666);
      factor -= reduction;
    }
    factor = std::max(factor, 0x666);
    dx = static_cast<std::int32_t>((static_cast<std::int64_t>(dx) * factor) >> 12);
    dz = static_cast<std::int32_t>((static_cast<std::int64_t>(dz) * factor) >> 12);
  }

  // The map's solid boxes push the body out and can hold it under them.
  for (const Box& box : physics.boxes) {
    const std::int32_t t = -maths::mul(box.height, 4096) / 2;
    // The box bars what is higher than t - 6144. A body whose top stays at or below that line
    // passes beneath it.
    if (!(dy + cy + v[0] + 6144 < t)) continue;
    const std::int32_t px = cx + dx, pz = cz + dz;
    const std::int32_t x0 = maths::mul(4096, box.x), x1 = maths::mul(4096, maths::add(box.x, box.width));
    const std::int32_t z0 = maths::mul(4096, box.z), z1 = maths::mul(4096, maths::add(box.z, box.depth));
    const std::int32_t ox = px < x0 ? px - x0 : px > x1 ? px - x1 : 0;
    const std::int32_t oz = pz < z0 ? pz - z0 : pz > z1 ? pz - z1 : 0;
    const std::int32_t larger = std::max(std::abs(ox), std::abs(oz));
    if (larger >= v[4]) continue;
    // Large offsets are squared in coarser units to keep the squares within 32 bits, at the cost
    // of the low four bits.
    const std::int32_t d = larger > 0x3FFF ? root(sq(ox >> 4) + sq(oz >> 4)) << 4 : root(sq(ox) + sq(oz));
    if (d == 0) {
      // The centre is inside the box, so there is no side to push towards. Under a high enough box
      // the body is instead pressed down, by at most 409 per call, and the line is reported as its
      // ceiling.
      if (t < -0xE800) {
        dy = std::max(dy, std::min(t - 6144 - (cy + v[0]), 409));
        out.ceiling = t - 6144;
      }
      break;
    }
    if (d < v[4]) {
      // The overlap is undone by at most 409 per call: radius 1000 at distance 700 pushes 300, at
      // distance 400 only 409. Later boxes already see the changed move.
      const std::int32_t push = std::min(v[4] - d, 409);
      const std::int32_t angle = maths::atan2(ox, oz);
      dx += (push * maths::sin(sines, angle)) >> 12;
      dz += (push * maths::cos(sines, angle)) >> 12;
    }
  }

  // One query over the chunks and the bodies, at most two passes.
  auto& checks = checks_for(physics, space.placed);
  const bool tall = tall_walls(body.kind);
  std::int32_t total_x = 0, total_z = 0;
  std::int32_t move_x = dx, move_z = dz;
  bool stuck = false;
  Query floor_query;
  Query q = Query::make(space, checks, physics.flags, move_x, dy, move_z, cx, cy, cz, v[1], v[0], v[4], shape.kind,
                        tall, space.bodies);
  for (int pass = 0; pass < 2; ++pass) {
    q.sweep = q.length != 0;
    q.push_out = q.floor = pass == 0;
    q.keep_stamp = pass >= 1;
    for (std::size_t c = 0; c < space.placed.size(); ++c) collide::collide_with_chunk(q, c);
    // Remembered across both passes, because a later status of 0 or 1 must not hide that the walls
    // left no way out.
    if (q.hard.count != 0 && q.hard.start == q.hard.end) stuck = true;
    collide_bodies(q, space, i, others, pass == 0);
    // Must follow the collision calls, since it reads the ground and best height they leave in the
    // query.
    const std::int32_t s = slope_factor(q);
    move_x = static_cast<std::int32_t>((static_cast<std::int64_t>(move_x) * s) >> 12);
    move_z = static_cast<std::int32_t>((static_cast<std::int64_t>(move_z) * s) >> 12);
    const bool contacts = q.hard.count != 0 || q.bodies.count != 0;
    const Step st = contacts ? contact_move(q, move_x, move_z, sines) : free_move(q, move_x, move_z, s, sines);
    total_x += st.ax, total_z += st.az;
    // Only the first pass looks for the floor, and q is replaced below, so its result is copied
    // here.
    if (pass == 0) floor_query = q;
    if (pass == 1) {
      out.status = 1;
      break;
    }
    if (!contacts && q.near_arc.count == 0 && !q.hit.found) {
      out.status = 0;
      break;
    }
    // The next pass starts at the advanced place with what remains. After contact_move nothing
    // remains, so it only tests the new place without a sweep. The height start is unchanged
    // because dy has not been applied to cy.
    Query next = Query::make(space, checks, physics.flags, st.rx, dy, st.rz, cx + total_x, cy, cz + total_z, v[1],
                             v[0], v[4], shape.kind, tall, space.bodies);
    next.body_marks = q.body_marks;
    next.extra_marks = q.extra_marks;
    if (!contacts && q.near_arc.count == 0) {
      next.bump(q.hit.who);
    } else {
      // The arc's count can be larger than the list of near contacts, so the smaller of the two
      // bounds the loop.
      const std::size_t n = std::min<std::size_t>(q.near.size(), q.near_arc.count);
      for (std::size_t k = 0; k < n; ++k) next.bump(q.near[k]);
    }
    q = std::move(next);
    move_x = st.rx, move_z = st.rz;
  }
  out.dx = total_x;
  out.dy = dy;
  out.dz = total_z;

  // The floor under the new place, from the first pass.
  const Query& f = floor_query;
  if (f.no_height == 1) {
    out.floor = NO_FLOOR;
    out.ground = 0;
  } else if (f.ground == 12) {
    // Both cases report NO_FLOOR; the ground value 12 keeps them apart for the ledge step below.
    out.floor = NO_FLOOR;
    out.ground = 12;
  } else {
    out.floor = maths::shl(f.floor_at((cx + total_x) >> 4, (cz + total_z) >> 4), 4);
    out.tilt_x = static_cast<std::int16_t>(f.tilt_x);
    out.tilt_z = static_cast<std::int16_t>(f.tilt_z);
    out.ground = f.ground;
  }
  if (stuck) out.status = -1;

  // The player squeezed without a free direction slips toward the lower side.
  if (out.status == -1 && body.health > 0 && body.group == 1) {
    // Samples the floor in 16 directions, one unit of 4096 away. Every angle shares the low four
    // bits of the facing.
    std::array<std::int32_t, 16> heights{};
    const std::int32_t first_angle = body.facing & 0xF;
    for (int k = 0; k < 16; ++k) {
      const std::int32_t angle = first_angle + 256 * k;
      Ground g;
      ground_at(g, physics, space, body.x + maths::sin(sines, angle), body.z + maths::cos(sines, angle));
      heights[static_cast<std::size_t>(k)] = g.height;
    }
    const auto lowest = std::max_element(heights.begin(), heights.end());
    const auto highest = std::min_element(heights.begin(), heights.end());
    const int first = static_cast<int>(lowest - heights.begin());
    // Floors lower than this count as the low side. The limit is midway between the extremes, but
    // never more than 409 above the body.
    const std::int32_t middle = std::max((*lowest + *highest) >> 1, body.y - 409);
    int last = first;
    while (last + 1 < first + 16 && heights[static_cast<std::size_t>((last + 1) % 16)] > middle) ++last;
    // The middle of the run of low samples, wrapped to one turn: first 15 and last 18 give 33 *
    // 128 = 4224, which becomes 128.
    const std::int32_t angle = ((first + last) * 128) & 0xF80;
    out.dx += maths::sin(sines, angle) >> 4;
    out.dz += maths::cos(sines, angle) >> 4;
    out.status = 1;
  }

  // Ledges: a hole's edge or a narrow raised spot under the centre.
  if (minds_ledges(body.kind) && (out.ground == 12 || out.floor < body.y - 0x800)) {
    const std::int32_t px = body.x + out.dx, pz = body.z + out.dz;
    int higher = 0;
    std::optional<Ground> solid;
    // Nine probes go once round a circle of radius 0x333 about the new place; the last one with a
    // ground other than 12 supplies the height at a hole's edge.
    for (int k = 0; k < 9; ++k) {
      const std::int32_t a = 0x1D3 * k;
      Ground g;
      ground_at(g, physics, space, px + ((0x333 * maths::sin(sines, a)) >> 12),
                pz + ((0x333 * maths::cos(sines, a)) >> 12));
      if (g.ground != 12) solid = g;
      if (g.height < body.y - 0x800) ++higher;
    }
    if (out.ground == 12) {
      if (solid) out.floor = solid->height;
    } else if (higher <= 2) {
      // At most two high probes mean the raised spot is narrow, so the body keeps its height. With
      // three or more the raised floor stands.
      out.floor = body.y;
    }
  }
}

void fill_boxes(Physics& physics, std::span<const records::maps::Trigger> boxes, std::int32_t x, std::int32_t z) {
  physics.boxes.clear();
  for (const auto& b : boxes) {
    // Keeps boxes within 0xFFFF of the point: x 10 with size 2 accepts -24575 to 114687. The sums
    // are 64-bit so that scaling by 4096 cannot overflow. collide_character sees only what the
    // latest call kept.
    const std::int64_t x0 = std::int64_t{b.x} * 4096 - 0xFFFF, x1 = (std::int64_t{b.x} + b.size_x) * 4096 + 0xFFFF;
    const std::int64_t z0 = std::int64_t{b.z} * 4096 - 0xFFFF, z1 = (std::int64_t{b.z} + b.size_z) * 4096 + 0xFFFF;
    if (x < x0 || x > x1 || z < z0 || z > z1) continue;
    physics.boxes.push_back(Box{b.x, b.z, static_cast<std::int32_t>(b.size_x), static_cast<std::int32_t>(b.size_z),
                                static_cast<std::int32_t>(b.height)});
  }
}

// A slot's index is also its body's index, and the body of group 1 comes last, at slots.size().
// The shapes are pointers into the world, so the list must not outlive a change to the slots.
std::vector<Body> bodies(const world::World& world) {
  std::vector<Body> out;
  out.reserve(world.chars.slots.size() + 1);
  for (const auto& s : world.chars.slots) {
    out.push_back(Body{&s.shape, s.kind, s.health, s.position[0], s.position[1], s.position[2], s.rotation[1], 0});
  }
  const auto& c = world.corve;
  out.push_back(Body{&c.shape, 1, c.health, c.x, c.y, c.z, c.angles[1], 1});
  return out;
}

Ground ground_among_bodies(world::World& world, std::int32_t x, std::int32_t z) {
  const auto placed = world.map.chunks.placed();
  const auto list = bodies(world);
  const Space space{world.data->tables.sine, placed, &world.map.chunks, list};
  Ground g;
  Physics::ground_at(g, world.map.physics, space, x, z);
  return g;
}

std::optional<std::int32_t> ground_at(world::World& world, std::int32_t x, std::int32_t z) {
  const auto placed = world.map.chunks.placed();
  const Space space{world.data->tables.sine, placed, &world.map.chunks, {}};
  Ground g;
  Physics::ground_at(g, world.map.physics, space, x, z);
  // The sentinel becomes an empty result, so a caller cannot mistake it for a height.
  if (g.height == NO_FLOOR) return std::nullopt;
  return g.height;
}

}  // namespace game::physics

namespace game::physics::collide {

// Lists the bodies that i can meet, group 0 before group 1 and by index within each. Null shapes
// are dropped here, which lets the callers use the listed shapes unchecked.
std::vector<std::size_t> collidable(std::span<const Body> bodies, std::size_t i, bool exclude_light) {
  std::vector<std::size_t> out;
  if (i >= bodies.size()) return out;
  const Body& me = bodies[i];
  if (me.kind == 0 || me.shape == nullptr || me.shape->kind == 0 || (me.shape->kind == 1 && exclude_light)) return out;
  for (std::uint8_t group : {0, 1}) {
    for (std::size_t j = 0; j < bodies.size(); ++j) {
      const Body& b = bodies[j];
      if (b.group != group || j == i || b.kind == 0 || b.shape == nullptr) continue;
      const std::int8_t d = b.shape->kind;
      if (d == 0 || (d == 1 && exclude_light)) continue;
      // A mover of shape kind 4 ignores kinds up to 3 when light ones are excluded; the reverse
      // pair still meets, so the relation is not symmetric.
      if (exclude_light && me.shape->kind == 4 && d <= 3) continue;
      out.push_back(j);
    }
  }
  return out;
}

}  // namespace game::physics::collide
