/*
 * Chooses whom the player aims at. pick_target walks the character slots, measures each live one's
 * aim point from the origin, drops those outside the ordering's area, sorts the rest and returns
 * the first that a cast ray meets. closer_target starts from a target already chosen and looks for
 * a nearer character in almost the same direction. Distances are compared at 1/64 scale. Of the
 * player's record only the aim pitch is written here; storing the returned id is left to the
 * caller.
 */
#include "game/src/corve/aim.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "game/src/physics.hpp"
#include "game/src/world.hpp"

namespace game::corve::aim {

namespace {

std::int64_t sq(std::int64_t v) { return v * v; }

// Health 0 still counts as live; only a negative value drops the slot.
bool candidate(const chars::Character& c) { return c.kind != 0 && c.health >= 0; }

// The flat distance of (dx, dz) through the root at 1/64 scale, in world units.
std::int32_t flat64(std::int32_t dx, std::int32_t dz) {
  // Dropping six bits keeps the squares small, and the sum is capped to fit the 32-bit root. The
  // result is a multiple of 64: dx 700 with dz 0 gives 10, then 640.
  const std::int64_t s = sq(dx >> 6) + sq(dz >> 6);
  return static_cast<std::int32_t>(maths::isqrt(static_cast<std::uint32_t>(std::min<std::int64_t>(s, 0xFFFFFFFF))) << 6);
}

// The elevation of a difference: 1024 level, 0 straight below, 2048 straight above.
std::int32_t elevation(const Point& d) { return maths::atan2(flat64(d[0], d[2]), d[1]); }

std::int32_t folded(std::int32_t a) { return std::abs(maths::wrap_angle(a)); }

struct Candidate {
  std::size_t index = 0;
  std::int32_t e = 0, k = 0, d = 0;
  bool alerted = false;  // flag 0x2: ordered after the others
  Point diff{};
};

}  // namespace

Point aim_point(const chars::Character& c) {
  const auto& v = c.shape.values;
  return {maths::add(c.position[0], v[6]), maths::add(c.position[1], v[3]), maths::add(c.position[2], v[7])};
}

// A dead character is passed over even when its id matches, so a held target that dies is no
// longer found.
std::optional<std::size_t> slot_with(const world::World& world, std::int32_t id) {
  const auto& slots = world.chars.slots;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (candidate(slots[i]) && slots[i].id == id) return i;
  }
  return std::nullopt;
}

Found pick_target(world::World& world, const Point& O, std::uint16_t v, std::uint32_t r, std::int32_t t) {
  auto& c = world.corve;
  const maths::Sines sines = world.data->tables.sine;
  const std::int32_t h = c.heading(), a = c.aim_heading;
  // Orderings 1 and 2 step to another target, so they skip the held one instead of keeping it.
  const bool keeps = t == 0 || t >= 3;
  std::optional<std::size_t> held;
  if (c.target.present) held = slot_with(world, c.target.id);
  const std::int64_t limit = sq(static_cast<std::int64_t>(r / 64));
  std::vector<Candidate> list;
  for (std::size_t i = 0; i < world.chars.slots.size(); ++i) {
    const auto& s = world.chars.slots[i];
    if (!candidate(s)) continue;
    const Point P = aim_point(s);
    const Point d{maths::sub(P[0], O[0]), maths::sub(P[1], O[1]), maths::sub(P[2], O[2])};
    const std::int32_t g = maths::atan2(d[0], d[2]);
    std::int32_t k = 0, D = 0;
    if (t <= 2) {
      const std::int64_t reach = sq(maths::sub(O[0], P[0]) >> 6) + sq(maths::sub(O[1], P[1]) >> 6) +
                                 sq(maths::sub(O[2], P[2]) >> 6);
      if (reach > limit || folded(g - h) > v) continue;
      if (t == 0) {
        // Brings the difference into -2047 to 2048: g 100 and h 4000 give 196, the short way
        // across zero.
        k = ((g - h + 2047) & 0xFFF) - 2047;
      } else {
        if (held == i) continue;
        const std::int32_t q = (g - a) & 0xFFF;
        if (t == 1) {
          if (q > 2048) continue;
          k = q;
        } else {
          // Lets through bearings from the aim down to 2047 below it: a 1000 and g 900 give q
          // 3996, so k is -100. The sort then takes the largest k, the one closest to the aim.
          if (((a - g) & 0x800) != 0) continue;
          k = q > 2048 ? q - 4096 : q;
        }
      }
    } else {
      // Here v is a distance, not an angle. The area is a circle around the point v ahead, and
      // height plays no part in it.
      const std::int32_t fx = maths::add(O[0], maths::mul(maths::sin(sines, h), v) >> 12);
      const std::int32_t fz = maths::add(O[2], maths::mul(maths::cos(sines, h), v) >> 12);
      if (sq(maths::sub(fx, P[0]) >> 6) + sq(maths::sub(fz, P[2]) >> 6) > limit) continue;
      k = ((g - h + 2047) & 0xFFF) - 2047;
      if (t >= 4) D = flat64(d[0], d[2]);
    }
    const std::int32_t e = elevation(d);
    // The held target wins as soon as it passes the area test, with no ray cast and no comparison,
    // so it is kept behind cover or when another would sort first.
    if (keeps && held == i) {
      c.aim.pitch = static_cast<std::int16_t>(e);
      return {true, s.id};
    }
    list.push_back({i, e, k, D, (s.flags & 0x2) != 0, d});
  }
  // Each place takes the best of the rest; the earlier wins a tie.
  const auto better = [&](const Candidate& x, const Candidate& y) {
    if (x.alerted != y.alerted) return !x.alerted;
    switch (t) {
      case 1: return x.k < y.k;
      case 2: return x.k > y.k;
      // A character exactly on the heading has k 0, so its product is 0 and it goes first at
      // whatever distance.
      case 4: return sq(x.d >> 6) * std::abs(x.k) < sq(y.d >> 6) * std::abs(y.k);
      case 5: return x.d < y.d;
      default: return std::abs(x.k) < std::abs(y.k);
    }
  };
  for (std::size_t p = 0; p < list.size(); ++p) {
    std::size_t best = p;
    for (std::size_t q = p + 1; q < list.size(); ++q) {
      if (better(list[q], list[best])) best = q;
    }
    std::swap(list[p], list[best]);
  }
  // Rays are cast in order of preference until one succeeds. When none does, the pitch keeps its
  // former value.
  for (const Candidate& x : list) {
    if (ray_reaches(world, O, x.diff, x.index)) {
      c.aim.pitch = static_cast<std::int16_t>(x.e);
      return {true, world.chars.slots[x.index].id};
    }
  }
  return {};
}

