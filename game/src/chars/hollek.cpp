/*
 * Runs one enemy character through a simulation step: hazard and damage first, then its control
 * state, then movement with collision, body shape, animation and sound. The control state and the
 * animation status drive each other: the state handlers pick a status, and animate moves the state
 * on when certain statuses or times are reached, so a change to one usually needs a look at the
 * other. Slots in the world share the group flags, which let one Hollek at a time leap at or hold
 * the player, and also the run pace and the animation rows that animate rewrites before playing.
 * Times, speeds and sines carry 12 fractional bits, a full turn is 4096, and y grows downward.
 */
#include "game/src/chars/hollek.hpp"

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "game/src/chars/enemy.hpp"
#include "game/src/chars/kind_lists.hpp"
#include "game/src/chars/mirlet.hpp"
#include "game/src/chars/models.hpp"
#include "game/src/chars/queries.hpp"
#include "game/src/chars/steering.hpp"
#include "game/src/combat.hpp"
#include "game/src/effects/blood.hpp"
#include "game/src/physics/movement.hpp"
#include "game/src/sound/notes.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::chars::hollek {

namespace {

using Fields = extras::Hollek;
using records::maps::ShapeKeyframe;
using namespace steering;

constexpr std::uint32_t CRY = 1400, ROAR = 1401, BITE = 1402, LEAP_BITE = 1403, BREATH = 1404, FOOTSTEP = 1405;
constexpr std::uint16_t DOWN = 0x2, ALERT = 0x4;  // the slot's flags
constexpr std::uint16_t GROUP_BITS = 0x3;  // `dimmets.group_flags`: a Hollek leaps at or holds the player
constexpr std::uint8_t LEAP_KIND = 54, HOLD_BITE_KIND = 55;
constexpr std::array<Reach, 3> STANDING_SIGHT{{{7372, 16384}, {12288, 28672}, {4096, 4096}}};
constexpr std::array<Reach, 3> RUNNING_SIGHT{{{10240, 24576}, {12288, 32768}, {3276, 8192}}};

// One step of one Hollek.
struct Step {
  world::World& world;
  StepIo& io;
  std::size_t slot;
  std::int32_t dt = 0;

