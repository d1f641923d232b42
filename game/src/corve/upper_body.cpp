/*
 * Moves the upper body along with the legs while no weapon is raised. Each step, follow picks the
 * animation for the current upper state, then derives the next state from the legs' state and the
 * turn inputs; state 0 goes through stand, which also counts toward the waiting pose. The halves
 * share time or whole animation positions where they must stay in phase. The kick check runs apart
 * from this and can replace the control state altogether.
 */
#include "game/src/corve/upper_body.hpp"

#include <array>
#include <cstdlib>

#include "game/src/corve.hpp"
#include "game/src/corve/aim.hpp"
#include "game/src/corve/sounds.hpp"
#include "game/src/maths.hpp"
#include "game/src/world.hpp"

namespace game::corve::upper_body {

namespace {

constexpr std::int32_t TIRED = 0xA000, WEAK = 0x1E000, WELL = 0x3C000;
constexpr std::int32_t WAITING_STEPS = 300;
constexpr std::uint32_t STOP_LEFT = 0x8;

// A status is taken only while upper_started is 0, so an animation under way is not restarted; a
// caller that wants a new one clears upper_started first.
void choose(Corve& c, std::int32_t status) {
  if (c.upper_started != 0) return;
  c.upper_anim.status = status;
  c.upper_started = 1;
}

void copy_lower(Corve& c) {
  c.upper_anim.time = c.lower_anim.time;
  c.upper_anim.keyframe = c.lower_anim.keyframe;
  c.upper_anim.status = c.lower_anim.status;
}

// Sets the upper state; a change clears its step bytes.
void set_upper(Corve& c, std::int32_t n) {
  if (n == c.upper_state) return;
  c.upper_state = n;
  c.upper_step = c.upper_started = 0;
}

struct Following {
  std::int32_t status, loop;  // loop -1: none
  std::int32_t type;  // -1: the leg map; else follow_lower_body's type
};

// States 1 to 18 (state 0 has a step of its own).
constexpr std::array<Following, 19> FOLLOWING{{
    {52, -1, -1}, {4, 5, -1},   {6, 7, -1},   {20, -1, -1}, {12, -1, 0},  {10, -1, 0},  {16, 17, -1},
    {14, 15, -1}, {8, -1, 0},   {28, 29, -1}, {30, 31, -1}, {26, -1, 3},  {24, -1, 4},  {32, 33, -1},
    {22, 23, -1}, {36, -1, 0},  {40, -1, 0},  {38, 39, -1}, {42, 43, -1},
}};

Next stand(world::World& world) {
  auto& c = world.corve;
  // Statuses 5 and 7 are the loops of states 1 and 2; reopening the choice lets the standing
  // status replace them.
  if ((c.upper_anim.status == 5 || c.upper_anim.status == 7) && c.upper_started == 1) c.upper_started = 0;
  c.aim_heading = static_cast<std::uint16_t>(c.heading());
  if (c.tiredness >= TIRED || c.health < WEAK) {
    // Clearing the timer each step keeps the waiting pose from starting while he is tired or weak.
    c.state_timer = 0;
    if (c.upper_anim.status == 53) {
      c.upper_anim.status = 54;
      c.upper_started = 1;
    } else {
      choose(c, 52);
      follow_lower_body(c, 0, 1);
      if (c.upper_state != 0) return Next::Tail;
    }
  } else {
    choose(c, 52);
    const std::int32_t l = c.lower_state;
    std::int32_t next = -1;
    if (l == 0 && c.turn_right != 0) next = 11;
    else if (l == 0 && c.turn_left != 0) next = 12;
    else if (l >= 1 && l <= 16) next = leg_map(l);
    if (next >= 0) {
      set_upper(c, next);
      c.state_timer = 0;
      return Next::Tail;
    }
  }
  c.state_timer = maths::add(c.state_timer, 1);
  if (c.state_timer >= WAITING_STEPS && c.health >= WELL) {
    c.state_timer = 0;
    enter(c, 2);  // the waiting pose
    return Next::End;
  }
  return Next::Tail;
}

}  // namespace

std::int32_t leg_map(std::int32_t l) {
  // The numbers part from leg state 4 on: 4 gives 8, 5 gives 4, 11 gives 13. Upper states 11 and
  // 12 do not appear because they come from the turn inputs.
  static constexpr std::array<std::int32_t, 17> M{0, 1, 2, 3, 8, 4, 5, 6, 7, 9, 10, 13, 14, 15, 16, 17, 18};
  return l >= 0 && l <= 16 ? M[static_cast<std::size_t>(l)] : -1;
}

// Here a is both the current state and the fallback. With standing legs and type 3, a = 11 stays
// 11 on a right turn, becomes 12 on a left turn and 0 without one. Leg states above 16 keep a.
void follow_lower_body(Corve& c, std::int32_t a, std::int32_t type) {
  const std::int32_t l = c.lower_state;
  std::int32_t n = a;
  if (l == 0) {
    const bool right = c.turn_right != 0, left = c.turn_left != 0;
    switch (type) {
      case 0: n = 0; break;
      case 1: n = right ? 11 : left ? 12 : a; break;
      case 3: n = left ? 12 : right ? a : 0; break;
      case 4: n = right ? 11 : left ? a : 0; break;
      default: break;
    }
  } else if (l >= 1 && l <= 16) {
    n = leg_map(l);
  }
  c.upper_state = n;
  // An unchanged state keeps its step bytes, so its animation runs on.
  if (n == a) return;
  c.upper_step = c.upper_started = 0;
  // States 1 and 2 swap in mid-stride: the upper half takes over the legs' position, and
  // upper_started becomes 1 so that choose does not replace the copied status.
  if ((a == 2 && n == 1) || (a == 1 && n == 2)) {
    copy_lower(c);
    c.upper_started = static_cast<std::uint8_t>(c.upper_started + 1);
  }
}

void bend(world::World& world) {
  auto& c = world.corve;
  auto& list = c.bones.list;
  const auto p = static_cast<std::int16_t>(c.aim_pitch >> 1);
  const auto sines = world.data->tables.sine;
  if (list.size() >= 2) c.bones.turn(sines, 1, p, c.aim_yaw, 0);
  for (std::size_t i : {std::size_t{4}, std::size_t{8}}) {
    if (list.size() <= i) break;
    maths::Matrix turned{};
    maths::rotate_z(turned, sines, list[i].rotation, p);
    list[i].rotation = turned;
  }
}

Next follow(world::World& world) {
  auto& c = world.corve;
  const std::int32_t u = c.upper_state;
  if (u == 0) return stand(world);
  // Needs an upper state of 1 to 18 here; the index is not checked.
  const Following& f = FOLLOWING[static_cast<std::size_t>(u)];
  choose(c, u == 3 && (c.flags & STOP_LEFT) ? 18 : f.status);
  // In the loop status the legs' time is taken over each step, so the halves cannot drift apart.
  if (f.loop >= 0 && c.upper_anim.status == f.loop) c.upper_anim.time = c.lower_anim.time;
  c.aim_heading = static_cast<std::uint16_t>(c.heading());
  const std::int32_t l = c.lower_state;
  if ((u == 1 || u == 2) && (l == 1 || l == 2)) {
    if (l != u) {
      c.upper_state = l;
      copy_lower(c);
      c.upper_step = 0;
      c.upper_started = 1;
    }
  } else if (f.type >= 0) {
    follow_lower_body(c, u, f.type);
  } else if (l <= 16) {
    set_upper(c, leg_map(l));
  }
  return Next::Tail;
}

void sounds(world::World& world, sounds::Sinks& sinks) {
  auto& c = world.corve;
  const std::int32_t u = c.upper_state;
  if (u == 0 && c.lower_anim.status == 55) {
    if (c.lower_anim.keyframe > 550) {
      // The mark gives one sound per pass over keyframe 550; it is cleared once the keyframe is
      // 550 or lower again.
      if ((c.flags & SOUND_MARK) == 0) {
        sinks.play_at(1320, {c.x, c.y, c.z}, 64, 2);
        c.noise = 0;
        c.flags |= SOUND_MARK;
      }
    } else {
      c.flags &= ~SOUND_MARK;
    }
  }
  std::int32_t s = -1, k = 0;
  // Statuses 23, 39 and 43 are the loop statuses of these states in FOLLOWING.
  if (u == 14) s = 23, k = 173;
  else if (u == 17) s = 39, k = 340;
  else if (u == 18) s = 43, k = 369;
  if (s < 0) return;
  const std::uint32_t sound = c.wall_kind == 10 ? 1333 : 1314;
  if (sounds::play_animation_sound(world, sinks, s, k, sound) == 1) sinks.vibrate(19, 160);
}

bool kick_check(world::World& world) {
  auto& c = world.corve;
  if (c.no_death) return false;
  // Read as signed, the 255 for no weapon becomes -1 and does not count as a gun.
  if (c.aiming && static_cast<std::int8_t>(held_weapon(world)) >= 32) {
    c.target.present = 0;
    return false;
  }
  const auto& slots = world.chars.slots;
  for (const auto& s : slots) {
    if (s.kind == 0) continue;
    const std::int32_t r = s.kind == 2 || s.kind == 3 ? 4915 : s.kind == 11 ? 2662 : 3481;
    const aim::Point p = aim::aim_point(s);
    const std::int64_t dx = std::int64_t{c.x} - p[0], dz = std::int64_t{c.z} - p[2];
    // A box test rejects distant creatures before the circle test. The products are 64-bit so that
    // large distances cannot overflow; both sides drop 12 bits, so r = 3481 compares against 2958.
    if (std::abs(dx) > r || std::abs(dz) > r) continue;
    if ((dx * dx >> 12) + (dz * dz >> 12) > (std::int64_t{r} * r >> 12)) continue;
    if (std::abs(std::int64_t{s.position[1]} - c.y) > 1227) continue;
    if (s.health <= 0 || (s.flags & 0x2) == 0) continue;
    const std::int32_t d = maths::atan2(maths::sub(p[0], c.x), maths::sub(p[2], c.z)) & 0xFFF;
    const std::int32_t off = maths::wrap_angle(d - c.heading());
    // The arc is lopsided: with 4096 to the turn it allows about 90 degrees on one side and 112 on
    // the other.
    if (off < -1023 || off > 1279) continue;
    // The first match in slot order wins and becomes the target even without an attack press. A
    // held attack outranks a tap, giving state 6 instead of 5.
    c.target = {1, s.id};
    if (c.attack_held != 0 || c.attack_tap != 0) {
      enter(c, c.attack_held != 0 ? 6 : 5);
      return true;
    }
    return false;
  }
  c.target.present = 0;
  return false;
}

}  // namespace game::corve::upper_body