Closer closer_target(world::World& world, const Point& O, std::int32_t present, std::int32_t id) {
  if (present != 1) return {};
  const auto target = slot_with(world, id);
  if (!target) return {};
  const Point T = aim_point(world.chars.slots[*target]);
  const Point d0{maths::sub(T[0], O[0]), maths::sub(T[1], O[1]), maths::sub(T[2], O[2])};
  const std::int32_t h0 = maths::atan2(d0[0], d0[2]), e0 = elevation(d0);
  // The target itself gets no ray test, so the answer is found even when it is hidden.
  Closer best{true, id, static_cast<std::int16_t>(e0), static_cast<std::int16_t>(h0)};
  std::int32_t nearest = flat64(d0[0], d0[2]);
  for (std::size_t j = 0; j < world.chars.slots.size(); ++j) {
    const auto& s = world.chars.slots[j];
    if (j == *target || !candidate(s)) continue;
    const Point P = aim_point(s);
    const Point d{maths::sub(P[0], O[0]), maths::sub(P[1], O[1]), maths::sub(P[2], O[2])};
    const std::int32_t h = maths::atan2(d[0], d[2]);
    // 227 of the 4096 steps in a turn is about 20 degrees, to either side.
    if (folded(h - h0) > 227) continue;
    const std::int32_t C = flat64(d[0], d[2]);
    // Each accepted character shrinks this bound: after one at 3200, another at 4000 is skipped
    // before its ray is cast. An equal distance still passes, so the later slot wins.
    if (C > nearest) continue;
    const std::int32_t e = elevation(d);
    if (std::abs(e - e0) >= 228) continue;
    if (!ray_reaches(world, O, d, j)) continue;
    best = {true, s.id, static_cast<std::int16_t>(e), static_cast<std::int16_t>(h)};
    nearest = C;
  }
  return best;
}

bool ray_reaches(world::World& world, const Point& origin, const Point& vector, std::size_t n) {
  const std::vector<physics::Body> bodies = physics::bodies(world);
  // Every character slot that has a body; the player casts, so he is left out.
  std::vector<std::size_t> list;
  // Body j is taken to be character slot j, with the player's body last; the comparison with n
  // below relies on that order.
  for (std::size_t j = 0; j + 1 < bodies.size(); ++j) {
    if (bodies[j].kind != 0 && bodies[j].shape != nullptr && bodies[j].shape->kind != 0) list.push_back(j);
  }
  const auto placed = world.map.chunks.placed();
  const physics::Space space{world.data->tables.sine, placed, &world.map.chunks, bodies};
  physics::RayHit hit;
  physics::Physics::cast(hit, world.map.physics, space, false, 0, origin, vector, std::move(list));
  return hit.hit && hit.body == n;
}

}  // namespace game::corve::aim
