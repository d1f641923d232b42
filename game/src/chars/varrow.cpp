/*
 * Runs one Varrow a step at a time: it wanders, chases, leaps and bites, circles away, recoils,
 * collapses and dies. A step first settles damage and the senses, then lets the control state's
 * function choose speed, facing, flags and animation status; motion then moves the body, animate
 * advances the pose, the collision shape is fitted to the new keyframe, and the sounds answer the
 * cues left on the way. That order matters, because each part reads what the earlier ones wrote.
 * The group shares one leap flag, so a single Varrow leaps at a time, and draws come from the
 * world's one generator, so their order shapes what follows.
 */
#include "game/src/chars/varrow.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "game/src/chars/enemy.hpp"
#include "game/src/chars/queries.hpp"
#include "game/src/chars/steering.hpp"
#include "game/src/combat.hpp"
#include "game/src/effects/blood.hpp"
#include "game/src/physics/movement.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"

namespace game::chars::varrow {

namespace {

using steering::s16;
using steering::s32;

using Fields = extras::Varrow;
using records::maps::ShapeKeyframe;
using records::maps::Shapes;
using records::maps::VarrowShapes;
using records::maps::VarrowTables;

constexpr std::uint32_t BREATH = 1406, HURT_CRY = 1409, RUN_BREATH = 1410, LEAP_CRY = 1411, FOOTSTEP = 1413,
                        DOWN_CRY = 1414;
constexpr std::uint16_t COLLAPSING = 0x2;  // the slot's flags: down, recoiling or dying
constexpr std::uint16_t ALERT = 0x4;  // the slot's flags: sensed the player this step
// Shared by the whole group: chase will not start a leap while it is set. leap clears it on
// reaching the run statuses, and take_hit clears it when a hit throws the Varrow out of the leap;
// left set, it would keep the others from leaping.
constexpr std::uint16_t LEAPING = 0x2;  // `dimmets.group_flags`: a leap or lunge is under way
// The first keyframes of statuses 35 and 33. walk_rows and the run's rows in pick count from the
// same numbers, so they must change together.
constexpr std::int32_t WALK_KEYFRAME = 371, RUN_KEYFRAME = 363;


// v moved toward t by at most s.
std::int32_t approach(std::int32_t v, std::int32_t t, std::int32_t s) {
  // The sum is made in 64 bits so that it cannot overflow, and the clamp stops it at t: from 10
  // toward 0 by 15 gives 0, not -5.
  return v > t ? s32(std::max<std::int64_t>(std::int64_t{v} - s, t)) : s32(std::min<std::int64_t>(std::int64_t{v} + s, t));
}
std::int32_t decay(std::int32_t v, std::int32_t s) { return approach(v, 0, s); }

// The facing turned toward `goal` by `step` the shorter way while farther
// than `tolerance`, else taken as the goal.
std::int16_t turned(std::int16_t facing, std::int32_t goal, std::int32_t tolerance, std::int32_t step) {
  // With turn_toward_goal's numbers the step is about twice the tolerance, so an overshoot lands
  // inside the tolerance and the next call takes the goal. At dt 136 the tolerance is 18 and the
  // step 34: 19 away becomes 15 past, then exact.
  const std::int32_t d = steering::signed_angle(goal - facing);
  if (std::abs(d) > tolerance) return s16(std::int64_t{facing} + (d > 0 ? step : -step));
  return s16(goal);
}

bool within(std::int32_t k, std::int32_t lo, std::int32_t hi) { return k >= lo && k <= hi; }
std::int32_t b(bool v) { return v ? 1 : 0; }

// One step of one Varrow: the world, its slot and the step's numbers.
struct Step {
  world::World& world;
  std::size_t slot;
  // Rates written as (dt * X) >> 12 mean X for every 4096 units of dt. g is the gravity added to
  // the fall speed each step.
  std::int32_t dt = 0, g = 0;
  // Null where the running map has no Varrow record; update then skips the senses, the control
  // states and the shape.
  const VarrowTables* tables = nullptr;

