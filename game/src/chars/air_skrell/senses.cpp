/*
 * Works out whether a Skrell notices Corve by sight, by drawing and by hearing, and where it
 * should look as a result. Sight runs first, because the shared distance and angles are measured
 * to the head target it may have just set. The draw value comes next, since the drawing test
 * scales its reach by it. The outcome is left in the shared state as three bits, with the place to
 * look in the slot's fields.
 */
#include "game/src/chars/air_skrell/common.hpp"
#include "game/src/chars/queries.hpp"
#include "game/src/physics.hpp"

namespace game::chars::air_skrell::senses {

using namespace detail;

namespace {

// Added to both the drawing and hearing radii, so a higher difficulty widens the reach of each.
std::int32_t difficulty_bonus(const world::World& w) {
  return w.save.difficulty < 0 ? 0 : w.save.difficulty == 0 ? 2048 : 4096;
}

bool ray_clear(world::World& w, std::size_t slot, const Point& from, const Point& to) {
  return with_space(w, slot, false, [&](QuerySpace& q) {
    physics::RayHit hit;
    const std::array<std::int32_t, 3> v{maths::sub(to[0], from[0]), maths::sub(to[1], from[1]),
                                        maths::sub(to[2], from[2])};
    // The body list is empty, unlike in the route rays, so no body is handed over as a blocker.
    physics::Physics::cast(hit, q.physics, q.space(), false, 0, from, v, {});
    return !hit.hit;
  });
}

}  // namespace

std::int32_t corve_draw(world::World& world, std::size_t slot) {
  const Character& c = slot_of(world, slot);
  const auto& p = world.corve;
  const std::int32_t d = ground_distance(std::int64_t{p.x} - c.position[0], std::int64_t{p.z} - c.position[2]);
  const std::int32_t near = std::max(0x8000 - d, 0) >> 3;
  const std::int32_t off =
      std::abs(rel(maths::atan2(maths::sub(c.position[0], p.x), maths::sub(c.position[2], p.z)) - p.heading()));
  // Counts only when Corve is near and turned towards the Skrell. At distance 0x4000, near is
  // 2048, so an offset of 500 gives 6192, and an offset above 2048 gives 0.
  const std::int32_t base = near >= off ? (near - off) * 4 : 0;
  if (p.aiming == 0) return base + 2048;
  // While aiming, the capped timer replaces the flat 2048, with 4096 more if this Skrell is the
  // target.
  std::int32_t v = base + std::min(p.aim.aim_timer, 8192);
  if ((p.target.present & 1) && p.target.id == c.id) v += 4096;
  return v;
}

void sense(world::World& world, const records::maps::AirSkrellTables& tables, std::size_t slot) {
  AirSkrells& a = shared(world);
  const auto& p = world.corve;
  // Sight.
  bool saw = false;
  Point head{};
  {
    const Character& c = slot_of(world, slot);
    const Fields& f = fields(world, slot);
    const std::uint8_t light = world.map.light_on;
    std::size_t row;
    // Light bit 1 overrides the Skrell's own condition; otherwise negative health or any of flags
    // 17 to 19 forces row 0, and flag 20 picks row 1.
    if (light & 2) row = (light & 1) ? 2 : 3;
    else if (c.health < 0 || (f.flags & (7u << 17))) row = 0;
    else row = (f.flags >> 20) & 1;
    const records::maps::SkrellSight sight = row < tables.sight.size() ? tables.sight[row] : records::maps::SkrellSight{};
    const std::int32_t angle = rel(heading_to(c, p.x, p.z) - c.rotation[1] - f.head_turn);
    const std::int32_t d = distance_to(c, p.x, p.z);
    head = {p.x, maths::add(p.y, p.shape.values[0]), p.z};
    // The arc follows the turned head, not just the body, and the ray is cast only once angle and
    // range pass.
    if (angle >= -sight.half_arc && angle <= sight.half_arc && d <= sight.range) {
      const Point eye{c.position[0], maths::add(c.position[1], c.shape.values[0]), c.position[2]};
      saw = ray_clear(world, slot, eye, head);
    }
    if (saw) fields(world, slot).head_target = head;
  }
  {
    const Character& c = slot_of(world, slot);
    const Fields& f = fields(world, slot);
    // Measured to the remembered look point, not to Corve, so an unseen Corve leaves the old point
    // in use. Points set by drawing or hearing below come too late for this call.
    a.corve_distance = distance_to(c, f.head_target[0], f.head_target[2]);
    a.corve_angles = static_cast<std::int32_t>(angles_to(world, c.position, f.head_target));
  }
  a.corve_draw = corve_draw(world, slot);
  // Drawing and hearing share one centre ahead of the Skrell.
  const Character& c = slot_of(world, slot);
  Fields& f = fields(world, slot);
  std::size_t r = 0;
  // A choice or intent outside the tables falls back to row 0.
  if (f.choice < tables.drawing_choices.size() && f.intent < tables.drawing_choices[f.choice].entries.size()) {
    r = tables.drawing_choices[f.choice].entries[f.intent];
  }
  const records::maps::SkrellReach reach =
      r < tables.drawing_reach.size() ? tables.drawing_reach[r] : records::maps::SkrellReach{};
  std::int64_t factor = std::int64_t{reach.radius} + difficulty_bonus(world);
  if (c.control_state == 3 || c.control_state == 9) factor += 4096;
  const std::int32_t cx = maths::add(c.position[0], q12(reach.ahead, detail::sin(world, c.rotation[1])));
  const std::int32_t cz = maths::add(c.position[2], q12(reach.ahead, detail::cos(world, c.rotation[1])));
  const std::uint32_t s = square_sum(std::int64_t{p.x} - cx, std::int64_t{p.z} - cz);
  const std::int32_t h = heading_to(c, p.x, p.z);
  const std::int32_t middle = maths::add(p.y, p.shape.values[3]);
  // Compares squares, with the draw scaling the squared reach. A factor of 8192 gives 16384, and a
  // draw of 2048 halves that to 8192.
  const bool was_drawn = std::int64_t{s} <= ((((factor * factor) >> 12)) * a.corve_draw) >> 12;
  if (was_drawn) {
    // The look point lies along Corve's heading at a distance set by the draw, at least 6144,
    // rather than at Corve's real position.
    const std::int32_t rr = std::max(a.corve_draw, 6144);
    f.head_target = {maths::add(c.position[0], q12(detail::sin(world, h), rr)), middle,
                     maths::add(c.position[2], q12(detail::cos(world, h), rr))};
  }
  std::size_t hrow = 1;
  if (f.flags & ((1u << 19) | (1u << 20))) hrow = 2;
  else if (c.anim.status >= 26 && c.anim.status <= 29) hrow = 0;
  const records::maps::SkrellReach hear =
      hrow < tables.hearing_reach.size() ? tables.hearing_reach[hrow] : records::maps::SkrellReach{};
  const std::int32_t n = std::int32_t{p.noise} * 256;
  // Noise scales the hearing radius: a noise of 16 makes n 4096 and keeps it whole, while zero
  // noise shrinks it to nothing.
  const std::int64_t g = ((std::int64_t{hear.radius} + difficulty_bonus(world)) * n) >> 12;
  const bool was_heard = std::int64_t{s} <= ((g * g) >> 12);
  if (was_heard) {
    f.head_target = {maths::add(c.position[0], q12(detail::sin(world, h), n)), middle,
                     maths::add(c.position[2], q12(detail::cos(world, h), n))};
  }
  // Written last so that sight wins over hearing, which has already replaced any point set by
  // drawing.
  if (saw) f.head_target = head;
  a.sensed = (saw ? 4u : 0u) | (was_drawn ? 2u : 0u) | (was_heard ? 1u : 0u);
  a.corve_noise = n;
}

}  // namespace game::chars::air_skrell::senses
