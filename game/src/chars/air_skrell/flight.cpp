/*
 * Fills the shared steering channels and turns them into motion. A steering routine takes its
 * bearing to a point and loads the move, fall, facing and head channels. After that, step brings
 * the stored speeds toward the channel targets, moves the slot along its facing and moves it again
 * by the decaying push. Both moves pass through hit_walls, apply_move and bump in that order, as
 * each needs the result of the one before. Speeds and distances are 12-bit fixed point, a full
 * turn is 4096, and y grows downward, so a negative climb means rising.
 */
#include "game/src/chars/air_skrell/common.hpp"
#include "game/src/chars/queries.hpp"
#include "game/src/physics.hpp"

namespace game::chars::air_skrell::flight {

using namespace detail;

namespace {

// LANDED marks the touchdown alone: the next apply_move that starts on the ground without rising
// clears it. BLOCKED stands for walls only, although apply_move also returns true for a landing.
constexpr std::uint32_t BLOCKED = 1u << 31, LANDED = 1u << 30, RESTING = 1u << 29;

std::int32_t length3(const Point& v) {
  const std::int64_t x = v[0], y = v[1], z = v[2];
  return q12_root(static_cast<std::uint32_t>(((x * x) >> 12) + ((y * y) >> 12) + ((z * z) >> 12)));
}

Point scaled(const Point& v, std::int32_t f) { return {q12(v[0], f), q12(v[1], f), q12(v[2], f)}; }

// The climb row of the steering routines.
void climb_row(world::World& w, Moves moves, std::size_t slot, std::int32_t climb) {
  // The statuses tested first override the climb. Otherwise climb is the wanted y minus the
  // present one, so above 204 the slot has to sink and from -205 down it has to rise. In between,
  // entry 15 is loaded with the remaining way as its braking distance, so the height settles
  // instead of swinging about the goal.
  const std::uint8_t s = slot_of(w, slot).anim.status;
  if (s == 45) load(w, FALL, moves, 17);
  else if (s == 54 || s == 55) load(w, FALL, moves, 18);
  else if (climb > 204) load(w, FALL, moves, 14);
  else if (climb <= -205) load(w, FALL, moves, 16);
  else load_braked(w, FALL, moves, 15, climb);
}

std::int32_t half_clamped(std::int32_t turn) { return std::clamp(turn / 2, -682, 682); }

// The turn from the facing toward the target's heading.
std::int32_t turn_to_target_point(world::World& w, std::size_t slot) {
  const Fields& f = fields(w, slot);
  return turn_to(slot_of(w, slot), f.target[0], f.target[2]);
}

// One tilt axis: its speed brakes toward a fixed rate over the dead-zoned way.
void tilt(world::World& w, Channel ch, std::int16_t& angle, std::int16_t& speed, std::int32_t target, std::int32_t dt) {
  // Inside the dead zone d is 0, so the target speed is 0 and the axis comes to rest. Outside it
  // the speed heads for 1365 either way. The channel is written as well, so it shows what was
  // used.
  const std::int32_t d = dead_zone(target - angle);
  channel(w, ch) = {1, 5461, d > 0 ? 1365 : d < 0 ? -1365 : 0, d};
  speed = s16(brake(dt, speed, 5461, channel(w, ch)[TARGET], d));
  angle = s16(angle + q12(speed, dt));
}

}  // namespace

// The approach without the cut: no distance is short enough to brake against.
static std::int32_t plain(std::int32_t dt, std::int32_t value, std::int32_t rate, std::int32_t target) {
  // The speed that can still stop within a distance is only worked out when the distance is below
  // square / two_r, which is at most 2^30 in size, so this value can never trigger it.
  return brake(dt, value, rate, target, 0x7FFFFFFF);
}

// Moves value toward target by at most |rate| · dt and never past it. When the remaining distance
// is too short to stop from the target speed, the target is first lowered to √(2 · rate ·
// distance). The signs of rate and distance are ignored; the direction comes from target. A rate
// of 0 leaves value as it is.
std::int32_t brake(std::int32_t dt, std::int32_t value, std::int32_t rate, std::int32_t target, std::int32_t distance) {
  if (rate == 0) return value;
  const std::int64_t r = std::llabs(std::int64_t{rate});
  if (target != 0) {
    const std::int64_t d = std::llabs(std::int64_t{distance});
    const std::int32_t square = maths::mul(target, target) & ~0xFFF;
    // With rate 5461 and target 1365, two_r is 10922 and the square 1859584, so braking starts
    // below a distance of 170. At distance 100, v is 266 and the target drops to about 1043.
    const std::int32_t two_r = s32(2 * r);
    // A 2r of 0 cuts nothing: it would divide by zero.
    if (two_r != 0 && d < square / two_r) {
      const auto v = static_cast<std::uint32_t>((d * two_r) >> 12);
      // At least 1, so that the slot still creeps toward its goal when the root comes out as 0.
      const std::int32_t cut = std::max(1, q12_root(v));
      target = target < 0 ? -cut : cut;
    }
  }
  const std::int64_t step = (r * dt) >> 12;
  if (value > target) return s32(std::max<std::int64_t>(std::int64_t{value} - step, target));
  return s32(std::min<std::int64_t>(std::int64_t{value} + step, target));
}

Bearing bearing(world::World& world, std::size_t slot, const Point& point) {
  const Character& c = slot_of(world, slot);
  Bearing b;
  b.distance = distance_to(c, point[0], point[2]);
  b.turn = turn_to(c, point[0], point[2]);
  b.height = route::flying_height(world, slot, point[1], b.distance);
  // Taken from the routed flying height and not from the point's own y, so steering on climb
  // follows what route allows there.
  b.climb = maths::sub(b.height, slot_of(world, slot).position[1]);
  return b;
}

std::int32_t hover_toward_target(world::World& world, Moves moves, std::size_t slot) {
  const Bearing b = bearing(world, slot, fields(world, slot).target);
  // Braking distance 0 cuts a target speed that needs any braking way down to 1, so the slot stops
  // travelling and only climbs and turns.
  load_braked(world, MOVE, moves, 7, 0);
  climb_row(world, moves, slot, b.climb);
  turn_row(world, moves, 35, b.turn);
  head_toward(world, slot, half_clamped(b.turn));
  return b.height;
}

void fly_to_waypoint(world::World& world, Moves moves, std::size_t slot) {
  const Bearing b = bearing(world, slot, fields(world, slot).waypoint);
  // Full travel needs the waypoint within an eighth of a turn of the facing and further off than
  // the slot's radius plus 204. Otherwise the slot takes the entries of hovering on the spot and
  // turns first, which keeps it from circling a near point.
  const bool ahead = b.turn >= -512 && b.turn <= 511 && b.distance > slot_of(world, slot).shape.values[4] + 204;
  load_braked(world, MOVE, moves, ahead ? 5 : 7, b.distance);
  climb_row(world, moves, slot, b.climb);
  turn_row(world, moves, ahead ? 33 : 35, b.turn);
  head_toward(world, slot, half_clamped(b.turn));
}

void glide_toward_target(world::World& world, Moves moves, std::size_t slot) {
  const Bearing b = bearing(world, slot, fields(world, slot).target);
  // No braking distance is set, so a glide doesn't slow down as it nears the target.
  load(world, MOVE, moves, 6);
  climb_row(world, moves, slot, b.climb);
  turn_row(world, moves, 34, b.turn);
  head_toward(world, slot, half_clamped(b.turn));
}

void turn_to_target(world::World& world, Moves moves, std::size_t slot) {
  const std::int32_t turn = turn_to_target_point(world, slot);
  load_braked(world, MOVE, moves, 7, 0);
  load_braked(world, FALL, moves, 15, 0);
  turn_row(world, moves, 35, turn, true);
  head_toward(world, slot, half_clamped(turn));
}

void glance_at_target(world::World& world, Moves moves, std::size_t slot) {
  const std::int32_t turn = turn_to_target_point(world, slot);
  load(world, MOVE, moves, 7);
  load(world, FALL, moves, 20);
  // The brake mark and distance stay as they were. That is harmless to the result, because brake
  // looks at the distance only when the target is not 0.
  channel(world, FACING)[TARGET] = 0;
  channel(world, FACING)[RATE] = move(moves, 35).rate;
  head_toward(world, slot, turn / 4);
}

Walls hit_walls(world::World& world, std::span<const records::maps::PostureShape> shapes, std::size_t slot,
                const Point& step) {
  Character& c = slot_of(world, slot);
  const std::uint32_t flags = fields(world, slot).flags;
  // The choice follows the order of stance(), so held or dying wins over the flags. Row 99 lies
  // outside the table and gives an empty shape when no stance bit is set.
  std::size_t row = 99;
  if (held_or_hurt(world, slot)) row = 0;
  else if (flags & (1u << 17)) row = 4;
  else if (flags & (1u << 18)) row = 1;
  else if (flags & (1u << 19)) row = 2;
  else if (flags & (1u << 20)) row = 3;
  const records::maps::PostureShape shape = row < shapes.size() ? shapes[row] : records::maps::PostureShape{};
  // The character's shape is changed only for the query below and must be put back afterwards,
  // since other code reads its radius and height.
  const Shape kept = c.shape;
  c.shape.values[1] = shape.bottom;
  c.shape.values[8] = c.shape.values[9] = 0;
  if (c.move_speed != 0) {
    c.shape.values[4] = 1638;
    // A moving slot is tested with radius 1638, pushed forward so that its front still reaches the
    // posture's radius: for radius 3000 the offset is 1362. Moving backward turns the offset by
    // half a turn. A radius below 1638 gives offset 0.
    const std::int32_t off = std::max<std::int32_t>(shape.radius, 1638) - 1638;
    const std::int32_t h = c.move_speed < 0 ? c.heading + 2048 : c.heading;
    c.shape.values[8] = s16((detail::sin(world, h) * off) >> 12);
    c.shape.values[9] = s16((detail::cos(world, h) * off) >> 12);
  } else {
    c.shape.values[4] = shape.radius;
  }
  physics::Collided out;
  with_space(world, slot, 0, [&](QuerySpace& q) {
    physics::Physics::collide_character(out, q.physics, q.space(), q.asker, step[0], step[1], step[2]);
    return 0;
  });
  slot_of(world, slot).shape = kept;
  Walls w{out.status != 0, out.dx, out.dy, out.dz};
  const Character& after = slot_of(world, slot);
  const std::int32_t y = after.position[1];
  const std::int32_t h =
      ground_height(world, maths::add(after.position[0], w.dx), maths::add(after.position[2], w.dz));
  if ((flags & (1u << 17)) && !held_or_hurt(world, slot)) {
    // A smaller y is higher, so this refuses a sideways move onto ground above the slot's own
    // position. In the other stances only a sinking move onto ground more than 2048 above is
    // refused.
    if (h < y) w.dx = w.dz = 0;
  } else if (w.dy > 0 && std::int64_t{h} < std::int64_t{y} - 2048) {
    w.dx = w.dz = 0;
  }
  // The lowest four bits are ignored, so tiny rounding by the collision does not count. Setting dx
  // and dz to 0 above shows up here as well, as long as the step was larger than that.
  if (((w.dx ^ step[0]) & ~0xF) != 0 || ((w.dz ^ step[2]) & ~0xF) != 0) w.blocked = true;
  return w;
}

bool apply_move(world::World& world, std::size_t slot, const Walls& move, const Point& velocity, Point& out) {
  Character& c = slot_of(world, slot);
  Fields& f = fields(world, slot);
  c.position[0] = maths::add(c.position[0], move.dx);
  c.position[2] = maths::add(c.position[2], move.dz);
  bool blocked = move.blocked;
  if (blocked) {
    const std::int32_t dt = world.clock.delta_time;
    // Turns the distance really covered back into a speed: with dt 128, t is 131072 and a move of
    // 100 becomes 3200, which over the same dt gives 100 again. The -1 avoids dividing by a dt of
    // 0.
    const std::int32_t t = dt != 0 ? 0x1000000 / dt : -1;
    if (move.dx == 0 && move.dz == 0) out[0] = out[2] = 0;
    else out[0] = q12(move.dx, t), out[2] = q12(move.dz, t);
    f.flags |= BLOCKED;
  } else {
    out[0] = velocity[0];
    out[2] = velocity[2];
    f.flags &= ~BLOCKED;
  }
  const std::int32_t h = ground_height(world, c.position[0], c.position[2]);
  shared(world).ground_below = h;
  Character& s = slot_of(world, slot);
  Fields& g = fields(world, slot);
  if (s.shape.kind != 0) {
    const std::int32_t y = s.position[1];
    // A slot above the ground, or rising from it, moves freely until the step would reach the
    // ground, where it is set down and the vertical speed ends. One already on or below the ground
    // and not rising is just held at ground level.
    if (move.dy < 0 || y < h) {
      if (std::int64_t{y} + move.dy < h) {
        s.position[1] = maths::add(y, move.dy);
        out[1] = velocity[1];
        g.flags &= ~LANDED;
      } else {
        s.position[1] = h;
        out[1] = 0;
        g.flags |= LANDED;
        blocked = true;
      }
    } else {
      s.position[1] = h;
      out[1] = 0;
      g.flags &= ~LANDED;
    }
  } else {
    out[1] = 0;
  }
  return blocked;
}

Point bump(world::World& world, std::size_t slot, const Point& step, bool blocked) {
  if (!blocked) return {0, 0, 0};
  Character& c = slot_of(world, slot);
  const std::int32_t l = length3(step);
  // Works on the length of a single step. At length 32768 the damage grows by 12288, k is 1024 and
  // r is a quarter of the step, 8192 long, of which about four fifths go into the push. Between
  // 20480 and 24576 there is damage but no push.
  c.damage = maths::add(c.damage, std::max(l - 20480, 0));
  const std::int32_t k = l == 0 ? 0 : s32((std::int64_t{std::max(l, 24576) - 24576} * 4096) / l);
  const Point r = scaled(step, k);
  if (r != Point{0, 0, 0}) {
    for (int i = 0; i < 3; ++i) c.push[i] = maths::add(c.push[i], q12(r[i], 3276));
  }
  return r;
}

void step(world::World& world, const records::maps::AirSkrellTables& tables, std::size_t slot) {
  const std::int32_t dt = world.clock.delta_time;
  AirSkrells& a = shared(world);
  // These shared bits describe one frame only and have to be cleared before anything below or
  // later in the frame sets them.
  a.flags = s32(static_cast<std::uint32_t>(a.flags) & ~(0x1u | 0x2u | 0x8u | 0x20u | RESTING | BLOCKED));
  {
    Character& c = slot_of(world, slot);
    Fields& f = fields(world, slot);
    for (Channel ch : {MOVE, FALL}) {
      auto& k = channel(world, ch);
      std::int32_t& v = ch == MOVE ? c.move_speed : c.fall_speed;
      if (k[BRAKE]) {
        // The mark is used up, so a frame without a new braked load falls back to the plain
        // approach instead of braking against an old distance.
        k[BRAKE] = 0;
        v = brake(dt, v, k[RATE], k[TARGET], k[DISTANCE]);
      } else {
        v = plain(dt, v, k[RATE], k[TARGET]);
      }
    }
    auto& turn = channel(world, FACING);
    f.turn_speed[1] = s16(turn[BRAKE] ? brake(dt, f.turn_speed[1], turn[RATE], turn[TARGET], turn[DISTANCE])
                                      : plain(dt, f.turn_speed[1], turn[RATE], turn[TARGET]));
    c.rotation[1] = s16((c.rotation[1] + q12(f.turn_speed[1], dt)) & 0xFFF);
    std::int32_t pitch = 0, roll = 0;
    // Only a pure glide leans. Sinking at 4096 gives pitch -81, and turning at 1024 gives roll
    // 153. In other stances both targets are 0, so the body levels out.
    if (stance_code(f) == 8) {
      pitch = std::clamp((-81 * c.fall_speed) >> 12, -512, 512);
      roll = std::clamp((f.turn_speed[1] * 614) >> 12, -512, 512);
    }
    tilt(world, PITCH, c.rotation[0], f.turn_speed[0], pitch, dt);
    tilt(world, ROLL, c.rotation[2], f.turn_speed[2], roll, dt);
    const auto& head = channel(world, HEAD);
    f.head_turn_speed = s16(brake(dt, f.head_turn_speed, head[RATE], head[TARGET], head[DISTANCE]));
    f.head_turn = s16(f.head_turn + q12(f.head_turn_speed, dt));
    c.heading = c.rotation[1];
  }
  // The move along the facing.
  {
    Character& c = slot_of(world, slot);
    const Point v{q12(c.move_speed, detail::sin(world, c.rotation[1])), c.fall_speed,
                  q12(c.move_speed, detail::cos(world, c.rotation[1]))};
    const Point s = scaled(v, dt);
    const Walls w = hit_walls(world, tables.moving_shapes, slot, s);
    const bool blocked = apply_move(world, slot, w, v, a.velocity);
    // Taking back the resulting speed ends the fall on landing; otherwise it would go on building
    // up on the ground.
    slot_of(world, slot).fall_speed = a.velocity[1];
    Fields& f = fields(world, slot);
    // The bound corresponds to a ground speed of about 2867, measured after collisions, so a
    // glider stuck at a wall counts as resting too.
    const bool slow = square_sum(a.velocity[0], a.velocity[2]) < 2007;
    if (!held_or_hurt(world, slot) && stance_code(f) == 8 && slow) f.flags |= RESTING;
    else f.flags &= ~RESTING;
    a.bounce = bump(world, slot, s, blocked);
  }
  // The carried push and this frame's.
  {
    Character& c = slot_of(world, slot);
    Fields& f = fields(world, slot);
    Point p{maths::mul(c.push[0], 3), maths::mul(c.push[1], 3), maths::mul(c.push[2], 3)};
    // Cleared before the second bump, so what that adds is carried to the next frame, while the
    // first bump's push is already in p.
    c.push = {0, 0, 0};
    Point vec{0, 0, 0};
    if (f.push_speed != 0) {
      vec[1] = q12(f.push_speed, detail::sin(world, f.push_pitch));
      const std::int32_t h = q12(f.push_speed, detail::cos(world, f.push_pitch));
      const std::int32_t along = h < 0 ? f.push_heading + 2048 : f.push_heading;
      const std::int32_t m = h < 0 ? -h : h;
      vec[0] = q12(m, detail::sin(world, along));
      vec[2] = q12(m, detail::cos(world, along));
    }
    if (length3(p) != 0) {
      for (int i = 0; i < 3; ++i) vec[i] = maths::add(vec[i], p[i]);
    }
    if (vec == Point{0, 0, 0}) {
      f.push_speed = 0;
      f.push_pitch = 0;
      f.push_heading = c.rotation[1];
    } else {
      const Point s = scaled(vec, dt);
      const Walls w = hit_walls(world, tables.moving_shapes, slot, s);
      const bool blocked = apply_move(world, slot, w, vec, a.push_velocity);
      a.push_bounce = bump(world, slot, s, blocked);
      Fields& g = fields(world, slot);
      g.push_heading = s16(maths::atan2(vec[0], vec[2]));
      g.push_pitch = s16(maths::atan2(vec[1], ground_distance(vec[0], vec[2])));
      // The push is stored as speed and two angles and loses 6 · dt per frame, 768 at dt 128,
      // until it reaches 0. The wanted vector is kept here, not the one shortened by a wall.
      g.push_speed = std::max(length3(vec) - 6 * dt, 0);
    }
  }
  // The head may not rise above a ceiling box.
  Character& c = slot_of(world, slot);
  // Larger y is lower, so taking the maximum presses the slot down under the ceiling. It runs last
  // so that neither move can undo it.
  const std::int32_t ceiling = ground::ceiling_at(world, c.position[0], c.position[2]);
  c.position[1] = std::max<std::int32_t>(c.position[1], maths::sub(ceiling, c.shape.values[0]));
}

}  // namespace game::chars::air_skrell::flight