  // Looked up afresh at each call, as are the extras and the facing below, so the functions can
  // take them again after calling into the world.
  Character& c() const { return world.chars.slots[slot]; }
  Fields& v() const { return c().extras.as<Fields>(); }
  std::int16_t& facing() const { return c().rotation[1]; }
  std::uint32_t draw() const { return world.random.next(); }
  std::int32_t draw15() const { return static_cast<std::int32_t>(world.random.next15()); }
  // Taken from the time, whose low 12 bits are the fraction of a keyframe.
  std::int32_t keyframe() const { return c().anim.time >> 12; }
  std::int32_t to_corve() const {
    const auto& p = c().position;
    return distance(maths::sub(world.corve.x, p[0]), maths::sub(world.corve.z, p[2]));
  }
  std::int32_t toward_corve() const {
    const auto& p = c().position;
    return maths::atan2(maths::sub(world.corve.x, p[0]), maths::sub(world.corve.z, p[2]));
  }
  bool corve_held() const { return (world.corve.held & 1) != 0; }
  bool in_play() const { return world.play_state == PlayState::Gameplay; }
  void play(std::uint32_t sound, std::int32_t volume) const {
    sound::requests::sfx::play_at_with_pitch(world, sound, c().position, volume, 0);
  }
};

// ---- set-up -------------------------------------------------------------------

void set_up(const Step& s) {
  world::World& w = s.world;
  std::optional<std::int32_t> cut;
  // Story flag 134 chooses the second of the two cuts; without a table the pace stays uncut.
  if (s.tables && s.tables->pace_cuts) cut = (*s.tables->pace_cuts)[w.save.story_flag(134) ? 1 : 0];
  Character& c = s.c();
  c.health = s.draw15() + 860160;
  // Must come before the first s.v(), which reads the extras as Fields.
  c.extras.value.emplace<Fields>();
  c.anim.alpha = 0;
  Fields& v = s.v();
  // Both draws are worked out ahead but the generator's state is stored below: difficulties 1 and
  // 0 use up two, the rest one, where r1 serves for the pace.
  const std::uint32_t r1 = maths::step_random(w.random.state), r2 = maths::step_random(r1);
  std::int32_t pace = 0;
  if (w.save.difficulty == 1) {
    // Two bits must be clear, so one in four has double health; at difficulty 0 three bits must
    // be, so one in eight.
    if ((r1 & 0x60000) == 0) c.health = maths::mul(c.health, 2);
    w.random.state = r2;
    pace = static_cast<std::int32_t>((r2 >> 17) & 511) + 3840;
    // The pace starts at 3840 to 4351. Here an eighth is added, 4000 becoming 4500; at difficulty
    // -1 a sixteenth is taken off, 4000 becoming 3750.
    pace += pace >> 3;
  } else if (w.save.difficulty == 0) {
    if ((r1 & 0xE0000) == 0) c.health = maths::mul(c.health, 2);
    w.random.state = r2;
    pace = static_cast<std::int32_t>((r2 >> 17) & 511) + 3840;
  } else {
    w.random.state = r1;
    pace = static_cast<std::int32_t>((r1 >> 17) & 511) + 3840;
    if (w.save.difficulty == -1) pace -= pace >> 4;
  }
  c.move_speed = 0;
  c.shape.kind = 3;
  c.heading = c.rotation[1];
  c.damage = 0;
  c.push = {0, 0, 0};
  // A state_step of 3 starts it as a hunter already in the middle of its walk. It has to be read
  // here, since it is cleared just below.
  if (c.state_step == 3) {
    c.control_state = WALK;
    c.anim.status = 35;
    c.anim.time = WALK_KEYFRAME << 12;
    c.anim.keyframe = WALK_KEYFRAME;
    v.flags = HUNTER;
  }
  c.state_step = 0;
  v.target_x = c.position[0];
  v.target_z = c.position[2];
  // The cut is a factor in 4096ths, so 2048 would halve the pace. Difficulty 1 ignores it.
  if (cut && w.save.difficulty != 1) pace = s32((std::int64_t{*cut} * pace) >> 12);
  v.pace = s16(pace);
}

// ---- the frame's parts ----------------------------------------------------------

void floor_hazard(const Step& s) {
  // On ground 12, a body lower than a drawn depth of 16384 to 28671 (y grows downward) gets damage
  // beyond any health set_up gives. update calls take_hit next, so the blow counts in the same
  // step. The draw is made on each step spent on that ground.
  if (s.c().health <= 0) return;
  const auto& p = s.c().position;
  if (queries::ground(s.world, s.slot, p[0], p[2]).ground != 12) return;
  const std::int32_t r = s.draw15();
  if (s.c().position[1] > 16384 + r % 12288) s.c().damage = 4096000;
}

void take_hit(const Step& s) {
  world::World& w = s.world;
  Character& c = s.c();
  Fields& v = s.v();
  // Remembered because the state may change below, and a leap that ends here has to give up the
  // group's leap flag.
  const std::uint8_t began = c.control_state;
  if (c.health > 0) v.sound_cue = 4;
  v.flags |= SENSES;
  v.target_x = w.corve.x;
  v.target_z = w.corve.z;
  // Stops at 0, which still counts as hittable and lets collapse go on to DEAD; dead later sets
  // -1, and update then passes no more hits here.
  c.health = s32(std::max<std::int64_t>(0, std::int64_t{c.health} - c.damage));
  const std::int32_t push = distance(c.push[0], c.push[2]);
  // The hit's direction is that of its level push; a blow with no level push goes the way the
  // player faces.
  const std::int32_t from = c.push[0] == 0 && c.push[2] == 0 ? w.corve.angles[1] : maths::atan2(c.push[0], c.push[2]);
  // Flipping bit 11 turns the push by half a circle, which gives the side the hit came from
  // relative to the facing. Facing 0 and pushed toward 2048, the result is 0: a hit from the
  // front.
  const std::int32_t rel = steering::signed_angle(((from - c.rotation[1]) & 4095) ^ 2048);
  v.spin = s16(std::max(push >> 2, 1024));
  c.heading = s16(from);
  const std::int32_t push_y = c.push[1];
  c.damage = 0;
  c.push = {0, 0, 0};
  v.flags |= HURT;
  // The push becomes speed at 4096/4915 of its size, so 4915 gives 4096. motion lets it run down
  // while HURT is set.
  c.move_speed = s32(std::int64_t{push} * 4096 / 4915);
  c.fall_speed = s32(std::int64_t{c.fall_speed} + std::int64_t{push_y} * 4096 / 4915);
  const std::int32_t k = s.keyframe();
  // One already down keeps its control state. If it still lives, a lying pose is swapped for its
  // hurt twin, and from_keyframe records how far the old pose had got so that pick can blend out
  // of it: status 17 at keyframe 180 becomes 44 with 15. With no health left the status stays, for
  // collapse to find.
  if (v.flags & DOWN) {
    v.spin = 0;
    if (c.health > 0) {
      const std::uint8_t st = c.anim.status;
      const auto lying = [&](std::uint8_t even, std::uint8_t to, std::int32_t first) {
        if (st != even && st != even + 1) return;
        c.anim.status = to;
        v.from_keyframe = static_cast<std::uint16_t>(st == even ? 0 : k - first);
      };
      lying(8, 42, 78);
      lying(16, 44, 165);
      lying(28, 46, 319);
    }
  } else if (c.health > COLLAPSES_AT) {
    // A chasing Varrow shrugs off the recoil and keeps its state; it is merely pushed. Otherwise
    // the side gives status 4, 12 or 24, and one already in that recoil, even or odd status, is
    // not restarted.
    if ((v.flags & CHASING) == 0) {
      const std::uint8_t n = std::abs(rel) < 512 ? 2 : rel > 0 ? 6 : 12;
      if ((c.anim.status >> 1) != n) c.anim.status = static_cast<std::uint8_t>(2 * n);
      c.control_state = RECOIL;
    }
  } else {
    bool kept = false;
    if (w.save.difficulty == 1) {
      const std::uint32_t r = s.draw();
      // Ten bits make 1024 even outcomes, of which 307 pass, so on difficulty 1 about three in ten
      // keep their spawn mark.
      kept = (((r >> 16) ^ (r >> 17)) & 0x7FE0) < 9817;
    }
    if (!kept) strike_spawn_mark(w, c.spawn_point);
    c.flags |= COLLAPSING;
    // JUST_DOWN lets sounds tell this first fall from a later hit on a body already lying.
    v.flags |= DOWN | JUST_DOWN;
    const bool ahead = std::abs(rel) < 512;
    c.anim.status = ahead ? 6 : rel > 0 ? 14 : 26;
    c.control_state = ahead ? COLLAPSE_AHEAD : rel > 0 ? COLLAPSE_RIGHT : COLLAPSE_LEFT;
  }
  if (began == LEAP && c.control_state != LEAP) w.chars.dimmets.group_flags &= static_cast<std::uint16_t>(~LEAPING);
}

void senses(const Step& s) {
  world::World& w = s.world;
  // Sight is tested only when this fails, so a Varrow that notices the player skips the sight
  // query.
  const bool noticed = physics::movement::corve_noticed(w, s.slot, 0, static_cast<std::int16_t>(s.tables->notice)) > 0;
  bool seen = false;
  if (!noticed) {
    const std::uint8_t mode = light_mode(w);
    // The sight rows are not in the order of the light modes: mode 0 reads row 2, mode 2 row 1 and
    // the rest row 0. A missing row gives ranges of 0.
    const std::size_t i = mode == 0 ? 2 : mode == 2 ? 1 : 0;
    const auto& sight = s.tables->sight;
    const std::int32_t near = i < sight.size() ? sight[i].range : 0, far = i < sight.size() ? sight[i].range_ahead : 0;
    seen = with_space(w, s.slot, false, [&](QuerySpace& q) {
      return physics::Physics::sees_corve(q.physics, q.space(), q.asker, 1, near, far, mode);
    });
  }
  Fields& v = s.v();
  if (noticed || seen) {
    v.flags |= SENSES;
    // Only a hunter follows the player's place here. Others keep their old target point, which
    // walk uses as the centre of their wandering, until a hit moves it.
    if (v.flags & HUNTER) {
      v.target_x = w.corve.x;
      v.target_z = w.corve.z;
    }
  } else {
    v.flags &= static_cast<std::uint16_t>(~SENSES);
  }
  // Status 21 is the leap in flight, whose attack phase leap sets at the launch; in other statuses
  // the phase is dropped every step.
  if (s.c().anim.status != 21) s.c().attack.phase = 0;
}

// ---- the control states -------------------------------------------------------

void walk(const Step& s) {
  world::World& w = s.world;
  Character& c = s.c();
  Fields& v = s.v();
  // Walking goes up to half the pace, while the run reaches 3.6 times it.
  c.move_speed = approach(c.move_speed, v.pace >> 1, 6 * s.dt);
  const std::int16_t facing = c.rotation[1];
  // A turn under way is finished before walls or distance are looked at again. At dt 136 it turns
  // 22 a step and takes the goal once within 12.
  if (v.flags & TURNING) {
    const std::int32_t d = steering::signed_angle(v.goal - facing);
    if (std::abs(d) > s.dt / 12 + 1) {
      c.rotation[1] = s16(std::int64_t{facing} + (d > 0 ? 1 : -1) * ((s.dt * 682) >> 12));
    } else {
      c.rotation[1] = v.goal;
      v.flags &= static_cast<std::uint16_t>(~TURNING);
    }
  } else if (is_blocked_along(w, s.slot, 3481, facing)) {
    const std::int16_t h = clear_heading_near(w, s.slot, 3481, facing);
    // 4096 is the answer for no clear heading, outside the facings; the facing is then negated, so
    // 1000 becomes -1000.
    v.goal = h == 4096 ? s16(-std::int32_t{facing}) : h;
    v.flags |= TURNING;
  } else {
    const std::int32_t r = s.draw15();
    const std::int64_t dx = maths::sub(c.position[0], v.target_x), dz = maths::sub(c.position[2], v.target_z);
    const std::int64_t ax = std::llabs(dx), az = std::llabs(dz);
    const std::int64_t D = dx > dz ? ax + az / 2 : ax / 2 + az;
    // The allowed distance is drawn anew each step, from 8192 to 24575, so the turn back comes at
    // no fixed border.
    if (D > (r & 16383) + 8192) {
      const std::uint32_t r1 = s.draw();
      const std::int32_t away = maths::atan2(static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dz));
      // It turns back only while heading roughly outward, within about 45 degrees (512 of 4096) of
      // straight away from the target. The new goal is aimed at a point up to 2048 off the target
      // on each axis.
      if (std::abs(steering::signed_angle(facing - away)) < 512 + static_cast<std::int32_t>((r1 >> 17) & 63)) {
        const std::uint32_t r2 = s.draw(), r3 = s.draw();
        const std::int16_t h = clear_heading(w, s.slot, 3481,
                                             maths::add(v.target_x, static_cast<std::int32_t>((r2 >> 17) & 4095) - 2048),
                                             maths::add(v.target_z, static_cast<std::int32_t>((r3 >> 17) & 4095) - 2048),
                                             true);
        s.v().goal = h == 4096 ? s16(-std::int32_t{facing}) : h;
        s.v().flags |= TURNING;
      }
    }
  }
  Fields& f = s.v();
  // The chase waits for the full walk, status 35, and drops TURNING because chase and prowl steer
  // by the goal without that flag.
  if (s.c().anim.status == 35 && (f.flags & SENSES) && (f.flags & HUNTER)) {
    s.c().control_state = CHASE;
    s.c().anim.status = 32;
    f.flags = static_cast<std::uint16_t>((f.flags & ~TURNING) | CHASING);
  }
}

// The run's full speed: its pace × 3.6.
std::int32_t run_speed(const Fields& v) { return s32((std::int64_t{v.pace} * 14745) >> 12); }

// A new goal: the clear heading of `reach` toward the target point (or away
// from it), else the one nearest the facing within `near`; the timer then
// backs off while blocked, else runs for `least` + (R mod `more`).
void aim_again(const Step& s, std::int32_t reach, bool toward, std::int32_t near, bool blocked, std::int32_t least,
               std::int32_t more) {
  std::int16_t h = clear_heading(s.world, s.slot, reach, s.v().target_x, s.v().target_z, toward);
  if (h == 4096) h = clear_heading_near(s.world, s.slot, near, s.facing());
  const std::int32_t t = s.draw15();
  // The sign keeps whether the way was blocked, and either kind counts back to 0. A blocked one
  // lasts 1536 to 3071 units of dt, during which chase seldom aims anew and prowl bends its speed
  // to the turn.
  s.v().timer = blocked ? -1536 - t % 1536 : least + t % more;
  s.v().goal = h;
}

void turn_toward_goal(const Step& s, int times) {
  for (int i = 0; i < times; ++i) s.facing() = turned(s.facing(), s.v().goal, s.dt / 8 + 1, s.dt / 4);
}

void chase(const Step& s) {
  world::World& w = s.world;
  // While HURT is set the push rules the movement, and motion alone slows and turns the body.
  if (s.v().flags & HURT) return;
  // First step in this state: update clears STATE_SET whenever the control state changes, so the
  // timer starts afresh on each entry.
  if ((s.v().flags & STATE_SET) == 0) {
    s.v().timer = 0;
    s.v().flags |= STATE_SET;
  }
  const std::int32_t D = s.to_corve();
  const std::uint32_t r1 = s.draw();
  const bool wall = queries::wall_between(w, s.slot);
  // Forcing bit 14 gives a range of 16384 to 32767. Within it and with no wall between, the goal
  // is the player's direction itself and no clear heading is sought.
  if (D < static_cast<std::int32_t>((r1 >> 17) | 16384) && !wall) {
    s.v().goal = s16(s.toward_corve());
  } else {
    const std::int32_t probe = 3686 - s.draw15() % 921;
    const bool blocked = is_blocked_along(w, s.slot, probe, s.facing());
    const std::int32_t timer = s.v().timer;
    bool aim = true;
    // A goal still being followed is dropped by a draw of one in 32. It is aimed anew at once when
    // the timer is 0, or when a running one meets an obstacle with a wall between or with the
    // player nearer than the probe.
    if (timer < 0 || (timer > 0 && !blocked) || (timer > 0 && blocked && !wall && D >= probe)) {
      aim = (s.draw() & 0x3E0000) == 0;
    }
    if (aim) {
      const std::int32_t r = s.draw15();
      aim_again(s, blocked ? probe + r % (probe >> 2) : 6144 + r % 1536, true, (probe * 3) >> 2, blocked, 1536, 4608);
    }
  }
  Fields& v = s.v();
  v.timer = approach(v.timer, 0, s.dt);
  turn_toward_goal(s, 3);
  std::int32_t speed = run_speed(v);
  const std::int32_t turn = steering::signed_angle(v.goal - s.facing());
  // The slowing starts from nothing at 227, as 3 × 227 is 681. A turn of 1024 leaves 2901 of 4096,
  // about 71 per cent of the speed.
  if (turn >= 227) speed = s32((std::int64_t{speed} * ((4096 - ((3 * turn - 681) >> 1)) & 0xFFFF)) >> 12);
  s.c().move_speed = approach(s.c().move_speed, speed, (s.dt * 38912) >> 12);
  if (D <= 12288) {
    bool lost = false, leap_test = true;
    if (D >= 6144) {
      // The chance of holding off grows with distance, about D / 12 in 4096: one in eight at 6144
      // and one in four at 12288. A wall or a held player rules the leap out as well.
      lost = (s.draw15() & 4095) <= ((std::int64_t{D} * 43691) >> 19) || wall || s.corve_held();
    } else if (s.corve_held() || wall) {
      // Close up, a held player or a wall forbids the leap but still lets it turn to prowling
      // below.
      leap_test = false;
    }
    if (!lost) {
      auto& group = w.chars.dimmets.group_flags;
      const bool leaping = (group & LEAPING) != 0;
      // A leap needs the group's flag free, a living player in play, heights within 3275 and the
      // player within 340, about 30 degrees, of straight ahead. The flag is taken in the same
      // step, before another Varrow can test it.
      if (leap_test && !leaping && w.corve.health >= 1 && s.in_play() &&
          std::llabs(std::int64_t{s.c().position[1]} - w.corve.y) <= 3275 && std::abs(turn_to_corve(w, s.slot)) <= 340) {
        group |= LEAPING;
        s.c().control_state = LEAP;
        s.c().anim.status = 30;
        return;
      }
      // Too near to go on running and with no leap begun: it backs off if a leap is ruled out,
      // else by a draw of one in 16.
      if (D < 4915 && (s.corve_held() || leaping || w.corve.health < 1 || !s.in_play() || (s.draw() & 0x1E0000) == 0)) {
        s.c().control_state = PROWL;
        return;
      }
    }
  }
  // Loses interest only while it does not sense the player: for certain beyond 49152, and one step
  // in 128 beyond 24576.
  if ((s.v().flags & SENSES) == 0 && (D > 49152 || (D > 24576 && (s.draw() & 0xFE0000) == 0))) {
    s.c().control_state = WALK;
    s.c().anim.status = 34;
    s.v().flags &= static_cast<std::uint16_t>(~CHASING);
    // 100 is a mark for pick: status 34 then takes the walk's first row instead of blending out of
    // the idle pose.
    s.v().from_keyframe = 100;
  }
}

void bite(const Step& s, std::size_t table) {
  Character& c = s.c();
  combat::Attack& a = c.attack;
  a.kind = BITE;
  enemy::arm_by_status(a, c.anim.status);
  a.shots_left = 100;
  a.yaw = static_cast<std::uint16_t>(c.rotation[1]);
  a.from_vertical = 1024;
  // Shape values 8 and 9 are the cylinder's offsets, which shape_step has already turned to the
  // facing, so the bite starts at the body's cylinder and not at its feet. They are those of the
  // previous fit, as the shape is fitted after the control state.
  a.origin = {maths::add(c.position[0], c.shape.values[8]), maths::sub(c.position[1], 3276),
              maths::add(c.position[2], c.shape.values[9])};
  combat::check_attack(s.world, nullptr, true, s.slot, false, table);
}

void leap(const Step& s) {
  world::World& w = s.world;
  const std::int32_t D = s.to_corve() - 573;
  const std::int32_t k = s.keyframe();
  const std::uint8_t st = s.c().anim.status;
  // It follows the player while crouching and in the first part of the flight. After that the
  // facing is left alone and the heading drifts ahead of it, by 512 at most.
  if (st == 30 || st == 31 || within(k, 214, 222)) {
    for (int i = 0; i < 2; ++i) s.facing() = turned(s.facing(), s.toward_corve(), s.dt / 8 + 1, s.dt / 4);
    s.c().heading = s.facing();
  } else {
    const std::int16_t h = s16(std::int64_t{s.c().heading} + ((s.dt * 771) >> 12));
    s.c().heading = std::min(h, s16(std::int64_t{s.facing()} + 512));
  }
  Character& c = s.c();
  Fields& v = s.v();
  // LAUNCHED makes this happen once a leap; without it the speeds would be set again on each step
  // in the air.
  if ((st == 20 || st == 21) && (v.flags & LAUNCHED) == 0) {
    v.flags |= LAUNCHED;
    // Twice the gap left after the player's extent, with a ceiling of 18432, so that a near player
    // is not overshot at full speed.
    c.move_speed = s32(std::min<std::int64_t>((std::int64_t{D} - w.corve.shape.values[5]) * 2, 18432));
    c.attack.phase = 1;
    v.sound_cue = 2;
    // Aims 5734 above the player's height. At equal heights this gives about -13475, upward, and
    // gravity then brings it down.
    c.fall_speed = s32(((std::int64_t{w.corve.y} - c.position[1] - 5734) * 9625) >> 12);
  } else if (st == 30 || st == 31) {
    c.move_speed = decay(c.move_speed, (s.dt * 38912) >> 12);
  }
  if ((k == 222 || k == 223) && s.dt != 0 && s.in_play()) {
    if (const auto table = queries::anim_table(w, "varrow")) bite(s, *table);
  }
  Character& after = s.c();
  // This comes on top of the half gravity that motion adds in status 21, so the second part of the
  // leap falls faster.
  if (within(k, 222, 235)) {
    after.fall_speed = maths::add(after.fall_speed, s.g);
    after.move_speed = decay(after.move_speed, (s.dt * 1228) >> 12);
  } else if (within(k, 236, 242)) {
    after.move_speed = decay(after.move_speed, (s.dt * 4915) >> 12);
  }
  if (after.anim.status == 32 || after.anim.status == 33) {
    after.control_state = PROWL;
    // The facing and last_heading move by the same 512, so animate sees no turn and the body does
    // not bend at the landing.
    after.rotation[1] = s16(std::int64_t{after.rotation[1]} + 512);
    s.v().last_heading = s16(std::int64_t{s.v().last_heading} + 512);
    w.chars.dimmets.group_flags &= static_cast<std::uint16_t>(~LEAPING);
    after.anim.status = 33;
    after.anim.time = RUN_KEYFRAME << 12;
    after.anim.keyframe = RUN_KEYFRAME;
    s.v().flags &= static_cast<std::uint16_t>(~LAUNCHED);
  }
}

void prowl(const Step& s) {
  world::World& w = s.world;
  if (s.v().flags & HURT) return;
  if ((s.v().flags & STATE_SET) == 0) {
    s.v().timer = 0;
    s.v().prowl_time = 0;
    s.v().flags |= STATE_SET;
  }
  const std::int32_t probe = 3686 - s.draw15() % 921;
  const bool blocked = is_blocked_along(w, s.slot, probe, s.facing());
  bool aim = s.v().timer == 0;
  if (!aim) {
    const std::uint32_t r = s.draw();
    // Aims anew when the timer has run out, when a free run meets an obstacle, or one step in 32.
    // The heading is sought away from the target point, unlike in chase.
    aim = (s.v().timer > 0 && blocked) || (r & 0x3E0000) == 0;
  }
  if (aim) {
    const std::int32_t reach = 6144 - s.draw15() % 1536;
    aim_again(s, reach, false, (reach * 3) >> 2, blocked, 3072, 3072);
  }
  Fields& v = s.v();
  v.timer = approach(v.timer, 0, s.dt);
  turn_toward_goal(s, 2);
  std::int32_t speed = run_speed(v);
  if (v.timer < 0) {
    const std::int32_t turn = steering::signed_angle(v.goal - s.facing());
    speed = s32((std::int64_t{speed} * (4096 - ((3 * turn - 681) >> 1))) >> 12);
  }
  s.c().move_speed = approach(s.c().move_speed, speed, (s.dt * 38912) >> 12);
  v.prowl_time += static_cast<std::uint32_t>(s.dt);
  std::int64_t chance = 0;
  // The chances to chase again, in 4096ths, come from time and distance and are added. After 26624
  // units of prowling at a distance of 16384 they are 1792 and 1920, together 3712. Below both
  // limits the chance is 0 and it keeps prowling.
  if (v.prowl_time > 24576) chance = v.prowl_time <= 30720 ? ((std::int64_t{v.prowl_time} - 24576) * 6144 >> 14) + 1024 : 2048;
  const std::int32_t D = s.to_corve();
  if (D > 14336) chance += D > 21504 ? 2048 : ((std::int64_t{D} - 14336) * 7168 >> 14) + 1024;
  if ((s.draw15() & 4095) < chance) s.c().control_state = CHASE;
}

void recoil(const Step& s) {
  // Waits until the push has worn off and the idle status 19 is reached, then leaves on about one
  // step in eight.
  if ((s.v().flags & HURT) == 0 && s.c().anim.status == 19 && (s.draw() & 0xE0000) == 0) {
    s.c().control_state = WALK;
    s.c().anim.status = 34;
  }
}

void collapse(const Step& s) {
  Character& c = s.c();
  Fields& v = s.v();
  const std::uint8_t state = c.control_state;
  if ((v.flags & HURT) == 0) c.move_speed = decay(c.move_speed, (s.dt * 7372) >> 12);
  // The slide is decided again on every step on the ground, by the keyframe windows below; in the
  // air it is kept.
  if ((v.flags & AIRBORNE) == 0) v.flags &= static_cast<std::uint16_t>(~SLIDING);
  const std::int32_t k = s.keyframe();
  if (state == COLLAPSE_AHEAD ? within(k, 39, 48) : within(k, 134, 156) || within(k, 288, 310)) v.flags |= SLIDING;
  const bool sliding = (v.flags & SLIDING) != 0;
  if (sliding) {
    const maths::Sines sines = s.world.data->tables.sine;
    const std::int32_t f = c.rotation[1];
    const bool hunter = (v.flags & HUNTER) != 0;
    const auto along = [&](std::int32_t speed, std::int32_t ax, std::int32_t az) {
      // The slide is a step on the ground beside move_speed: motion passes it to move_character
      // and then clears it.
      const std::int32_t step = s16((s.dt * speed) >> 12);
      v.step_x = s16((step * maths::sin(sines, f + ax)) >> 12);
      v.step_z = s16((step * maths::sin(sines, f + az)) >> 12);
    };
    // It slides away from the side that was hit. At facing 0, which looks along +z, a collapse
    // ahead goes back along -z, one to the right along -x and one to the left along +x.
    if (state == COLLAPSE_AHEAD) {
      along(hunter ? 21845 : 13184, 2048, 3072);
    } else if (state == COLLAPSE_RIGHT) {
      along(hunter ? 6944 : 4006, 3072, 0);
    } else {
      along(hunter ? 6944 : 4006, 1024, 2048);
    }
  }
  // Death waits for the ground and for health of exactly 0. One with health left stays lying in
  // its collapse state, and a later hit that empties it is picked up here.
  if ((v.flags & AIRBORNE) != 0 || c.health != 0) return;
  // The lying statuses that end the collapse: its own only while it
  // collapses ahead or slides, any of the three otherwise.
  struct Lying {
    std::uint8_t state, status, dies_as;
  };
  constexpr Lying LYING[] = {{COLLAPSE_AHEAD, 8, 2}, {COLLAPSE_RIGHT, 16, 10}, {COLLAPSE_LEFT, 28, 22}};
  const bool own_only = state == COLLAPSE_AHEAD || sliding;
  for (const Lying& l : LYING) {
    if ((own_only && l.state != state) || (c.anim.status != l.status && c.anim.status != l.status + 1)) continue;
    c.flags &= static_cast<std::uint16_t>(~COLLAPSING);
    c.anim.status = l.dies_as;
    v.from_keyframe = 0;
    c.control_state = DEAD;
    return;
  }
}

void dead(const Step& s) {
  Character& c = s.c();
  Fields& v = s.v();
  if ((v.flags & HURT) == 0) c.move_speed = decay(c.move_speed, (s.dt * 7372) >> 12);
  const auto& target = s.world.corve.target;
  // While the player's target is still this character, the health stays at 0 and the shape is
  // kept; both go once the target is let go.
  if (c.health == 0 && !(target.present != 0 && target.id == c.id)) {
    c.health = -1;
    c.shape.kind = 0;
  }
  if ((v.flags & (AIRBORNE | POOLED)) == 0 && c.move_speed == 0 && within(c.anim.status, 36, 41)) {
    // Statuses 36 to 41 are the three final lying poses, giving 5, 6 or 7 here. POOLED keeps the
    // blood from being laid again on later steps.
    effects::blood::pools_under(s.world, s.slot, (c.anim.status >> 1) - 13, 6);
    s.v().flags |= POOLED;
  }
}

// ---- motion ----------------------------------------------------------------------

void motion(const Step& s) {
  Character& c = s.c();
  Fields& v = s.v();
  const bool hurt = (v.flags & HURT) != 0, airborne = (v.flags & AIRBORNE) != 0;
  // In the leap's flight gravity counts half, and the heading is left as leap set it instead of
  // following the facing.
  if (c.anim.status == 21) {
    c.fall_speed = maths::add(c.fall_speed, s.g >> 1);
    if (hurt && !airborne) c.move_speed = decay(c.move_speed, (s.dt * 7372) >> 12);
  } else {
    c.fall_speed = maths::add(c.fall_speed, s.g);
    if (!hurt) {
      c.heading = c.rotation[1];
    } else if (!airborne) {
      // A hurt body slows on the ground alone, and four times as fast if it is still running, as
      // when a chase goes on through the hit.
      c.move_speed = decay(c.move_speed, (s.dt * (c.anim.status == 33 ? 29488 : 7372)) >> 12);
    }
  }
  if (hurt) {
    if (v.spin > 0) {
      const std::int32_t u = (c.heading - c.rotation[1]) & 4095;
      // The body spins until the push runs straight back or squarely across it. Facing 0 and
      // pushed toward 2000, the aim is 4048, which is 48 the other way; at dt 136 a spin of 1024
      // turns 34 of that and then drops by 45.
      const std::int32_t off = std::abs(u - 2048) <= 512 ? -2048 : u >= 1 && u <= 2048 ? 1024 : -1024;
      const std::int32_t aim = s16(std::int64_t{c.heading} - off);
      const std::int32_t step = (s.dt * v.spin) >> 12;
      const std::int32_t ahead = (aim - c.rotation[1]) & 4095;
      const bool up = ahead >= 1 && ahead <= 2048;
      const std::int32_t left = up ? ahead : (c.rotation[1] - aim) & 4095;
      if (step >= left) {
        c.rotation[1] = s16(aim);
        v.spin = 0;
      } else {
        c.rotation[1] = s16(std::int64_t{c.rotation[1]} + (up ? step : -step));
      }
      v.spin = s16(std::max(0, v.spin - ((s.dt * 1365) >> 12)));
    }
    // HURT ends once the spin is used up and the push has nearly stopped; until then chase and
    // prowl do nothing.
    if (v.spin <= 0 && c.move_speed < 921) v.flags &= static_cast<std::uint16_t>(~HURT);
  }
  const std::int32_t floor = physics::movement::move_character(s.world, s.slot, v.step_x, v.step_z);
  Character& moved = s.c();
  Fields& after = s.v();
  // Airborne means the height differs from the floor just returned, so the states of the next step
  // read it one step late.
  after.flags = static_cast<std::uint16_t>(moved.position[1] != floor ? after.flags | AIRBORNE : after.flags & ~AIRBORNE);
  after.step_x = after.step_z = 0;
}

// ---- the collision shape ------------------------------------------------------------

enum class List : std::uint8_t {
  // The order must match LISTS below, since a List value is used as its index there.
  Leap, Crouch, ToLeap, Run, Idle, Walk, RecoilFront, RecoilRight, RecoilLeft, ToStunJump, ToStunRight, ToStunLeft,
  StunJump, StunRight, StunLeft, DeathJump, DeathRight, DeathLeft,
};

struct Named {
  std::string_view name;
  Shapes VarrowShapes::*rows;
};
constexpr Named LISTS[] = {
    {"leap", &VarrowShapes::leap},
    {"crouch", &VarrowShapes::crouch},
    {"to_leap", &VarrowShapes::to_leap},
    {"run", &VarrowShapes::run},
    {"idle", &VarrowShapes::idle},
    {"walk", &VarrowShapes::walk},
    {"recoil_front", &VarrowShapes::recoil_front},
    {"recoil_right", &VarrowShapes::recoil_right},
    {"recoil_left", &VarrowShapes::recoil_left},
    {"to_stun_jump", &VarrowShapes::to_stun_jump},
    {"to_stun_right", &VarrowShapes::to_stun_right},
    {"to_stun_left", &VarrowShapes::to_stun_left},
    {"stun_jump", &VarrowShapes::stun_jump},
    {"stun_right", &VarrowShapes::stun_right},
    {"stun_left", &VarrowShapes::stun_left},
    {"death_jump", &VarrowShapes::death_jump},
    {"death_right", &VarrowShapes::death_right},
    {"death_left", &VarrowShapes::death_left},
};

// What a status's shape is made of: one row, or rows a and b blended.
struct Pick {
  // Where blend is false, one() still fills both halves with the same row and shape_step fetches
  // just the first.
  List a_list;
  std::int32_t a;
  List b_list;
  std::int32_t b;
  bool blend = true;
};
Pick one(List l, std::int32_t r) { return {l, r, l, r, false}; }
Pick two(List l, std::int32_t a, std::int32_t b) { return {l, a, l, b}; }
Pick into(List from, std::int32_t a, List to, std::int32_t b) { return {from, a, to, b}; }

Pick stun_right_rows(std::int32_t k) {
  // Several keyframes share a row, hence the halvings and offsets. Keyframe 186 blends row 7 into
  // 8, and 190, the last, blends row 8 into 0 to close the loop.
  const std::int32_t start = k - 168 - b(k > 172);
  std::int32_t a = 0, r = start < 0 || start > 5 ? 5 : start;
  if (k <= 170) {
    a = k < 167 ? (k - 165) >> 1 : 1;
    if (k != 170) r = k < 166 ? k - 165 : 1;
  } else if (k <= 174) {
    a = std::min(k - 169, 4);
  } else {
    const std::int32_t J = k >= 186 ? 8 : ((k - 166) >> 1) - 2;
    if (k <= 182) {
      a = 5;
      if (k == 182) r = J;
    } else {
      a = k <= 186 ? ((k - 165) >> 1) - 3 : 8;
      r = k == 190 ? 0 : J;
    }
  }
  return two(List::StunRight, a, r);
}

Pick stun_left_rows(std::int32_t k) {
  std::int32_t a = 0, r = k - 319 - b(k > 320) - b(k > 322);
  if (k <= 325) {
    a = (k - 319) >> 1;
  } else if (k <= 334) {
    a = std::min(k - 322 - b(k > 328), 8);
    if (k >= 328) r = k == 334 ? k - 325 - b(k > 337) : std::min(k - 324, 8);
  } else {
    a = k - 326 - b(k > 338);
    r = k == 345 ? 0 : k - 325 - b(k > 337);
  }
  return two(List::StunLeft, a, r);
}

Pick walk_rows(std::int32_t k) {
  // Keyframe 371 blends row 0 into 1, 380 holds row 4, and 396 blends row 10 back into 0.
  std::int32_t a = 0, r = 0;
  if (k <= 379) {
    a = k < 375 ? k - 371 : 3;
    r = k == 379 ? 4 : k < 373 ? k - 370 : 3;
  } else if (k <= 381) {
    a = r = 4;
  } else if (k == 382) {
    a = 4;
    r = std::min((k - 372) >> 1, 7);
  } else if (k <= 392) {
    a = k <= 386 ? ((k - 371) >> 1) - 1 : 7;
    r = k == 392 ? k - 384 - b(k > 393) : std::min((k - 372) >> 1, 7);
  } else {
    a = k - 385 - b(k > 394);
    r = k == 396 ? 0 : k - 384 - b(k > 393);
  }
  return two(List::Walk, a, r);
}

// The rows of status `st` at keyframe k; F is `varrow.from_keyframe`, which
// some statuses set. Nothing: the shape stays as it is.
std::optional<Pick> pick(std::uint8_t st, std::int32_t k, std::uint16_t& F, const VarrowShapes& shapes) {
  // Each b(k > n) takes one off from the keyframe where a row is shared: status 5 at keyframe 27
  // blends row 9 into 10. F carries a pose across a change of status, so the recoils write their
  // own number and the idle its keyframe, for statuses 18 and 34 to read.
  const std::int32_t f = F;
  switch (st) {
    case 2: case 42: {
      const std::int32_t j = f == 0 ? 0 : f <= 5 ? f - 1 : f <= 8 ? 5 : f - 4;
      return into(List::StunJump, j, List::DeathJump, 0);
    }
    case 3: case 43: return two(List::DeathJump, k, k + 1);
    case 4: return one(List::RecoilFront, 2);
    case 5:
      F = 5;
      return two(List::RecoilFront, k - 16 - b(k > 16) - b(k > 25), k - 16 - b(k > 24) - b(k > 34));
    case 6: return one(List::ToStunJump, 0);
    case 7:
      return two(List::ToStunJump, k - 39 - b(k > 53) - b(k > 74), k - 38 - b(k > 52) - b(k > 73) - b(k > 75));
    case 8: return one(List::StunJump, 0);
    case 9:
      if (k <= 82) return two(List::StunJump, k - 78 - b(k > 78), k - 78);
      if (k <= 84) return two(List::StunJump, k - 79, 5);
      if (k <= 86) return two(List::StunJump, 5, 5);
      if (k <= 92) return two(List::StunJump, k - 82, k - 81);
      return two(List::StunJump, 11, 0);
    case 10: case 44: {
      const std::int32_t j = f <= 1 ? 0 : f <= 5 ? 1 : f <= 7 ? f - 4 : f <= 9 ? 4 : f <= 17 ? 5 : std::min(f / 2 - 3, 8);
      return into(List::StunRight, j, List::DeathRight, 0);
    }
    case 11: case 45:
      return two(List::DeathRight, k - 94 - b(k > 106) - b(k > 108), k - 93 - b(k > 105) - b(k > 107) - b(k > 108));
    case 12: return one(List::RecoilRight, 2);
    case 13:
      F = 13;
      return two(List::RecoilRight, k - 111 - b(k > 111) - b(k > 121), k - 111 - b(k > 120));
    case 14: return one(List::ToStunRight, 0);
    case 15: return two(List::ToStunRight, k - 134 - b(k > 161), k - 133 - b(k > 160));
    case 16: return one(List::StunRight, 0);
    case 17: return stun_right_rows(k);
    case 18: {
      const List from = f == 5 ? List::RecoilFront : f == 13 ? List::RecoilRight : List::RecoilLeft;
      // from_keyframe must name one of the three recoils; with another value there is no row to
      // start from and the shape is kept.
      if (f != 5 && f != 13 && f != 25) return std::nullopt;
      const auto& rows = shapes.*LISTS[static_cast<std::size_t>(from)].rows;
      return into(from, static_cast<std::int32_t>(rows.size()) - 1, List::Idle, 0);
    }
    case 19:
      F = static_cast<std::uint16_t>(k - 191);
      // At keyframe 206 the second row comes to 2 - 2 = 0, which joins the end of the idle loop to
      // its start.
      return two(List::Idle, b(k > 195) + b(k > 202), b(k > 194) + b(k > 201) - (k == 206 ? 2 : 0));
    case 20: return into(List::ToLeap, 0, List::Leap, 0);
    case 21: return two(List::Leap, k - 214, k - 213);
    case 22: case 46: {
      const std::int32_t j = f < 7 ? f / 2 : f <= 15 ? std::min(f - b(f > 9) - 3, 8) : f - b(f > 19) - 7;
      return into(List::StunLeft, j, List::DeathLeft, 0);
    }
    case 23: case 47:
      if (k < 256) return two(List::DeathLeft, k - 244 - b(k > 244) - b(k > 252), k - 244 - b(k > 251));
      return two(List::DeathLeft, ((k - 244) >> 1) + 3 + b(k < 260), ((k - 245) >> 1) + 4 + b(k < 259));
    case 24: return one(List::RecoilLeft, 3);
    case 25:
      F = 25;
      return two(List::RecoilLeft, k - 265 - b(k > 273), k - 264 - b(k > 272));
    case 26: return one(List::ToStunLeft, 0);
    case 27: return two(List::ToStunLeft, k - 285 - b(k > 285) - b(k > 315), k - 285 - b(k > 314) - b(k > 316));
    case 28: return one(List::StunLeft, 0);
    case 29: return stun_left_rows(k);
    case 30: return one(List::Crouch, 0);
    case 31:
      return two(List::Crouch, k - 346 - b(k > 348) - b(k > 354) - b(k > 357) - b(k > 358),
                 k - 349 + b(k < 348) + b(k < 354) + b(k < 357) + b(k < 358));
    case 32: return one(List::Run, 0);
    // Eight rows in a ring: keyframe 363 blends row 0 into 1, and 370 blends row 7 into 0.
    case 33: return two(List::Run, k - 363, (k + 6) & 7);
    case 34:
      if (f == 100) return one(List::Walk, 0);
      return into(List::Idle, b(f > 4) + b(f > 11), List::Walk, 0);
    case 35: return walk_rows(k);
    case 36: case 37: return one(List::DeathJump, 15);
    case 38: case 39: return one(List::DeathRight, 13);
    case 40: case 41: return one(List::DeathLeft, 13);
    default: return std::nullopt;
  }
}

void shape_step(const Step& s) {
  world::World& w = s.world;
  const VarrowShapes& shapes = s.tables->shapes;
  const std::uint8_t st = s.c().anim.status;
  const std::optional<Pick> p = pick(st, s.keyframe(), s.v().from_keyframe, shapes);
  // Leaves before the turning below, which works in place: turning the old offsets again without
  // fresh rows would add one rotation to another.
  if (!p) return;
  const auto fetch = [&](List l, std::int32_t r) -> const ShapeKeyframe& {
    const Named& n = LISTS[static_cast<std::size_t>(l)];
    return row(w, shapes.*n.rows, n.name, r, st);
  };
  const ShapeKeyframe& a = fetch(p->a_list, p->a);
  const ShapeKeyframe& z = p->blend ? fetch(p->b_list, p->b) : a;
  // Tested before the shape is written, so a world that stopped during the lookups leaves the old
  // shape whole.
  if (w.stopped) return;
  Character& c = s.c();
  if (p->blend) {
    physics::movement::blend_shape(c, a, z);
  } else {
    c.shape.values = {a.top, a.bottom, a.height, a.offset_y, a.radius, a.extent, a.box_offset_x, a.box_offset_z,
                      a.cylinder_offset_x, a.cylinder_offset_z};
  }
  const maths::Sines sines = w.data->tables.sine;
  const std::int32_t cf = maths::cos(sines, c.rotation[1]), sf = maths::sin(sines, c.rotation[1]);
  // Turns the box and cylinder offsets from the body's axes to the world's. At facing 1024 an
  // offset of (0, 100) becomes (100, 0).
  for (std::size_t i : {std::size_t{6}, std::size_t{8}}) {
    const std::int32_t x = c.shape.values[i], z2 = c.shape.values[i + 1];
    c.shape.values[i] = s16((x * cf + z2 * sf) >> 12);
    c.shape.values[i + 1] = s16((z2 * cf - x * sf) >> 12);
  }
}

// ---- sounds -----------------------------------------------------------------------

void footsteps(const Step& s) {
  world::World& w = s.world;
  Fields& v = s.v();
  // Cues last one step: take_hit and leap set them, sounds reads them, and this clears them last.
  v.sound_cue = 0;
  const std::int64_t run = std::max<std::int64_t>(1, run_speed(v));  // a pace cut to 0 or below divides by 1
  const std::int32_t ratio = s32(std::int64_t{s.c().move_speed} * 4096 / run);
  // A standing body gives 64 and the full run 128, with 255 as the ceiling.
  const std::int32_t level = std::min(255, std::max(ratio >> 6, -64) + 64);
  const auto pitch = static_cast<std::int8_t>((s.draw15() & 7) + (ratio >> 7));
  const std::int32_t k = s.keyframe();
  // The window is wider than one keyframe so that a long step cannot miss it, and played keeps it
  // to one sound until the window is left.
  const auto step = [&](std::uint8_t& played, bool in_window) {
    if (!in_window) {
      played = 0;
      return;
    }
    if (played != 0) return;
    const auto& at = s.c().position;
    sound::requests::sfx::play_with_pitch(w, FOOTSTEP, sound::requests::sfx::stereo_balance(w, at),
                                          sound::requests::sfx::volume_at_distance(w, at, level) ^ 255, pitch);
    played = 1;
  };
  step(v.left_step, within(k, 366, 369) || within(k, 375, 381));
  step(v.right_step, within(k, 368, 372) || within(k, 391, 396));
}

void sounds(const Step& s) {
  Fields& f = s.v();
  // A positive timer holds the present sound and then frees it. A negative one is a delay: at its
  // end the leap cry sounds, and the timer turns to 8192 to hold it.
  if (f.sound_timer > 0) {
    const std::int32_t t = f.sound_timer - s.dt;
    f.sound_timer = s16(std::max(t, 0));
    if (t <= 0) f.sound = 0;
  } else if (f.sound_timer < 0) {
    const std::int32_t t = f.sound_timer + s.dt;
    f.sound_timer = s16(t >= 0 ? 8192 : t);
    if (t >= 0) s.play(LEAP_CRY, 128);
  }
  // The cry of a hit cuts off whatever is held and, while it lasts, shuts out new cues. A leap's
  // cue starts the delay of 1228 instead of sounding at once.
  if (f.sound != 4) {
    if (f.sound_cue == 4) {
      f.sound_timer = 4096;
      f.sound = 4;
      const bool lying_hurt = (f.flags & DOWN) && !(f.flags & JUST_DOWN) && s.c().health > 0;
      f.flags &= static_cast<std::uint16_t>(~JUST_DOWN);
      s.play(lying_hurt ? HURT_CRY : DOWN_CRY, 128);
    } else if (f.sound_cue == 2 && f.sound != 2) {
      f.sound_timer = -1228;
      f.sound = 2;
    }
  }
  Character& c = s.c();
  if (s.v().sound_cue == 0 && s.v().sound_timer == 0 && c.health >= 1) {
    const std::uint8_t st = c.anim.status;
    if (st == 33) {
      s.play(RUN_BREATH, 64);
      s.v().sound_timer = s16(2048 + s.draw15() % 409);
      s.v().sound = 3;
    } else if (st != 20 && st != 21 && st != 30 && st != 31 && (s.draw() & 0x1E0000) == 0) {
      // The breath grows with health: 1146880 gives a volume of 64, 860160 gives 56.
      s.play(BREATH, 32 + static_cast<std::int32_t>((std::int64_t{c.health} * 4096 / 1146880) >> 7));
      s.v().sound_timer = s16(19660 + s.draw15() % 13107);
      s.v().sound = 1;
    }
  }
  footsteps(s);
}

}  // namespace

