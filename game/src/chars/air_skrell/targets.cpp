/*
 * Chooses where a creature should go next: beside a point, at its head target, at the player's
 * edge, away from a threat or ahead of a moving player. Nearly all routines end in one helper that
 * stores the point and plans a route to it; the spawn routine just returns its point. Angles run
 * 4096 to a turn, with sine along x and cosine along z, and lengths have 12 fraction bits. Smaller
 * y is higher, so heights above ground are subtracted.
 */
#include "game/src/chars/air_skrell/common.hpp"
#include "game/src/chars/queries.hpp"
#include "game/src/physics.hpp"

namespace game::chars::air_skrell::targets {

using namespace detail;

namespace {

void set_target(world::World& w, std::size_t slot, const Point& t) {
  // The planner is handed no point, so the target has to be stored before the call.
  fields(w, slot).target = t;
  route::plan_route(w, slot);
}

// A random point within `radius` of (x, z): two draws.
std::array<std::int32_t, 2> near_point(world::World& w, std::int32_t x, std::int32_t z, std::int32_t radius) {
  const std::uint32_t r1 = draw(w), r2 = draw(w);
  // The first draw scales the radius: 2048 out of 4096 gives half. The product is unsigned and
  // stays within 32 bits for radii up to 1048576. Distance, not area, is drawn evenly, so points
  // crowd toward the centre.
  const auto reach = static_cast<std::int32_t>((static_cast<std::uint32_t>(radius) * static_cast<std::uint32_t>(bits12(r1))) >> 12);
  const std::int32_t angle = bits12(r2);
  return {maths::add(x, q12(reach, detail::sin(w, angle))), maths::add(z, q12(reach, detail::cos(w, angle)))};
}

std::int32_t air_floor(world::World& w, std::size_t slot, std::int32_t x, std::int32_t z) {
  // The minimum is the higher of the two grounds, so a target over a pit is still measured from
  // the creature's own ground level.
  return std::min(ground_height(w, x, z), fields(w, slot).ground_height);
}

}  // namespace

void target_ground_toward(world::World& world, std::size_t slot, std::int32_t distance, std::int32_t angle) {
  const Character& c = slot_of(world, slot);
  // The angle is absolute; the creature's own facing is not added.
  const std::int32_t x = maths::add(c.position[0], q12(distance, detail::sin(world, angle)));
  const std::int32_t z = maths::add(c.position[2], q12(distance, detail::cos(world, angle)));
  set_target(world, slot, {x, ground_height(world, x, z), z});
}

void target_ground_near(world::World& world, std::size_t slot, std::int32_t x, std::int32_t z, std::int32_t radius) {
  const auto p = near_point(world, x, z, radius);
  set_target(world, slot, {p[0], ground_height(world, p[0], p[1]), p[1]});
}

void target_ground_at_head_target(world::World& world, std::size_t slot) {
  const Point h = fields(world, slot).head_target;
  set_target(world, slot, {h[0], ground_height(world, h[0], h[2]), h[2]});
}

void target_air_near(world::World& world, std::size_t slot, std::int32_t x, std::int32_t z, std::int32_t radius) {
  const auto p = near_point(world, x, z, radius);
  const std::int32_t floor = air_floor(world, slot, p[0], p[1]);
  set_target(world, slot, {p[0], capped(world, maths::sub(floor, lift(world))), p[1]});
}

void target_air_at_head_target(world::World& world, std::size_t slot) {
  const Point h = fields(world, slot).head_target;
  // Uses a fixed height of 6963, about 1.7 units, instead of `lift`.
  set_target(world, slot, {h[0], capped(world, maths::sub(air_floor(world, slot, h[0], h[2]), 6963)), h[2]});
}

void target_corve_edge(world::World& world, std::size_t slot) {
  const Character& c = slot_of(world, slot);
  const auto& p = world.corve;
  // The angle runs from the player to the creature, so the point lies on the player's outline on
  // the creature's side.
  const std::int32_t a = maths::atan2(maths::sub(c.position[0], p.x), maths::sub(c.position[2], p.z));
  const std::int32_t r = p.shape.values[4];
  const std::int32_t x = maths::add(p.x, q12(r, detail::sin(world, a))), z = maths::add(p.z, q12(r, detail::cos(world, a)));
  set_target(world, slot, {x, ground_height(world, x, z), z});
}

Point toward_spawn(world::World& world, std::size_t slot, std::int32_t distance) {
  const auto* entry = spawn_entry(world, slot_of(world, slot).spawn_point);
  Point s{entry ? entry->x : 0, 0, entry ? entry->z : 0};
  s[1] = ground_height(world, s[0], s[2]);
  const Character& c = slot_of(world, slot);
  const std::int32_t l = distance_between(s[0], s[2], c.position[0], c.position[2]);
  const std::uint32_t a = angles_to(world, s, c.position);
  // Turns the line from the spawn point by a random -683 to 682, about 60 degrees either way; a
  // draw of 2048 leaves it straight.
  const std::int32_t o = heading_of(a) + ((rand12(world) * 1365 - 2795520) >> 12);
  // Half of what the creature's distance exceeds `distance` by: 40960 against 8192 gives 16384
  // from the spawn point. A creature nearer than `distance` gets a negative value, which puts the
  // point on the far side.
  const std::int32_t t = s32((std::int64_t{l} - distance) / 2);
  return {maths::add(s[0], q12(t, detail::sin(world, o))), s[1], maths::add(s[2], q12(t, detail::cos(world, o)))};
}

// Tries directions fanning out from straight away from the head target, keeps the best reachable
// point and returns whether that point is nearer to the head target than the creature is now.
bool target_evasive(world::World& world, std::size_t slot) {
  const Point h = fields(world, slot).head_target;
  const Point self = slot_of(world, slot).position;
  const std::int32_t l = maths::atan2(maths::sub(self[0], h[0]), maths::sub(self[2], h[2]));
  const std::int32_t m = distance_between(h[0], h[2], self[0], self[2]);
  const bool on_ground = !held_or_hurt(world, slot) && on_foot_stance(fields(world, slot));
  const std::uint32_t r1 = draw(world), r2 = draw(world);
  // One length serves all directions: 16384 to 32764, or 4.0 to just under 8.0 units.
  const std::int32_t v = static_cast<std::int32_t>((((r1 >> 18) ^ (r1 >> 17)) & 0x3FFC) | 0x4000);
  const std::int32_t step = (mix16_17(r2) >> 14) & 1 ? -256 : 256;
  bool any = false, closer = false;
  std::int64_t best = 0;
  std::int32_t bx = self[0], by = 0, bz = self[2];
  for (int i = 0; i < 16; ++i) {
    const std::int32_t w = l + i * step;
    // Steps 7, 8 and 9 lie more than 150 degrees from straight away and are skipped, which leaves
    // 13 directions. Step 0 always passes, so a point is always chosen.
    if (std::abs(rel(w - l)) > 1706) continue;
    const std::int32_t x = maths::add(self[0], q12(v, detail::sin(world, w)));
    const std::int32_t z = maths::add(self[2], q12(v, detail::cos(world, w)));
    std::int32_t y = 0;
    if (!on_ground) y = capped(world, maths::sub(std::min(fields(world, slot).ground_height, ground_height(world, x, z)), lift(world)));
    const route::Path e = route::clear_path(world, slot, {x, y, z}, true);
    const std::int32_t em = distance_between(e.x, e.z, h[0], h[2]);
    const std::int64_t score = std::int64_t{em} + 2 * std::int64_t{distance_between(self[0], self[2], e.x, e.z)};
    // A later direction must win by more than 409, so near ties keep the earlier one, which
    // favours straight away and then the side drawn at random.
    if (!any || score > best + 409) {
      any = true;
      best = score;
      bx = e.x;
      bz = e.z;
      by = y;
      closer = em < m;
    }
  }
  set_target(world, slot, {bx, on_ground ? ground_height(world, bx, bz) : by, bz});
  return closer;
}

// Aims where the player will be when the creature arrives, and returns the expected time.
std::int32_t target_intercept(world::World& world, std::size_t slot) {
  const auto& p = world.corve;
  const std::int32_t dt = world.clock.delta_time;
  // The routine's own copies: a prediction never writes the player's motion.
  std::int32_t speed = p.speed;
  std::int32_t heading = static_cast<std::int16_t>(p.move_heading);
  const std::int32_t vx = q12(dt, detail::sin(world, heading) * std::int64_t{speed} / 4096);
  const std::int32_t vz = q12(dt, detail::cos(world, heading) * std::int64_t{speed} / 4096);
  if (dt != 0) {
    physics::Collided out;
    with_space(world, slot, 0, [&](QuerySpace& q) {
      physics::Physics::collide_character(out, q.physics, q.space(), q.corve, vx, 0, vz);
      return 0;
    });
    if (out.status != 0) {
      // When the trial move collides, speed and heading are taken from the distance really
      // covered, so a player pressed against a wall is not led through it. A zero time step skips
      // this, as it divides by `dt`.
      speed = s32(std::int64_t{ground_distance(out.dx, out.dz)} * 4096 / dt);
      heading = maths::atan2(out.dx, out.dz);
    }
  }
  const Character& c = slot_of(world, slot);
  std::int32_t time = 40960, ox = 0, oz = 0;
  const std::int32_t a = rel(heading_to(c, p.x, p.z) - c.rotation[1]);
  // Outside about 60 degrees of its facing the creature gets no lead: the target is the player's
  // present place and the time stays 40960.
  if (a >= -682 && a <= 681) {
    const std::int64_t d = distance_to(c, p.x, p.z);
    // A player moving off along the creature's facing lowers the closing speed. With distance
    // 20480, creature speed 12288 and player speed 4096, closing is 8192, time 10240 and lead
    // 10240. The floor of 4096 prevents a zero or negative divisor.
    const std::int64_t closing =
        std::int64_t{c.move_speed} - ((std::int64_t{speed} * detail::cos(world, c.rotation[1] - heading)) >> 12);
    time = s32(d * 4096 / std::max<std::int64_t>(closing, 4096));
    const std::int32_t lead = q12(speed, time);
    ox = q12(lead, detail::sin(world, heading));
    oz = q12(lead, detail::cos(world, heading));
  }
  const std::int32_t x = maths::add(p.x, ox), z = maths::add(p.z, oz);
  // The greater y is the lower point, so the target is never more than 8192 above the capped air
  // height.
  const std::int32_t y =
      std::max(maths::add(p.y, p.shape.values[0]), maths::sub(capped(world, air_floor(world, slot, x, z)), 8192));
  set_target(world, slot, {x, y, z});
  return time;
}

}  // namespace game::chars::air_skrell::targets
