/*
 * Runs an enemy that hunts the player, one call of update a frame. A pending hit is taken, a state
 * machine sets speed, facing and animation status, the body moves, the pose plays, and a head
 * shape and a ring of outline points are then fitted to the new bones. The ring is tested against
 * the player before and after posing, and the later steps (crushing, bite, slime, cries) read what
 * was fitted. The functions share flags, timers and marks in the slot's extras, and several flags
 * last a single frame, so the order in update matters. Angles have 4096 to a turn, and animation
 * times and factors carry 12 fraction bits.
 */
#include "game/src/chars/gorvane.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "game/src/chars/enemy.hpp"
#include "game/src/chars/queries.hpp"
#include "game/src/chars/steering.hpp"
#include "game/src/corve/state.hpp"
#include "game/src/effects/blood.hpp"
#include "game/src/effects/starters.hpp"
#include "game/src/input.hpp"
#include "game/src/physics/movement.hpp"
#include "game/src/sound/notes.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"

namespace game::chars::gorvane {

namespace {

using steering::s16;
using steering::s32;

using Fields = extras::Gorvane;

// Keeps the top 15 bits of a draw. Masks applied to a raw draw test these same bits from bit 17
// up, so a zero test on 0x60000 passes one time in 4, 0xE0000 one in 8, 0x3E0000 one in 32,
// 0x7E0000 one in 64 and 0xFE0000 one in 128.
std::int32_t r15(std::uint32_t r) { return static_cast<std::int32_t>(r >> 17); }

Fields fresh() {
  Fields f;
  f.roar_length = 26214;
  f.strand_shade = 196;
  return f;
}

// The fields, a fresh set when the slot held another kind's.
Fields& fields(Character& c) {
  // The test must come before the read, since the extras can hold another kind's set; replacing it
  // drops whatever was there.
  if (!c.extras.holds<Fields>()) c.extras.value = fresh();
  return c.extras.as<Fields>();
}

// Clamped at the goal, so it cannot overshoot: from 100 toward 0 at 30 gives 70, while from 20 it
// gives 0. The rate must not be negative.
std::int32_t toward(std::int32_t v, std::int32_t to, std::int32_t rate) {
  return v > to ? std::max(maths::sub(v, rate), to) : std::min(maths::add(v, rate), to);
}

// One frame's view of a slot. It keeps the slot's index and looks the character and fields up
// again at each call, so changes made by other functions show at once; the angles and distances
// are likewise worked out anew from the current positions.
struct Step {
  world::World& world;
  std::size_t slot;
  std::int32_t dt;

