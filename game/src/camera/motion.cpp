/*
 * Moves the camera one step once its road and mode are decided. `run` picks a target for the goal,
 * steps the goal toward it, lets the eye chase the goal, places the look point and turns the
 * angles toward it, then derives the view, the cut mark and the steady answer. The stages share
 * the Camera record and their order matters: the eye follows the goal already moved, and the
 * angles are measured from the eye already moved. Snap flags replace the springs by jumps for one
 * run and are cleared at its end.
 */
#include "game/src/camera/motion.hpp"

#include <algorithm>
#include <cstdlib>

#include "game/src/anim/bones.hpp"
#include "game/src/data.hpp"

namespace game::camera::motion {

namespace {

using maths::wrap_angle;

// Inclusive bounds in world units. `shrunk` keeps lo <= hi on both axes, which the `std::clamp`
// calls in `run` require.
struct Box {
  std::int32_t lo_x = 0, hi_x = 0, lo_z = 0, hi_z = 0;
};

// A road box (×256) shrunk by 4096 on every side; a side too short for it
// collapses to its middle.
Box shrunk(const RoadArea& a) {
  Box b{a.min_x * 256 + 4096, a.max_x * 256 - 4096, a.min_z * 256 + 4096, a.max_z * 256 - 4096};
  // Example: min_x 0 and max_x 20 give 4096 and 1024, which have crossed, so both bounds become 20
  // * 128 = 2560.
  if (b.lo_x > b.hi_x) b.lo_x = b.hi_x = (a.min_x + a.max_x) * 128;
  if (b.lo_z > b.hi_z) b.lo_z = b.hi_z = (a.min_z + a.max_z) * 128;
  return b;
}

// Unlike `std::clamp`, this has a defined result when the bounds are crossed: with lo 10 and hi 3,
// a value of 5 gives 10 and a value of 20 gives 3.
std::int32_t clamp_low_first(std::int32_t v, std::int32_t lo, std::int32_t hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

// How far a coordinate must move to enter lo..hi (0 inside).
std::int32_t to_enter(std::int32_t c, std::int32_t lo, std::int32_t hi) {
  // The result is signed: for 20..30, a coordinate of 12 gives 8 and one of 35 gives -5.
  if (c < lo) return lo - c;
  if (c > hi) return hi - c;
  return 0;
}

std::int32_t sign(std::int32_t v) { return (v > 0) - (v < 0); }

std::int32_t mul12_32(std::int32_t a, std::int32_t b) { return mul12(a, b); }

// The size class of a road (0..2; larger values count as 2).
std::size_t size_of(const CameraRoad& r) { return std::min<std::size_t>(r.size, 2); }

// The arrival turn's table by map kind 10..14; the last row for the others.
struct TurnRow {
  std::int32_t start, base, swing, side;
};
constexpr std::array<TurnRow, 6> TURN_ROWS = {TurnRow{170, 3481, -2457, -2867}, {512, 3072, -2867, -2457},
                                              {512, 3072, -2867, -2457},       {170, 3481, -2457, -2867},
                                              {170, 3481, -2457, -2867},       {512, 3072, -2867, -2457}};

// An angular spring step: speed grows by `grow` toward d, held to ±max and,
// toward d, to `limit`.
void spring(std::int16_t& speed, std::int32_t d, std::int32_t grow, std::int32_t max, std::int32_t limit) {
  // `limit` applies only while the speed points toward d, so a speed pointing away is braked by
  // `grow` alone. Example: speed 300, d 20, grow 50, max 1000 and limit 60 give 350, then 60.
  // Callers shrink `limit` with d, which slows the turn as it arrives.
  std::int32_t s = speed + sign(d) * grow;
  s = std::clamp(s, -max, max);
  if (d != 0 && sign(s) == sign(d) && std::abs(s) > limit) s = sign(d) * limit;
  speed = static_cast<std::int16_t>(std::clamp(s, -32768, 32767));
}

// A table whose points lie 256 apart, read at a (0 up): the blend of the
// two points around it, its last point from the end of the table on.
template <std::size_t N>
std::int32_t table_at(const std::array<std::int32_t, N>& t, std::int32_t a) {
  // This test also keeps the read of the next point inside the table. Example: a = 300 lies 44/256
  // of the way from t[1] to t[2], so 100 and 356 give 144. Negative angles have no entry; callers
  // pass magnitudes.
  if (a >= static_cast<std::int32_t>((N - 1) * 256)) return t[N - 1];
  const std::int32_t lo = t[static_cast<std::size_t>(a >> 8)];
  const std::int32_t hi = t[static_cast<std::size_t>((a >> 8) + 1)];
  return lo + static_cast<std::int32_t>((std::int64_t{hi - lo} * (a & 255)) >> 8);
}

// For a rotation the transpose is the inverse, which is how `run` gets from world axes into the
// settled frame.
maths::Matrix transposed(const maths::Matrix& m) {
  maths::Matrix t{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) t[r][c] = m[c][r];
  return t;
}


// The angles [pitch, yaw] of `p` seen from the eye in the frame `frame`.
std::array<std::int32_t, 2> angles_of(const maths::Matrix& frame_t, const Point& eye, const Point& p) {
  // Scaling the three differences alike leaves the angles unchanged apart from rounding, and keeps
  // the products small.
  const Point d = rotate_point(frame_t, Point{(p[0] - eye[0]) >> 4, (p[1] - eye[1]) >> 4, (p[2] - eye[2]) >> 4});
  const auto a = maths::vector::to_angles(d[0], d[1], d[2]);
  return {a[0], a[1]};
}

// One step of the jitter the self view adds: a signed byte.
std::int32_t jitter(std::int32_t a, std::int32_t b) {
  // With a and b being cosines within ±4096, the result stays within ±12, a small fraction of a
  // matrix element of 4096.
  return static_cast<std::int8_t>(static_cast<std::uint8_t>(((a + b) >> 1) * 3 >> 10));
}

}  // namespace

std::int32_t length3(std::int32_t a, std::int32_t b, std::int32_t c) {
  const auto mag = [](std::int32_t v) {
    return v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
  };
  const std::uint32_t m = std::max({mag(a), mag(b), mag(c)});
  // The shift brings components below 0x4000000 under 0x4000, so that three squares sum within 32
  // bits. Example: (16384, 0, 0) is shifted by 4 to 1024, and the root is shifted back to 16384.
  // Long vectors lose their lowest bits.
  const int p = m < 0x4000 ? 0 : m < 0x40000 ? 4 : m < 0x400000 ? 8 : 12;
  const std::int32_t sa = a >> p, sb = b >> p, sc = c >> p;
  const auto sum = static_cast<std::uint32_t>(maths::add(maths::add(maths::mul(sa, sa), maths::mul(sb, sb)),
                                                         maths::mul(sc, sc)));
  return maths::shl(static_cast<std::int32_t>(maths::isqrt(sum)), static_cast<unsigned>(p));
}

// The table describes magnitudes only and the sign of u is put back afterwards, so looking up and
// down settle alike. Five points 256 apart cover 0 to 1024, a quarter turn.
std::int32_t settle_pitch(const std::array<std::int32_t, 5>& table, std::int32_t u) {
  const std::int32_t sp = std::clamp(table_at(table, std::abs(u)), 0, 1024);
  return u < 0 ? -sp : sp;
}

Point rotate_point(const maths::Matrix& m, const Point& v) {
  Point out{};
  for (int r = 0; r < 3; ++r) {
    // The sum is formed in 64 bits and shifted once, so it rounds down once instead of for each
    // product.
    out[r] = static_cast<std::int32_t>(
        (std::int64_t{m[r][0]} * v[0] + std::int64_t{m[r][1]} * v[1] + std::int64_t{m[r][2]} * v[2]) >> 12);
  }
  return out;
}

maths::Matrix product(const maths::Matrix& a, const maths::Matrix& b) {
  maths::Matrix out{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out[r][c] = anim::bones::clamped_product(a, b, r, c);
  return out;
}

maths::Matrix yxz(maths::Sines sines, std::int32_t x, std::int32_t y, std::int32_t z) {
  maths::Matrix m{};
  maths::rotation(m, sines, maths::Angles{x, y, z}, 2);
  return m;
}

// Expects `decided` to match the road in force. `road` below is a reference, not a copy, so
// neither the current road nor the road list may change before the return.
bool run(Camera& cam, const data::GameData& data, const Subject& subject, const std::vector<Sighted>& sighted,
         const Inputs& in, const Decided& decided) {
  const maths::Sines sines = data.tables.sine;
  const auto sin = [&](std::int32_t a) { return maths::sin(sines, a); };
  const auto cos = [&](std::int32_t a) { return maths::cos(sines, a); };
  const std::int32_t dt = in.dt;
  const std::int32_t mode = decided.mode;
  const Move& move = decided.move;
  const CameraRoad& road = cam.current_road();
  const std::size_t size = size_of(road);
  const Box area = shrunk(cam.current.area);
  const Point& subj = cam.subject;
  const std::int32_t facing = cam.subject_facing;
  // Kept for the steady test at the end, which compares the whole step's movement.
  const Point eye_at_start = cam.eye;
  const auto angles_at_start = cam.view_angles;

  // 18 … 22: the goal's target and its bounded step.
  Point step{};
  std::int32_t limit = 0;
  bool self_view_step = false;
  // Under a scripted move the step stays zero, so the goal remains where it was put while the eye
  // still follows it.
  if (!(cam.flags & SCRIPTED_MOVE)) {
    Point target = cam.goal;
    if (mode == FIXED) {
      const std::int32_t d = maths::flat_length(subj[0] - cam.eye[0], subj[2] - cam.eye[2]);
      // The lead ahead of the subject fades with distance, and the pieces meet at both ends: 2867
      // up to 6144, about 1433 at 17408, and 0 from 28672 on.
      const std::int32_t lead = d <= 6144    ? 2867
                                : d < 28672 ? mul12_32((28672 - d) * 4096 / 22528, 2867)
                                            : 0;
      const RoadArea& a = cam.current.area;
      const std::int32_t out_x = std::abs(to_enter(subj[0], a.min_x * 256, a.max_x * 256));
      const std::int32_t out_z = std::abs(to_enter(subj[2], a.min_z * 256, a.max_z * 256));
      // Outside the full, unshrunk area the goal falls back by half the larger overshoot: 4000 out
      // in x and 1000 in z give 2000 + 6144 = 8144.
      const std::int32_t back = std::max(out_x, out_z) / 2 + 6144;
      // Road angles count 256ths of a turn, so 64 becomes 1024, a quarter turn.
      const std::int32_t yaw = road.angle_y * 16;
      target[0] = std::clamp(subj[0] + mul12(lead, sin(facing)) - mul12(back, sin(yaw)), area.lo_x, area.hi_x);
      target[2] = std::clamp(subj[2] + mul12(lead, cos(facing)) - mul12(back, cos(yaw)), area.lo_z, area.hi_z);
      target[1] = subj[1];
    } else if (mode == SELF_VIEW) {
      if (cam.flags & SNAP_ANGLES) {
        target = {subj[0], cam.eye_level, subj[2]};
      } else {
        // The goal lies on a circle of 737 around the chest. Both angles, 1592 and 1934 from the
        // facing, exceed a quarter turn, so the point is behind the chest and to one side.
        const std::int32_t a = facing + 1592 + (in.self_view ? 0 : 342);
        target = {cam.chest[0] + mul12(737, sin(a)), cam.chest[1] + 286 + (in.self_view ? 0 : 123),
                  cam.chest[2] + mul12(737, cos(a))};
      }
      if (cam.flags & JUMP_GOAL) cam.goal = target;
      step = cam.basic_step(sines, dt, target, 4096).first;
      // Skips the pace limit, the clear radius and the height rule below; this step is bounded by
      // the fixed 4096 instead.
      self_view_step = true;
    } else if (mode == FOLLOW || mode == YAW_WINDOW) {
      const std::int32_t o = wrap_angle(cam.orbit - (facing + 2048));
      // `o` is how far the orbit lies from straight behind. With little turning it is held at 136
      // on its present side, so the camera doesn't waver across the player's back; in a turn it
      // may pass through the middle. Example: facing 0 and orbit 2100 give o = 52, so the orbit
      // becomes 2184 at rest but stays 2100 while turning fast.
      const std::int32_t offset =
          std::abs(cam.subject_turn_rate) < 228 ? (o >= 0 ? 136 : -136) : std::clamp(o, -136, 136);
      cam.orbit = static_cast<std::uint16_t>((facing + 2048 + offset) & 4095);
      const std::int32_t ox = to_enter(subj[0], area.lo_x, area.hi_x);
      const std::int32_t oz = to_enter(subj[2], area.lo_z, area.hi_z);
      const std::int32_t oy = std::max(std::abs(cam.eye[1] - subj[1]) - 6144, 0);
      const std::int32_t e = length3(oy, ox, oz) >> 4;
      struct Behind {
        std::int32_t base, low, high;
      };
      constexpr std::array<Behind, 3> BEHIND = {Behind{7372, 179, 512}, {8192, 179, 768}, {10240, 512, 1280}};
      const Behind& k = BEHIND[size];
      // The goal draws in as the subject leaves the area or the height gap passes 6144. For size
      // 0, e = 345 gives 7372 - 166 * 5734 / 333 = 4514, between 7372 at 179 and 1638 at 512.
      const std::int32_t b = e <= k.low    ? k.base
                             : e <= k.high ? k.base + (e - k.low) * (1638 - k.base) / (k.high - k.low)
                                           : 1638;
      target[0] = std::clamp(subj[0] + mul12(b, sin(cam.orbit)), area.lo_x, area.hi_x);
      target[2] = std::clamp(subj[2] + mul12(b, cos(cam.orbit)), area.lo_z, area.hi_z);
      target[1] = clamp_low_first(cam.eye_level - 1638, road.min_y * 256, road.max_y * 256);
    } else if (mode == ARRIVAL_TURN) {
      const std::int32_t f0 = cam.turn_facing;
      // Used as they stand when a turn is requested: the goal then lies 5324 behind the turn
      // point, with no sideways part.
      std::int32_t dist = -5324, side = 0;
      if (!cam.turn_request) {
        const bool listed = cam.map_kind >= 10 && cam.map_kind <= 14;
        const TurnRow& row = TURN_ROWS[listed ? static_cast<std::size_t>(cam.map_kind - 10) : 5];
        const std::int32_t g = std::abs(wrap_angle(facing - f0));
        // k stretches the angles from `start` to a half turn over 0..2048, so the sine runs from
        // its peak to its trough. For the first row the distance goes from 3481 - 2457 = 1024 up
        // to 3481 + 2457 = 5938 as the player turns right round.
        const std::int32_t k = 8388608 / (2048 - row.start);
        dist = row.base + mul12(row.swing, sin(mul12(k, std::max(g - row.start, 0)) + 1024));
        side = mul12(row.side, sin(facing - f0));
      }
      const Point& p = cam.turn_point;
      target[0] = p[0] + mul12(dist, sin(f0)) + mul12(side, cos(f0));
      target[1] = p[1];
      target[2] = p[2] + mul12(dist, cos(f0)) - mul12(side, sin(f0));
    }

    if (!self_view_step) {
      // 19, 20.
      if (cam.flags & JUMP_GOAL) cam.goal = target;
      // A fast or turning subject lets the goal move faster. Speed 2000 and turn rate 100 make
      // 6896, which the floor lifts to 9011; speed 8000 with the same rate makes 12896. The move's
      // own maximum still holds.
      const std::int32_t pace =
          std::max(cam.subject_speed + std::abs(cam.subject_turn_rate) * 8 + 4096, std::int32_t{9011});
      limit = mul12(dt, std::min(move.max_speed_xz, pace));
      step = cam.basic_step(sines, dt, target, limit).first;

      // 21. The clear radius keeps the goal off the subject.
      if (mode == FOLLOW && (road.flags & ROAD_NO_CLEAR) == 0) {
        // The distance is tested where the step would end, not where the goal is now.
        const std::int32_t px = cam.goal[0] + step[0], pz = cam.goal[2] + step[2];
        const std::int32_t h = maths::atan2(px - subj[0], pz - subj[2]);
        const std::int32_t a = std::abs(wrap_angle(h - facing));
        std::int32_t r = mul12(table_at(cam.tables.clear_radii, a), size == 0 ? 2867 : 4096);
        // The radius may grow at once but shrinks by at most dt / 2 a step: with dt 68, a fall
        // from 5000 to 3000 starts at 4966. This avoids a sudden drop inward as the angle changes.
        // -1 means there is no earlier radius to shrink from.
        if (cam.clear_radius != -1) r = std::max(r, cam.clear_radius - dt / 2);
        cam.clear_radius = r;
        const std::int32_t distance = maths::flat_length(px - subj[0], pz - subj[2]);
        if (distance < r) {
          const std::int32_t push = r - distance;
          Box box = area;
          // On such a road the push may carry the goal into another flagged area of the same kind.
          // A measured distance below 1 means the point is inside or on the edge; otherwise the
          // fallback area bounds it.
          if (road.flags & ROAD_INSIDE_NEGATIVE) {
            const Found f = cam.nearest_of_kind(false, road.kind, px, pz, true);
            box = shrunk(f.road.listed != 2 && f.measured < 1 ? f.road.area : cam.tables.no_near_road.area);
          }
          step[0] = std::clamp(px + mul12(push, sin(h)), box.lo_x, box.hi_x) - cam.goal[0];
          step[2] = std::clamp(pz + mul12(push, cos(h)), box.lo_z, box.hi_z) - cam.goal[2];
          // The push can exceed what the goal may travel in this step. Cutting it back in the same
          // direction spreads a large push over several steps.
          if (maths::flat_length(step[0], step[2]) > limit) {
            const std::int32_t sh = maths::atan2(step[0], step[2]);
            step[0] = mul12(limit, sin(sh));
            step[2] = mul12(limit, cos(sh));
          }
        }
      }

      // 22. The height rule.
      if (mode == FOLLOW || mode == YAW_WINDOW || mode == FIXED) {
        const std::int32_t l = maths::flat_length(cam.goal[0] - subj[0], cam.goal[2] - subj[2]);
        // 4094, not 4096: the value the second piece reaches at 4915.
        const std::int32_t k = l <= 4914 ? 4094 : l < 28673 ? ((28672 - l) * 706) >> 12 : 0;
        std::int32_t lo, hi;
        const std::int32_t min_y = road.min_y, max_y = road.max_y;
        switch (road.height_mode) {
          // k weighs min_y against max_y, and the >> 4 combines the division by 4096 with the
          // scale of 256. Near the subject case 1 gives almost min_y * 256, and beyond 28672
          // exactly max_y * 256; case 2 is the reverse. Equal bounds force the height.
          case 1: lo = hi = ((k * min_y) >> 4) + ((max_y * (4096 - k)) >> 4); break;
          case 2: lo = hi = ((k * max_y) >> 4) + ((min_y * (4096 - k)) >> 4); break;
          case 3: lo = min_y * 256, hi = max_y * 256; break;
          default: {
            const std::int32_t centre = cam.eye_level - 1024;
            // The free band widens by a quarter of the distance beyond 1228: at 5324 the goal may
            // lie 1024 above or below the centre.
            const std::int32_t reach = std::max(l - 1228, 0) >> 2;
            lo = centre - reach, hi = centre + reach;
          }
        }
        step[1] = clamp_low_first(cam.goal[1] + step[1], lo, hi) - cam.goal[1];
      }
    }
  }

  // 23. The goal moves.
  cam.goal_heading = static_cast<std::uint16_t>(maths::atan2(step[0], step[2]));
  // A step of no time leaves the goal in place and must not divide by dt. A jump still goes
  // through, with its speeds set to zero.
  if (dt == 0 && !(cam.flags & JUMP_GOAL)) {
    cam.goal_speed[0] = cam.goal_speed[2] = 0;
    cam.goal_flat_speed = 0;
  } else {
    for (int i = 0; i < 3; ++i) {
      cam.goal[i] += step[i];
      cam.goal_speed[i] = dt == 0 ? 0 : static_cast<std::int32_t>(std::int64_t{step[i]} * 4096 / dt);
    }
    cam.goal_flat_speed = maths::flat_length(cam.goal_speed[0], cam.goal_speed[2]);
  }

  // 24. The eye follows on a damped spring.
  if (cam.flags & SNAP_EYE) {
    // Taken before the eye moves: once the eye is on the goal there is no direction left to read.
    cam.eye_heading = static_cast<std::uint16_t>(maths::atan2(cam.goal[0] - cam.eye[0], cam.goal[2] - cam.eye[2]));
    cam.eye = cam.goal;
    cam.eye_speed = {};
  } else {
    const std::int32_t dir = maths::atan2(cam.goal[0] - cam.eye[0], cam.goal[2] - cam.eye[2]);
    const std::int32_t sd = sin(dir), cd = cos(dir);
    std::int32_t vx = cam.eye_speed[0], vz = cam.eye_speed[2];
    const std::int32_t a = mul12(move.accel_xz, dt);
    vx += mul12(a, sd);
    vz += mul12(a, cd);
    const std::int32_t speed = maths::flat_length(vx, vz);
    // Only the excess is removed, along the velocity's own heading, so the cap changes the speed
    // but hardly the direction.
    if (speed > move.max_speed_xz) {
      const std::int32_t excess = speed - move.max_speed_xz;
      const std::int32_t hv = maths::atan2(vx, vz);
      vx -= mul12(excess, sin(hv));
      vz -= mul12(excess, cos(hv));
    }
    const std::int32_t D = maths::flat_length(cam.goal[0] - cam.eye[0], cam.goal[2] - cam.eye[2]);
    // The factor is 1638 / 4096, about 0.4 of the acceleration. With an acceleration of 4096 and D
    // = 4505, s = 1638. Within 409 of the goal s is 0, so the approach stops there instead of
    // overshooting.
    const auto per_unit = static_cast<std::int32_t>((std::int64_t{move.accel_xz} * 1717567488) >> 32);
    const std::int32_t s = std::max(0, mul12(per_unit, D - 409));
    std::int32_t along = mul12(vx, sd) + mul12(vz, cd);
    std::int32_t across = mul12(vx, cd) - mul12(vz, sd);
    along = std::min(along, s);
    // Sideways speed is held to half the approach speed and then loses 12 * dt a step, stopping at
    // zero instead of changing sign. Speed away from the goal is not cut here; the acceleration
    // turns it round.
    across = std::clamp(across, -(s / 2), s / 2);
    const std::int32_t calm = 12 * dt;
    across = std::abs(across) <= calm ? 0 : across - sign(across) * calm;
    vx = mul12(along, sd) + mul12(across, cd);
    vz = mul12(along, cd) - mul12(across, sd);
    const std::int32_t dy = cam.goal[1] - cam.eye[1];
    std::int32_t wy = cam.eye_speed[1] + sign(dy) * mul12(dt, move.accel_y);
    const std::int32_t most_y = std::abs(move.max_speed_y);
    wy = std::clamp(wy, -most_y, most_y);
    // The vertical approach slows in proportion to the gap: acceleration 8192 and a gap of 1000
    // allow a speed of 2000.
    const std::int32_t most = static_cast<std::int32_t>((std::int64_t{move.accel_y} * std::abs(dy)) >> 12);
    if (dy != 0 && sign(wy) == sign(dy) && std::abs(wy) > most) wy = sign(dy) * most;
    cam.eye_speed = {vx, wy, vz};
    cam.eye[0] += static_cast<std::int32_t>(std::int64_t{vx} * dt / 4096);
    cam.eye[1] += mul12(wy, dt);
    cam.eye[2] += static_cast<std::int32_t>(std::int64_t{vz} * dt / 4096);
    cam.eye_heading = static_cast<std::uint16_t>(maths::atan2(vx, vz));
  }

  // 25. The look point.
  const std::int32_t w = decided.self_weight;
  // Under a scripted turn the look point stays as it was set, and the self-view weight below has
  // no effect on it.
  if (!(cam.flags & SCRIPTED_TURN)) {
    constexpr std::array<std::int32_t, 3> AHEAD = {11468, 22528, 40960};
    std::int32_t ahead = AHEAD[size];
    std::int32_t y0 = subj[1] - 3276;
    if (cam.creature_near) {
      // The id may have no entry in the list; the plain distance and height then stand.
      const auto it = std::find_if(sighted.begin(), sighted.end(), [&](const Sighted& s) { return s.id == cam.creature_id; });
      if (it != sighted.end()) {
        const std::int32_t cd = cam.creature_distance;
        // Keeps the point short of the creature: a distance of 3481 gives 2048, and from 6963 on
        // the gap is a full 2867. The floor of 1638 keeps the point ahead of the player even when
        // the creature is very close.
        const std::int32_t n = cd - (cd < 6963 ? cd * 2867 / 6963 : 2867);
        ahead = std::min(ahead, std::max(n, 1638));
        std::int32_t height = it->y;
        const auto& kinds = data.tables3d.characters;
        // A kind outside the table keeps the creature's own y, without an offset.
        if (it->kind >= 0 && static_cast<std::size_t>(it->kind) < kinds.size()) {
          const auto& k = kinds[static_cast<std::size_t>(it->kind)];
          if (k.camera_anchor == 1) {
            if (in.floor) height = in.floor(it->x, it->z).value_or(it->y);
          } else if (k.camera_anchor == 2) {
            height = cam.creature_look_height;
          }
          height += k.camera_offset_y * 16;
        }
        // As y grows downward, the minimum takes the higher point. The first bound sinks with
        // distance, so a near creature cannot pull the view far down: at 4096 it is exactly the
        // player's y.
        y0 = std::min(subj[1] + cd / 2 - 2048, height);
      }
    }
    const Point A{subj[0] + mul12(ahead, sin(facing)), y0, subj[2] + mul12(ahead, cos(facing))};
    Point look = cam.look;
    if (mode == SELF_VIEW) {
      look = A;
    } else {
      cam.roll_target = 0;
      const std::int32_t f = size == 2 ? 10240 : 4096;
      if (mode == FIXED) {
        const std::int32_t ax = road.angle_x * 16, ay = road.angle_y * 16;
        // The look point lies 16384 from the eye along the road's pitch and yaw. Clearing the low
        // four bits keeps the offsets multiples of 16, so `angles_of` loses nothing in its >> 4.
        const std::int32_t c = (4 * cos(ax)) & ~15;
        look = {cam.eye[0] + (mul12(c, sin(ay)) & ~15), cam.eye[1] + ((-4 * sin(ax)) & ~15),
                cam.eye[2] + (mul12(c, cos(ay)) & ~15)};
      } else if (mode == YAW_WINDOW) {
        look = {subj[0] + mul12(f, sin(facing)), cam.subject_top + road.look_height * 256,
                subj[2] + mul12(f, cos(facing))};
      } else {
        // Extends the line from the eye through the subject until it is at least 16384 long, or
        // 32768 for size 2. From 10000 away n is 6384. The point therefore does not come too close
        // to the eye when the subject does.
        const std::int32_t n =
            std::max((size == 2 ? 32768 : 16384) - maths::flat_length(subj[0] - cam.eye[0], subj[2] - cam.eye[2]), 0);
        const std::int32_t r = maths::atan2(subj[0] - cam.eye[0], subj[2] - cam.eye[2]);
        look = {subj[0] + mul12(n, sin(r)) + mul12(f, sin(facing)), cam.subject_top + road.look_height * 256,
                subj[2] + mul12(n, cos(r)) + mul12(f, cos(facing))};
      }
      // The weight is Q12: 2048 puts the look point halfway to A, and 4096 puts it on A.
      const std::int32_t t = decided.view_weight;
      if (t != 0) {
        for (int i = 0; i < 3; ++i) look[i] += static_cast<std::int32_t>(std::int64_t{A[i] - look[i]} * t / 4096);
      }
    }

    // 5. The player's own view, by the self-view weight.
    if (w != 0) {
      const auto chest = maths::matrix::to_angles_yxz(subject.chest);
      const std::int32_t p = chest[0], q = chest[1], z0 = chest[2];
      // The elevation of the look point seen from the eye, positive upward, held to about 70
      // degrees either way.
      const std::int32_t m = std::clamp(
          maths::atan2(cam.eye[1] - look[1], maths::flat_length(look[0] - cam.eye[0], look[2] - cam.eye[2])), -796,
          796);
      const std::int32_t c = subject.lower_status;
      const std::int32_t F = facing;
      const bool creature = cam.creature_near != 0;
      // The view takes half the chest's roll by default. Some lower-body statuses take it whole,
      // and 34 and 35 drop it when a creature is near.
      std::int32_t roll = static_cast<std::int16_t>(z0) / 2;
      if (c == 6 || c == 7) roll = z0;
      if (c == 34 || c == 35) roll = creature ? 0 : z0;
      cam.roll_target = static_cast<std::uint16_t>(cam.roll_target + wrap_angle(roll - cam.roll_target) * w / 4096);
      std::int32_t e = F;
      const std::int32_t d = wrap_angle(q - F);
      if ((c & ~3) == 44) {
        e = q;
      } else if (c == 52 || c == 53) {
        // The chest's yaw is followed fully up to 45 and by an eighth beyond it: a difference of
        // 125 gives 45 + 10 = 55, so a wide swing of the body moves the view less.
        e = std::abs(d) <= 45 ? F + d : F + sign(d) * (45 + ((std::abs(d) - 45) >> 3));
      } else if ((c & ~3) == 4 || (c & ~3) == 24) {
        // Here just an eighth of the swing counts: a difference of 400 turns the view by 50, and
        // 113 is the most.
        e = F + std::clamp(d >> 3, -113, 113);
      }
      std::int32_t v, y;
      if (c == 34 || c == 35) {
        y = creature ? F : q + 341;
        v = creature ? -79 + (m >> 1) : p - 91 + (m >> 1);
      } else if (c == 52 || c == 53) {
        y = e, v = p - 91 + (m >> 1);
      } else if (c >= 4 && c <= 7) {
        y = e, v = p + (m >> 1);
      } else if (c >= 24 && c <= 27) {
        // Counts the facing in steps of 128, repeating every half turn. In divisions 0 and 5 the
        // pitch drops by 79 instead of 68.
        const std::int32_t bits = (F >> 7) & 15;
        y = e, v = p - 68 - ((bits == 5 || bits == 0) ? 11 : 0) + (m >> 1);
      } else {
        y = e, v = mul12(m, 2867);
      }
      // Stops about 10 degrees short of vertical. Keeping the length L means the blend below
      // swings the look point round the eye without bringing it nearer.
      const std::int32_t B = std::clamp(v, -910, 910);
      const std::int32_t L = length3(look[0] - cam.eye[0], look[1] - cam.eye[1], look[2] - cam.eye[2]);
      const Point to{cam.eye[0] + mul12(L, mul12(cos(B), sin(y))), cam.eye[1] - mul12(L, sin(B)),
                     cam.eye[2] + mul12(L, mul12(cos(B), cos(y)))};
      for (int i = 0; i < 3; ++i) look[i] += static_cast<std::int32_t>(std::int64_t{to[i] - look[i]} * w / 4096);
    }

    // 6, 7.
    look[1] = std::min(look[1], cam.lowest_look);
    if ((road.flags & ROAD_PITCH_LIMIT) && (mode == SELF_VIEW || road.mode == 0)) {
      // The limit keeps the top edge of the picture at or below a point at y = -20480, 53248
      // ahead. g is the angle up to that point, and half the picture's opening is taken from it.
      // `lim` therefore falls as the eye rises.
      const std::int32_t h = cam.eye[1] + 20480;
      const std::int32_t g = maths::atan2(std::abs(h), 53248);
      const std::int32_t lim = (h < 0 ? -g : g) - maths::atan2(in.screen_height / 2, cam.projection);
      const std::int32_t flat = maths::flat_length(look[0] - cam.eye[0], look[2] - cam.eye[2]);
      const std::int32_t cur = maths::atan2(cam.eye[1] - look[1], flat);
      const std::int32_t cl = cos(lim);
      // A zero cosine would divide by nothing: no limit then.
      if (static_cast<std::int16_t>(lim) < static_cast<std::int16_t>(cur) && cl != 0) {
        // Puts the look point on the limit line at the same ground distance. It is reached only
        // when the present pitch is above the limit, so a lower view is left alone.
        look[1] = cam.eye[1] - 16 * static_cast<std::int32_t>(std::int64_t{flat >> 4} * sin(lim) / cl);
      }
    }
    cam.look = look;
  }

  // 26. Settled angles.
  std::int32_t settled_pitch = 0, settled_yaw = 0;
  const std::int32_t flat_look = maths::flat_length(cam.look[0] - cam.eye[0], cam.look[2] - cam.eye[2]);
  if (road.mode == 1 && !(cam.flags & SCRIPTED_TURN)) {
    const std::int32_t u = maths::atan2(-((cam.look[1] - cam.eye[1]) >> 4), flat_look >> 4);
    const std::int32_t r = maths::atan2(cam.look[0] - cam.eye[0], cam.look[2] - cam.eye[2]);
    // On a road of mode 1 these two fields bound the yaw, whereas the FIXED branch reads them as
    // pitch and yaw. A yaw outside takes the nearer bound: with 512..1024, 1500 becomes 1024.
    const std::int32_t lo = road.angle_x * 16, hi = road.angle_y * 16;
    std::int32_t goal_yaw = r;
    if (wrap_angle(r - lo) < 0 || wrap_angle(r - hi) > 0) {
      goal_yaw = std::abs(wrap_angle(r - lo)) <= std::abs(wrap_angle(r - hi)) ? lo : hi;
    }
    settled_yaw = cam.flags & SNAP_ANGLES ? goal_yaw : settle_yaw(cam.settled[1], goal_yaw, u, cam.subject_speed, dt);
    settled_pitch = settle_pitch(cam.tables.settle_pitches, u);
  }
  settled_yaw &= 4095;
  // Matches the unsigned 16-bit storage so that the comparison below works for negative pitches:
  // -100 is held as 65436, and the cast to 16 signed bits brings back -100.
  settled_pitch &= 0xFFFF;

  // 27. Re-basing keeps the view where it is when the settled frame moves.
  if (settled_pitch != cam.settled[0] || settled_yaw != cam.settled[1]) {
    // The new angles must satisfy N * new = O * old, hence the transpose of N times O times A.
    // Without this the picture would jump whenever the settled frame moved.
    const auto O = yxz(sines, static_cast<std::int16_t>(cam.settled[0]), cam.settled[1], 0);
    const auto N = yxz(sines, static_cast<std::int16_t>(settled_pitch), settled_yaw, 0);
    const auto A = yxz(sines, static_cast<std::int16_t>(cam.angles[0]), static_cast<std::int16_t>(cam.angles[1]),
                       static_cast<std::int16_t>(cam.angles[2]));
    const auto turned = maths::matrix::to_angles_yxz(product(product(transposed(N), O), A));
    for (int i = 0; i < 3; ++i) cam.angles[i] = static_cast<std::uint16_t>(turned[i]);
    cam.settled = {static_cast<std::uint16_t>(settled_pitch), static_cast<std::uint16_t>(settled_yaw), 0};
  }

  // 28. Angle targets in the settled frame.
  const auto S = yxz(sines, static_cast<std::int16_t>(cam.settled[0]), cam.settled[1], 0);
  const auto St = transposed(S);
  const auto toward = angles_of(St, cam.eye, cam.look);
  std::int32_t target_pitch = toward[0], target_yaw = toward[1];
  if (cam.flags & PLAIN_FOLLOW) {
    const std::int32_t hv = cam.half_view_height, hw = cam.half_view_width;
    const auto top = angles_of(St, cam.eye, Point{subj[0], cam.subject_top, subj[2]});
    const auto level = angles_of(St, cam.eye, Point{subj[0], cam.eye_level, subj[2]});
    std::int32_t turn = 0;
    const std::int32_t above = wrap_angle(top[0] - target_pitch);
    const std::int32_t below = wrap_angle(level[0] - target_pitch);
    // The subject's top is tested first and wins if both ends fall outside the picture. With a
    // half height of 300, a top 350 above the target turns the pitch by 50; the pitch correction
    // is held to 341, about 30 degrees.
    if (above > hv) {
      turn = above - hv;
    } else if (below < -hv) {
      turn = below + hv;
    }
    target_pitch += std::clamp(turn, -341, 341);
    const std::int32_t side = wrap_angle(level[1] - target_yaw);
    if (side > hw) target_yaw += side - hw;
    if (side < -hw) target_yaw += side + hw;
  }

  // 29. Angle springs.
  const std::array<std::int32_t, 3> targets = {target_pitch, target_yaw, cam.roll_target};
  if (cam.flags & SNAP_ANGLES) {
    for (int i = 0; i < 3; ++i) cam.angles[i] = static_cast<std::uint16_t>(targets[i]);
    cam.angle_speeds = {};
  } else {
    // Each spring is capped near its target by its own rate: 8 times the acceleration for pitch, 3
    // times for yaw. With a pitch acceleration of 4096, a gap of 100 allows a speed of 800. The
    // 32767 cap matches the 16-bit speeds.
    const Turn& k = cam.turn_tuning;
    const std::int32_t dp = wrap_angle(targets[0] - cam.angles[0]);
    const std::int32_t dy = wrap_angle(targets[1] - cam.angles[1]);
    const std::int32_t dr = wrap_angle(targets[2] - cam.angles[2]);
    spring(cam.angle_speeds[0], dp, mul12(dt, k.accel_x), std::abs(k.max_speed_x),
           static_cast<std::int32_t>(std::min<std::int64_t>((std::int64_t{std::abs(dp)} * 8 * k.accel_x) >> 12, 32767)));
    spring(cam.angle_speeds[1], dy, mul12(dt, k.accel_y), std::abs(k.max_speed_y),
           static_cast<std::int32_t>(std::min<std::int64_t>((std::int64_t{std::abs(dy)} * 3 * k.accel_y) >> 12, 32767)));
    spring(cam.angle_speeds[2], dr, mul12(dt, 1638), 1638, 3 * std::abs(dr));
    for (int i = 0; i < 3; ++i) cam.angles[i] = static_cast<std::uint16_t>(cam.angles[i] + mul12(cam.angle_speeds[i], dt));
  }

  // 30. The road view.
  cam.road_view.matrix = product(S, yxz(sines, static_cast<std::int16_t>(cam.angles[0]),
                                         static_cast<std::int16_t>(cam.angles[1]),
                                         static_cast<std::int16_t>(cam.angles[2])));
  for (int i = 0; i < 3; ++i) cam.road_view.eye[i] = cam.eye[i] >> 4;
  const auto view_angles = maths::matrix::to_angles_yxz(cam.road_view.matrix);
  for (int i = 0; i < 3; ++i) cam.view_angles[i] = static_cast<std::int16_t>(view_angles[i]);

  // 31. The view handed on.
  cam.previous_view_source = cam.view_source;
  // The player's eyes win over the bone. Only the branch taken clears its request, so a bone
  // request made alongside stays for the next run.
  cam.view_source = cam.eyes_shot ? 1 : cam.bone_shot ? 2 : 0;
  if (cam.eyes_shot) {
    cam.eyes_shot = 0;
    cam.view.matrix = product(subject.chest, yxz(sines, -128, 0, 0));
    // A shorter sine table has no entry at 3072, and the term is then dropped. With -4096 there,
    // the offset's depth is 76 - 256 = -180 in the chest's own axes.
    const bool has_entry = sines.size() > 3072;
    const Point offset{0, -65, 76 + (has_entry ? maths::sin(sines, 3072) >> 4 : 0)};
    const Point moved = rotate_point(subject.chest, offset);
    for (int i = 0; i < 3; ++i) cam.view.eye[i] = subject.chest_place[i] + moved[i];
  } else if (cam.bone_shot) {
    cam.bone_shot = 0;
    cam.view = cam.bone_view;
  } else if (mode == SELF_VIEW) {
    // Advances only in this branch, so the sway resumes where it stopped. Each k is a rate in
    // 4096ths of a turn per second: 5688 is about 1.4 turns. The different rates keep the motion
    // from looking like a plain swing.
    cam.sway_time += dt;
    const auto cs = [&](std::int32_t k) {
      return cos(static_cast<std::int32_t>((std::int64_t{cam.sway_time} * k) >> 12));
    };
    // The angles stay tiny, within ±4 of pitch and ±2 of yaw, and the sway alters only the matrix,
    // not the eye.
    auto R = yxz(sines, (cs(5688) + cs(9102)) >> 11, (cs(4551) + cs(11377)) >> 12, 0);
    R[0][0] += jitter(cs(7964), cs(10240));
    R[0][1] += ((cs(6826) + cs(11377)) >> 1) * 3 >> 10;
    R[0][2] += jitter(cs(6826), cs(9102));
    R[1][0] += static_cast<std::int8_t>(static_cast<std::uint8_t>(cs(5688) * 3 >> 10));
    R[1][1] += jitter(cs(10240), cs(4551));
    R[1][2] += jitter(cs(7395), cs(10808));
    cam.view.matrix = product(cam.road_view.matrix, R);
    cam.view.eye = cam.road_view.eye;
  } else {
    cam.view = cam.road_view;
  }
  cam.turn_request = 0;

  // 32. Does the picture cut?
  if (!(cam.flags & (SNAP_EYE | SNAP_ANGLES))) {
    cam.cut = 0;
    // Recorded even without a snap, so a later eye snap to the place the eye already holds need
    // not count as a cut.
    cam.snap.eye = cam.eye;
    cam.snap.projection = cam.projection;
    cam.snap.angle_snap = 0;
    cam.previous_cut_key = CutKey{};
  } else {
    const CutKey& key = cam.cut_key;
    const CutKey& prev = cam.previous_cut_key;
    bool continuous = false;
    if (!cam.force_cut && key.tag != -1 && prev.tag != -1) {
      if (key.tag == 0 || key.tag == 1) {
        // Only tag 1 can continue itself: the same track and segment, with time running forward by
        // at most 60 steps' worth, 4080 for a dt of 68. A jump back or further ahead breaks the
        // continuity.
        const std::int64_t advanced = std::int64_t{key.time} - prev.time;
        continuous = key.tag == 1 && prev.tag == 1 && key.track == prev.track && key.segment == prev.segment &&
                     key.segments == prev.segments && advanced >= 0 && advanced <= 60 * std::int64_t{dt};
      } else if (key.tag == 2) {
        continuous = prev.tag == 2;
      } else if (key.tag == 3) {
        continuous = prev.tag == 3 && key.name == prev.name;
      }
    }
    // Only the parts that snapped are compared. A look point counts as unchanged only if the last
    // run also snapped its angles.
    const bool same_place = (!(cam.flags & SNAP_EYE) || cam.eye == cam.snap.eye) &&
                            (!(cam.flags & SNAP_ANGLES) || (cam.snap.angle_snap && cam.look == cam.snap.look));
    const bool source_changed = cam.view_source != cam.previous_view_source;
    if (same_place) {
      if ((key.tag == 0 || key.tag == 1) && cam.projection == cam.snap.projection) continuous = true;
      // With the picture in the same place, a scene track still cuts if its projection changed and
      // it does not continue. Otherwise only a change of view source cuts.
      const bool plain = continuous || key.tag > 1 || key.tag == -1;
      cam.cut = plain ? source_changed : 1;
    } else {
      cam.cut = continuous ? source_changed : 1;
    }
    cam.snap.eye = cam.eye;
    cam.snap.projection = cam.projection;
    if (cam.flags & SNAP_ANGLES) {
      cam.snap.look = cam.look;
      cam.snap.angle_snap = 1;
    } else {
      cam.snap.angle_snap = 0;
    }
    cam.previous_cut_key = key;
  }
  // The key, the forced cut and the snap flags last for one run, so whatever drives the view must
  // set them again before the next.
  cam.cut_key = CutKey{};
  cam.force_cut = 0;
  cam.flags &= ~FULL_CUT;

  // 33. Steady: the eye and the view barely moved.
  const std::int32_t moved = length3((cam.eye[0] >> 4) - (eye_at_start[0] >> 4), (cam.eye[1] >> 4) - (eye_at_start[1] >> 4),
                                     (cam.eye[2] >> 4) - (eye_at_start[2] >> 4));
  return steady_after(sines, dt, moved, angles_at_start, cam.view_angles);
}

std::int32_t settle_yaw(std::int32_t settled, std::int32_t goal, std::int32_t u, std::int32_t speed, std::int32_t dt) {
  // Near the vertical, beyond about 75 degrees, the yaw of the look direction swings wildly, so
  // the frame is held; it is also held while the subject stands still.
  if (std::abs(u) > 852 || speed == 0) return settled;
  // About a third of dt: 22 for a dt of 68. The sum may leave 0..4095, and the caller masks it.
  const std::int32_t most = static_cast<std::int32_t>((std::int64_t{dt} * 21840) >> 16);
  return settled + std::clamp(wrap_angle(goal - settled), -most, most);
}

bool steady_after(maths::Sines sines, std::int32_t dt, std::int32_t moved, const std::array<std::int16_t, 3>& before,
                  const std::array<std::int16_t, 3>& after) {
  // The allowances grow with longer steps: a dt of 136 doubles them, and four times is the most.
  // Steps shorter than 68 keep the full allowance.
  const std::int32_t n = dt >= 68 ? std::min(static_cast<std::int32_t>(std::int64_t{dt} * 4096 / 68), 16384) : 4096;
  bool steady = moved <= 51 * n / 4096;
  steady = steady && std::abs(wrap_angle(after[0] - before[0])) <= 227 * n / 4096;
  const std::size_t pitch_entry = static_cast<std::uint32_t>(after[0] + 1024) & 0xFFF;
  if (steady && pitch_entry < sines.size()) {
    const std::int64_t yaw = std::int64_t{std::abs(wrap_angle(after[1] - before[1]))} * 4096 / n;
    // Yaw counts by its visible effect, scaled by the cosine of the pitch: 1400832 is 342 * 4096,
    // so a level view allows just under 342 and a steep one more. Roll is not tested.
    steady = yaw * maths::cos(sines, after[0]) < 1400832;
  }
  return steady;
}

}  // namespace game::camera::motion