  Character& c() const { return world.chars.slots[slot]; }
  // Valid once set_up has emplaced the Hollek fields in the slot's extras, which is why update
  // handles SET_UP before anything that reads them.
  Fields& h() const { return c().extras.as<Fields>(); }
  std::int16_t& facing() const { return c().rotation[1]; }
  std::uint32_t draw() const { return world.random.next(); }
  // Fifteen random bits, 0 to 32767, taken from the top of the 32-bit draw. Each call advances the
  // world's generator, so adding, removing or reordering draws changes later random results.
  std::int32_t r15() const { return static_cast<std::int32_t>(world.random.next() >> 17); }
  std::int32_t keyframe() const { return c().anim.time >> 12; }
  std::int32_t to(std::int32_t x, std::int32_t z) const {
    return distance(maths::sub(x, c().position[0]), maths::sub(z, c().position[2]));
  }
  std::int32_t toward(std::int32_t x, std::int32_t z) const {
    // The x difference goes first, so heading 0 points along +z; this matches move, where the sine
    // of a heading drives x and the cosine drives z.
    return maths::atan2(maths::sub(x, c().position[0]), maths::sub(z, c().position[2]));
  }
  std::int32_t to_corve() const { return to(world.corve.x, world.corve.z); }
  std::int32_t to_target() const { return to(h().target_x, h().target_z); }
  void play(std::uint32_t sound, std::int32_t volume) const {
    sound::requests::sfx::play_at_with_pitch(world, sound, c().position, volume, 0);
  }
  // Clears the world's bits without checking who set them, so call it for the Hollek that owns the
  // group: one in LEAP, HOLD or RELEASED, or one whose own GROUP flag is set. If the bits stayed
  // set, no Hollek could leap again.
  void drop_group() const {
    h().flags &= ~GROUP;
    world.chars.dimmets.group_flags &= static_cast<std::uint16_t>(~GROUP_BITS);
  }
  // Sight by `curve` and its reaches, then hearing with factor m (none: 0).
  bool notices(std::int32_t curve, const std::array<Reach, 3>& reaches, std::int32_t m) const {
    if (sees_by_light(world, slot, curve, reaches)) return true;
    // Noise is weighed against distance in units of 256. With m 1638 and noise 100 the left side
    // is 39, so the player is heard at distances below 9984.
    return m != 0 && ((world.corve.noise * m) >> 12) - (to_corve() >> 8) > 0;
  }
  bool easy() const { return world.save.difficulty == -1; }
  void go(std::uint8_t state) const { c().control_state = state; }
};

// Stops at zero and cannot reverse; a negative speed such as -500 also becomes 0 at once.
std::int32_t brake(std::int32_t v, std::int32_t s) { return std::max(v - s, 0); }

// Up to n times: a step toward the goal while farther than the leeway, else
// the goal itself.
void turn_times(const Step& s, std::int32_t goal, std::int32_t step, int n, std::int32_t leeway) {
  for (int i = 0; i < n; ++i) {
    // The final snap puts the facing exactly on the goal, which walk relies on when it compares
    // the two for equality. The angle is measured again on each pass, so n passes turn up to n
    // steps.
    s.facing() = angle_apart(goal, s.facing()) > leeway ? turned_by(s.facing(), goal, step) : s16(goal);
  }
}

// ---- set-up, hazard and hits ------------------------------------------------------------

void set_up(const Step& s) {
  world::World& w = s.world;
  Character& c = s.c();
  const std::int32_t r = s.r15();
  // One draw spreads the health: up to 32767 below 1843200 at difficulty -1, up to 32767 above it
  // in the ordinary case, and 2764800 plus up to 2047 * 450 = 921150 at difficulty 1.
  c.health = w.save.difficulty == -1 ? 1843200 - r : w.save.difficulty == 1 ? 2764800 + (r & 0x7FF) * 450 : 1843200 + r;
  c.anim.alpha = 0;
  c.shape.kind = 3;
  c.heading = c.rotation[1];
  c.extras.value.emplace<Fields>();
  Fields& h = s.h();
  c.control_state = WALK;
  c.anim.status = 31;
  // The time, keyframe and status must agree: 0x93000 >> 12 is 147, the first keyframe of the walk
  // cycle that walk_stride measures from. The pace 6 and speed 89 are the same values walk_stride
  // restores whenever the cycle wraps.
  c.anim.time = 0x93000;
  c.anim.keyframe = 147;
  h.pace_change = 6;
  h.goal = c.rotation[1];
  c.move_speed = 89;
  c.damage = 0;
  c.push = {0, 0, 0};
  h.home_x = h.target_x = c.position[0];
  h.home_z = h.target_z = c.position[2];
}

void hazard(const Step& s) {
  Character& c = s.c();
  if (c.health <= 0) return;
  const physics::Ground g = physics::ground_among_bodies(s.world, c.position[0], c.position[2]);
  // The depth limit is redrawn on each step between 16384 and 32767, so a sinking Hollek dies at a
  // varying depth. The damage exceeds the largest health set_up can give, 3685950, and take_hit
  // applies it later in the same step.
  if (g.ground == 12 && (s.r15() | 0x4000) < s.c().position[1]) s.c().damage = 12288000;
}

void take_hit(const Step& s) {
  world::World& w = s.world;
  Character& c = s.c();
  const std::uint8_t was = c.control_state;
  // Widened to 64 bits so that a huge hit cannot wrap around. The unclamped result is what gets
  // compared with the wound line, while the stored health stops at 0.
  const std::int64_t left = std::int64_t{c.health} - c.damage;
  c.health = s32(std::max<std::int64_t>(left, 0));
  Fields& h = s.h();
  h.flags |= HIT;
  const std::int64_t line = w.save.difficulty == 1 ? WOUNDED_AT_HARD : WOUNDED_AT;
  std::uint8_t& st = c.anim.status;
  // Above the line the hit only staggers, and it also tells the Hollek where the player is. At or
  // below the line the first hit starts the wound state; later ones just take health, because
  // WOUNDED is already set.
  if (left > line) {
    h.target_x = w.corve.x;
    h.target_z = w.corve.z;
    const std::int32_t k = c.anim.time >> 12;
    const auto stagger = [&](std::uint8_t to) {
      st = to;
      c.control_state = STAGGER;
    };
    switch (st) {
      case 30: c.anim.time = 0x93000; stagger(14); break;
      // Status 14 and 16 are two staggers chosen by the point in the stride. Walk keyframes 149 to
      // 156 give 16 and the rest give 14.
      case 31: stagger(k >= 149 && k <= 156 ? 16 : 14); break;
      case 26: c.anim.time = 0x6D000; stagger(14); break;
      case 27:
        // In the run, keyframes 116 to 119 stagger with 16, and those up to 109 or from 127 on
        // with 14. In between, status 37 or 35 is set and the control state stays as it was, so
        // the run plays on until a stagger can start.
        if (k <= 109 || k >= 127) {
          stagger(14);
        } else if (k <= 115) {
          st = 37;
        } else if (k <= 119) {
          stagger(16);
        } else {
          st = 35;
        }
        break;
      case 24: case 25: case 28: case 29: stagger(14); break;
      default: break;
    }
  } else if ((h.flags & WOUNDED) == 0) {
    c.control_state = WOUND;
    st = 22;
    h.flags |= WOUNDED;
  }
  h.lost_time = 0;
  // 4096 lies just outside the range of headings and marks the goal as unset; run and turn test
  // for the same value after asking for a clear heading.
  h.goal = 4096;
  c.damage = 0;
  c.push = {0, 0, 0};
  // A Hollek knocked out of its leap or hold must give the group up here, since the new state will
  // not do it.
  if (c.control_state != was && (h.flags & GROUP)) s.drop_group();
}

// ---- the strides ------------------------------------------------------------------------

// The walk's pace sum over the keyframes reached since the last step.
std::int32_t walk_stride(const Step& s) {
  Character& c = s.c();
  Fields& h = s.h();
  // Time within the walk cycle of 16 keyframes, 147 to 162. Outside it there is no stride to
  // count, and the stored position is left untouched.
  const std::int32_t e = c.anim.time - 0x93000;
  if (e < 0 || e >= 0x10000) return 0;
  // The time has gone backwards, so the cycle has wrapped; pace and speed restart from fixed
  // values, which keeps rounding errors from building up over many cycles.
  if (e < h.stride_time) {
    h.pace_change = 6;
    h.stride_time = 0;
    c.move_speed = 89;
  }
  const auto mark = [&](std::int32_t n) { return kind_lists::number(s.world, "hollek", "walk_stride_from", n); };
  const auto change = [&](std::int32_t n) { return kind_lists::number(s.world, "hollek", "walk_stride_change", n); };
  std::int64_t sum = 0;
  // Eight marks bound seven intervals, each with its own rate of change. With stride_time 3000, a
  // first interval ending at 8192 and e at 10000, the first rate applies for 5192 and the next for
  // 1808. Splitting at the marks makes the result largely independent of the step length.
  for (std::int32_t n = 0; n <= 6; ++n) {
    const auto from = mark(n), end = mark(n + 1);
    if (!from || !end) return 0;
    if (s.h().stride_time >= *end) continue;  // not the interval that holds it
    const auto k = change(n);
    if (!k) return 0;
    if (e >= *end) {
      sum += (std::int64_t{*k} * (*end - s.h().stride_time)) >> 12;
      s.h().stride_time = *end;
    } else {
      sum += (std::int64_t{*k} * (e - s.h().stride_time)) >> 12;
      break;
    }
  }
  s.h().stride_time = e;
  return s32(sum);
}

// The run's pace sum, with its speed changes and hops.
std::int32_t run_stride(const Step& s) {
  world::World& w = s.world;
  // Time within the run cycle of 22 keyframes from 109 on; 90112 is 22 * 4096.
  const std::int32_t e = s.c().anim.time - 0x6D000;
  if (e < 0 || e >= 90112) return 0;
  if (e < s.h().stride_time) {
    s.h().pace_change = -404;
    s.h().stride_time = 0;
    s.c().move_speed = -1048;
  }
  // A run entered from a keyframe before the cycle's first counts from it.
  if (s.h().stride_time < 0) s.h().stride_time = 0;
  std::int64_t sum = 0;
  for (std::int32_t i = s.h().stride_time >> 12; i <= 21; ++i) {
    const auto speed = kind_lists::number(w, "hollek", "run_stride_speed", i);
    const auto pace = kind_lists::number(w, "hollek", "run_stride_pace", i);
    if (!speed || !pace) return 0;
    Character& c = s.c();
    Fields& h = s.h();
    const std::int32_t end = (i + 1) * 4096;
    if (e >= end) {
      // Completing keyframe 0 or 10 launches a hop instead of adding pace. Negative fall speed is
      // upward, and the test for zero keeps a Hollek already in the air from being launched again.
      if (i == 0 || i == 10) {
        if (c.fall_speed == 0) c.fall_speed = i == 0 ? -10871 : -12543;  // a hop
      } else if (i == 6 || i == 17) {
        h.pace_change = s16(i == 6 ? 274 : 63);
        c.move_speed = i == 6 ? 5193 : 3056;
        // Speed and pace have just been set outright, so whatever was summed from earlier
        // keyframes must be dropped or pace_by would add it on top.
        sum = 0;
      } else {
        c.move_speed = s32(c.move_speed + ((std::int64_t{*speed} * (end - h.stride_time)) >> 12));
        sum += (std::int64_t{*pace} * (end - h.stride_time)) >> 12;
      }
      h.stride_time = end;
    } else {
      c.move_speed = s32(c.move_speed + ((std::int64_t{*speed} * (e - h.stride_time)) >> 12));
      sum += (std::int64_t{*pace} * (e - h.stride_time)) >> 12;
      break;
    }
  }
  s.h().stride_time = e;
  const std::int32_t t = s.c().anim.time;
  // Keyframes 110 to 115 and 120 to 126 get half the pace value of the others. The value is stored
  // for all Holleks together, and animate copies it into the rows for status 27, 35 and 37.
  w.chars.holleks.run_pace = (t >= 0x78000 && t < 0x7F000) || (t >= 0x6E000 && t < 0x74000) ? 0xC000 : 0x18000;
  return s32(sum);
}

void pace_by(const Step& s, std::int32_t sum) {
  // The shifts that built the sum round down, so a negative sum is nudged up by one: a product of
  // -5000 shifts to -2 and is applied as -1, as it would be when rounding toward zero.
  s.h().pace_change = s16(s.h().pace_change + sum + (sum < 0 ? 1 : 0));
  s.c().move_speed = maths::add(s.c().move_speed, s.h().pace_change);
}

// ---- the control states ------------------------------------------------------------------

void stand(const Step& s) {
  const bool noticed = s.notices(1, STANDING_SIGHT, s.easy() ? 0 : 1638);
  s.c().move_speed = brake(s.c().move_speed, 15 * s.dt);
  // Even unprovoked, a Hollek in status 25 starts walking with a chance of 1 in 4096 per step.
  if (s.c().anim.status == 25 && (noticed || (s.r15() & 0xFFF) == 0)) {
    s.go(WALK);
    s.c().anim.status = 30;
  }
}

void walk(const Step& s) {
  world::World& w = s.world;
  // At dt 4096 this turns by up to 341, about 30 degrees, and snaps once within 171.
  turn_times(s, s.h().goal, (s.dt * 341) >> 12, 1, (s.dt / 3 >> 3) + 1);
  if (s.facing() == s.h().goal || blocked_along(w, s.slot, 4096, s.facing())) {
    // A new heading is considered only when the old one is reached or blocked, then with a chance
    // of 1 in 16 per step and only if the target is more than about 15 degrees off. This makes the
    // walk wander instead of homing in.
    if (angle_apart(s.facing(), s.toward(s.h().target_x, s.h().target_z)) > 170 && (s.draw() & 0x1E0000) == 0) {
      s.h().goal = clear_heading(w, s.slot, 4096, s.h().target_x, s.h().target_z, true);
    }
  }
  // Within 4096 of the target a new point is drawn around home. Radii of 20480 and above fold back
  // by that amount, so the result stays below 20480 and values under 12288 come up twice as often.
  // Measuring from home keeps the wandering from drifting away.
  if (s.to_target() / 64 < 64) {
    std::int32_t radius = s.r15();
    const std::int32_t a = s.r15() & 0xFFF;
    if (radius >= 20480) radius -= 20480;
    const maths::Sines sines = w.data->tables.sine;
    Fields& h = s.h();
    h.target_x = maths::add(h.home_x, (radius * maths::sin(sines, a)) >> 12);
    h.target_z = maths::add(h.home_z, (radius * maths::cos(sines, a)) >> 12);
  }
  pace_by(s, walk_stride(s));
  if (s.notices(1, STANDING_SIGHT, s.easy() ? 0 : 614) && s.c().anim.status == 31) {
    // Statuses 38 and 39 lead from the walk to the run. The start keyframe, 109 + 7 = 116 or 109 +
    // 18 = 127, is picked from the walk's position, and animate changes the control state to RUN
    // when 39 comes up.
    const std::int32_t k = s.keyframe();
    s.c().anim.status = 38;
    s.h().start_keyframe = k >= 149 && k <= 156 ? 7 : 18;
    s.c().flags |= ALERT;
  }
}

void run(const Step& s) {
  world::World& w = s.world;
  pace_by(s, run_stride(s));
  // Reading the stride lists can stop the game, so this is checked before steering goes on.
  if (w.stopped) return;
  if (s.notices(0, RUNNING_SIGHT, s.easy() ? 0 : 819)) {
    const maths::Sines sines = w.data->tables.sine;
    const std::int64_t v = w.corve.speed;
    // The shift by 13 instead of 12 halves the lead: a player moving at 2000 is aimed at 1000
    // units ahead along the movement heading.
    s.h().target_x = maths::add(w.corve.x, s32((maths::sin(sines, w.corve.move_heading) * v) >> 13));
    s.h().target_z = maths::add(w.corve.z, s32((maths::cos(sines, w.corve.move_heading) * v) >> 13));
    s.h().lost_time = 0;
  } else {
    // Capped at 0xFFFF because the field has 16 bits; wrapping to a small number would make a
    // long-lost player count as recently seen.
    s.h().lost_time = static_cast<std::uint16_t>(std::min(s.h().lost_time + s.dt, 0xFFFF));
  }
  const std::int32_t k = s.keyframe();
  // These two stretches of the cycle do no steering or leaping and reset the flags. The first step
  // after one arms the stride and the second chooses a heading, so the choice below is made once
  // per stretch and not on each step.
  if ((k >= 112 && k <= 114) || (k >= 121 && k <= 126)) {
    s.h().flags &= ~(STRIDE_ARMED | HEADED);
    return;
  }
  if ((s.h().flags & STRIDE_ARMED) == 0) {
    s.h().flags |= STRIDE_ARMED;
    return;
  }
  const std::int32_t D = s.to_target();
  if ((s.h().flags & HEADED) == 0) {
    s.h().flags |= HEADED;
    const std::int32_t a = s.toward(s.h().target_x, s.h().target_z), d = angle_apart(a, s.facing());
    const std::int32_t tx = s.h().target_x, tz = s.h().target_z;
    // After a leap, or when the target is too close for the turn needed, the heading is picked
    // with the toward argument false. At an angle of 512 off, for example, that covers distances
    // up to 4096. The reach varies from 9600 to 10877.
    if ((s.h().flags & LEAPT) || D <= 8 * d) {
      const std::int32_t reach = ((s.r15() & 0x1FF) * 10240 + 0x2580000) >> 12;
      s.h().goal = clear_heading(w, s.slot, reach, tx, tz, false);
    } else if (D > 0x5FFF || d > 681 || queries::wall_between(w, s.slot)) {
      // The distance is held between 1638 and 11059, shortened by 819 and varied by about 6
      // percent either way: at D 9011 the reach runs from 7680 to 8702.
      const std::int64_t reach = (std::int64_t{std::min(std::max(D, 1638), 11059) - 819} * ((s.r15() & 0x1FF) + 3840)) >> 12;
      s.h().goal = clear_heading(w, s.slot, s32(reach), tx, tz, true);
    } else {
      s.h().goal = s16(a);
    }
    const bool straight = s.h().goal == s16(a);
    // On a straight run the test ends at the target, so a wall behind it does not count as
    // blocking.
    const bool b = blocked_along(w, s.slot, straight ? std::min(D, 6826) : 6826, s.facing());
    // Giving up takes both a lost time of at least 4097 and a 1 in 16 chance at a heading choice;
    // until then the last known target is still chased.
    if (s.h().lost_time < 4097 || (s.draw() & 0x1E0000) != 0) {
      bool turn = b;
      // No clear heading was found, so turn right around and force the TURN state.
      if (s.h().goal == 4096) {
        s.h().goal = s16(std::int64_t{s.facing()} + 2048);
        turn = true;
      }
      // The distance that calls for a turn on the spot grows with the angle to the target: 0 when
      // it is straight ahead, up to 10240 when it is directly behind.
      const std::int32_t near = (20480 - 5 * maths::cos(w.data->tables.sine, d / 2)) / 2;
      if ((turn || D < near) && !(k >= 115 && k <= 120)) {
        s.go(TURN);
        s.c().anim.status = 28;
        s.h().start_keyframe = 0;
        s.c().move_speed = 0;
        s.h().timer = 0;
      }
    } else {
      s.go(STAND);
      s.c().anim.status = 24;
      s.h().goal = s.facing();
    }
  }
  turn_times(s, s.h().goal, s.dt / 4, 3, (s.dt >> 3) + 1);
  Fields& h = s.h();
  // LEAPT bars a second leap until the Hollek has got more than 7372 away from the target or 7373
  // of time has passed.
  if (h.flags & LEAPT) {
    h.timer = maths::add(h.timer, s.dt);
    if (D > 7372 || h.timer >= 7373) {
      h.timer = 0;
      h.flags &= ~LEAPT;
    }
  }
  Character& c = s.c();
  auto& group = w.chars.dimmets.group_flags;
  const std::int64_t dy = std::int64_t{c.position[1]} - w.corve.y;
  // The control state is tested again because the heading choice above may have changed it to TURN
  // or STAND. A leap needs the group free, solid footing, 1229 to 13106 of distance, a limited
  // height difference and the player within about 30 degrees of the facing.
  if (c.control_state == RUN && w.corve.health > 0 && (w.corve.held & 1) == 0 && w.play_state == PlayState::Gameplay &&
      (group & GROUP_BITS) == 0 && c.fall_speed == 0 && D >= 1229 && D <= 13106 && dy >= -4914 && dy <= 4095 &&
      (h.flags & LEAPT) == 0 && angle_apart(s.toward(w.corve.x, w.corve.z), c.rotation[1]) <= 340) {
    s.go(LEAP);
    c.anim.status = 4;
    c.attack.phase = 1;
    h.flags |= GROUP | LEAPT;
    // Claiming the shared bits here, in the same step, keeps a Hollek updated later in the step
    // from leaping too.
    group |= GROUP_BITS;
  }
}

void turn(const Step& s) {
  world::World& w = s.world;
  if (s.notices(0, RUNNING_SIGHT, s.easy() ? 819 : 0)) {
    s.h().target_x = w.corve.x;
    s.h().target_z = w.corve.z;
    s.h().lost_time = 0;
  } else {
    s.h().lost_time = static_cast<std::uint16_t>(std::min(s.h().lost_time + s.dt, 0xFFFF));
  }
  const bool b = blocked_along(w, s.slot, 10240, s.facing());
  // The sign of the timer carries meaning. A heading chosen while blocked gets a negative timer of
  // -4096 to -8191 and is kept until it runs out, even though the way is still blocked; otherwise
  // a new one would be picked on each step. A positive timer is cut short as soon as the way is
  // blocked.
  if (s.h().timer == 0 || (b && s.h().timer >= 0)) {
    std::int16_t goal = clear_heading(w, s.slot, 10240, s.h().target_x, s.h().target_z, s.to_corve() / 64 >= 32);
    if (goal == 4096) goal = queries::clear_heading_near(w, s.slot, 10240, s.facing());
    s.h().goal = goal;
    s.h().timer = b ? -((s.r15() & 0xFFF) + 4096) : (s.r15() & 0x1FFF) + 4096;
  }
  s.h().timer = decay(s.h().timer, s.dt);
  turn_times(s, s.h().goal, s.dt / 8, 3, (s.dt >> 4) + 1);
  const std::int32_t k = s.keyframe();
  // The turn ends only at keyframe 131 or 132, where status 40 can take over. The state remains
  // TURN until animate sees status 41 and changes it to RUN.
  if (!blocked_along(w, s.slot, 10240, s.facing()) && (k == 131 || k == 132)) {
    s.c().anim.status = 40;
    s.c().move_speed = 0;
  } else {
    // The wanted speed falls as the remaining turn grows: 9830 when facing the goal, 4915 at a
    // quarter turn and 0 at a half turn.
    const std::int32_t want = s32((std::int64_t{4096 - 2 * angle_apart(s.h().goal, s.facing())} * 9830) >> 12);
    s.c().move_speed = approach(s.c().move_speed, want, (s.dt * 4915) >> 12);
  }
}

// Slowing in the air or on the ground.
void settle(const Step& s) {
  Character& c = s.c();
  // AIRBORNE was set by move in the previous step. In the air the loss grows with speed: at dt 128
  // a speed of 4096 drops by 768, against 1920 on the ground.
  if (s.h().flags & AIRBORNE) {
    c.move_speed = decay(c.move_speed, s32((std::int64_t{s.dt} * (3 * std::int64_t{c.move_speed} + 0x3000)) >> 12));
  } else {
    c.move_speed = brake(c.move_speed, 15 * s.dt);
  }
}

// The leap's bite has caught the player: it lands on him and holds him.
void land(const Step& s) {
  world::World& w = s.world;
  const maths::Sines sines = w.data->tables.sine;
  Character& c = s.c();
  c.anim.status = 6;
  s.go(HOLD);
  const std::int32_t v = c.move_speed;
  // An estimate of how far the Hollek slides, roughly the speed squared over 65536: a speed of
  // 16384 gives 4096.
  const std::int64_t slide = ((std::int64_t{v} - 4 * (v / 8)) * (v / 8)) >> 12;
  const std::int32_t f = c.rotation[1];
  std::int64_t lx = w.corve.x, lz = w.corve.z;
  // If the slide would carry it to the player or beyond, the hold is placed where the slide ends
  // instead of where the player stands.
  if (slide >= s.to_corve()) {
    lx = c.position[0] + ((slide * maths::sin(sines, f)) >> 12);
    lz = c.position[2] + ((slide * maths::cos(sines, f)) >> 12);
  }
  w.corve.move_heading = 0;
  // The difference in facing is cut to quarter turns. The middle two mean the player looks back
  // toward the Hollek, and they select the other pair of offsets.
  const std::int32_t rel = (f - w.corve.angles[1]) & 0xC00;
  const bool front = rel == 0x400 || rel == 0x800;
  const std::int64_t F = front ? 1712 : -966, Q = front ? -364 : -203;
  const std::int64_t sf = maths::sin(sines, f), cf = maths::cos(sines, f);
  const std::int64_t hx = lx + ((Q * cf) >> 12) - ((F * sf) >> 12), hz = lz + ((Q * -sf) >> 12) - ((F * cf) >> 12);
  // The player is moved by a collision query and not set directly, so walls can stop the shift.
  // The target and brake below must therefore use the position actually reached.
  const physics::Collided moved = with_space(w, s.slot, physics::Collided{}, [&](QuerySpace& q) {
    physics::Collided out;
    physics::Physics::collide_character(out, q.physics, q.space(), q.corve, s32(hx - w.corve.x),
                                        s32((std::int64_t{s.dt} * w.corve.fall_speed) >> 12), s32(hz - w.corve.z));
    return out;
  });
  w.corve.x = maths::add(w.corve.x, moved.dx);
  w.corve.y = maths::add(w.corve.y, moved.dy);
  w.corve.z = maths::add(w.corve.z, moved.dz);
  w.corve.hold_point = {w.corve.x, w.corve.z};
  const std::int32_t g = front ? f + 2048 : f;
  const std::int64_t sg = maths::sin(sines, g), cg = maths::cos(sines, g);
  Fields& h = s.h();
  h.target_x = s32(w.corve.x + ((F * sg) >> 12) + ((Q * -cg) >> 12));
  h.target_z = s32(w.corve.z + ((F * cg) >> 12) + ((Q * sg) >> 12));
  const std::int64_t A = std::int64_t{s.to_target()} * 8192;
  std::int64_t brake_by = 0;
  if (v != 0) {
    // The brake is the speed squared over twice the distance, which brings the Hollek to rest at
    // the target: speed 8192 over 4096 units gives 8192. When A is below v the inner quotient
    // would be 0 and could not be divided by, so a fixed value is used.
    if (A < v) {
      brake_by = 0x4000;
    } else {
      const std::int64_t q = (std::int64_t{v} * 4096) / (A / v);
      brake_by = q < 0 ? 0x4000 : std::min<std::int64_t>(q, 0x20000);
    }
  }
  h.landing_brake = s32(brake_by);
  h.goal = s16(s.toward(w.corve.x, w.corve.z));
  // From here move lets the Hollek rest at the player's height instead of on the floor under it.
  h.flags |= LIFTED;
}

void leap(const Step& s) {
  world::World& w = s.world;
  const maths::Sines sines = w.data->tables.sine;
  Character& c = s.c();
  const std::int32_t t = c.anim.time;
  // The aim leads by half the player's speed until take-off, then the lead shrinks evenly from
  // 2048 at time 8192 to 0 at 20480, when the bite begins.
  const std::int64_t lead = c.anim.status == 5 ? (t <= 20480 ? 2048 - (t - 8192) / 6 : 0) : 2048;
  const std::int64_t vx = (std::int64_t{w.corve.speed} * maths::sin(sines, w.corve.move_heading)) >> 12;
  const std::int64_t vz = (std::int64_t{w.corve.speed} * maths::cos(sines, w.corve.move_heading)) >> 12;
  s.h().target_x = s32(w.corve.x + ((lead * vx) >> 12));
  s.h().target_z = s32(w.corve.z + ((lead * vz) >> 12));
  const std::int32_t a = s.toward(s.h().target_x, s.h().target_z);
  if (c.anim.status == 4) {
    c.move_speed = brake(c.move_speed, 15 * s.dt);
    turn_times(s, a, s.dt / 8, 4, ((s.dt >> 3) + 1) >> 1);
    return;
  }
  if (c.anim.status != 5) {
    settle(s);
    return;
  }
  if (angle_apart(a, s.facing()) > (s.dt >> 4) + 1) s.facing() = turned_by(s.facing(), a, s.dt / 8);
  // Take-off happens on the one step whose time is exactly 8192, so the animation has to land on
  // that value when status 5 begins. Speed is twice the distance, with 1228 standing in for
  // distances below 1280.
  if (t == 8192) {
    const std::int32_t D = s.to_target();
    c.move_speed = 2 * static_cast<std::int16_t>(D / 64 < 20 ? 1228 : D);
    const physics::Ground g = physics::ground_among_bodies(w, w.corve.x, w.corve.z);
    // The upward speed follows the ground height under the player: height 0 gives -6552 - 10035 =
    // -16587. Lower ground, a larger height, gives a weaker jump.
    s.c().fall_speed = maths::sub(maths::sub(maths::mul(g.height, 65536), 0xCCC0000) >> 15, 10035);
    s.h().flags &= ~LEAP_SOUNDED;
  }
  if (t >= 20480 && t < 28672) {
    if ((s.h().flags & LEAP_SOUNDED) == 0) {
      s.play(LEAP_BITE, 128);
      s.h().flags |= LEAP_SOUNDED;
    }
    // The bite is tested on each step of keyframes 5 and 6. A set hold_id afterwards means the
    // player was caught, and land takes over in the same step.
    if (s.dt != 0 && w.play_state == PlayState::Gameplay) {
      combat::Attack& at = s.c().attack;
      at.kind = LEAP_KIND;
      at.shots_left = 100;
      at.yaw = static_cast<std::uint16_t>(s.facing());
      at.from_vertical = 1024;
      at.origin[0] = s.c().position[0];
      at.origin[2] = s.c().position[2];
      mirlet::arm(at, (s.c().anim.status & 1) != 0);
      if (const auto table_index = table(w)) combat::check_attack(w, nullptr, true, s.slot, false, *table_index);
      if (w.corve.hold_id != -1) land(s);
    }
  }
}

// A step along the facing by the speed of animation status `row`'s row, scaled.
void step_by_row(const Step& s, std::uint8_t row, std::int64_t times, std::int64_t per) {
  std::int32_t speed = 0;
  if (const auto t = table(s.world); t && *t < s.world.chars.map_anims.size() && row < s.world.chars.map_anims[*t].size()) {
    const auto& r = s.world.chars.map_anims[*t][row];
    // A variable row's duration is not used as a speed, so it yields no step.
    speed = r.variable ? 0 : r.duration;
  }
  const std::int64_t v = ((((std::int64_t{s.dt} * speed) >> 12)) * times) / per;
  const maths::Sines sines = s.world.data->tables.sine;
  // The step is only stored here; move adds it to the speed-driven motion, where it also goes
  // through collision, and then clears it.
  s.h().step_x = s16((v * maths::sin(sines, s.facing())) >> 12);
  s.h().step_z = s16((v * maths::cos(sines, s.facing())) >> 12);
}

void stagger(const Step& s) {
  s.c().move_speed = brake(s.c().move_speed, 15 * s.dt);
  if (s.c().anim.status >= 14 && s.c().anim.status <= 17) step_by_row(s, 15, 2457, 40960);
}

void wounded(const Step& s) {
  settle(s);
  const std::uint8_t st = s.c().anim.status;
  const std::int32_t k = s.keyframe();
  if (st == 22 || (k >= 93 && k <= 96)) step_by_row(s, 23, 5734, 0x7000);
  if (st == 20 || st == 21) s.c().flags |= DOWN;
  // Death waits for status 21, so a Hollek whose health is gone still plays its fall. With health
  // left it stays in this state until animate finds status 26 and sends it back to RUN.
  if (st == 21 && s.c().health == 0) {
    s.go(DEAD);
    s.c().anim.status = 12;
    s.c().flags &= static_cast<std::uint16_t>(~DOWN);
    bool kept = false;
    if (s.world.save.difficulty == 1) {
      const std::uint32_t r = s.draw();
      // At difficulty 1 the mark is left alone in 307 of 1024 cases, about 30 percent.
      kept = (((r >> 16) ^ (r >> 17)) & 0x7FE0) < 9817;
    }
    if (!kept) strike_spawn_mark(s.world, s.c().spawn_point);
  }
}

void dead(const Step& s) {
  Character& c = s.c();
  const auto& target = s.world.corve.target;
  // Health stays at 0 while the player still targets this body. It turns to -1 and the shape kind
  // is cleared once the target is gone or is something else.
  if (c.health == 0 && (target.present == 0 || target.id != c.id)) {
    c.health = -1;
    c.shape.kind = 0;
  }
  // The pools wait until the body lies still on the ground, and POOLED makes sure they are laid
  // once.
  if (c.move_speed != 0 || (s.h().flags & (AIRBORNE | POOLED))) return;
  effects::blood::pools_under(s.world, s.slot, 13, 9);
  s.h().flags |= POOLED;
}

void hold(const Step& s) {
  world::World& w = s.world;
  Character& c = s.c();
  Fields& h = s.h();
  // While held, the goal and not the facing sets the direction of motion, so the Hollek can slide
  // to its place without turning. Exactly on the target there is no direction, and the old goal is
  // kept.
  if (h.target_x != c.position[0] || h.target_z != c.position[2]) h.goal = s16(s.toward(h.target_x, h.target_z));
  const std::int64_t b = std::int64_t{h.landing_brake} * (c.anim.status == 11 ? 4 : 1);
  c.move_speed = s32(std::max<std::int64_t>(c.move_speed - ((s.dt * b) >> 12), 0));
  c.shape.kind = 0;
  h.bite_time = c.anim.status == 11 ? c.anim.time - 81920 : 0;
  // The player has got free. The group stays claimed through RELEASED, so no other Hollek can leap
  // during that time.
  if (w.corve.hold_id == -1) {
    c.anim.status = 18;
    s.go(RELEASED);
    c.shape.kind = 3;
    return;
  }
  // The bite is armed before keyframe 24 and spent on the first step after it, giving one bite per
  // pass of the animation however many steps fall in it.
  if (c.anim.time < 0x18000) {
    h.flags |= BITE_ARMED;
  } else if (h.flags & BITE_ARMED) {
    h.flags &= ~BITE_ARMED;
    const auto& kinds = w.data->tables.attack_kinds;
    const std::int64_t damage = HOLD_BITE_KIND < kinds.size() ? kinds[HOLD_BITE_KIND].damage : 0;
    // The damage varies from 85 to 116 percent and is scaled to 12 fractional bits: a table damage
    // of 10 gives 34816 to 47513. It is added to damage already pending and clamped to 32 bits.
    const std::int64_t bite = ((s.r15() & 31) + 85) * damage * 4096 / 100;
    w.corve.damage = s32(std::clamp<std::int64_t>(std::int64_t{w.corve.damage} + bite, INT32_MIN, INT32_MAX));
    const maths::Sines sines = w.data->tables.sine;
    const Character& me = s.c();
    effects::blood::spill_on(w, 0, 0, maths::add(me.position[0], maths::sin(sines, me.rotation[1]) >> 1),
                             maths::sub(me.position[1], 409),
                             maths::add(me.position[2], maths::cos(sines, me.rotation[1]) >> 1), 4, 9);
    s.h().bite_cue = 1;
  }
}

void released(const Step& s) {
  // In status 25 each step has a 1 in 8 chance of ending the wait.
  if (s.c().anim.status == 25 && (s.draw() & 0xE0000) == 0) {
    s.drop_group();
    s.go(STAND);
  }
}

// ---- motion, shape and pose -------------------------------------------------------------

void move(const Step& s) {
  world::World& w = s.world;
  Character& c = s.c();
  Fields& h = s.h();
  // Gravity is added even on the ground, so the landing branch below has to zero the fall speed in
  // each step; run takes a zero there as standing on the ground.
  c.fall_speed = maths::add(c.fall_speed, w.clock.gravity);
  const std::uint8_t st = c.anim.status;
  c.heading = st == 6 || st == 7 || st == 10 || st == 11 ? h.goal : c.rotation[1];
  const maths::Sines sines = w.data->tables.sine;
  const std::int64_t d = (std::int64_t{s.dt} * c.move_speed) >> 12;
  const std::int64_t sn = maths::sin(sines, c.heading), cs = maths::cos(sines, c.heading);
  const bool large = std::llabs(d) >= 0x8000;
  // Steps of 0x8000 or more are computed from shortened factors and come out as multiples of 16:
  // 40000 along a sine of 1000 gives 9760 instead of 9765.
  const auto along = [&](std::int64_t f) { return large ? (((d >> 2) * (f >> 2)) >> 12) << 4 : (d * f) >> 12; };
  const std::int32_t dx = s32(along(sn) + h.step_x), dz = s32(along(cs) + h.step_z);
  const std::int32_t dy = s32((std::int64_t{s.dt} * c.fall_speed) >> 12);
  const physics::Collided out = with_space(w, s.slot, physics::Collided{}, [&](QuerySpace& q) {
    physics::Collided o;
    physics::Physics::collide_character(o, q.physics, q.space(), q.asker, dx, dy, dz);
    return o;
  });
  Character& m = s.c();
  Fields& f = s.h();
  m.position[0] = maths::add(m.position[0], out.dx);
  m.position[2] = maths::add(m.position[2], out.dz);
  const std::int32_t g = out.floor;
  std::int32_t& y = m.position[1];
  // After the hold, LIFTED ends once the floor is level with the Hollek or below it. Until then
  // the ordinary branch would snap it up to the floor in one step.
  if ((f.flags & LIFTED) && m.control_state != HOLD && g >= y) f.flags &= ~LIFTED;
  if ((f.flags & LIFTED) == 0) {
    y = maths::add(y, out.dy);
    if (y > g) {
      y = g;
      m.fall_speed = 0;
    }
  } else if (m.control_state == HOLD) {
    y = maths::add(y, out.dy);
    if (y > w.corve.y) {
      y = w.corve.y;
      m.fall_speed = 0;
    }
  } else {
    // Lifted below its floor, it rises slowly back onto it.
    y = std::max(maths::sub(y, (s.dt * 614) >> 12), g);
    m.fall_speed = 0;
  }
  f.flags = m.fall_speed != 0 ? f.flags | AIRBORNE : f.flags & ~AIRBORNE;
  f.step_x = f.step_z = 0;
  m.rotation[1] = s16(signed_angle(m.rotation[1]));
}

const records::maps::Shapes* list(world::World& w, const records::maps::KindTables& t, std::string_view name) {
  for (const auto& s : t.shapes) {
    if (s.name == name) return &s.keyframes;
  }
  world::stop(w, fmt::format("no {} shape table for {}", name, t.character));
  return nullptr;
}

void fit_shape(const Step& s) {
  world::World& w = s.world;
  const records::maps::KindTables* tables = kind_lists::tables(w, "hollek");
  if (tables == nullptr) return;  // the update stops the game first
  Character& c = s.c();
  const std::int32_t k = s.keyframe();
  const auto b = [](bool v) { return v ? 1 : 0; };
  struct Pick {
    std::string_view name;
    std::int32_t a, z;
    bool blend;
  };
  std::optional<Pick> p;
  const auto one = [&](std::string_view n, std::int32_t r) { p = Pick{n, r, r, false}; };
  const auto two = [&](std::string_view n, std::int32_t r1, std::int32_t r2) { p = Pick{n, r1, r2, true}; };
  switch (c.anim.status) {
    case 4: case 14: case 16: case 18: case 24: case 26: case 28: case 30: case 35: case 37:
    case 38: case 39: case 40: case 41: one("standing", 0); break;
    // The second row is capped one keyframe sooner than the first, so row 4 is held at keyframe 6
    // before the blend goes on to row 5.
    case 5: two("run_up", k - 2 - b(k > 6), k - 1 - b(k > 5)); break;
    case 6: case 7: case 10: case 11: one("landing", 0); break;
    case 9: two("landing_running", k - 15, k - 14); break;
    case 12: case 13: case 20: case 21: case 32: case 33: one("stun", 4); break;
    case 15: two("to_run_right", k - 39, k - 38); break;
    case 17: two("to_run_left", k - 50, k - 49); break;
    case 19: one("holding", 0); break;
    case 22: one("stun", 0); break;
    case 23: two("stun", std::min(k, 97) - 93, std::min(k, 96) - 92); break;
    case 25: two("grab", k - 100, (k - 99) % 9); break;
    // The modulo blends the last keyframe, 130, back into row 0 and closes the loop; the grab does
    // the same over 9 rows.
    case 27: two("run", k - 109, (k - 108) % 22); break;
    case 29: one("creeping", 0); break;
    case 31: {
      const auto below = [&](std::int32_t v, std::initializer_list<std::int32_t> marks) {
        std::int32_t n = 0;
        for (const std::int32_t m : marks) n += b(m < v);
        return n;
      };
      const std::int32_t g = (k - 146) % 16;
      // Twelve rows cover sixteen keyframes, so a row is held at 147, 150, 154 and 158. Keyframe
      // 148 blends row 0 into 1, 150 stays on row 2, and 162 blends row 11 into 0.
      two("walk", k - 147 - below(k, {147, 150, 154, 158}), g - below(g, {0, 3, 7, 11}));
      break;
    }
    default: break;
  }
  if (p) {
    const records::maps::Shapes* rows = list(w, *tables, p->name);
    if (rows == nullptr) return;
    if (rows->empty()) {
      world::stop(w, fmt::format("no {} shape table for {}", p->name, tables->character));
      return;
    }
    const auto at = [&](std::int32_t r) -> const ShapeKeyframe& {
      return (*rows)[static_cast<std::size_t>(std::clamp<std::int64_t>(r, 0, static_cast<std::int64_t>(rows->size()) - 1))];
    };
    physics::movement::blend_shape(c, at(p->a), p->blend ? at(p->z) : at(p->a));
    if (c.anim.status == 19) c.shape.values[4] = s16((std::int64_t{c.anim.time} - 0x3D000) / 100);
    const maths::Sines sines = w.data->tables.sine;
    // The table's offsets do not know the facing, so they are turned after each fresh blend. For a
    // status without a pick this must not run, or the old offsets would be turned a second time.
    turn_offsets(c.shape.values, maths::cos(sines, c.rotation[1]), maths::sin(sines, c.rotation[1]));
  }
  if (c.anim.status != 4 && c.anim.status != 5) c.attack.phase = 0;
}

void animate(const Step& s) {
  world::World& w = s.world;
  const auto t = table(w);
  if (!t) return;
  auto& rows = w.chars.map_anims;
  Character& c = s.c();
  Fields& h = s.h();
  // The patches below index rows up to 39 directly, so a table shorter than 42 rows stops the game
  // even if the current status exists in it.
  if (*t >= rows.size() || c.anim.status >= rows[*t].size() || rows[*t].size() < 42) {
    world::stop(w, fmt::format("the running map {}'s Hollek table has no status {}", w.map.name, c.anim.status));
    return;
  }
  auto& table_rows = rows[*t];
  if (c.anim.status == 29) h.start_keyframe = 0;
  // The rows belong to the map, not to one Hollek, so values from another slot may still be in
  // them. They must be rewritten just before play_animation reads them.
  for (const std::uint8_t r : {27, 35, 37}) {
    table_rows[r].variable = 0;
    table_rows[r].duration = w.chars.holleks.run_pace;
  }
  table_rows[28].end_keyframe = s16(h.start_keyframe + 131);
  table_rows[29].start_keyframe = s16(h.start_keyframe + 131);
  table_rows[29].variable = 0;
  // The turning animation follows the movement speed, but a speed below 6144 counts as 6144, so
  // the value does not drop under 51117.
  table_rows[29].duration = s32((std::int64_t{std::max(c.move_speed, 6144)} * 34078) >> 12);
  table_rows[38].end_keyframe = s16(h.start_keyframe + 109);
  table_rows[39].start_keyframe = s16(h.start_keyframe + 109);
  enemy::play_animation(w, c, table_rows[c.anim.status]);
  // play_animation may have changed the status, and the switch below works on the new one. These
  // exact times mark where a lead-in hands over to its loop or stagger.
  Character& a = s.c();
  Fields& f = s.h();
  switch (a.anim.status) {
    case 14:
      s.go(STAGGER);
      if (a.anim.time == 0x7F000) {
        a.anim.status = 15;
        a.anim.time = 0x27000;
      }
      break;
    case 16:
      s.go(STAGGER);
      if (a.anim.time == 0x74000) {
        a.anim.status = 17;
        a.anim.time = 0x32000;
      }
      break;
    case 26:
      // A leap that ends without a catch comes through here, and this is where its claim on the
      // group is given up.
      if (a.control_state == LEAP) s.drop_group();
      s.go(RUN);
      f.stride_time = 90111;
      if (a.anim.time == 0x3C000 || a.anim.time == 0x31000) {
        const bool later = a.anim.time == 0x3C000;
        a.anim.status = 27;
        // One unit short of the new time: run_stride then finds keyframe 0 or 10 just completed
        // and launches its hop on the next step. The 90111 above instead lies at the end of the
        // cycle and forces a restart.
        f.stride_time = later ? 0xAFFF : 4095;
        f.pace_change = s16(later ? 121 : 1143);
        a.anim.time = later ? 0x78000 : 0x6E000;
        a.move_speed = later ? 4915 : 0;
      }
      break;
    case 39: case 41:
      s.go(RUN);
      a.anim.status = 27;
      f.stride_time = a.anim.time - 446465;
      break;
    default: break;
  }
}

void bend(const Step& s) {
  Character& c = s.c();
  Fields& h = s.h();
  const std::int32_t d = (h.last_heading - c.rotation[1]) & 0xFFF;
  // The body bends toward the side it is turning to, judged by whether the heading change is under
  // or over half a turn, and straightens when the heading holds.
  const std::int32_t want = c.rotation[1] == h.last_heading ? 0 : d <= 2048 ? 196 : -196;
  h.bend = s16(approach(h.bend, want, s.dt >> 4));
  h.last_heading = c.rotation[1];
  if (auto* model = models::model_of(s.world.chars.models, c.kind); model && model->bones.list.size() >= 3) {
    model->bones.turn(s.world.data->tables.sine, 2, 0, h.bend, 0);
  }
}

void footsteps(const Step& s) {
  struct Foot {
    std::uint8_t status;
    std::int32_t keyframe, offset, foot;
  };
  constexpr Foot FEET[] = {{5, 2, 2, 0},     {7, 8, 5, 0},     {9, 15, 2, 0},    {23, 93, 2, 1}, {23, 93, 3, 0},
                           {27, 109, 7, 1},  {27, 109, 20, 0}, {29, 131, 8, 1},  {29, 131, 15, 0}};
  bool any = false;
  for (const Foot& f : FEET) {
    if (s.c().anim.status != f.status) continue;
    any = true;
    footstep(s.world, s.io, s.slot, f.keyframe, f.offset, f.foot);
  }
  // Clearing both marks lets the first footfall sound when a walking or running status starts
  // again.
  if (!any) s.h().step_sounded = s.h().other_step_sounded = 0;
}

void sounds(const Step& s) {
  Fields& h = s.h();
  if (h.cry_timer != 0) {
    h.cry_timer = s16(decay(h.cry_timer, s.dt));
  } else if (h.flags & HIT) {
    h.cry_timer = 3276;
    s.play(CRY, 128);
  }
  // The hit flag is dropped even while the cry timer runs, so a second hit within 3276 makes no
  // late cry.
  s.h().flags &= ~HIT;
  if (s.c().anim.status == 11) {
    if (s.h().roar_timer != 0) {
      s.h().roar_timer = s16(decay(s.h().roar_timer, s.dt));
    } else {
      s.h().roar_timer = 13107;
      s.play(ROAR, 128);
    }
  } else if (s.h().roar_timer > 0) {
    s.h().roar_timer = 0;
    // The roar is keyed off when the status ends, because otherwise it could outlast the hold.
    sound::notes::direct::key_off(s.world, ROAR);
  }
  if (s.h().bite_cue != 0) {
    s.play(BITE, 120 + (s.r15() & 15));
    s.h().bite_cue = 0;
  }
  const std::int32_t health = s.c().health;
  if (s.c().anim.status == 11 || s.h().cry_timer != 0 || health <= 0) return;
  // Breathing weakens with health: 120 above 921600, then 88 at that value and 56 near zero,
  // before the random part and the halving.
  const std::int32_t base = health > 921600 ? 120 : 56 + health / 28800;
  if (s.h().breath_timer != 0) {
    s.h().breath_timer = s16(decay(s.h().breath_timer, s.dt));
  } else {
    s.play(BREATH, (base + (s.r15() & 15)) >> 1);
    s.h().breath_timer = s16((s.r15() & 0x1FFF) + 0x4800);
  }
}

void pose_and_sound(const Step& s) {
  animate(s);
  if (s.world.stopped) return;
  bend(s);
  footsteps(s);
  sounds(s);
}

}  // namespace