  Character& c() const { return world.chars.slots[slot]; }
  Fields& v() const { return fields(c()); }
  maths::Sines sines() const { return world.data->tables.sine; }
  std::int16_t& facing() const { return c().rotation[1]; }
  std::int32_t keyframe() const { return c().anim.time >> 12; }
  std::uint8_t status() const { return c().anim.status; }
  void set_status(std::uint8_t s) const { c().anim.status = s; }
  void state(std::uint8_t s) const { c().control_state = s; }
  void play(std::uint32_t n) const { sound::requests::sfx::play_at_with_pitch(world, n, c().position, 128, 0); }
  std::int32_t dx() const { return maths::sub(world.corve.x, c().position[0]); }
  std::int32_t dz() const { return maths::sub(world.corve.z, c().position[2]); }
  // The distance to the player: 64 × the root of the 64ths squared.
  std::int32_t d() const { return distance(dx(), dz()); }
  std::int32_t a() const { return maths::atan2(dx(), dz()); }
  // The turn still to make, positive when the facing has to grow; e() is its size, so 1024 there
  // means the player is a quarter turn off.
  std::int32_t delta() const { return steering::signed_angle(a() - facing()); }
  std::int32_t e() const { return std::abs(delta()); }
  void speed_to(std::int32_t to, std::int32_t rate) const { c().move_speed = toward(c().move_speed, to, rate); }
  void decay(std::int32_t rate) const { speed_to(0, rate); }
  std::uint32_t draw() const { return world.random.next(); }
  // The walk loop wrapped since the last frame.
  bool wrapped() const {
    // Compares the time kept by the last update with the present one. Passing between above
    // keyframe 198 and below 175 in either direction counts, because the loop can play backward
    // too.
    const std::int32_t w = v().walk_time, t = c().anim.time;
    return (w > 811008 && t < 716800) || (w < 716800 && t > 811008);
  }
  // The smaller angle between the heading goal and the facing.
  std::int32_t goal_off() const { return std::abs(steering::signed_angle(v().heading_goal - facing())); }
  // The facing toward the heading goal by `step` when farther than `tolerance`.
  void face_goal(std::int32_t step, std::int32_t tolerance) const {
    const std::int32_t g = steering::signed_angle(v().heading_goal - facing());
    // Inside the tolerance the facing takes the goal itself, which ends the turn exactly on it.
    if (tolerance < std::abs(g)) facing() = s16(facing() + (g > 0 ? step : -step));
    else facing() = s16(v().heading_goal);
  }
};

// ---- the decision machine ------------------------------------------------------------

void closing_in(const Step& s) {
  // Status 23 is the walk toward the player, the one in which the lunge is prepared. The other
  // branches brake, wait out a stand, or steer while the lunge or the hold plays.
  const std::int32_t dt = s.dt;
  const std::uint8_t st = s.status();
  if (st == 23) {
    const std::int32_t d = s.d();
    if (d <= 14336) {
      // More than a quarter turn off this close, the approach is given up. Otherwise it brakes and
      // waits for the walk loop to wrap before status 4, so the lunge starts from a known pose.
      // TURNING makes animate play the loop at a fixed 0x18000 either way instead of following the
      // falling speed.
      if (s.e() > 1024) {
        s.state(BACKING_OFF);
      } else {
        s.v().flags |= TURNING;
        s.decay((dt * 4915) >> 10);
        if (s.wrapped()) {
          s.set_status(4);
          s.play(LUNGE);
        }
      }
    } else {
      s.speed_to(9830, (dt * 9830) >> 12);
    }
    const std::int32_t delta = s.delta();
    // With dt 136 the step is 17 and the tolerance 9, so the facing jumps onto the bearing only
    // when it is at most 9 away.
    if ((dt >> 4) + 1 < std::abs(delta)) s.facing() = s16(s.facing() + (delta > 0 ? dt >> 3 : -(dt >> 3)));
    else s.facing() = s16(s.a());
  } else if (st == 8 || st == 9) {
    s.decay((dt * 4915) >> 10);
  } else if (st == 20 || st == 21) {
    s.decay((dt * 4915) >> 10);
    if (s.v().flags & OPEN_HIT) {
      // Cleared as it is used, so one hit on the open head gets one answer: status 8 three times
      // in four, rearing up otherwise.
      s.v().flags &= static_cast<std::uint16_t>(~OPEN_HIT);
      if ((s.draw() & 0x60000) != 0) {
        s.set_status(8);
      } else {
        s.state(REARING);
        s.set_status(18);
      }
    } else if (st == 21 && (s.draw() & 0x3E0000) == 0) {
      // Tried every frame in status 21, at one chance in 32, so the length of the stand varies.
      s.set_status(22);
      s.state(BACKING_OFF);
    }
  } else if ((s.v().flags & HOLDING) == 0) {
    // A lunge that has not caught the player creeps on while he is beyond 11467 and brakes once he
    // is nearer.
    if (s.d() > 11467) s.speed_to(2457, (dt * 4915) >> 12);
    else s.decay((dt * 4915) >> 12);
    turn_to_corve(s.world, s.slot, 4, 170);
  } else {
    // The bite sets HOLDING during the lunge, and status 5 then gives way to 28.
    if (st == 5) s.set_status(28);
    s.decay((dt * 4915) >> 12);
    turn_to_corve(s.world, s.slot, 4, 170);
    if (s.keyframe() == 35) {
      // Drawn into named values because C++ does not fix the order in which arguments are
      // evaluated, and the offsets would otherwise depend on the compiler. x and z get -1024 to
      // -1, y gets -6143 to -4096.
      const std::uint32_t r1 = s.draw(), r2 = s.draw(), r3 = s.draw();
      const auto& p = s.world.corve;
      effects::blood::spill_on(s.world, 0, 0, p.x + (r15(r1) & 1023) - 1024, p.y - (r15(r2) & 2047) - 4096,
                               p.z + (r15(r3) & 1023) - 1024, 2, 7);
    }
  }
}

// Both numbers are drawn each time. The flags are requests for this frame alone: cries reads them,
// and update clears them at its end, so one made while the cry timer runs is dropped.
void cries_asked(const Step& s) {
  if ((s.draw() & 0xFE0000) == 0) s.v().flags |= LONG_CRY;
  if ((s.draw() & 0x7E0000) == 0) s.v().flags |= SHORT_CRY;
}

void searching(const Step& s) {
  // The sweep may set a new heading goal, so the angles below are measured after it and after this
  // frame's turn.
  sweep_for_heading(s.world, s.slot, 2457, 7372);
  s.face_goal((s.dt * 341) / 4096, (s.dt / 3 >> 3) + 1);
  const std::int32_t g = s.goal_off(), e = s.e(), d = s.d(), rate = (s.dt * 819) >> 10;
  bool close_case = false;
  // Compares the sizes of two angles, goal and player against the facing, without their signs.
  // Less than 170 apart, the goal counts as lying toward the player, and the speed then depends on
  // his distance; otherwise it depends just on how far the goal still is to the side.
  if (std::abs(g - e) < 170) {
    if (d < 23553) {
      if (g < 682) {
        // Facing nearly toward the player at less than 23553, it steps back.
        s.speed_to(-4915, rate);
        close_case = true;
      } else if (g == 682) {
        s.speed_to(4915, rate);
      } else {
        s.decay(rate);
      }
    } else if (g > 1024) {
      s.decay(rate);
    } else {
      s.speed_to(4915, rate);
    }
  } else if (g > 340) {
    s.decay(rate);
  } else {
    s.speed_to(4915, rate);
  }
  const bool seen = sight_on_corve(s.world, s.slot, d);
  // A charge needs a clear ray to the player and a facing within 85 of him, about 7 degrees;
  // beyond 13107 the allowance grows to under 170.
  if ((d <= 26213 || close_case) && seen && (e < 85 || (d > 13107 && e < 170))) s.state(CHARGING);
  cries_asked(s);
}

void charging(const Step& s) {
  const std::int32_t dt = s.dt, d = s.d();
  const std::uint8_t st = s.status();
  if (st == 23) {
    if (d < 16385) {
      const std::int32_t e = s.e();
      // The closer the player, the stricter the aim: from 13107 to 16384 a quarter turn off is
      // still allowed, nearer than that no more than 256.
      if (e > 1024 || (d <= 13106 && e > 256)) {
        s.state(SEARCHING);
      } else {
        s.v().flags |= TURNING;
        s.decay(dt * 16);
        // As with the lunge, the charge animation waits for the walk loop to wrap.
        if (s.wrapped()) {
          s.set_status(6);
          s.play(CHARGE);
        }
      }
    } else {
      s.speed_to(9830, dt * 4);
    }
    turn_to_corve(s.world, s.slot, 3, 341);
  } else if (st == 20 || st == 21) {
    s.decay((dt * 1638) >> 10);
    // Counts through statuses 20 and 21 together. Status 21 ends once the sum passes 16384 or when
    // one draw in 64 comes up, so the stand has an upper limit; the zeroing below readies the
    // count for the next charge.
    s.v().idle_time = s16(s.v().idle_time + dt);
    if (st == 21) {
      const std::uint32_t r = s.draw();
      if (s.v().idle_time > 16384 || (r & 0x7E0000) == 0) {
        s.v().idle_time = 0;
        s.set_status(22);
        s.state(SEARCHING);
      }
    }
  } else {
    if (d < 26214) s.decay(dt * 4);
    else s.speed_to(9830, dt * 4);
    turn_to_corve(s.world, s.slot, 4, 170);
  }
}

void start_roar(const Step& s) {
  s.set_status(2);
  sound::requests::tasks::request(s.world, static_cast<std::uint16_t>(ROAR_SOUND));
}

void roaring(const Step& s) {
  s.decay((s.dt * 1638) >> 10);
  const std::uint8_t st = s.status();
  if (st == 22 || st == 23) {
    s.v().flags |= TURNING;
    // Coming from a walk, the roar waits for the loop to wrap; from a status outside the walk and
    // the roar it starts at once.
    if (s.wrapped()) start_roar(s);
    return;
  }
  if (st != 2 && st != 3) {
    start_roar(s);
    return;
  }
  Fields& v = s.v();
  // At least 1, because it divides below. The loudness rises over the first sixth, stays at 128
  // and falls over the last: with a length of 26214 a sixth is 4369, so time 2184 gives 63, time
  // 10000 gives 128 and time 24030 gives 63 again.
  const std::int32_t L = v.roar_length, t = v.roar_time, six = std::max(L / 6, 1);
  const std::int32_t level = t < six ? t * 128 / six : t * 6 > 5 * L ? (L - t) * 128 / six : 128;
  sound::requests::update_with_falloff(s.world, ROAR_SOUND, s.c().position, level, 0x10000, 0);
  if (L < t) {
    // Roars after the first are shorter, 15564 against the 26214 that fresh sets.
    v.roar_length = 15564;
    v.roar_time = 0;
    s.state(BACKING_OFF);
    s.set_status(22);
    sound::requests::stop(s.world, ROAR_SOUND);
  } else {
    v.roar_time = static_cast<std::uint16_t>(v.roar_time + s.dt);
  }
}

void backing_off(const Step& s) {
  // Looks for a new heading more often than searching does, after 1638 instead of 2457.
  sweep_for_heading(s.world, s.slot, 1638, 8192);
  s.face_goal(s.dt >> 3, (s.dt >> 4) + 1);
  const std::int32_t g = s.goal_off(), e = s.e(), d = s.d(), rate = (s.dt * 9830) >> 12;
  if (std::abs(g - e) < 170) {
    if (d < 19661) {
      // Near the player and turned his way it retreats, unless he is almost straight ahead (e at
      // most 42), when it goes forward instead.
      if (g <= 681 && e > 42) s.speed_to(-9830, rate);
      else if (g <= 682) s.speed_to(9830, rate);
      else s.decay(rate);
    } else if (g < 1025) {
      s.speed_to(9830, rate);
    } else {
      s.decay(rate);
    }
  } else if (g < 341) {
    s.speed_to(9830, rate);
  } else {
    s.decay(rate);
  }
  // The approach starts from a band of distance, 11674 up to 16383, with the player within 169 of
  // the facing and in plain sight. The ray is cast last, when the cheaper tests have passed.
  if (d >= 11674 && d < 16384 && e <= 169 && sight_on_corve(s.world, s.slot, d)) {
    s.state(CLOSING_IN);
    if ((s.draw() & 0xE0000) == 0) s.v().flags |= LONG_CRY;
  }
  cries_asked(s);
}

void dying(const Step& s) {
  std::uint8_t st = s.status();
  if (st == 23) {
    s.decay(s.dt / 2);
    if (!s.wrapped()) return;
    // Once the walk loop has wrapped, the local status is treated as 22, so the fall begins in
    // this same frame.
    st = 22;
  }
  if (st == 2 || st == 3 || (st >= 20 && st <= 22)) {
    s.set_status(14);
    s.decay(s.dt);
  } else if ((st >= 14 && st <= 17) || (st >= 24 && st <= 27)) {
    s.decay(s.dt);
    // The story flag doubles as the mark that the cry was made, so it must be read before it is
    // set.
    if (!s.world.save.story_flag(DEAD)) s.play(DEATH_CRY);
    s.world.save.set_story_flag(DEAD);
  }
}

void rearing(const Step& s) {
  if (s.status() == 18 || s.status() == 19) {
    s.speed_to(-4915, (s.dt * 819) >> 10);
    turn_to_corve(s.world, s.slot, 3, 341);
  } else {
    // Rearing lasts as long as statuses 18 and 19 do; when the animation has moved on to another
    // status, the roar follows.
    s.state(ROAR);
  }
}

void decide(const Step& s) {
  switch (s.c().control_state) {
    case CLOSING_IN: closing_in(s); break;
    case SEARCHING: searching(s); break;
    case CHARGING: charging(s); break;
    case ROAR: roaring(s); break;
    case BACKING_OFF: backing_off(s); break;
    case DYING: dying(s); break;
    case REARING: rearing(s); break;
    case WAITING:
      // Until the story flag is set this state does nothing. Leaving it goes through status 22, as
      // the other stands do, and asks for a long cry.
      if (s.world.save.story_flag(LET_LOOSE)) {
        s.state(SEARCHING);
        s.set_status(22);
        s.v().flags |= LONG_CRY;
      }
      break;
    default: break;
  }
}

// ---- hits -------------------------------------------------------------------------------

void take_hit(const Step& s) {
  world::World& w = s.world;
  Character& c = s.c();
  Fields& v = s.v();
  // A hit costs at least 1. Damage 40960 costs 5 on difficulty 1 and 10 otherwise; with the head
  // open that becomes 80 and 160, or 320 with weapon 34 off difficulty 1.
  std::int32_t n = std::max(c.damage >> (w.save.difficulty == 1 ? 13 : 12), 1);
  if (v.flags & HEAD_OPEN) n *= corve::held_weapon(w) == 34 && w.save.difficulty != 1 ? 32 : 16;
  const std::int32_t h = maths::sub(c.health, n);
  // While the player's dead bit is set the floor is 1, so the health cannot reach 0 then.
  c.health = std::max<std::int32_t>(h, w.corve.dead & 1);
  if (h > 23999) {
    // Asks for a reaction, which closing_in gives when it next stands in status 20 or 21.
    if (v.flags & HEAD_OPEN) v.flags |= OPEN_HIT | SHORT_CRY;
  } else if ((v.flags & HURT_ONCE) == 0) {
    // The first hit that brings the health to 23999 or less breaks into whatever it was doing and
    // makes it roar; HURT_ONCE keeps later hits from doing so again.
    c.control_state = ROAR;
    v.flags |= HURT_ONCE;
  } else if (c.health == 0) {
    // Death in the middle of a lunge has its own status, 16. Otherwise FORWARD records which way
    // it was moving, so that animate can play the last of the walk in that direction.
    if (c.anim.status == 4 || c.anim.status == 5) {
      c.anim.status = 16;
    } else if (c.move_speed > 0) {
      v.flags |= FORWARD;
    } else if (c.move_speed < 0) {
      v.flags &= static_cast<std::uint16_t>(~FORWARD);
    }
    c.control_state = DYING;
  } else if (v.flags & HEAD_OPEN) {
    v.flags |= OPEN_HIT | SHORT_CRY;
  }
  c.damage = 0;
  c.push = {0, 0, 0};
  w.corve.no_damage = c.health == 0 ? 1 : 0;
}

// ---- the outline ----------------------------------------------------------------------

Flat flat(const Point& p) { return {p[0], p[2]}; }

// Values 0, 2 and 3 are heights, 5 is the radius, and 6 and 7 the horizontal offset from the
// character's position. With the head open the shape sits three quarters of the way out to point
// A, at full radius.
void fit_open(const Step& s, const Point& A, const Point& B) {
  auto& v = s.c().shape.values;
  v[0] = s16(A[1]);
  v[2] = s16(B[1]);
  // A departure: the open head's fitting proper leaves level 3 as the last
  // closed-head frame set it. Here it is the middle of the levels just fitted,
  // as when closed, so the sight and blood heights read from it follow the
  // open head instead of staying at the height of an older frame.
  v[3] = s16((v[0] + v[2]) >> 1);
  v[5] = 2457;
  v[6] = s16(3 * maths::sub(A[0], s.c().position[0]) / 4);
  v[7] = s16(3 * maths::sub(A[2], s.c().position[2]) / 4);
}

// Fits the shape where the closed head is nearest the player. Lines run from A to the two jaw
// points C and J, to the point M between them and to E on bone 1; the nearest decides which end
// the shape slides toward, and the fraction t says how far.
void fit_closed(const Step& s, const Point& A, const Point& B, const Point& C, const Point& J) {
  world::World& w = s.world;
  const Point E = bone_point(w, s.slot, 1, {0, -70, -183});
  const Flat M = {(C[0] + J[0]) >> 1, (C[2] + J[2]) >> 1};
  const maths::Sines sines = s.sines();
  const Flat P = {w.corve.x, w.corve.z};
  const auto seg = [&](const Flat& to) { return maths::geometry::distance_to_segment(sines, P[0], P[1], A[0], A[2], to[0], to[1]); };
  const auto d1 = seg(M), d2 = seg(flat(C)), d3 = seg(flat(J)), d4 = seg(flat(E));
  const std::uint32_t m = std::min(d2.distance, d3.distance);
  const bool jaw_j = d3.distance < d2.distance;
  Point X, Y;
  std::int32_t t = 0, radius = 0;
  // E has to be strictly nearer than both jaw points; a tie goes to the jaw. The slide stops at
  // 3686, nine tenths of the way.
  if (d4.distance < m) {
    X = E;
    Y = bone_point(w, s.slot, 1, {0, 149, -319});
    t = std::min<std::int32_t>(d4.fraction, 3686);
    radius = 2457;
  } else {
    X = jaw_j ? J : C;
    Y = jaw_j ? bone_point(w, s.slot, 23, {36, 136, 22}) : bone_point(w, s.slot, 19, {-36, 136, 22});
    // The fraction is the one measured along the middle line to M, not along the chosen side's
    // own. The radius shrinks on the way from 2457 at A, down to 1586 at the limit of 3481.
    t = std::min<std::int32_t>(d1.fraction, 3481);
    radius = (2457 * (4096 - t) + 1433 * t) >> 12;
  }
  const std::int64_t u = 4096 - t;
  auto& v = s.c().shape.values;
  // A blend with weight t for the far end and 4096 - t for A. The products are taken in 64 bits
  // because a world coordinate times 4096 can pass 32.
  v[0] = s16((X[1] * std::int64_t{t} + A[1] * u) >> 12);
  v[2] = s16((Y[1] * std::int64_t{t} + B[1] * u) >> 12);
  v[3] = s16((v[0] + v[2]) >> 1);
  v[5] = s16(radius);
  v[6] = s16(((X[0] * std::int64_t{t} + A[0] * u) >> 12) - s.c().position[0]);
  v[7] = s16(((X[2] * std::int64_t{t} + A[2] * u) >> 12) - s.c().position[2]);
}

// The head test and the shape fitted to the head.
void fit_head(const Step& s) {
  world::World& w = s.world;
  const Point A = bone_point(w, s.slot, 2, {0, -69, 251}), B = bone_point(w, s.slot, 2, {0, 237, 166}),
              C = bone_point(w, s.slot, 19, {-36, 5, 113}), J = bone_point(w, s.slot, 23, {36, 5, 113});
  const std::int32_t px = w.corve.x, pz = w.corve.z;
  const std::int32_t a0 = maths::atan2(maths::sub(px, A[0]), maths::sub(pz, A[2]));
  const std::int32_t s1 = steering::signed_angle(maths::atan2(maths::sub(C[0], A[0]), maths::sub(C[2], A[2])) - a0);
  const std::int32_t s2 = steering::signed_angle(maths::atan2(maths::sub(J[0], A[0]), maths::sub(J[2], A[2])) - a0);
  const std::int32_t ex = maths::sub(px, s.c().position[0]) >> 6, ez = maths::sub(pz, s.c().position[2]) >> 6;
  const std::uint32_t D = root(static_cast<std::uint32_t>(maths::add(maths::mul(ex, ex), maths::mul(ez, ez))));
  // D has 12 fraction bits and counts units of 64, so far begins at a whole part of 177, a
  // distance of 11328.
  const bool far = (D & ~0xFFFu) > 0xB0000;
  // The player is before the open jaws when his bearing from A lies between the bearings of C and
  // J, each less than a quarter turn away. From far off, 64 units of slack are allowed on either
  // side.
  const bool before = s1 <= 1023 && s2 > -1024 && ((s1 >= 0 && s2 <= 0) || (s1 > -65 && s2 < 65 && far));
  Fields& v = s.v();
  if (before && std::abs(s1 - s2) > 113) {
    v.flags |= HEAD_OPEN;
    fit_open(s, A, B);
  } else {
    // HEAD_OPEN is set at any range but dropped only when far. Close by, the flag stays as it was
    // while the closed shape is used, so it does not flicker as the player moves around the mouth.
    if (far) v.flags &= static_cast<std::uint16_t>(~HEAD_OPEN);
    fit_closed(s, A, B, C, J);
  }
  auto& values = s.c().shape.values;
  values[1] = 0;
  values[4] = 0;
  values[8] = values[9] = 0;
  s.c().shape.kind = 4;
}

void rebuild_outline(const Step& s) {
  // Has to follow fit_head, whose HEAD_OPEN decides the form of the ring, and animate, which poses
  // the bones. Point 0 lies deep between the jaws, 1 and 8 at their tips, and the rest run around
  // the body.
  world::World& w = s.world;
  const std::size_t j = s.slot;
  const Point a = bone_point(w, j, 17, {31, 30, 93}), b = bone_point(w, j, 21, {-31, 30, 93});
  std::array<Point, 9> o{};
  o[0] = {(a[0] + b[0]) >> 1, (a[1] + b[1]) >> 1, (a[2] + b[2]) >> 1};
  o[1] = bone_point(w, j, 19, {-36, 5, 113});
  o[2] = bone_point(w, j, 19, {69, 65, 69});
  o[3] = bone_point(w, j, 2, {169, 83, 327});
  o[4] = bone_point(w, j, 3, {209, 190, -114});
  o[5] = bone_point(w, j, 7, {-209, 190, -114});
  o[6] = bone_point(w, j, 2, {-169, 83, 327});
  o[7] = bone_point(w, j, 23, {-69, 65, 69});
  o[8] = bone_point(w, j, 23, {36, 5, 113});
  Fields& v = s.v();
  // With the mouth shut the two tips become one point in the middle.
  if ((v.flags & HEAD_OPEN) == 0)
    o[8] = {(o[8][0] + o[1][0]) >> 1, (o[8][1] + o[1][1]) >> 1, (o[8][2] + o[1][2]) >> 1};
  v.outline = o;
  // A closed ring runs from point 2 to 8, leaving out the inside of the mouth; an open one has all
  // nine points.
  v.first_point = (v.flags & HEAD_OPEN) ? 0 : 2;
  // Cleared here so that the outline_push which follows can set it for the new pose.
  v.jaw_push = false;
}

// ---- the bite, slime, footsteps and cries ---------------------------------------------

void bite(const Step& s) {
  world::World& w = s.world;
  Fields& v = s.v();
  // Out of reach from a distance of 13568 on.
  if ((v.flags & HEAD_OPEN) == 0 || std::int64_t{64} * s.d() > 868351) return;
  const std::int32_t t = s.c().anim.time, R = w.corve.shape.values[4];
  std::int32_t reach = 0;
  // The reach grows from 0 at keyframe 31 to the player's radius at 33 and stays there until 37;
  // at keyframe 32 it is half. Outside that span it is 0, and no distance is below that.
  if (t >= 126976 && t < 135168) reach = s32((std::int64_t{t} - 126976) * R >> 13);
  else if (t >= 135168 && t < 151552) reach = R;
  const Flat P = {w.corve.x, w.corve.z};
  Nearest one, two;
  nearest_on_segment(one, s.sines(), P, flat(v.outline[0]), flat(v.outline[1]));
  nearest_on_segment(two, s.sines(), P, flat(v.outline[0]), flat(v.outline[8]));
  // The player must be near both jaw lines at once, so touching one jaw from outside is no bite.
  // BITTEN keeps it from starting again, and HOLDING switches off the outline's push while he is
  // held.
  if (one.distance < reach && two.distance < reach && (v.flags & BITTEN) == 0) {
    w.corve.attack_received = SEIZED;
    v.flags |= BITTEN | HOLDING;
    sound::requests::sfx::play_sound(w, BITE, sound::requests::sfx::stereo_balance(w, {w.corve.x, w.corve.y, w.corve.z}), 0);
  }
}

struct Drop {
  std::uint8_t bone;
  Point at;
};
// The order of the rows counts. Rows 0 to 21 lie on bones 19 and 23 and are the ones used outside
// status 7, strands refers to rows by number, and bones below 20 are taken as one side.
constexpr std::array<Drop, 38> DROPS = {{
    {19, {-23, 51, -39}}, {19, {-13, 1, -7}},   {19, {-25, 83, 0}},    {19, {-30, 105, 9}},  {19, {-21, 33, 13}},
    {19, {-27, 70, 21}},  {19, {-31, 4, 85}},   {19, {-23, 3, 45}},    {19, {-25, -8, 46}},  {19, {-33, -53, 45}},
    {19, {-27, -52, 18}}, {23, {31, 87, -31}},  {23, {28, 66, -45}},   {23, {23, 76, -2}},   {23, {23, 53, -42}},
    {23, {30, 51, 49}},   {23, {24, 47, 19}},   {23, {17, 27, -3}},    {23, {13, 2, -6}},    {23, {20, 3, 31}},
    {23, {32, 4, 90}},    {23, {32, -48, 45}},  {18, {-26, 108, 160}}, {18, {-33, 127, 149}}, {18, {-37, 108, 78}},
    {18, {-32, 68, 27}},  {18, {-34, 23, 210}}, {18, {-36, -16, 146}}, {18, {-40, -47, 119}}, {22, {31, 115, 141}},
    {22, {38, 126, 117}}, {22, {38, 97, 42}},   {22, {24, 48, 58}},    {22, {37, 2, 194}},   {22, {36, -33, 107}},
    {22, {42, -68, 83}},  {17, {-35, 25, 29}},  {21, {35, 25, 29}},
}};

Point drop_point(const Step& s, std::size_t row) { return bone_point(s.world, s.slot, DROPS[row].bone, DROPS[row].at); }

void slime_drop(const Step& s) {
  const std::uint8_t st = s.status();
  const std::int32_t k = s.keyframe();
  if ((st >= 24 && st <= 27) || (k >= 20 && k <= 35)) return;
  // Keyframes 15 to 19 shed a drop every frame. At other times a draw decides: one in 4 with the
  // mouth open, one in 32 without.
  const bool dripping = k >= 15 && k <= 19;
  if (!dripping) {
    const bool open = st == 2 || st == 3 || st == 18 || st == 19;
    if ((s.draw() & (open ? 0x60000u : 0x3E0000u)) != 0) return;
  }
  const std::size_t count = st == 7 ? 38 : 22;
  const std::size_t row = static_cast<std::size_t>(r15(s.draw())) % count;
  const Point p = drop_point(s, row);
  std::int32_t heading = s.facing(), speed = 0;
  if (dripping) {
    // Shaken drops fly a quarter turn to the side their bone is on; the others go along with the
    // body at half its speed, turned about when it moves backward or stands.
    heading += DROPS[row].bone < 20 ? 1024 : -1024;
    speed = 8192;
  } else {
    speed = std::abs(s.c().move_speed) / 2;
    if (s.c().move_speed <= 0) heading += 2048;
  }
  world::World& w = s.world;
  const std::size_t i = effects::take_effect_slot(w);
  effects::SlimeDrop d;
  std::array<std::int32_t, 3> at{};
  // Adds 0 to 1008 in steps of 16 to each coordinate. Taking 512 off x and z below centres the
  // scatter there, while y keeps it on one side.
  for (std::size_t n = 0; n < 3; ++n) at[n] = (p[n] + static_cast<std::int32_t>((w.random.next() >> 13) & 1008)) & ~15;
  d.x = at[0] - 512;
  d.y = at[1];
  d.z = at[2] - 512;
  d.speed = speed;
  d.heading = static_cast<std::uint16_t>(heading & 4095);
  d.size = static_cast<std::uint8_t>(16 + (r15(w.random.next()) & 31));
  d.look = static_cast<std::uint8_t>(r15(w.random.next()) & 15);
  w.effects.slots[i] = d;
}

void strands(const Step& s) {
  const std::uint8_t st = s.status();
  if (!(st == 3 || st == 5 || st == 16 || st == 17 || (st >= 26 && st <= 29))) return;
  Fields& v = s.v();
  // Fades the strands while it dies: with dt 136 the shade loses 2 a frame and takes 98 frames
  // from 196 to 0.
  if (st == 16 || st == 17 || st == 26 || st == 27) v.strand_shade = static_cast<std::uint8_t>(std::max(v.strand_shade - s.dt / 68, 0));
  struct Strand {
    std::uint8_t kind, a, b;
  };
  // a and b are rows of DROPS, and each pair joins a point on one jaw side with one on the other,
  // so reordering DROPS would break them.
  constexpr Strand STRANDS[] = {{2, 2, 13}, {1, 10, 21}, {0, 24, 31}, {1, 26, 33}, {0, 36, 37}, {2, 1, 18}};
  for (const Strand& k : STRANDS) {
    const Point a = drop_point(s, k.a), b = drop_point(s, k.b);
    effects::slime::strand(s.world, k.kind, s.v().strand_shade, {a[0] >> 4, a[1] >> 4, a[2] >> 4},
                           {b[0] >> 4, b[1] >> 4, b[2] >> 4});
  }
}

struct Window {
  std::int16_t from, to;
};
// side is the angle from the facing at which the foot lies. A leg that is not sounding still keeps
// its mark but plays nothing.
struct Leg {
  std::int32_t side;
  bool sounding;
  std::array<Window, 4> windows;
};
// A window leaves out its end, so the {0, 0} fillers match no keyframe.
constexpr std::array<Leg, 4> LEGS = {{
    {512, true, {{{147, 162}, {187, 201}, {0, 0}, {0, 0}}}},
    {1536, false, {{{132, 148}, {161, 162}, {172, 185}, {200, 202}}}},
    {-512, true, {{{132, 147}, {160, 162}, {172, 187}, {199, 202}}}},
    {-1536, false, {{{146, 161}, {186, 200}, {0, 0}, {0, 0}}}},
}};

void footsteps(const Step& s) {
  world::World& w = s.world;
  Fields& v = s.v();
  const std::int32_t ws = v.walk_speed;
  // A standing walk speed gives 96, 0x18000 gives 128 and -0x18000 gives 64, so forward steps are
  // louder than backward ones.
  const std::int32_t loud = std::min(std::max(ws / 3072, -96) + 96, 255);
  // A walk speed of 0xC000 adds 32, for a pitch of 224 to 231. The random number is drawn each
  // frame, whether or not a foot lands.
  const std::int32_t pitch = 192 + ((ws / 24) >> 6) + (r15(w.random.next()) & 7);
  const std::int32_t k = s.keyframe();
  for (std::size_t i = 0; i < LEGS.size(); ++i) {
    const Leg& leg = LEGS[i];
    const bool in = std::any_of(leg.windows.begin(), leg.windows.end(), [&](const Window& wd) { return k >= wd.from && k < wd.to; });
    if (!in) {
      // Leaving the window readies the leg, so a foot lands once a window however many frames it
      // lasts.
      v.step_marks[i] = 0;
      continue;
    }
    if (v.step_marks[i] != 0) continue;
    const std::int32_t f = s.facing() + leg.side;
    const auto& p = s.c().position;
    // The sound comes from the foot, 4915 from the body's middle, so balance and volume differ
    // from leg to leg.
    const std::array<std::int32_t, 3> at = {maths::add(p[0], (maths::sin(s.sines(), f) * 4915) >> 12), p[1],
                                            maths::add(p[2], (maths::cos(s.sines(), f) * 4915) >> 12)};
    if (leg.sounding) {
      sound::requests::sfx::play_with_pitch(w, FOOTSTEP, sound::requests::sfx::stereo_balance(w, at),
                                            255 - sound::requests::sfx::volume_at_distance(w, at, loud), pitch);
    }
    s.v().step_marks[i] = 1;
  }
}

void cries(const Step& s) {
  Fields& v = s.v();
  if (v.cry_timer != 0) {
    // No cry starts on a frame that begins with time left, even if the timer runs out in it. A
    // long cry sets 12288 to 20479, a short one 6144 to 10239, and the long one wins when both are
    // asked for.
    v.cry_timer = std::max(maths::sub(v.cry_timer, s.dt), 0);
  } else if (v.flags & LONG_CRY) {
    s.play(LONG_CRY_SOUND);
    s.v().cry_timer = 12288 + (r15(s.world.random.next()) & 8191);
  } else if (v.flags & SHORT_CRY) {
    s.play(SHORT_CRY_SOUND);
    s.v().cry_timer = 6144 + (r15(s.world.random.next()) & 4095);
  }
}

void set_up(Character& c) {
  c.health = START_HEALTH;
  c.damage = 0;
  c.move_speed = 0;
  c.heading = c.rotation[1];
  c.shape.kind = 4;
  c.control_state = WAITING;
  c.anim.status = 21;
  c.anim.time = 162 << 12;
  c.anim.keyframe = 162;
  c.push = {0, 0, 0};
  // Replaced outright, so flags, timers and marks of an earlier run do not carry over.
  c.extras.value = fresh();
  c.flags |= 0x104;
}

// ---- the push's passes ------------------------------------------------------------------

struct Contact {
  // Depth and angle stay 0 until one of outline_push's passes takes the contact.
  Nearest n;
  std::int32_t depth = 0;
  std::int32_t angle = 0;
};

}  // namespace

// Callers take the result as having 12 fraction bits: press shifts them out to get whole units.
std::uint32_t root(std::uint32_t q) { return fixed_root(q); }

// Works out the angle within an eighth of a turn from the smaller side over the larger, then
// mirrors it by the signs: (1, 1) gives 512 and (-1, -1) gives -1536. Returning early for (0, 0)
// keeps the divisor from being zero.
std::int32_t push_angle(std::int32_t dx, std::int32_t dz) {
  const std::int64_t a = std::llabs(dz), b = std::llabs(dx);
  if (a == 0 && b == 0) return 0;
  const auto arc = [](std::int64_t c) {
    return static_cast<std::int32_t>(std::lround(std::atan(static_cast<double>(8 * c + 3) / 8192.0) * 2048.0 / std::numbers::pi));
  };
  std::int32_t g = 0;
  if (b < a) g = arc(b >= (1 << 21) ? b / (a >> 10) : (b << 10) / a);
  else g = 1024 - arc(a >= (1 << 21) ? a / (b >> 10) : (a << 10) / b);
  std::int32_t angle = dz < 0 ? 2048 - g : g;
  return dx < 0 ? -angle : angle;
}

void nearest_on_segment(Nearest& out, maths::Sines sines, const Flat& p, const Flat& from, const Flat& to) {
  out = Nearest{};
  const std::int32_t theta = maths::atan2(maths::sub(to[0], from[0]), maths::sub(to[1], from[1]));
  const auto dist = [](const Flat& a, const Flat& b) {
    // Distances are measured in units of 8 and the fraction is dropped, so results are multiples
    // of 8.
    const std::int32_t x = maths::sub(a[0], b[0]) >> 3, z = maths::sub(a[1], b[1]) >> 3;
    return static_cast<std::int32_t>((root(static_cast<std::uint32_t>(maths::add(maths::mul(x, x), maths::mul(z, z)))) >> 9) & ~7u);
  };
  const std::int64_t cross = std::int64_t{maths::sub(p[0], from[0]) >> 2} * (maths::sub(to[1], from[1]) >> 2) -
                             std::int64_t{maths::sub(to[0], from[0]) >> 2} * (maths::sub(p[1], from[1]) >> 2);
  // For a line from (0, 0) to (0, 1000), a point at x -400 has side 1 and one at x 400 side 0; a
  // point on the line counts as 1. outline_push takes 1 as outside, which rests on the order of
  // the ring's points.
  out.side = cross <= 0 ? 1 : 0;
  const std::int64_t ct = maths::cos(sines, theta) >> 2, nt = maths::sine_entry(sines, (theta + 2048) & 4095) >> 2;
  // nt is minus the sine, so this is how far p lies along the line from its start: negative means
  // before it. The second test does the same from the far end.
  if (nt * (maths::sub(from[0], p[0]) >> 2) - ct * (maths::sub(from[1], p[1]) >> 2) < 0) {
    out.point = from;
    out.place = 0;
    out.distance = dist(p, from);
  } else if (nt * (maths::sub(to[0], p[0]) >> 2) - ct * (maths::sub(to[1], p[1]) >> 2) > 0) {
    out.point = to;
    out.place = 1;
    out.distance = dist(p, to);
  } else {
    // Splits the distance from the start into a part across the line, by the sine, and one along
    // it, by the cosine; the latter gives the nearest point.
    const std::int64_t L = dist(p, from);
    const std::int32_t phi = maths::atan2(maths::sub(p[0], from[0]), maths::sub(p[1], from[1]));
    out.distance = s32(std::llabs((L * maths::sin(sines, phi - theta)) >> 12));
    const std::int64_t a = (L * maths::cos(sines, phi - theta)) >> 12;
    out.point = {s32(from[0] + ((a * maths::sin(sines, theta)) >> 12)), s32(from[1] + ((a * maths::cos(sines, theta)) >> 12))};
    out.place = 2;
  }
}

Flat outline_push(world::World& world, std::size_t slot, const Flat& offset) {
  if (slot >= world.chars.slots.size()) return {};
  Character& c = world.chars.slots[slot];
  std::size_t e = 0;
  if (!c.extras.holds<Fields>()) {
    c.extras.value = fresh();
  } else {
    if (c.extras.as<Fields>().flags & HOLDING) return {};
    e = c.extras.as<Fields>().first_point;
  }
  Fields& v = c.extras.as<Fields>();
  // The new marks are gathered in copies, because the later passes need the previous call's marks,
  // still in v. Each exit from here on stores the copies.
  auto place = v.place_marks, side = v.side_marks;
  const auto store = [&] {
    v.place_marks = place;
    v.side_marks = side;
  };
  if (e > 8) {
    store();
    return {};
  }
  const maths::Sines sines = world.data->tables.sine;
  const std::int32_t R = world.corve.shape.values[4];
  const Flat P = {maths::add(world.corve.x, offset[0]), maths::add(world.corve.z, offset[1])};
  // The ring closes from 8 back to its first point: with a closed head next(8) is 2 and prev(2) is
  // 8.
  const auto next = [&](std::size_t s) { return s == 8 ? e : s + 1; };
  const auto prev = [&](std::size_t s) { return s == e ? std::size_t{8} : s - 1; };
  std::vector<Contact> contacts;
  contacts.reserve(9);
  for (std::size_t s = e; s <= 8; ++s) {
    Nearest n;
    nearest_on_segment(n, sines, P, flat(v.outline[s]), flat(v.outline[next(s)]));
    n.segment = static_cast<std::uint8_t>(s);
    place[s] = n.place;
    side[s] = n.side;
    if (n.distance <= R) contacts.push_back({n});
  }
  if (contacts.empty()) {
    store();
    return {};
  }
  std::vector<Contact> taken;
  const auto outside = [&](Contact k) {
    // The player overlaps from outside, so he is moved away from the nearest point by the part of
    // his radius that reaches over: radius 1000 at distance 600 gives 400.
    k.depth = R - k.n.distance;
    k.angle = push_angle(maths::sub(P[0], k.n.point[0]), maths::sub(P[1], k.n.point[1]));
    taken.push_back(k);
  };
  const auto crossed = [&](Contact k) {
    // He has gone through the edge, so he is brought back across it and a full radius beyond. The
    // old marks are restored, so the next call still knows he belongs outside.
    k.depth = k.n.distance + R;
    k.angle = maths::atan2(maths::sub(k.n.point[0], P[0]), maths::sub(k.n.point[1], P[1]));
    place[k.n.segment] = v.place_marks[k.n.segment];
    side[k.n.segment] = v.side_marks[k.n.segment];
    taken.push_back(k);
  };
  const auto& sp = v.place_marks;
  const auto& ss = v.side_marks;
  // Passes go from the plainest case to the weakest, and the first to take a contact is the last
  // to run. First comes an edge faced from outside, then a corner, then any outside contact, then
  // edges he was outside of on the previous call, beside them or near an end.
  for (int pass = 0; pass < 5 && taken.empty(); ++pass) {
    for (std::size_t i = 0; i < contacts.size(); ++i) {
      const Contact& k = contacts[i];
      const std::size_t s = k.n.segment;
      switch (pass) {
        case 0:
          if (k.n.side == 1 && k.n.place == 2) outside(k);
          break;
        case 1: {
          // A corner shows up as the end of one contact's segment and the start of the next one's.
          // It is taken once, or the push would be doubled; the index wraps so that the last
          // segment can meet the first.
          const std::size_t j = (i + 1) % contacts.size();
          if (k.n.place == 1 && j != i && contacts[j].n.place == 0 && contacts[j].n.segment == next(s)) {
            outside(k);
            if (j > i) ++i;  // the shared point's other contact
          }
          break;
        }
        case 2:
          if (k.n.side == 1) outside(k);
          break;
        case 3:
          if (sp[s] == 2 && (ss[s] == 1 || (sp[prev(s)] == 1 && ss[prev(s)] == 1) || (sp[next(s)] == 0 && ss[next(s)] == 1)))
            crossed(k);
          break;
        default:
          if ((sp[s] == 0 || sp[s] == 1) &&
              (ss[s] == 1 || (sp[s] == 0 && ss[prev(s)] == 1) || (sp[s] == 1 && ss[next(s)] == 1)))
            crossed(k);
          break;
      }
    }
  }
  if (taken.empty()) {
    // With no history to go by, each contact is treated as crossed, though the marks are not
    // restored.
    for (const Contact& k : contacts) {
      Contact t = k;
      t.depth = k.n.distance + R;
      t.angle = maths::atan2(maths::sub(k.n.point[0], P[0]), maths::sub(k.n.point[1], P[1]));
      taken.push_back(t);
    }
  }
  Flat push{};
  const std::int32_t kf = c.anim.time >> 12;
  for (const Contact& k : taken) {
    push[0] = maths::add(push[0], s32((std::int64_t{k.depth} * maths::sin(sines, k.angle)) >> 12));
    push[1] = maths::add(push[1], s32((std::int64_t{k.depth} * maths::cos(sines, k.angle)) >> 12));
    const std::uint8_t s = k.n.segment;
    // A touch on the edges around the jaw tips at keyframes 14 to 33 is noted, and crush then
    // moves the player without hurting him.
    if (kf >= 14 && kf <= 33 && (s == 0 || s == 1 || s == 7 || s == 8)) v.jaw_push = true;
  }
  store();
  return push;
}

// Squares the push beyond a dead zone and keeps its sign: 352 gives (320 >> 4) squared, 400, and
// -352 gives -400. Below 48 the result is 0.
std::int32_t crushing(std::int32_t v) {
  const std::int64_t a = std::llabs(std::int64_t{v});
  if (a < 32) return 0;
  const std::int64_t q = (a - 32) >> 4;
  return s32(v < 0 ? -q * q : q * q);
}

void crush(world::World& world, std::size_t slot, const Flat& first, const Flat& second) {
  if (slot >= world.chars.slots.size()) return;
  auto& p = world.corve;
  const Character& g = world.chars.slots[slot];
  const Fields* v = g.extras.get<Fields>();
  const Flat T = {maths::add(first[0], second[0]), maths::add(first[1], second[1])};
  const bool jaw = v && v->jaw_push;
  // Pressure comes from the second push alone, the overlap left after the first one is allowed
  // for, while the player is moved by the sum of both.
  const Flat S = jaw ? Flat{} : Flat{crushing(second[0]), crushing(second[1])};
  // A frame without pressure ends the build-up, so only unbroken crushing adds up to a throw.
  if (S[0] == 0 && S[1] == 0) p.crush_total = 0;
  else p.face_target = static_cast<std::int16_t>(maths::atan2(S[0], S[1]) & 4095);
  if (T[0] == 0 && T[1] == 0) return;
  p.push = T;
  if (g.health < 1 || (p.crush_guard & 1) != 0 || p.health < 1) return;
  const std::int64_t q64 = std::int64_t{S[0]} * S[0] + std::int64_t{S[1]} * S[1];
  // Capped because press takes the square in 32 bits.
  press(world, S, static_cast<std::uint32_t>(std::min<std::int64_t>(q64, 0xFFFFFFFF)));
}

void press(world::World& world, const Flat& S, std::uint32_t q) {
  auto& p = world.corve;
  if (q == 0) {
    p.damage = 0;
    return;
  }
  // The length of the pressure: S of (400, 0) gives q 160000 and s 400, which is added to the
  // running total.
  const std::int32_t s = static_cast<std::int32_t>(root(q) >> 12);
  p.crush_total = maths::add(p.crush_total, s);
  std::int32_t damage = 64 * s;
  if (q >= 3073) {
    if (p.control_state != 29 && p.control_state != 30) {
      // The push's direction seen from the player's facing: near 0 it is the way he faces, near
      // 2048 straight behind him.
      const std::int32_t r = (maths::atan2(S[0], S[1]) - p.angles[1]) & 4095;
      std::int32_t to = p.control_state;
      // Past a total of 7168 he is thrown, state 30 for a backward push and 29 for a forward one.
      // Below that he staggers in one of four states by quarter, so r 1000 gives 26; once in 23 to
      // 26 a change of quarter does not restart it.
      if (p.crush_total > 7168) {
        to = r >= 1024 && r <= 3071 ? 30 : 29;
        sound::requests::sfx::play_at_with_pitch(world, THROWN_CRY, {p.x, p.y, p.z}, 32, 0);
      } else if (p.control_state < 23 || p.control_state > 26) {
        to = r >= 512 && r <= 1535 ? 26 : r >= 1536 && r <= 2559 ? 24 : r >= 2560 && r <= 3583 ? 25 : 23;
      }
      if (to != p.control_state) {
        // A forced change zeroes the state's working fields.
        p.control_state = to;
        p.lower_step = p.lower_started = 0;
        p.turn_start = 0;
        p.state_timer = 0;
        p.walked = 0;
      }
      p.flags &= ~((1u << 9) | (1u << 12));
    }
    // The factor depends on q: 6400 has s 80 and costs 5120, while 160000 has s 400 and costs
    // 1600.
    damage = q > 7168 ? 4 * s : 64 * s;
    if (q <= 7168 && (p.flags & (1u << 14)) == 0) {
      sound::requests::sfx::play_at_with_pitch(world, CRUSHED_CRY, {p.x, p.y, p.z}, 32, 0);
      p.noise = 64;
      // Bit 14 keeps the cry from being repeated each frame that the pressure lasts.
      p.flags |= 1u << 14;
    }
  }
  p.damage = damage;
  if (damage != 0) {
    p.flags &= ~(1u << 2);
    p.health = maths::sub(p.health, damage);
    // Goes from 100 to 200 in steps of 25: damage 61440 gives 122880 / 20480 = 6, so 150.
    const std::int32_t strength = damage < 20480 ? 100 : damage > 102400 ? 200 : ((damage + 61440) / 20480) * 25;
    input::start_pattern_at(world, 10, static_cast<std::uint8_t>(strength));
    // Already taken from the health above, so it is not left standing as damage still to come.
    p.damage = 0;
  }
}

// Answers the origin for a slot out of range or a kind without a model, and the result does not
// tell the caller so. The point follows the bones as they are posed at the moment of the call.
Point bone_point(world::World& world, std::size_t slot, std::size_t bone, const Point& local) {
  if (slot >= world.chars.slots.size()) return {};
  auto* model = models::model_of(world.chars.models, world.chars.slots[slot].kind);
  if (!model) return {};
  return models::bone_world_point(*model, bone, local);
}

bool sight_clear(world::World& world, std::size_t slot, const Point& offset) {
  return with_space(world, slot, false, [&](QuerySpace& q) {
    const physics::Body& me = q.bodies[q.asker];
    physics::RayHit hit;
    physics::Physics::cast(hit, q.physics, q.space(), true, 0, {me.x, me.y, me.z}, offset,
                           physics::collide::collidable(q.bodies, q.asker, false));
    // The player is in the way of his own ray, so hitting him first counts as clear.
    return !hit.hit || (hit.body && *hit.body == q.corve);
  });
}

bool sight_on_corve(world::World& world, std::size_t slot, std::int32_t distance) {
  if (!in_list(world, slot)) return false;
  const auto& p = world.chars.slots[slot].position;
  const maths::Sines sines = world.data->tables.sine;
  const std::int32_t a = maths::atan2(maths::sub(world.corve.x, p[0]), maths::sub(world.corve.z, p[2]));
  // A level ray as long as the distance given, toward the player.
  return sight_clear(world, slot, {s32((std::int64_t{distance} * maths::sin(sines, a)) >> 12), 0,
                                   s32((std::int64_t{distance} * maths::cos(sines, a)) >> 12)});
}

void turn_to_corve(world::World& world, std::size_t slot, std::int32_t shift, std::int32_t rate) {
  if (!in_list(world, slot)) return;
  const Step s{world, slot, world.clock.delta_time};
  const std::int32_t a = s.a(), d = steering::signed_angle(a - s.facing());
  // The rate is the turn in 4096 units of time, and a larger shift makes a tighter tolerance. With
  // dt 136, shift 4 and rate 170 the step is 5, and at 3 or less the facing takes the bearing
  // itself.
  if ((s.dt / 3 >> shift) + 1 < std::abs(d)) s.facing() = s16(s.facing() + (d > 0 ? 1 : -1) * ((rate * s.dt) >> 12));
  else s.facing() = s16(a);
}

void sweep_for_heading(world::World& world, std::size_t slot, std::int32_t wait, std::int32_t reach) {
  if (!in_list(world, slot)) return;
  const Step s{world, slot, world.clock.delta_time};
  if (s.v().sweep_timer > wait) {
    const std::int32_t a = s.a(), d = s.d();
    const bool was = (s.v().flags & SWEEP_SIDE) != 0;
    s.v().flags ^= SWEEP_SIDE;
    const std::int32_t l = was ? 1 : -1;
    std::int32_t o = 0;
    // Tries headings from the player's bearing outward until one is clear. The first is exact, the
    // next fourteen go in pairs that share an offset of 256, 512 and so on and get a random shift,
    // and the last points straight away from him, also exact.
    for (std::int32_t i = 0; i < 16; ++i) {
      std::int32_t j = 0;
      if (i != 0 && i != 15) {
        j = ((r15(world.random.next()) & 127) - 64) * l;
        if ((i & 1) == 0) j = -j;
      }
      std::int32_t length = reach;
      // Past a quarter turn the ray shortens from the full reach: at 1024 it equals reach, at 2048
      // it comes to -d, which the next line raises to d.
      if (static_cast<std::int16_t>(o) > 1023)
        length = s32((std::int64_t{d} * maths::cos(s.sines(), o) + std::int64_t{reach} * maths::sin(s.sines(), o)) >> 12);
      length = std::max(length, d);
      const std::int32_t h = a + o + j;
      const Point p = {s32((std::int64_t{length} * maths::sin(s.sines(), h)) >> 12), 0,
                       s32((std::int64_t{length} * maths::cos(s.sines(), h)) >> 12)};
      if (sight_clear(world, slot, p)) {
        s.v().heading_goal = static_cast<std::uint16_t>(h);
        // Reset only on success, so after a failed sweep the timer stays past its limit and the
        // next frame tries again.
        s.v().sweep_timer = 0;
        break;
      }
      if ((i & 1) == 0) o += 256;
    }
  }
  s.v().sweep_timer = static_cast<std::uint16_t>(s.v().sweep_timer + s.dt);
}

void animate(world::World& world, std::size_t slot) {
  if (!in_list(world, slot)) return;
  Character& c = world.chars.slots[slot];
  Fields& v = fields(c);
  c.rotation[1] = s16(steering::signed_angle(c.rotation[1]));
  const std::uint8_t st = c.anim.status;
  const bool open = (st >= 2 && st <= 5) || st == 8 || st == 14 || st == 16 || st == 17 || (st >= 26 && st <= 29);
  // The open-mouthed statuses show another set of meshes.
  models::swap_meshes(world.chars.models, c.kind, open ? 2 : 1);
  const auto table = queries::anim_table(world, "gorvane");
  auto& tables = world.chars.map_anims;
  if (!table || *table >= tables.size()) return;
  auto& rows = tables[*table];
  if (rows.size() > 5) {
    // The rows belong to the map's table and are changed in place. Clearing variable matters,
    // because a row with it set is played further down with no duration.
    rows[5].variable = 0;
    rows[5].duration = world.save.difficulty == 1 ? 0x10000 : world.save.difficulty == -1 ? 0x8000 : 0xC000;
  }
  if ((st == 19 || st == 23) && st < rows.size()) {
    // The walk follows the speed at about 9.3 times it, so 9830 gives 91417, and Hm never lets it
    // fall below 0xC000.
    const std::int32_t G = s32((std::int64_t{c.move_speed} * 9523) >> 10), Hm = std::max(G, 0xC000);
    const bool turned = c.rotation[1] != v.last_heading;
    const auto swaying = [&](std::int32_t least) {
      // Turning on the spot has no speed of its own, so a least value keeps the legs moving while
      // the heading changes.
      if (!turned) return G;
      return c.move_speed >= 0 ? std::max(G, least) : std::min(G, -least);
    };
    std::int32_t H = v.walk_speed;
    switch (c.control_state) {
      case CLOSING_IN:
      case CHARGING:
        H = (v.flags & TURNING) ? ((v.flags & FORWARD) ? 0x18000 : -0x18000) : Hm;
        // Done after H is chosen, so a wait for the wrap keeps the direction remembered from
        // before this frame.
        if (c.move_speed < 0) v.flags &= static_cast<std::uint16_t>(~(FORWARD | TURNING));
        else if (c.move_speed > 0) v.flags |= FORWARD;
        break;
      case SEARCHING:
      case REARING: H = swaying(0x8000); break;
      case ROAR:
        // Keyframes 188 to 202 play forward and the others backward, each toward the wrap that
        // roaring waits for.
        H = (v.flags & TURNING) ? (c.anim.time >= 770048 && c.anim.time < 770048 + 61440 ? 0x18000 : -0x18000) : Hm;
        break;
      case BACKING_OFF: H = swaying(40960); break;
      case DYING: H = (v.flags & FORWARD) ? Hm : (G > -49153 ? -0xC000 : G); break;
      default: break;
    }
    rows[st].variable = 0;
    rows[st].duration = H;
    // Kept for footsteps, which takes its loudness and pitch from it.
    v.walk_speed = H;
  }
  if (st < rows.size()) {
    anim::playback::StatusRow& row = rows[st];
    if (row.variable != 0) {
      // Played from a copy, so the table's own row keeps its values.
      anim::playback::StatusRow still = row;
      still.variable = 0;
      still.duration = 0;
      enemy::play_animation(world, c, still);
    } else {
      enemy::play_animation(world, c, row);
    }
  }
  const std::int32_t step = (world.clock.delta_time * 5) >> 7;
  Character& k = world.chars.slots[slot];
  Fields& f = fields(k);
  if (k.anim.status == 23 && k.rotation[1] != f.last_heading) {
    // The body leans one way when it turns and moves in the same sense and the other way when they
    // differ. The lean builds toward 192 and dies away at dt * 5 / 128, which is 5 a frame for dt
    // 136.
    const bool with = (k.rotation[1] > f.last_heading && k.move_speed >= 0) || (k.rotation[1] < f.last_heading && k.move_speed < 0);
    f.sway = s16(toward(f.sway, with ? -192 : 192, step));
  } else {
    f.sway = s16(toward(f.sway, 0, step));
  }
  // Updated after both comparisons with the new heading, here and in the walk above.
  f.last_heading = k.rotation[1];
  if (f.sway != 0) {
    if (auto* model = models::model_of(world.chars.models, k.kind); model && model->bones.list.size() >= 25) {
      const maths::Sines sines = world.data->tables.sine;
      model->bones.turn(sines, 1, 0, 0, f.sway);
      // Added on top of the pose just played: bone 1 takes the whole lean and bones 18 to 24 an
      // eighth each. The size test above covers the highest index.
      for (std::size_t b = 18; b <= 24; ++b) model->bones.turn(sines, b, 0, 0, s16(f.sway / 8));
    }
  }
}

void update(world::World& world, engine::mixer::Mixer*, std::size_t slot) {
  if (!in_list(world, slot)) return;
  if (world.chars.slots[slot].control_state == START) set_up(world.chars.slots[slot]);
  const Step s{world, slot, world.clock.delta_time};
  // With no time passed the pose is still played, but no hit is taken, nothing is decided and
  // nothing moves.
  if (s.dt == 0) {
    animate(world, slot);
    return;
  }
  world.corve.no_damage = s.c().health == 0 ? 1 : 0;
  if (s.c().health != 0 && s.c().damage != 0) take_hit(s);
  // Lasts one frame: decide raises it again for as long as the wait goes on, and animate reads it.
  s.v().flags &= static_cast<std::uint16_t>(~TURNING);
  decide(s);
  if (world.stopped) return;
  // Stands for keyframe 201, so the first frame of status 23, if below keyframe 175, already
  // counts as a wrap. It has to follow decide, which compares against the previous value.
  if (s.status() == 22) s.v().walk_time = 823296;
  else if (s.status() == 23) s.v().walk_time = s.c().anim.time;
  // Still last frame's pose. This temporary shape serves the move, with a smaller radius in the
  // biting statuses, and fit_head replaces it after the new pose.
  const Point p = bone_point(world, slot, 2, {0, -57, 3});
  {
    Character& c = s.c();
    c.heading = c.rotation[1];
    c.shape.values[8] = s16(p[0] - c.position[0]);
    c.shape.values[9] = s16(p[2] - c.position[2]);
    c.shape.values[0] = s16(p[1]);
    const std::uint8_t st = c.anim.status;
    c.shape.values[4] = st == 4 || st == 5 || st == 28 || st == 29 ? 5324 : 6963;
    c.shape.kind = 4;
  }
  physics::movement::move_character(world, slot, s.v().move_x, s.v().move_z);
  s.v().move_x = s.v().move_z = 0;
  // Uses the outline of the last pose, or an empty one on the first frame. The second call tests
  // the new outline with the player already shifted by this result, so it finds what the pose
  // change adds, and it builds on the marks left here.
  const Flat first = outline_push(world, slot, {0, 0});
  s.v().push_x = first[0];
  s.v().push_z = first[1];
  animate(world, slot);
  fit_head(s);
  rebuild_outline(s);
  const Flat second = outline_push(world, slot, first);
  // On other maps the second push updates the marks and jaw_push but does not move or hurt the
  // player.
  if (world.map.name == "map1_s05") crush(world, slot, first, second);
  bite(s);
  slime_drop(s);
  strands(s);
  footsteps(s);
  cries(s);
  s.v().flags &= static_cast<std::uint16_t>(~(SHORT_CRY | LONG_CRY));
}

}  // namespace game::chars::gorvane
