/*
 * Picks where the Skrell heads next. The two target functions store a target in the slot's fields
 * and hand over to plan_route, which tests the straight line with clear_path and, if it is
 * blocked, tries a fan of other headings before storing a waypoint. Smaller y is higher, and 4096
 * stands for one in the fixed-point fractions. Blocked flying paths advance the random generator,
 * so the number and order of clear_path calls affect later draws.
 */
#include <limits>

#include "game/src/chars/air_skrell/common.hpp"
#include "game/src/chars/queries.hpp"
#include "game/src/physics.hpp"

namespace game::chars::air_skrell::route {

using namespace detail;

namespace {

// A walls ray from the Skrell through the map and every body but its own.
physics::RayHit cast_from(world::World& w, std::size_t slot, const Point& from, const Point& along) {
  physics::RayHit hit;
  with_space(w, slot, 0, [&](QuerySpace& q) {
    std::vector<std::size_t> list = physics::collide::collidable(q.bodies, q.asker, true);
    physics::Physics::cast(hit, q.physics, q.space(), true, 0, from, along, std::move(list));
    // The lambda's value is unused here; the result leaves through the captured hit.
    return 0;
  });
  return hit;
}

// The flying fallback's draws: they only advance the generator.
Path fallback(world::World& w, std::size_t slot, const Point& end, std::int32_t height) {
  // One draw if the cap lies above the given height, otherwise two. The endpoint comes back
  // unchanged and marked as not clear.
  if (cap(w) < height) {
    draw(w);
  } else {
    const Character& c = slot_of(w, slot);
    ground_height(w, c.position[0], c.position[2]);
    draw(w);
    draw(w);
  }
  return {false, end[0], end[1], end[2]};
}

}  // namespace

void target_toward(world::World& world, std::size_t slot, std::int32_t distance, std::int32_t angle) {
  const Character& c = slot_of(world, slot);
  const std::int32_t x = maths::add(c.position[0], q12(distance, detail::sin(world, angle)));
  const std::int32_t z = maths::add(c.position[2], q12(distance, detail::cos(world, angle)));
  // The smaller y is the higher floor, so the target clears both the ground there and the stored
  // ground height.
  const std::int32_t floor = std::min(ground_height(world, x, z), fields(world, slot).ground_height);
  const std::int32_t y = capped(world, maths::sub(floor, lift(world)));
  fields(world, slot).target = {x, y, z};
  plan_route(world, slot);
}

void target_by_corve(world::World& world, std::size_t slot) {
  const Character& c = slot_of(world, slot);
  const auto& p = world.corve;
  const std::int32_t d = distance_to(c, p.x, p.z);
  const std::int32_t a = heading_to(c, p.x, p.z);
  const std::int32_t r = rel(a - c.rotation[1]);
  const std::int32_t pr = p.shape.values[4];
  std::int32_t angle = a + 2048;
  // By default the point is on the side of Corve nearest the Skrell. When Corve is more than 682
  // off the facing and not yet close, it moves past Corve, 682 to one side: a = 1000 and r = 1000
  // give 318.
  if (std::abs(r) > 682 && pr + 2 * c.shape.values[4] < d) angle = r > 0 ? a - 682 : a + 682;
  const std::int32_t r2 = rel(angle - p.heading());
  const bool front = r2 >= -1024 && r2 <= 1024;
  const std::int32_t radius = front ? pr / 4 : pr;
  const std::int32_t offset = front ? p.shape.values[0] : p.shape.values[3];
  const std::int32_t x = maths::add(p.x, q12(radius, detail::sin(world, angle)));
  const std::int32_t z = maths::add(p.z, q12(radius, detail::cos(world, angle)));
  const std::int32_t floor = std::min(ground_height(world, x, z), fields(world, slot).ground_height);
  // Taking the larger y stops the target from rising more than 8192 above the capped floor.
  const std::int32_t y = std::max(maths::add(p.y, offset), maths::sub(capped(world, floor), 8192));
  fields(world, slot).target = {x, y, z};
  plan_route(world, slot);
}

std::int32_t flying_height(world::World& world, std::size_t slot, std::int32_t height, std::int32_t distance) {
  const Character& c = slot_of(world, slot);
  const std::int32_t g = ground_height(world, c.position[0], c.position[2]);
  const Fields& f = fields(world, slot);
  const std::int32_t kind = ground_kind(world, f.waypoint[0], f.waypoint[2]);
  std::int64_t b = height;
  // Over these three ground kinds at the waypoint, the requested height stands at any distance.
  if (kind != 0 && kind != 7 && kind != 12) {
    const std::int64_t d = std::min<std::int64_t>(slot_of(world, slot).position[1],
                                                  std::int64_t{std::min(g, fields(world, slot).ground_height)} - 6963);
    // Blends from the requested height to d as distance grows: at 0x8000 the weight is 2048 of
    // 4096, so halfway, and it reaches d at 0xC000.
    if (distance > 0xC000) b = d;
    else if (distance > 0x4000) b = b + ((((std::int64_t{distance} - 0x4000) / 8) * (d - b)) >> 12);
  }
  return capped(world, s32(b));
}

Path clear_path(world::World& world, std::size_t slot, const Point& point, bool flying) {
  const Character& c = slot_of(world, slot);
  const Point p = c.position;
  const std::int32_t top = c.shape.values[0];
  std::int32_t dy = maths::sub(point[1], p[1]);
  // On foot, unless held or hurt, the path is traced level whatever the point's height.
  if (!held_or_hurt(world, slot) && on_foot_stance(fields(world, slot))) dy = 0;
  const Point d{maths::sub(point[0], p[0]), dy, maths::sub(point[2], p[2])};
  const physics::RayHit hit = cast_from(world, slot, p, d);
  Point e{hit.x, hit.y, hit.z};
  const auto [t, ceiling] =
      physics::Physics::trigger_ahead(world.map.physics.boxes, p[0], p[2], maths::sub(e[0], p[0]), maths::sub(e[2], p[2]));
  const std::int64_t head = std::int64_t{e[1]} + top;
  // Climbing with the ceiling still above the head only lowers the endpoint until the head just
  // meets the ceiling; the path is not cut short.
  if (dy < 0 && ceiling < std::int64_t{p[1]} + top) {
    if (head < ceiling) e[1] = maths::sub(ceiling, top);
  } else if (head < ceiling && t < hit.distance) {
    // Cuts the path where the lower ceiling begins. With t = 1000 and a hit distance of 4000, f is
    // 1024, a quarter of d.
    const std::int32_t f = hit.distance != 0 ? s32(std::int64_t{t} * 4096 / hit.distance) : 0;
    for (int i = 0; i < 3; ++i) e[i] = maths::add(p[i], q12(f, d[i]));
    if (!flying) return {false, e[0], e[1], e[2]};
    return fallback(world, slot, e, e[1]);
  }
  // Walking callers return before any fallback, so they never use up a draw.
  if (!flying) return {!hit.hit, e[0], e[1], e[2]};
  if (!hit.hit) return {true, e[0], e[1], e[2]};
  return fallback(world, slot, e, hit.height);
}

void plan_route(world::World& world, std::size_t slot) {
  const Point target = fields(world, slot).target;
  const Point p = slot_of(world, slot).position;
  const std::int32_t facing = slot_of(world, slot).rotation[1];
  const std::int32_t d0 = distance_between(p[0], p[2], target[0], target[2]);
  const std::uint32_t a = angles_to(world, p, target);
  const Path r = clear_path(world, slot, target, true);
  if (r.clear) {
    fields(world, slot).waypoint = {r.x, r.y, r.z};
    return;
  }
  shared(world).flags = s32(static_cast<std::uint32_t>(shared(world).flags) | (1u << 27));
  const std::int32_t turn = rel(heading_of(a) - facing);
  // Already facing the target within 128, so look straight ahead; if the cap is above the
  // obstacle's height, go over it with 6144 to spare.
  if (turn >= -128 && turn <= 128) {
    const physics::RayHit ahead =
        cast_from(world, slot, p, {2 * detail::sin(world, facing), 0, 2 * detail::cos(world, facing)});
    if (ahead.hit && cap(world) < ahead.height) {
      fields(world, slot).waypoint = {ahead.x, maths::sub(ahead.height, 6144), ahead.z};
      return;
    }
  }
  const std::int32_t e0 = distance_between(p[0], p[2], r.x, r.z);
  // Nine headings, 256 apart, centred halfway between the facing and the target. Facing 0 with
  // turn 800 runs from -624 to 1424.
  std::int32_t j = facing + turn / 2 - 1024;
  std::int64_t best = std::numeric_limits<std::int64_t>::max();
  std::int32_t best_turn = 4096;
  Point waypoint = fields(world, slot).waypoint;
  Point last{};
  for (int i = 0; i < 9; ++i, j += 256) {
    const Point candidate{maths::add(p[0], 8 * detail::sin(world, j)), target[1],
                          maths::add(p[2], 8 * detail::cos(world, j))};
    const Path c = clear_path(world, slot, candidate, true);
    last = {c.x, c.y, c.z};
    const std::int32_t e = c.clear ? 0x8000 : distance_between(p[0], p[2], c.x, c.z);
    const std::int32_t g = distance_between(c.x, c.z, target[0], target[2]);
    // Lower is better: a short way left to the target and a long free run both reduce it. With g =
    // 0x4000, d0 = 0x8000 and e0 = 0x4000, a clear run scores 65536 and one stopped at 0x4000
    // scores 131072.
    const std::int64_t score = (std::int64_t{g} * (std::int64_t{d0} + 0x8000 - (std::int64_t{e0} + e))) >> 12;
    const std::int32_t t = std::abs(rel(j - facing));
    // Equal scores go to the heading needing the smaller turn.
    if (score < best || (score == best && t < best_turn)) {
      waypoint = last;
      best = score;
      best_turn = t;
    }
  }
  const std::int64_t da = distance_between(p[0], p[2], waypoint[0], waypoint[2]);
  const std::int64_t db = distance_between(waypoint[0], waypoint[2], target[0], target[2]);
  // Both distances are zero when position, waypoint and target share one ground point; dividing
  // would fail.
  if (da + db == 0) {
    waypoint[1] = target[1];
  } else {
    // Sets the height in proportion to the ground covered. With da = 1000, db = 3000, own y 0 and
    // target y -4000, the waypoint gets -1000.
    const std::int64_t sum = (da * target[1] + ((db * p[1]) & ~std::int64_t{0xFFF})) & ~std::int64_t{0xFFF};
    waypoint[1] = s32(sum / (da + db));
  }
  fields(world, slot).waypoint = waypoint;
  // The returned path is dropped, but a blocked one still draws from the generator. It tests the
  // ninth heading's endpoint, not the chosen waypoint.
  if (da + db != 0) clear_path(world, slot, last, true);
}

}  // namespace game::chars::air_skrell::route