// ---- the routine ---------------------------------------------------------------------

void update(world::World& world, engine::mixer::Mixer*, std::size_t slot) {
  if (!in_list(world, slot)) return;
  const auto* record = world.data->map(world.map.name);
  const Step s{world, slot, world.clock.delta_time, world.clock.gravity,
               record && record->varrow ? &*record->varrow : nullptr};
  if (s.c().control_state == SET_UP) set_up(s);
  // With no time passing, the pose alone is refreshed; no damage, draw or movement takes place.
  if (s.dt == 0) {
    animate(world, slot);
    return;
  }
  const std::uint8_t was = s.c().control_state;
  floor_hazard(s);
  // Health of 0 is let in, so a body just beaten can still be pushed; -1, set by dead, is not.
  if (s.c().damage != 0 && s.c().health >= 0) take_hit(s);
  if (s.tables) {
    senses(s);
    switch (s.c().control_state) {
      case WALK: walk(s); break;
      case CHASE: chase(s); break;
      case LEAP: leap(s); break;
      case PROWL: prowl(s); break;
      case RECOIL: recoil(s); break;
      case COLLAPSE_AHEAD: case COLLAPSE_RIGHT: case COLLAPSE_LEFT: collapse(s); break;
      case DEAD: dead(s); break;
      default: break;
    }
  }
  if (world.stopped) return;
  motion(s);
  animate(world, slot);
  if (s.tables && within(s.c().anim.status, 2, 47)) shape_step(s);
  if (world.stopped) return;
  sounds(s);
  Fields& v = s.v();
  // Compared after everything else, so a change made by a hit counts like one made by the state
  // itself, and the new state's first step sets its timer.
  if (s.c().control_state != was) v.flags &= static_cast<std::uint16_t>(~STATE_SET);
  if (v.flags & SENSES) s.c().flags |= ALERT;
}