void update(world::World& world, StepIo& io, std::size_t slot) {
  if (!in_list(world, slot)) return;
  if (kind_lists::tables(world, "hollek") == nullptr) {
    world::stop(world, fmt::format("the running map {} has no Hollek's tables", world.map.name));
    return;
  }
  const Step s{world, io, slot, world.clock.delta_time};
  // The first step only prepares and poses the slot; control and movement start on the next one.
  if (s.c().control_state == SET_UP) {
    set_up(s);
    pose_and_sound(s);
    return;
  }
  // With no time passing, pending damage is kept for a later step and only the pose and sounds are
  // refreshed.
  if (s.dt != 0) {
    hazard(s);
    if (s.c().damage != 0 && s.c().health > 0) {
      take_hit(s);
    } else {
      s.c().damage = 0;
      s.c().push = {0, 0, 0};
    }
    control(world, io, slot);
    if (world.stopped) return;
    move(s);
    fit_shape(s);
    // Control and shape fitting can both stop the game over missing lists, and the animation must
    // not go on after that.
    if (world.stopped) return;
  }
  pose_and_sound(s);
}

void control(world::World& world, StepIo& io, std::size_t slot) {
  if (!in_list(world, slot)) return;
  const Step s{world, io, slot, world.clock.delta_time};
  const std::uint8_t was = s.c().control_state;
  if (was != LEAP) s.c().attack.phase = 0;
  switch (was) {
    case STAND: stand(s); break;
    case WALK: walk(s); break;
    case RUN: run(s); break;
    case TURN: turn(s); break;
    case LEAP: leap(s); break;
    case STAGGER: stagger(s); break;
    case WOUND: wounded(s); break;
    case DEAD: dead(s); break;
    case HOLD: hold(s); break;
    case RELEASED: released(s); break;
    default: break;
  }
  // The states share one timer with different meanings, so a new state has to start from 0; for
  // turn that means choosing a heading at once.
  if (s.c().control_state != was) s.h().timer = 0;
}

