/*
 * Decides in each step which road the camera follows and in what way it moves, then hands the
 * result to motion::run. The stages of Camera::run depend on their order: the nearest creature
 * filters the roads, the chosen road gives the mode, the mode gives the two weights, and these
 * settle the flags and turn tuning. The current road, the flags and the arrival turn live in
 * Camera and carry over to the next step. warp_behind resets this state for a fresh start behind a
 * point.
 */
#include "game/src/camera.hpp"

#include <algorithm>
#include <cstdlib>

#include "game/src/camera/motion.hpp"
#include "game/src/data.hpp"

namespace game::camera {

namespace {

using maths::wrap_angle;
using motion::mul12;

constexpr std::int32_t NEAR_REACH = 81920;  // half the side of the square roads are gathered in
// Also the distance reported when no creature is in reach.
constexpr std::int32_t CREATURE_REACH = 61440;
// Keeps the sum within the 16 bits it is stored in.
constexpr std::int32_t DEATH_TIME_CAP = 40960;
constexpr std::int32_t DEAD_TOO_LONG = 6145;
constexpr std::int32_t TURN_DROP = 7987;  // the arrival turn's point below the floor height
constexpr std::int32_t TURN_REACH = 9420;
constexpr std::int32_t TURN_NEAR = 2048;
constexpr std::int32_t TURN_ANGLE = 796;
constexpr std::int32_t AXIS_KEEP = 227;

// For an edge pair 0 and 100, c = 130 gives 30, -20 gives 20, 10 gives -10 and 80 gives -20.
std::int32_t signed_side(std::int32_t c, std::int32_t lo, std::int32_t hi) {
  // Outside: how far past the edge; inside: minus the way to the nearer edge.
  if (c > hi) return c - hi;
  if (c < lo) return lo - c;
  return c < ((lo + hi) >> 1) ? lo - c : c - hi;
}

// The signed move that brings c back to the edge: for 0 and 100, c = 130 gives -30 and c = -20
// gives 20.
std::int32_t back_of(std::int32_t c, std::int32_t lo, std::int32_t hi) {
  if (c > hi) return hi - c;
  if (c < lo) return lo - c;
  return 0;
}

std::uint8_t priority_of(std::uint8_t kind) { return kind == 2 ? 2 : kind == 1 ? 1 : 0; }

// The two places a self view is never taken: map kind 3 and map kind 0 each have one.
bool in_no_self_view_box(std::int32_t map_kind, std::int32_t x, std::int32_t z) {
  if (map_kind == 3) return x >= -942080 && x <= -823296 && z >= -49152 && z <= 49152;
  if (map_kind == 0) return x >= 826572 && x <= 942080 && z >= -376832 && z <= -278528;
  return false;
}

// Whether a challenger takes the place of the best candidate so far.
bool beats(const Found& challenger, const Found& best) {
  // listed == 2 marks a search that found nothing.
  if (challenger.road.listed == 2) return false;
  if (best.road.listed == 2) return true;
  const auto cp = challenger.road.priority, bp = best.road.priority;
  const auto cd = challenger.measured, bd = best.measured;
  // A higher priority wins from inside its box whatever the other measures, and outside it only by
  // being nearer. A lower priority, in the last line, wins only while the best road's box doesn't
  // hold the subject.
  if (cp > bp) return cd < 1 || cd < bd;
  if (cp == bp) return cd < bd;
  return bd > 0 && cd < bd;
}

// The angle of a heading from a road's long axis, folded to 0..1024.
std::int32_t from_axis(std::int32_t heading, std::uint8_t axis) {
  // The mask makes opposite directions equal, and 3072 turns the x axis onto zero. On axis 1 a
  // heading of 1024 gives 0; on axis 0 a heading of 1500 gives 548.
  std::int32_t a = (axis == 1 ? heading + 3072 : heading) & 2047;
  return a > 1024 ? 2048 - a : a;
}

}  // namespace

// Box edges are stored in units of 256. Beyond a corner the two sides add up, so 30 and 40 give
// 70, not 50. Inside, the result is minus the way to the nearest edge, or 0 unless the caller asks
// for negative values.
std::int32_t box_distance(const RoadArea& box, std::int32_t x, std::int32_t z, bool inside_negative) {
  const std::int32_t dx = signed_side(x, box.min_x * 256, box.max_x * 256);
  const std::int32_t dz = signed_side(z, box.min_z * 256, box.max_z * 256);
  std::int32_t d;
  if (dx >= 0) {
    d = maths::add(dx, std::max(dz, 0));
  } else if (dz < 0) {
    d = std::max(dx, dz);
  } else {
    d = dz;
  }
  return d < 0 && !inside_negative ? 0 : d;
}

NearRoad no_near_road(const records::tables3d::NoNearRoad& n) {
  NearRoad r;
  // With listed at 0, road_of answers the tables' no_roads entry and not roads[0].
  r.index = 0;
  r.listed = 0;
  r.area = n.area;
  r.switch_area = n.switch_area;
  r.distance = n.distance;
  r.back_x = n.back_x;
  r.back_z = n.back_z;
  r.axis = n.axis;
  r.priority = n.priority;
  return r;
}

const CameraRoad& Camera::road_of(const NearRoad& near) const {
  // The current road outlives the step that chose it, so its index is checked against the list
  // again here.
  if (near.listed == 1 && near.index < roads.size()) return roads[near.index];
  return tables.no_roads;
}

Found Camera::nearest_of_kind(bool switch_box, std::int32_t kind, std::int32_t x, std::int32_t z,
                              bool only_flagged) const {
  Found best;
  for (const NearRoad& n : near_roads) {
    const CameraRoad& road = road_of(n);
    if (road.kind != kind) continue;
    if (only_flagged && (road.flags & ROAD_INSIDE_NEGATIVE) == 0) continue;
    const std::int32_t d =
        box_distance(switch_box ? n.switch_area : n.area, x, z, (road.flags & ROAD_INSIDE_NEGATIVE) != 0);
    // On a tie the later road in the list wins.
    if (d <= best.measured) best = Found{n, d};
  }
  return best;
}

std::pair<Point, std::int32_t> Camera::basic_step(maths::Sines sines, std::int32_t vertical, const Point& target,
                                                  std::int32_t limit) const {
  const std::int32_t dx = maths::sub(target[0], goal[0]);
  const std::int32_t dz = maths::sub(target[2], goal[2]);
  const std::int32_t heading = maths::atan2(dx, dz);
  Point step{dx, 0, dz};
  // A target closer than the limit is reached exactly; farther ones are cut to the limit along the
  // same heading. The vertical part added below isn't limited.
  if (maths::flat_length(dx, dz) >= limit) {
    step[0] = mul12(limit, maths::sin(sines, heading));
    step[2] = mul12(limit, maths::cos(sines, heading));
  }
  if (vertical != 0 || (flags & JUMP_GOAL) != 0) step[1] = maths::sub(target[1], goal[1]);
  return {step, heading};
}

void Camera::warp_behind(maths::Sines sines, const Point& point, flag_words::PlayFlags& play_flags) {
  const std::int32_t a = start_heading & 4095;
  const std::int32_t b = mul12(6144, maths::sin(sines, a));
  const std::int32_t c = mul12(6144, maths::cos(sines, a));
  angle_speeds = {};
  // Assigned, not added, so flags left from before the warp are dropped.
  flags = FULL_CUT;
  force_cut = 1;
  cut_key = CutKey{};
  // Eye and goal start at the same point, leaving no distance to catch up. For heading 0 the eye
  // lies 6144 lower in z than the point.
  eye = goal = Point{point[0] - b, point[1] - 6963, point[2] - c};
  eye_heading = 0;
  eye_speed = {};
  goal_speed = {};
  goal_flat_speed = 0;
  orbit = static_cast<std::uint16_t>(a - 2048);
  current = no_near_road(tables.no_near_road);
  // Read before the play flag is cleared below, so one request starts one turn.
  turn_request = play_flags.has(flag_words::play::CAMERA_TURN) ? 1 : 0;
  turning = 0;
  turn_time = 0;
  play_flags.clear(flag_words::play::CAMERA_TURN);
}

void Camera::look_from_bone(maths::Sines sines, const maths::Matrix& bone, const maths::Angles& a,
                            const Point& position) {
  bone_shot = 1;
  bone_view.matrix = motion::product(bone, motion::yxz(sines, a[0], a[1], a[2]));
  for (int i = 0; i < 3; ++i) bone_view.eye[i] = position[i] >> 4;
}

// Returns false and changes nothing while the camera isn't active. Otherwise it updates the death
// times in `sighted` and answers what motion::run returns.
bool Camera::run(const data::GameData& data, const Subject& subject_record, std::vector<Sighted>& sighted,
                 const Inputs& in) {
  // 1.
  if (active != 1) return false;
  const std::int32_t dt = in.dt;
  const std::int32_t sx = subject[0], sz = subject[2];

  // 2. Death times, written back to the slots by the follow.
  for (Sighted& s : sighted) {
    if (s.kind == 0) continue;
    s.death_time = s.health < 1 ? static_cast<std::uint16_t>(std::min(s.death_time + dt, DEATH_TIME_CAP)) : 0;
  }

  // 3. The view button, this step's and the last.
  if (dt != 0) {
    flags = (flags & ~VIEW_WAS_HELD) | ((flags & VIEW_HELD) ? VIEW_WAS_HELD : 0);
    flags = (flags & ~VIEW_HELD) | (in.view_button ? VIEW_HELD : 0);
  }

  // 4.
  half_view_width = static_cast<std::int16_t>(maths::atan2(in.screen_width, projection) >> 1);
  half_view_height = static_cast<std::int16_t>(maths::atan2(in.screen_height, projection) >> 1);

  // 5. The arrival turn.
  if (turn_request) {
    // While the request stands, the turn's point and time are taken anew in each step.
    turning = 1;
    turn_facing = subject_facing;
    turn_point = {sx, ground - TURN_DROP, sz};
    turn_time = 0;
  }
  if (turning) {
    turn_distance = maths::flat_length(sx - turn_point[0], sz - turn_point[2]);
    turn_time += dt;
  }

  // 6. The creature the camera cares about.
  std::uint8_t excluded;
  if (in.skip_creatures) {
    creature_near = 0;
    excluded = ROAD_NEAR_CREATURE;
    creature_distance = CREATURE_REACH;
  } else {
    const Sighted* any = nullptr;
    const Sighted* preferred = nullptr;
    std::int32_t any_d = CREATURE_REACH, preferred_d = CREATURE_REACH;
    for (const Sighted& s : sighted) {
      if (s.kind < 2 || s.kind > 24 || s.hidden) continue;
      if (s.health < 0 && s.death_time >= DEAD_TOO_LONG) continue;
      const std::int32_t dx = s.x - sx, dz = s.z - sz;
      // A cheap square test first; its corners fall out below because both best distances start at
      // the reach.
      if (std::abs(dx) >= CREATURE_REACH || std::abs(dz) >= CREATURE_REACH) continue;
      const std::int32_t d = maths::flat_length(dx, dz);
      if (d < any_d) any = &s, any_d = d;
      // Minor creatures count here only when aimed at or of kinds 7 to 9. A minor one at 2000
      // gives way to a major one at 9000, and is used only if no other qualifies.
      const bool counts = s.kind == 7 || s.kind == 8 || s.kind == 9 || !s.minor || s.aimed;
      if (counts && d < preferred_d) preferred = &s, preferred_d = d;
    }
    creature_near = (any || preferred) ? 1 : 0;
    if (preferred) {
      creature_id = preferred->id;
      creature_distance = preferred_d;
    } else if (any) {
      creature_id = any->id;
      creature_distance = any_d;
    } else {
      creature_distance = CREATURE_REACH;
    }
    excluded = creature_near ? ROAD_NOT_NEAR_CREATURE : ROAD_NEAR_CREATURE;
  }

  // 7. The roads near the subject.
  near_roads.clear();
  const auto overlaps = [&](const RoadArea& b) {
    // Widened to 64 bits so that scaling and adding the reach can't overflow.
    return std::int64_t{b.max_x} * 256 >= std::int64_t{sx} - NEAR_REACH &&
           std::int64_t{b.min_x} * 256 <= std::int64_t{sx} + NEAR_REACH &&
           std::int64_t{b.max_z} * 256 >= std::int64_t{sz} - NEAR_REACH &&
           std::int64_t{b.min_z} * 256 <= std::int64_t{sz} + NEAR_REACH;
  };
  for (std::size_t i = 0; i < roads.size(); ++i) {
    const CameraRoad& road = roads[i];
    if (road.flags & excluded) continue;
    if (!overlaps(road.switch_area) && !overlaps(road.area)) continue;
    NearRoad n;
    n.index = i;
    n.listed = roads_listed;
    n.area = road.area;
    n.switch_area = road.switch_area;
    // Negative depths come only from roads flagged for them; inside the others this is 0.
    n.distance = box_distance(road.switch_area, sx, sz, (road.flags & ROAD_INSIDE_NEGATIVE) != 0);
    n.back_x = back_of(sx, road.switch_area.min_x * 256, road.switch_area.max_x * 256);
    n.back_z = back_of(sz, road.switch_area.min_z * 256, road.switch_area.max_z * 256);
    n.axis = (road.area.max_x - road.area.min_x) > (road.area.max_z - road.area.min_z) ? 1 : 0;
    n.priority = priority_of(road.kind);
    near_roads.push_back(n);
  }

  // 8, 9. The best candidate.
  Found best = nearest_of_kind(true, 2, sx, sz, false);
  // Kind 2 has the highest priority and stands first, so kinds 0 and 1 can replace it only while
  // the subject is outside its box and nearer to theirs.
  for (std::int32_t kind : {0, 1}) {
    const Found challenger = nearest_of_kind(true, kind, sx, sz, false);
    if (beats(challenger, best)) best = challenger;
  }
  // 10. None near: the tables' fallback.
  if (best.road.listed == 2) {
    best.road = no_near_road(tables.no_near_road);
    best.measured = box_distance(best.road.area, sx, sz, (tables.no_roads.flags & ROAD_INSIDE_NEGATIVE) != 0);
  }

  // 11. Keep the road in force or switch.
  const NearRoad* found = nullptr;
  // `current` still holds an earlier step's distances, so the road is looked up among those just
  // measured. If it is out of reach or filtered out by the creature rule, a switch follows.
  for (const NearRoad& n : near_roads) {
    if (n.index == current.index && n.listed == current.listed) found = &n;
  }
  bool road_cut = false;
  bool keep = false;
  if (found) {
    const NearRoad& cur = *found;
    // The margin keeps the camera from flickering between roads. With 1433 and a current distance
    // of 2000, a rival of equal priority must measure below 567 to take over.
    const std::int32_t margin = road_of(cur).kind == 2 ? 614 : 1433;
    if (best.road.priority < cur.priority && cur.distance < 2 * margin) {
      keep = true;
    } else if (cur.priority < best.road.priority && best.road.distance < 1) {
      keep = false;
    } else if (best.measured < cur.distance - margin) {
      // Even then the road is kept while the subject is inside it and moves within 227 (about 20
      // degrees) of its long axis.
      keep = cur.distance < 0 && from_axis(subject_motion_heading, cur.axis) < AXIS_KEEP;
    } else {
      keep = true;
    }
  }
  if (keep) {
    current = *found;
  } else {
    const bool cut_in = (road_of(best.road).flags & ROAD_CUT_IN) != 0;
    // Must be read before `current` is replaced, since the road being left can ask for a cut too.
    const bool cut_out = current.listed != 2 && (road_of(current).flags & ROAD_CUT_OUT) != 0;
    road_cut = cut_in || cut_out;
    current = best.road;
  }

  // 12. The way of moving.
  const CameraRoad& road = current_road();
  std::int32_t mode = road.mode;
  // With the view reversed, a released button counts as active.
  const bool view_active = ((flags & VIEW_HELD) != 0) != in.view_reversed;
  const bool view_was_active = ((flags & VIEW_WAS_HELD) != 0) != in.view_reversed;
  const bool in_box = in_no_self_view_box(map_kind, sx, sz);
  // The angle between the subject's facing and his way from the turn point.
  const auto turn_angle = [&] {
    const std::int32_t h = maths::atan2(sx - turn_point[0], sz - turn_point[2]);
    return std::abs(wrap_angle(subject_facing - h));
  };
  if (in.self_view && (flags & (SCRIPTED_MOVE | SCRIPTED_TURN | TOP_OFFSET)) == 0 && view_active && !in_box) {
    mode = SELF_VIEW;
  } else if (turning) {
    // The turn lasts while the subject stays near its point, no creature comes close after the
    // first 4915 of time, and he walks roughly the way he faces (within 796, about 70 degrees).
    // Once broken, it needs a new request.
    if (turn_distance <= TURN_REACH && (turn_time <= 4915 || creature_distance >= 4915) &&
        (turn_distance <= TURN_NEAR || turn_angle() <= TURN_ANGLE)) {
      mode = ARRIVAL_TURN;
    } else {
      turning = 0;
      turn_time = 0;
    }
  }

  // 13. The view weight.
  std::int32_t t = 0;
  if ((flags & (SCRIPTED_TURN | TOP_OFFSET)) == 0) {
    if (mode == FOLLOW || mode == YAW_WINDOW) {
      t = view_active ? 4096 : 0;
    } else if (mode == ARRIVAL_TURN) {
      if (view_active) {
        t = 4096;
      } else {
        // Fades from 3686 at the turn's point to 0 at its reach: distance 4710 gives 1843. An
        // angle of 398 then halves that to 921.
        t = std::max(0, 3686 - turn_distance * 3686 / TURN_REACH);
        if (turn_distance > TURN_NEAR) t = std::max(0, t * (TURN_ANGLE - turn_angle()) / TURN_ANGLE);
      }
    }
    if (in.self_view && view_active && in_box) t = 0;
  }

  // 14. The self-view weight.
  std::int32_t w = 0;
  if (mode == SELF_VIEW || mode == ARRIVAL_TURN) {
    const std::int32_t base = mode == SELF_VIEW ? 4096 : 1433;
    const std::int32_t e =
        motion::length3((eye[0] - chest[0]) >> 4, (eye[1] - chest[1]) >> 4, (eye[2] - chest[2]) >> 4);
    // Full weight up to 127 from the chest, none beyond 307; in self view a distance of 217 gives
    // 2059.
    const std::int32_t ramp = e <= 127 ? base : e <= 307 ? base * (307 - e) / 179 : 0;
    // A creature nearby takes the weight away: at 12288 the factor is 2048, half, and under 8192
    // it is 0.
    const std::int32_t factor = creature_distance > 16384  ? 4096
                                : creature_distance < 8192 ? 0
                                                           : (creature_distance - 8192) / 2;
    w = std::min(base, static_cast<std::int32_t>(std::int64_t{ramp} * factor / 4096));
  }

  // 15. Flags.
  if (flags & (SCRIPTED_MOVE | SCRIPTED_TURN)) {
    if (flags & JUMP_GOAL) clear_radius = -1;
  } else {
    if (t == 0 && (mode == FOLLOW || mode == YAW_WINDOW)) {
      flags |= PLAIN_FOLLOW;
    } else {
      flags &= ~(SCRIPTED_MOVE | SCRIPTED_TURN | PLAIN_FOLLOW);
      if (mode == SELF_VIEW) {
        flags |= SNAP_EYE | JUMP_GOAL;
        cut_key = CutKey{};
        cut_key.tag = 2;
        // Only the step in which the view becomes active cuts; without the test of the last state
        // it would cut in every step of the self view.
        if (view_active && !view_was_active && in.self_view) {
          flags |= FULL_CUT;
          force_cut = 1;
        }
      }
    }
    if (road_cut) {
      flags |= FULL_CUT;
      force_cut = 1;
    }
    // JUMP_GOAL also makes basic_step follow the target's height.
    if (t != 0) flags |= JUMP_GOAL;
    if (flags & JUMP_GOAL) clear_radius = -1;
  }

  // 16. Turn tuning.
  if (flags & SCRIPTED_TURN) {
    turn_tuning = turn_override;
  } else {
    const Turn& a = tables.auto_turn;
    const Turn& s = tables.self_view_turn;
    // Weight 0 gives the automatic value and 4096 the self-view one; 2048 between 100 and 300
    // gives 200.
    const auto mix = [w](std::int32_t x, std::int32_t y) {
      return static_cast<std::int32_t>(x + std::int64_t{w} * (y - x) / 4096);
    };
    turn_tuning.accel_x = mix(a.accel_x, s.accel_x);
    // A faster subject raises the turn acceleration, up to 8192; negative speed adds nothing.
    turn_tuning.accel_y = mix(a.accel_y, s.accel_y) + std::clamp(subject_speed, 0, 8192);
    turn_tuning.max_speed_x = static_cast<std::int16_t>(mix(a.max_speed_x, s.max_speed_x));
    turn_tuning.max_speed_y = static_cast<std::int16_t>(mix(a.max_speed_y, s.max_speed_y));
  }

  this->mode = mode;

  // 17. Move tuning, then the second half.
  motion::Decided decided;
  decided.mode = mode;
  decided.view_weight = t;
  decided.self_weight = w;
  decided.move = (flags & SCRIPTED_MOVE) ? move_override : tables.auto_move;
  decided.view_active = view_active;
  // The second half works on this same object, so the road, flags, weights and tuning must all be
  // settled by now.
  return motion::run(*this, data, subject_record, sighted, in, decided);
}

}  // namespace game::camera