void animate(world::World& world, std::size_t slot) {
  if (!in_list(world, slot)) return;
  const auto table = queries::anim_table(world, "varrow");
  auto& tables = world.chars.map_anims;
  Character& c = world.chars.slots[slot];
  if (!table || *table >= tables.size() || c.anim.status >= tables[*table].size()) return;
  Fields& v = c.extras.as<Fields>();
  // The row belongs to the map's table, which other Varrows in the same status use as well, so its
  // duration is written for this one right before it is played.
  anim::playback::StatusRow& row = tables[*table][c.anim.status];
  const bool hunter = (v.flags & HUNTER) != 0;
  const std::int32_t k = c.anim.time >> 12;
  row.variable = 0;
  switch (c.anim.status) {
    case 7: row.duration = hunter ? 0x20000 : 0x19C00; break;
    case 15: case 27: row.duration = hunter ? 0x1E000 : 0x16800; break;
    case 21:
      if (within(k, 207, 225)) row.duration = 0x18000;
      if (within(k, 226, 243)) row.duration = 0x1E000;
      break;
    case 33: {
      std::int64_t speed = c.move_speed;
      // Turning while slow still moves the legs, as if at a speed of 4096 or more. The full run
      // gives a duration of 81920, half of it 40960.
      if (c.rotation[1] != v.last_heading) speed = std::max<std::int64_t>(speed, 4096);
      row.duration = s32(speed * 81920 / std::max<std::int64_t>(1, run_speed(v)));
      break;
    }
    default: break;
  }
  enemy::play_animation(world, c, row);
  const std::int32_t dt = world.clock.delta_time;
  const std::uint8_t st = c.anim.status;
  std::int32_t most = 0, rate = (dt * 3) >> 3;
  if (st == 20 || st == 21 || within(st, 30, 33)) {
    most = 640;
  } else if (st == 34 || st == 35) {
    most = 384;
    rate = dt >> 2;
  }
  // The turn since the last call decides the side of the bend, so last_heading may be renewed only
  // at the end. The bend eases toward 640 in running and leaping, 384 in walking and 0 elsewhere.
  const std::int32_t d = (v.last_heading - c.rotation[1]) & 4095;
  v.bend = s16(approach(v.bend, d == 0 ? 0 : d <= 2048 ? most : -most, rate));
  // Five bones are needed because bone 4 is turned. Bone 1 takes the whole bend, 3 and 4 a quarter
  // each.
  if (auto* model = models::model_of(world.chars.models, c.kind); model && model->bones.list.size() >= 5) {
    const maths::Sines sines = world.data->tables.sine;
    const auto quarter = static_cast<std::int16_t>(v.bend >> 2);
    model->bones.turn(sines, 3, 0, 0, quarter);
    model->bones.turn(sines, 4, 0, 0, quarter);
    model->bones.turn(sines, 1, 0, 0, v.bend);
  }
  c.rotation[1] = s16(steering::signed_angle(c.rotation[1]));
  v.last_heading = c.rotation[1];
}