void footstep(world::World& world, StepIo&, std::size_t slot, std::int32_t keyframe, std::int32_t offset,
              std::int32_t foot) {
  if (!in_list(world, slot)) return;
  Character& c = world.chars.slots[slot];
  Fields& h = c.extras.as<Fields>();
  std::uint8_t& mark = foot == 1 ? h.other_step_sounded : h.step_sounded;
  const std::int32_t k = c.anim.time >> 12, from = keyframe + offset;
  // A footfall sounds once in a window of two keyframes, and leaving the window clears the mark
  // for the next pass. The two feet keep separate marks so that their windows cannot clear each
  // other.
  if (k < from || k >= from + 2) {
    mark = 0;
    return;
  }
  if (mark != 0) return;
  mark = 1;
  std::int32_t d = 32, e = 185;
  if (keyframe == 2) {
    d = 196;
    e = 25;
  } else if (keyframe == 8 || keyframe == 15 || keyframe == 93) {
    d = 128;
    e = 217;
  } else if (keyframe == 109) {
    d = 128;
    e = 249;
  }
  const auto& at = c.position;
  const std::int32_t volume = sound::requests::sfx::volume_at_distance(world, at, d) ^ 255;
  const std::int32_t balance = sound::requests::sfx::stereo_balance(world, at);
  // The byte is read as signed: 185 means -71, 217 means -39 and 249 means -7, with up to 15 added
  // at random.
  const std::int32_t pitch = static_cast<std::int8_t>(e) + static_cast<std::int32_t>((world.random.next() >> 17) & 15);
  sound::requests::sfx::play_with_pitch(world, FOOTSTEP, balance, volume, pitch);
}

bool sees_by_light(world::World& world, std::size_t slot, std::int32_t curve, const std::array<Reach, 3>& reaches) {
  const std::uint8_t mode = light_mode(world);
  // Light mode 0 takes the first pair of reaches, mode 2 the second, and other modes the third,
  // which is the shortest in both sets.
  const Reach& r = reaches[mode == 0 ? 0 : mode == 2 ? 1 : 2];
  return queries::sees_corve(world, slot, curve, r.first, r.second);
}

bool blocked_along(world::World& world, std::size_t slot, std::int32_t length, std::int32_t heading) {
  return queries::blocked_along(world, slot, length, heading);
}

std::int16_t clear_heading(world::World& world, std::size_t slot, std::int32_t reach, std::int32_t x, std::int32_t z,
                           bool toward) {
  return queries::clear_heading(world, slot, reach, x, z, toward);
}

std::optional<std::size_t> table(world::World& world) {
  return queries::table_or_stop(world, "hollek", "the running map {} has no Hollek's anim table");
}

}  // namespace game::chars::hollek