void fit_shape(world::World& world, std::size_t slot) {
  if (!in_list(world, slot)) return;
  const auto* record = world.data->map(world.map.name);
  if (!record || !record->varrow) return;
  // Fits the shape to the present status without a step of the routine. pick may still write
  // from_keyframe on the way.
  shape_step(Step{world, slot, world.clock.delta_time, world.clock.gravity, &*record->varrow});
}

std::int32_t turn_to_corve(const world::World& world, std::size_t slot) {
  if (slot >= world.chars.slots.size()) return 0;
  const Character& c = world.chars.slots[slot];
  const std::int32_t a = maths::atan2(maths::sub(world.corve.x, c.position[0]), maths::sub(world.corve.z, c.position[2]));
  // 0 means straight ahead, and the sign gives the side; chase compares the size with 340. A slot
  // outside the list also gives 0.
  return steering::signed_angle(a - c.rotation[1]);
}

bool is_blocked_along(world::World& world, std::size_t slot, std::int32_t length, std::int32_t heading) {
  return queries::blocked_along(world, slot, length, heading);
}

std::int16_t clear_heading(world::World& world, std::size_t slot, std::int32_t reach, std::int32_t x, std::int32_t z,
                           bool toward) {
  return queries::clear_heading(world, slot, reach, x, z, toward);
}

std::int16_t clear_heading_near(world::World& world, std::size_t slot, std::int32_t reach, std::int32_t wanted) {
  return queries::clear_heading_near(world, slot, reach, wanted);
}

const ShapeKeyframe& row(world::World& world, std::span<const ShapeKeyframe> rows, std::string_view list,
                         std::int32_t row, std::int32_t status) {
  return queries::shape_row(world, rows, list, row, status, queries::Overrun::Two,
                            "the Varrow's shape: status {} reads row {} of {}, which has {} rows");
}

}  // namespace game::chars::varrow
