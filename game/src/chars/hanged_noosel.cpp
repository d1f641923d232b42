/*
 * Runs one frame of a creature that can hang from the ceiling, drop, and fight on the ground.
 * update() sets the slot up if needed, applies waiting damage, runs the handler of the control
 * state, then moves, animates, reshapes and gives it its sounds. The handlers talk to the later
 * stages through the slot: the control state, the animation status, speeds, a timer and flag bits
 * in the extras. Flags such as OFF_GROUND are written by the move and read by the handlers a frame
 * later, so the order of stages matters. Some state lies outside the slot: the strike flag kept
 * with the dimmets, the fall animation speed and the map's animation rows.
 */
#include "game/src/chars/hanged_noosel.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#include <fmt/format.h>

#include "game/src/chars.hpp"
#include "game/src/chars/dimmet.hpp"
#include "game/src/chars/enemy.hpp"
#include "game/src/chars/queries.hpp"
#include "game/src/combat.hpp"
#include "game/src/effects/blood.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/physics/movement.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"

namespace game::chars::hanged_noosel {

bool sees_corve_in_light(world::World& world, std::size_t slot, std::int32_t near, std::int32_t far,
                         std::uint8_t mode) {
  return with_space(world, slot, false, [&](QuerySpace& q) {
    return physics::Physics::sees_corve(q.physics, q.space(), q.asker, 1, near, far, mode);
  });
}

bool wall_between(world::World& world, std::size_t slot) { return queries::wall_between(world, slot); }

// Kind 7 matters most to the callers: over it the creature stays on its ceiling, cannot be killed
// while hanging and skips the gap test. Kind 11 only picks the softer landing sound.
std::int8_t ground_kind(world::World& world, std::size_t slot, std::int32_t x, std::int32_t z) {
  return static_cast<std::int8_t>(queries::ground(world, slot, x, z).ground);
}

// Empty when the map has no such table; each caller then gives up its own work for the frame.
std::optional<std::size_t> table(world::World& world) {
  return queries::table_or_stop(world, "hanged_noosel", "the running map {} has no Hanged Noosel's anim table");
}

// Difficulty 1 raises all three numbers; -1 keeps the default health and lowers only the run and
// walk speeds.
Numbers numbers(std::int32_t difficulty) {
  if (difficulty == 1) return {1935150, 15564, 14745};
  if (difficulty == -1) return {1433600, 11059, 9830};
  return {1433600, 12288, 11468};
}

namespace {

// A ceiling gap, inclusive on every side.
struct Gap {
  std::int32_t x0, x1, z0, z1;
};
// The gap test is inclusive, so these two ends let any coordinate pass and leave that side of a
// gap open.
constexpr std::int32_t LO = INT32_MIN, HI = INT32_MAX;
constexpr Gap SEWER_GAPS[] = {
    {-163839, HI, -36863, HI},
    {-253952, -233472, -40959, HI},
    {-253952, -233472, LO, -57345},
    {-364544, -327680, LO, -364544},
};
constexpr Gap LAKE_GAPS[] = {
    {LO, -1, LO, 155647},        {LO, -90113, 233472, 258048}, {-73727, -1, 233472, 258048},
    {0, 73727, 233472, 258048},  {90113, HI, 233472, 258048},  {0, 73727, 69632, 94208},
    {90113, HI, 69632, 94208},
};

}  // namespace

// An empty result means the map has no gap list, which running() treats as an error; false means
// solid ceiling. In "map5_s00" the point x = -240000, z = 0 fails the first gap on x but lies in
// the second, so the answer is true.
std::optional<bool> in_ceiling_gap(std::string_view map, std::int32_t x, std::int32_t z) {
  std::span<const Gap> gaps;
  if (map == "map5_s00") gaps = SEWER_GAPS;
  else if (map == "map6_s03") gaps = LAKE_GAPS;
  else return std::nullopt;
  return std::any_of(gaps.begin(), gaps.end(),
                     [&](const Gap& g) { return x >= g.x0 && x <= g.x1 && z >= g.z0 && z <= g.z1; });
}

namespace {

using Fields = extras::HangedNoosel;

using steering::decay;
using steering::s16;
using steering::s32;
// Both ends count. Keyframe tests use windows rather than single values because a frame can
// advance the animation by more than one keyframe.
bool within(std::int32_t k, std::int32_t lo, std::int32_t hi) { return k >= lo && k <= hi; }

constexpr std::uint16_t WEAKENED = 0x2;  // the slot's flags: down, recoiling or dying
constexpr std::int32_t STRONG = 409600;  // above it a hit staggers; at or below it slumps

// A light handle on one slot for one frame. Its methods are const yet change the game, since they
// write through the world reference. c() and v() look the slot up on each call, and v() needs the
// extras to hold this kind's fields already.
struct Step {
  world::World& world;
  std::size_t slot;
  std::int32_t dt = 0, g = 0;

  Character& c() const { return world.chars.slots[slot]; }
  Fields& v() const { return c().extras.as<Fields>(); }
  std::int16_t& facing() const { return c().rotation[1]; }
  std::uint32_t draw() const { return world.random.next(); }
  // Animation time has 12 fraction bits, so 222 << 12 is exactly keyframe 222.
  std::int32_t keyframe() const { return c().anim.time >> 12; }
  bool has(std::uint16_t f) const { return (v().flags & f) != 0; }
  void set(std::uint16_t f) const { v().flags = static_cast<std::uint16_t>(v().flags | f); }
  void clear(std::uint16_t f) const { v().flags = static_cast<std::uint16_t>(v().flags & ~f); }
  bool in_play() const { return world.play_state == PlayState::Gameplay; }
  // Flat distance over x and z; a player straight below a hanging creature is at distance 0.
  std::int32_t to_corve() const {
    const auto& p = c().position;
    return distance(maths::sub(world.corve.x, p[0]), maths::sub(world.corve.z, p[2]));
  }
  // x goes first, so angle 0 points along +z, matching the use of sine for x and cosine for z
  // wherever a heading becomes movement.
  std::int32_t toward_corve() const {
    const auto& p = c().position;
    return maths::atan2(maths::sub(world.corve.x, p[0]), maths::sub(world.corve.z, p[2]));
  }
  std::int32_t off(std::int32_t a) const { return steering::signed_angle(a - facing()); }
  std::int32_t off_corve() const { return std::abs(off(toward_corve())); }
  // The step is fixed and may overshoot, so callers guard it with a tolerance.
  void turn(std::int32_t a, std::int32_t by) const { facing() = s16(std::int64_t{facing()} + (off(a) > 0 ? by : -by)); }
  // Turns toward `a` by `by` while off by more than `tolerance`.
  void turn_if(std::int32_t a, std::int32_t tolerance, std::int32_t by) const {
    // Callers pass a step of about twice the tolerance, which stops the facing from swinging to
    // and fro. With dt = 100 the tolerance is 26 and the step 50: an error of 27 becomes -23,
    // which is within tolerance and rests.
    if (std::abs(off(a)) > tolerance) turn(a, by);
  }
  std::int8_t ground() const { return ground_kind(world, slot, c().position[0], c().position[2]); }
  // The word is shared with the dimmets. A strike claims REACH_UNDER_WAY here and may_strike()
  // refuses while it is set, so each way out of a strike state has to release it.
  std::uint16_t& group() const { return world.chars.dimmets.group_flags; }
  void group_clear() const { group() = static_cast<std::uint16_t>(group() & ~dimmet::REACH_UNDER_WAY); }
  void play(std::uint32_t n, std::array<std::int32_t, 3> at, std::int32_t volume) const {
    sound::requests::sfx::play_at_with_pitch(world, n, at, volume, 0);
  }
  // Leaves the timer and the keyframe alone; a state that counts from zero needs its timer cleared
  // by the caller.
  void to_state(std::uint8_t state, std::uint8_t status) const {
    c().control_state = state;
    c().anim.status = status;
  }
  // By the light mode: 2 with the pair p, 3 with q, 0 and 1 never.
  bool sees_by_light(std::int32_t p_near, std::int32_t p_far, std::int32_t q_near, std::int32_t q_far) const {
    const std::uint8_t mode = light_mode(world);
    if (mode == 2) return sees_corve_in_light(world, slot, p_near, p_far, mode);
    if (mode == 3) return sees_corve_in_light(world, slot, q_near, q_far, mode);
    return false;
  }
  // The armed mark of an attack: set on entry, kept in an odd status,
  // cleared with its counters in an even one.
  void arm_latched() const {
    combat::Attack& a = c().attack;
    if (a.phase == 0) a.phase = 1;
    if ((c().anim.status & 1) == 0) {
      a.phase = 0;
      a.shots_fired = 0;
      a.progress = 0;
    }
  }
  void strike(std::uint8_t kind, std::int32_t pitch, std::int32_t y) const {
    // With no time passing, or outside gameplay, no attack is checked, so a paused frame on a
    // striking keyframe does nothing.
    if (dt == 0 || !in_play()) return;
    const auto t = table(world);
    if (!t) return;
    combat::Attack& a = c().attack;
    a.kind = kind;
    a.shots_left = 100;
    a.yaw = static_cast<std::uint16_t>(facing());
    a.from_vertical = static_cast<std::uint16_t>(pitch);
    a.origin = {c().position[0], y, c().position[2]};
    arm_latched();
    combat::check_attack(world, nullptr, true, slot, false, *t);
  }
};

// ---- set-up and damage ----------------------------------------------------------

void set_up(const Step& s) {
  world::World& w = s.world;
  const Numbers n = numbers(w.save.difficulty);
  Character& c = s.c();
  const Fields kept = s.v();
  c.extras.value.emplace<Fields>();
  Fields& v = s.v();
  v.home_x = kept.home_x;
  v.home_z = kept.home_z;
  c.health = n.health;
  c.move_speed = c.fall_speed = c.damage = 0;
  c.push = {0, 0, 0};
  c.rotation[0] = 0;
  c.heading = c.rotation[1];
  // Time and keyframe are written together so that they agree from the first frame. Up is negative
  // y: the hanging poses sit at -14745 with a roll of 2048, upside down, and the ground poses at 0
  // with no roll.
  const auto pose = [&](std::uint8_t state, std::uint8_t status, std::int32_t k, std::int32_t y, std::int16_t roll) {
    c.control_state = state;
    c.anim.status = status;
    c.anim.time = k << 12;
    c.anim.keyframe = static_cast<std::int16_t>(k);
    c.position[1] = y;
    c.rotation[2] = roll;
  };
  switch (c.state_step) {
    case 3: pose(HANGING, 29, 222, -14745, 2048); break;
    case 9: pose(HANGING_WAIT, 29, 222, -14745, 2048); break;
    case 7: case 14: pose(GROUND_WAIT, 31, 232, 0, 0); break;
    // The same pose as step 6, but the timer keeps resting() from rousing it until 4915 units of
    // time have passed.
    case 17: v.timer = 4915; pose(RESTING, 31, 232, 0, 0); break;
    case 6: pose(RESTING, 31, 232, 0, 0); break;
    case 18: pose(SCRIPTED, 3, 0, 0, 0); break;
    case 19: pose(SCRIPTED, 5, 51, 0, 0); break;
    case 20: pose(SCRIPTED, 7, 87, 0, 0); break;
    default: break;
  }
  Fields& f = s.v();
  f.home_x = c.position[0];
  f.home_z = c.position[2];
  const std::uint32_t r1 = s.draw(), r2 = s.draw();
  // Gives each creature its own speed, from three quarters of the full value to just below it.
  // With a run of 12288 that is 9216 plus 0 to 3071. The shift keeps the draw's top 15 bits.
  f.run_speed = static_cast<std::uint16_t>(3 * n.run / 4 + static_cast<std::int32_t>((r1 >> 17) % static_cast<std::uint32_t>(n.run / 4)));
  f.walk_speed = static_cast<std::uint16_t>(3 * n.walk / 4 + static_cast<std::int32_t>((r2 >> 17) % static_cast<std::uint32_t>(n.walk / 4)));
  c.flags |= 0x104;
}

// Turns the damage and push gathered in the slot into lost health, a shove and a new state.
// update() calls it only with damage waiting and health left, and both damage and push are zeroed
// before it returns, so a hit counts once.
void take_damage(const Step& s) {
  world::World& w = s.world;
  Character& c = s.c();
  // Kept from before the shove, so that the hit shrugged off below can put them back.
  const std::int32_t speed = c.move_speed;
  const std::int16_t heading = c.heading;
  // Health stops at exactly 0, which the later states read as dying; dead() moves it on to -1.
  c.health = s32(std::max<std::int64_t>(0, std::int64_t{c.health} - c.damage));
  const maths::Sines sines = w.data->tables.sine;
  // The present motion is added to the push. The shift is 14 where slumping() uses 12 with the
  // same sines, so the old speed counts for a quarter.
  c.push[0] = s32(std::int64_t{c.push[0]} + ((std::int64_t{c.move_speed} * maths::sin(sines, c.heading)) >> 14));
  c.push[2] = s32(std::int64_t{c.push[2]} + ((std::int64_t{c.move_speed} * maths::cos(sines, c.heading)) >> 14));
  c.move_speed = distance(c.push[0], c.push[2]) / 4;
  c.heading = s16(maths::atan2(c.push[0], c.push[2]));
  switch (c.control_state) {
    case HANGING_WAIT: case HANGING: case RUNNING: case STRIKE_ABOVE: case KNOCKED_DOWN: {
      if (c.control_state == STRIKE_ABOVE) s.group_clear();
      const std::int8_t ground = s.ground();
      Character& h = s.c();
      // Over ground 7 a killing blow leaves 1 health instead. Two random bits then decide: three
      // times in four the hit is dropped with the old motion restored and no cry, and once in four
      // it is still knocked down.
      if (ground == 7 && h.health == 0) {
        h.health = 1;
        if ((s.draw() & 0x180000) != 0x180000) {
          h.move_speed = speed;
          h.heading = heading;
          h.damage = 0;
          h.push = {0, 0, 0};
          return;
        }
      }
      const auto& p = h.position;
      // A long drop needs the player at least 820 away on both axes, so one who is level with it
      // on x or z rules it out. The draw comes last and is spent only when the other tests pass;
      // it succeeds one time in four.
      if (std::llabs(std::int64_t{w.corve.x} - p[0]) >= 820 && std::llabs(std::int64_t{w.corve.z} - p[2]) >= 820 &&
          ground != 7 && (s.draw() & 0x180000) == 0) {
        s.set(LONG_DROP);
      }
      s.to_state(KNOCKED_DOWN, 16);
      break;
    }
    case GROUND_WAIT: case RESTING: case STALKING: case STAGGERED: case GROUND_STRIKE:
      // The hit breaks off the strike, so its claim is released here; otherwise may_strike() would
      // go on refusing.
      if (c.control_state == GROUND_STRIKE) s.group_clear();
      if (c.health > STRONG) s.to_state(STAGGERED, 18);
      else s.to_state(SLUMPING, 46);
      break;
    // Already falling, it changes no state; a quarter of the vertical push goes into the fall
    // speed. This must happen before the push is cleared below.
    case FALLING: c.fall_speed = maths::add(c.fall_speed, c.push[1] / 4); break;
    case FALLING_HURT:
      c.fall_speed = maths::add(c.fall_speed, c.push[1] / 4);
      if (c.anim.status == 25) c.anim.status = 42;
      break;
    case SLUMPING:
      if (c.anim.status == 27) c.anim.status = 44;
      break;
    default: break;
  }
  s.set(WAS_HIT);
  s.v().timer = 0;
  s.c().damage = 0;
  s.c().push = {0, 0, 0};
}

// ---- the control states ----------------------------------------------------------

// A heading clear toward the player within `reach`, else `none`.
std::int16_t clear_to_corve(const Step& s, std::int32_t reach, std::int32_t none) {
  // The query answers 4096 when no heading is clear, and the caller's fallback is used instead:
  // running() passes the present facing, stalking() the opposite one.
  const std::int16_t h = queries::clear_heading(s.world, s.slot, reach, s.world.corve.x, s.world.corve.z, true);
  return h == 4096 ? s16(none) : h;
}

// The player can be struck: no guard, no other strike under way, alive.
bool may_strike(const Step& s) {
  return (s.world.corve.held & 1) == 0 && (s.group() & dimmet::REACH_UNDER_WAY) == 0 && s.world.corve.health >= 1;
}

// Sleeps until the player is near, unwalled and visible by the light. In light modes other than 2
// and 3 the sight test fails, so only a hit can rouse it from here.
void hanging_wait(const Step& s) {
  if (s.to_corve() < 4095 && !wall_between(s.world, s.slot) && s.sees_by_light(8192, 6144, 6144, 1228)) {
    s.to_state(RUNNING, 34);
  }
}

void hanging(const Step& s) {
  s.c().move_speed = decay(s.c().move_speed, 4 * s.dt);
  const std::int32_t d = s.to_corve();
  // Within 20480 it sets off at once. From there to 81920 it needs all 15 drawn bits to be zero,
  // one chance in 32768 each frame.
  if (d < 0x5000 || (d < 0x14000 && (s.draw() >> 17) == 0)) s.to_state(RUNNING, 34);
}

void running(const Step& s) {
  world::World& w = s.world;
  const std::int32_t t = s.dt;
  const std::int32_t d = s.to_corve();
  const std::int32_t a = s.off_corve();
  Character& c = s.c();
  Fields& v = s.v();
  if (a > t / 4) {
    // Speed depends on distance and on how far off its facing is. At distance 10000 and 600 off it
    // runs in full; at 20000 and 1000 off it runs at half speed; at 10000 and 1000 off the goal is
    // 0 and it turns on the spot.
    const std::int32_t goal = d > 8192 && a <= 681 ? v.run_speed : d > 16384 && a <= 1364 ? v.run_speed / 2 : 0;
    c.move_speed = approach(c.move_speed, goal, 4 * t);
    v.timer = static_cast<std::uint16_t>(v.timer + t);
    std::int16_t h = 0;
    if (d >= 30721 && v.timer > 7372) h = clear_to_corve(s, 20480, s.facing());
    else if (d > 12288 && v.timer > 2457) h = clear_to_corve(s, 6144, s.facing());
    else h = s16(s.toward_corve());
    s.v().target_heading = h;
    s.v().timer = 0;
    s.turn_if(s.v().target_heading, t / 4 + 1, t / 2);
  } else {
    c.move_speed = approach(c.move_speed, v.run_speed, 4 * t);
    v.timer = 0;
  }
  // Over ground 7 the ceiling is taken as whole. Elsewhere the map's gap list decides, and a map
  // without one stops the game rather than guess.
  if (s.ground() != 7) {
    const auto gap = in_ceiling_gap(w.map.name, s.c().position[0], s.c().position[2]);
    if (!gap) {
      world::stop(w, fmt::format("{} holds no Hanged Noosels' ceiling", w.map.name));
      return;
    }
    if (*gap) {
      s.to_state(FALLING, 32);
      s.c().move_speed = 0;
      s.set(LONG_DROP);
      return;
    }
  }
  // Accepts only a player near floor level beneath it. Hanging at -14745 above a player at 0 gives
  // 409, the middle of the 0 to 817 window. The sum is taken in 64 bits so that it cannot wrap.
  const std::int64_t above = std::int64_t{s.c().position[1]} - w.corve.y + 15154;
  if (may_strike(s) && a <= 340 && d <= 4095 && above >= 0 && above <= 817) {
    s.group() |= dimmet::REACH_UNDER_WAY;
    s.to_state(STRIKE_ABOVE, 8);
    s.v().timer = 0;
  } else if (d > 81920 && (s.draw() & 0x3E0000) == 0) {
    s.to_state(HANGING, 28);
  }
}

// Closes in during keyframes 98 to 103, strikes at 104 and 105, then lingers once the hanging
// animation is back. The shared strike claim is held through the lingering too, until it leaves
// for HANGING or RUNNING.
void strike_above(const Step& s) {
  world::World& w = s.world;
  const std::int32_t t = s.dt;
  const std::int32_t k = s.keyframe();
  const std::int32_t d = s.to_corve();
  Character& c = s.c();
  if (within(k, 98, 103)) {
    c.move_speed = d <= 819 ? 0 : 4096;
    s.turn_if(s.toward_corve(), t / 4 + 1, t / 2);
    c.attack.phase = 1;
  } else {
    c.move_speed = 0;
  }
  if (within(k, 104, 105)) {
    s.set(STRUCK);
    // The angle is measured from straight down, from the strike's origin at height -5939;
    // subtracting that origin is what adds 5939. A target as far across as it is below gives 512,
    // and a level one would give 1024.
    const std::int32_t pitch = maths::atan2(d, maths::add(maths::add(w.corve.y, w.corve.aim.aim_height), 5939));
    s.strike(44, pitch, -5939);
  }
  const std::uint8_t st = s.c().anim.status;
  if (st != 28 && st != 29) return;
  // Within 24577 it always lingers; farther off, one draw in 16 sends it running. While lingering,
  // time must reach 12289 before a one in eight draw lets it hang idle.
  if (d < 24577 || (s.draw() & 0x1E0000) != 0) {
    Fields& v = s.v();
    v.timer = static_cast<std::uint16_t>(v.timer + t);
    if (v.timer >= 12289 && (s.draw() & 0xE0000) == 0) {
      // Only the control state changes, because the status is already one of the hanging ones.
      s.c().control_state = HANGING;
      s.v().timer = 0;
      s.group_clear();
    }
  } else {
    s.to_state(RUNNING, 34);
    s.group_clear();
  }
}

void ground_wait(const Step& s) {
  world::World& w = s.world;
  const auto& p = s.c().position;
  // The box is 4096 wide and reaches 4096 upward from its feet, up being negative y. Being on
  // screen or having the player near is enough to go on to the wall and light tests.
  const bool seen_box = maps::box_on_screen(maps::box_view(w), p[0] - 2048, p[0] + 2048, p[1] - 4096, p[1], p[2] - 2048, p[2] + 2048);
  if (!(seen_box || s.to_corve() < 4095) || wall_between(w, s.slot)) return;
  if (s.sees_by_light(6144, 2048, 4915, 1228)) s.to_state(STALKING, 36);
}

void resting(const Step& s) {
  Character& c = s.c();
  c.move_speed = decay(c.move_speed, 4 * s.dt);
  Fields& v = s.v();
  if (v.timer == 0 && c.anim.status == 31) {
    const std::int32_t d = s.to_corve();
    // Two chances a frame: one in 128 within 49152, and if that fails, one in 16 within 24576. The
    // second draw is made only when the first test fails.
    if ((d < 0xC000 && (s.draw() & 0xFE0000) == 0) || (d < 0x6000 && (s.draw() & 0x1E0000) == 0)) {
      s.to_state(STALKING, 36);
    }
  }
  Fields& f = s.v();
  // The timer is unsigned, so the difference is taken as a signed number and held at 0 before it
  // is stored; otherwise it would wrap to a long rest.
  f.timer = static_cast<std::uint16_t>(std::max(0, f.timer - s.dt));
}

void stalking(const Step& s) {
  world::World& w = s.world;
  const std::int32_t t = s.dt;
  const std::int32_t d = s.to_corve();
  // It gives up beyond 65536, while resting() wakes it only within 49152; the space between keeps
  // it from switching back and forth.
  if (d > 0x10000) {
    s.c().control_state = RESTING;
    s.v().timer = 2048;
    s.c().anim.status = 30;
    s.v().shape_from = 37;
    return;
  }
  const std::int32_t a = s.off_corve();
  const std::int32_t walk = s.v().walk_speed;
  const bool wall = wall_between(w, s.slot);
  Character& c = s.c();
  if (a > t / 8 || wall) {
    // Behind a wall it keeps walking to find a way round. With a clear line it stops to turn when
    // close or badly off: at distance 10000 and 800 off it stops, but at 20000 and 800 off it
    // walks at half speed.
    if (wall || (d > 8192 && a <= 511)) c.move_speed = approach(c.move_speed, walk, 2 * t);
    else if (d < 16385 || a > 1023) c.move_speed = approach(c.move_speed, 0, 4 * t);
    else c.move_speed = approach(c.move_speed, walk / 2, 2 * t);
    Fields& v = s.v();
    v.timer = static_cast<std::uint16_t>(v.timer + t);
    if (d < 8192 && !wall) {
      v.timer = 0;
      // Near and unwalled, it aims straight at the player. Otherwise the old heading is held until
      // 2457 of time has passed, or with a wall until 1228 and a one in eight draw, so that it
      // commits to a way before searching again.
      v.target_heading = s16(s.toward_corve());
    } else if (v.timer > 2457 || (wall && v.timer > 1228 && (s.draw() & 0xE0000) == 0)) {
      const std::int16_t h = clear_to_corve(s, 4096, s.facing() - 2048);
      s.v().target_heading = h;
      s.v().timer = 0;
    }
    // Turns by twice the tolerance and then snaps. With dt = 80 an error of 12 becomes -8, and the
    // next frame sets the heading exactly.
    if (std::abs(s.off(s.v().target_heading)) > t / 8 + 1) s.turn(s.v().target_heading, t / 4);
    else s.facing() = s.v().target_heading;
    // No strike may start through a wall, however near the player is.
    if (wall) return;
  } else {
    c.move_speed = approach(c.move_speed, walk, 2 * t);
    s.v().timer = 0;
  }
  if (may_strike(s) && d < 4928 && a <= 226) {
    s.group() |= dimmet::REACH_UNDER_WAY;
    s.to_state(GROUND_STRIKE, 10);
    s.v().timer = 0;
  }
}

// Adds half gravity itself, since end_move() gives gravity only to the ground states. The
// animation speed it sets is read by animate() later in the same frame.
void falling(const Step& s) {
  world::World& w = s.world;
  Character& c = s.c();
  const std::int32_t k = s.keyframe();
  auto& speed = w.chars.hanged_noosels.fall_anim_speed;
  if (s.has(OFF_GROUND)) {
    c.fall_speed = maths::add(c.fall_speed, s.g / 2);
    // Holds the pose at keyframe 259 until the floor is reached.
    speed = k == 259 ? 0 : 61440;
  } else {
    speed = 49152;
  }
  // Rolls it from upside down to upright during the fall. A dt of 68 takes 45 off, so 2048 is gone
  // after 46 such frames, and the floor of 0 stops it turning past upright.
  if (within(k, 245, 256)) c.rotation[2] = s16(std::max<std::int64_t>(0, c.rotation[2] - std::int64_t{s.dt} * 45 / 68));
  if (c.anim.status == 30 || c.anim.status == 31) {
    c.move_speed = 0;
    // A creature worn down to STRONG or less collapses on landing; a stronger one rests for 2048
    // before it may stalk.
    if (c.health <= STRONG) {
      s.to_state(SLUMPING, 22);
      s.v().shape_from = 31;
    } else {
      c.control_state = RESTING;
      s.v().timer = 2048;
    }
  }
}

void knocked_down(const Step& s) {
  Character& c = s.c();
  c.move_speed = decay(c.move_speed, 4 * s.dt);
  // Waits for both the slide to end and the hanging status to return before choosing what follows.
  if (c.move_speed != 0 || (c.anim.status != 28 && c.anim.status != 29)) return;
  // Over ground 7, or with enough health, it holds on or takes the long drop marked when it was
  // hit. Otherwise it has no grip left and falls hurt.
  if (s.ground() == 7 || s.c().health > STRONG) {
    if (s.has(LONG_DROP)) s.to_state(FALLING, 32);
    else if ((s.draw() & 0xE0000) == 0) s.to_state(RUNNING, 34);
  } else {
    s.to_state(FALLING_HURT, 20);
  }
}

void staggered(const Step& s) {
  Character& c = s.c();
  c.move_speed = decay(c.move_speed, 4 * s.dt);
  if (c.move_speed == 0 && (c.anim.status == 30 || c.anim.status == 31) && (s.draw() & 0xE0000) == 0) {
    s.to_state(STALKING, 36);
  }
}

// Drops it from the ceiling, lands it and leaves it lying in status 25. Only there does it become
// WEAKENED and, with no health left, pass to DEAD, so the fall plays out first.
void falling_hurt(const Step& s) {
  world::World& w = s.world;
  Character& c = s.c();
  const std::int32_t k = s.keyframe();
  auto& speed = w.chars.hanged_noosels.fall_anim_speed;
  if (s.has(OFF_GROUND)) {
    c.fall_speed = maths::add(c.fall_speed, s.g / 2);
    // In the air only keyframes 176 to 184 play; past them the pose freezes until landing.
    speed = within(k, 176, 184) ? 40960 : 0;
  } else {
    c.move_speed = decay(c.move_speed, 4 * s.dt);
    if (c.anim.status == 20 || c.anim.status == 21) {
      speed = 32768;
      // Landing early skips the rest of the airborne frames, so the impact starts at 186 whatever
      // the height of the drop.
      if (within(k, 176, 185)) {
        c.anim.time = 186 << 12;
        c.anim.keyframe = 186;
      }
    }
  }
  if (within(s.keyframe(), 191, 193)) {
    c.anim.status = 25;
    c.anim.time = 202 << 12;
    c.anim.keyframe = 202;
    c.rotation[2] = 0;
  }
  if (c.anim.status == 25) {
    c.flags |= WEAKENED;
    if (c.health < 1) s.to_state(DEAD, 12);
  }
}

// Gives 0 without a table or row, or when the row's duration is marked variable and so is no plain
// speed; slumping() then adds no step.
std::int32_t row_speed(const Step& s) {
  const auto t = queries::anim_table(s.world, "hanged_noosel");
  const auto& tables = s.world.chars.map_anims;
  const std::uint8_t st = s.c().anim.status;
  if (!t || *t >= tables.size() || st >= tables[*t].size()) return 0;
  const auto& row = tables[*t][st];
  return (row.variable & 1) ? 0 : row.duration;
}

void slumping(const Step& s) {
  Character& c = s.c();
  c.move_speed = decay(c.move_speed, 4 * s.dt);
  if (within(s.keyframe(), 192, 199)) {
    // Makes the body slide in step with its animation: 2867 units over 7 keyframes (0x7000 of
    // time). With dt = 100 and a row speed of 18432, time advances 450 and the step is 44. The
    // speed is the one left in the row by the last animate().
    const std::int64_t along = ((std::int64_t{s.dt} * row_speed(s)) >> 12) * 2867 / 0x7000;
    const maths::Sines sines = s.world.data->tables.sine;
    Fields& v = s.v();
    v.step_x = s16(v.step_x + ((along * maths::sin(sines, s.facing())) >> 12));
    v.step_z = s16(v.step_z + ((along * maths::cos(sines, s.facing())) >> 12));
  }
  if (c.anim.status == 27) {
    c.flags |= WEAKENED;
    if (c.health < 1) s.to_state(DEAD, 14);
  }
}

void dead(const Step& s) {
  world::World& w = s.world;
  Character& c = s.c();
  c.move_speed = decay(c.move_speed, 4 * s.dt);
  const auto& target = w.corve.target;
  // While the player still targets it, the body stays as it is. Once released, health -1 makes
  // this run only once, and FINALLY_DEAD stops collision_class() from giving the shape back its
  // kind.
  if (c.health == 0 && !(target.present != 0 && target.id == c.id)) {
    c.health = -1;
    c.flags &= static_cast<std::uint16_t>(~WEAKENED);
    c.shape.kind = 0;
    s.set(FINALLY_DEAD);
  }
  // Waits until the body lies still on the floor; POOLED then keeps the blood and the spawn mark
  // to one time.
  if (s.c().move_speed == 0 && !s.has(OFF_GROUND | POOLED)) {
    effects::blood::pools_under(w, s.slot, 8, 8);
    s.set(POOLED);
    bool kept = false;
    if (w.save.difficulty == 1) {
      const std::uint32_t r = s.draw();
      // Only at difficulty 1 can the spawn mark be spared. The mask leaves 1024 even steps of 32,
      // and 307 of them are below 9817, about three in ten.
      kept = (((r >> 17) ^ (r >> 16)) & 0x7FE0) < 9817;
    }
    if (!kept) strike_spawn_mark(w, s.c().spawn_point);
  }
}

void scripted(const Step& s) {
  world::World& w = s.world;
  Character& c = s.c();
  if (const auto t = table(w)) {
    auto& tables = w.chars.map_anims;
    if (*t < tables.size() && c.anim.status < tables[*t].size()) {
      auto& row = tables[*t][c.anim.status];
      row.variable = 0;
      // The row runs only while SCRIPT_PLAY is set and the status is below 8; otherwise 0 freezes
      // it. animate() has no speed of its own for the scripted statuses 3, 5 and 7, so this value
      // stands.
      row.duration = s.has(SCRIPT_PLAY) && c.anim.status < 8 ? 39321 : 0;
    }
  } else {
    return;
  }
  const std::int32_t k = s.keyframe();
  c.anim.visible = k != 51 ? 1 : 0;
  if (!s.has(LANDED_SOUND)) {
    const auto& p = c.position;
    std::optional<std::int32_t> z;
    // Each window is one landing in the scripted animation, with the sound moved along z by its
    // own offset. The flag is set only when a window matches, and then blocks a repeat.
    if (within(k, 42, 44)) z = p[2];
    else if (within(k, 84, 86)) z = maths::add(p[2], 2457);
    else if (within(k, 94, 96)) z = maths::sub(p[2], 4096);
    if (z) {
      s.set(LANDED_SOUND);
      s.play(s.ground() == 11 ? SOFT_LANDING : LANDING, {p[0], p[1], *z}, 128);
    }
  }
  if (within(k, 52, 54) && !s.has(SCRIPT_SOUND)) {
    s.set(SCRIPT_SOUND);
    const auto& p = s.c().position;
    s.play(CREAK, {p[0], maths::add(p[1], 2048), maths::add(p[2], 6144)}, 128);
  }
}

void ground_strike(const Step& s) {
  const std::int32_t t = s.dt;
  const std::int32_t k = s.keyframe();
  Character& c = s.c();
  if (within(k, 116, 128)) {
    if (std::abs(s.off(s.toward_corve())) > t / 16 + 1) s.turn(s.toward_corve(), t / 8);
    else s.facing() = s16(s.toward_corve());
  }
  // Creeps forward only while the player is 4160 or more away and nearly ahead. stalking() starts
  // the strike within 4928, so this closes the last stretch.
  if (within(k, 116, 123)) c.move_speed = s.to_corve() >= 4160 && s.off_corve() < 227 ? 4096 : 0;
  else if (k >= 124 || k < 116) c.move_speed = 0;
  if (within(k, 124, 130)) {
    s.set(STRUCK);
    if (c.attack.phase == 0) c.attack.phase = 1;
    // 1024 from straight down is level, so the blow goes out flat from 3276 above its feet.
    s.strike(45, 1024, maths::sub(c.position[1], 3276));
  }
  Character& after = s.c();
  Fields& v = s.v();
  if (after.anim.status == 31) {
    // The first frame back in the resting status gives up the strike claim, so others may attack
    // while this one recovers.
    if (v.timer == 0) s.group_clear();
    v.timer = static_cast<std::uint16_t>(v.timer + t);
    // Recovers for at least 3276, then leaves with one chance in 32 a frame, and for certain after
    // 10240.
    if (v.timer > 10240 || (v.timer > 3276 && (s.draw() & 0x3E0000) == 0)) s.to_state(STALKING, 36);
  } else {
    v.timer = 0;
  }
}

// ---- after the states -----------------------------------------------------------

void end_move(const Step& s) {
  Character& c = s.c();
  c.rotation[1] = s16(steering::signed_angle(c.rotation[1]));
  c.heading = c.rotation[1];
  switch (c.control_state) {
    case GROUND_WAIT: case RESTING: case STALKING: case STAGGERED: case SLUMPING: case DEAD:
      // Only the states on the floor get full gravity here; the two falling states have added half
      // of it themselves, and the hanging ones get none.
      c.fall_speed = maths::add(c.fall_speed, s.g);
      break;
    default: break;
  }
  const std::int32_t floor = physics::movement::move_character(s.world, s.slot, s.v().step_x, s.v().step_z);
  Fields& v = s.v();
  // The extra step belongs to one frame; left in place it would be walked again in the next.
  v.step_x = v.step_z = 0;
  Character& moved = s.c();
  if (moved.position[1] == floor) {
    // The old flag is read before it is cleared, so the landing sound comes only in the frame of
    // touching down, and only from the two falling statuses.
    const bool was = s.has(OFF_GROUND);
    s.clear(OFF_GROUND);
    if (was && (moved.anim.status == 21 || moved.anim.status == 33)) {
      s.play(s.ground() == 11 ? SOFT_LANDING : LANDING, moved.position, moved.anim.status == 21 ? 128 : 64);
    }
  } else {
    s.set(OFF_GROUND);
  }
}

// The status row's speed before it plays.
void animate(const Step& s) {
  world::World& w = s.world;
  const auto t = table(w);
  if (!t) return;
  auto& tables = w.chars.map_anims;
  Character& c = s.c();
  if (*t >= tables.size() || c.anim.status >= tables[*t].size()) {
    world::stop(w, fmt::format("the Hanged Noosel's status {} is past its animation table", c.anim.status));
    return;
  }
  // The row belongs to the map's table, not to this slot, so the speed has to be written just
  // before it is played.
  auto& row = tables[*t][c.anim.status];
  const std::int32_t k = s.keyframe();
  const std::int32_t d = w.save.difficulty;
  std::optional<std::int32_t> speed;
  switch (c.anim.status) {
    case 9: speed = d == 1 ? 0x1A000 : 79872; break;
    case 10: speed = d == -1 ? 0x8000 : d == 1 ? 0x12000 : 0xC000; break;
    case 11: speed = d == -1 ? 61440 : d == 1 ? 0x22000 : 0x17000; break;
    case 19: speed = k == 173 ? 0x4800 : 0xC000; break;
    case 21: case 33: speed = w.chars.hanged_noosels.fall_anim_speed; break;
    case 23: speed = within(k, 192, 193) ? 10240 : 0x4800; break;
    case 29: case 31:
      speed = c.control_state == HANGING_WAIT ? 4915 : c.control_state == GROUND_WAIT ? 9830 : 0x3800;
      break;
    // Ties the run's animation to the ground speed, at about 4.4 times: 12288 gives 54066. The
    // least value keeps the limbs moving when it is nearly still.
    case 35: speed = std::max<std::int32_t>(8192, s32((std::int64_t{c.move_speed} * 9011) >> 11)); break;
    case 37: {
      std::int32_t v = maths::mul(c.move_speed, 6);
      // While turning on the spot the speed may be 0, so a changed facing forces at least 36864
      // and the feet keep stepping.
      if (c.rotation[1] != s.v().last_heading) v = std::max(v, 36864);
      speed = v;
      break;
    }
    case 47: speed = k == 173 ? 0x3000 : 0x9000; break;
    default: break;
  }
  if (speed) {
    row.variable = 0;
    row.duration = *speed;
  }
  enemy::play_animation(w, c, row);
  // Stored after the comparison above, for the next frame.
  s.v().last_heading = s.c().rotation[1];
}

void collision_class(const Step& s) {
  Character& c = s.c();
  if (s.has(FINALLY_DEAD)) return;
  // Kind 4 is given only to a living creature in the air on a long drop; on landing it returns to
  // 2.
  if (c.flags & WEAKENED) c.shape.kind = 2;
  else c.shape.kind = c.health > 0 && s.has(LONG_DROP) && s.has(OFF_GROUND) ? 4 : 2;
}

void cries(const Step& s, engine::mixer::Mixer* mixer) {
  world::World& w = s.world;
  Fields& v = s.v();
  // The sign of the timer carries the meaning: above 0 is silence to wait out, below 0 is a pain
  // cry on its way, and 0 is ready. A hit sets -1228; when that runs out the cry sounds and 3072
  // of silence follows.
  if (v.cry_timer > 0) {
    v.cry_timer = s16(std::max(0, v.cry_timer - s.dt));
  } else if (v.cry_timer < 0) {
    const std::int32_t t = v.cry_timer + s.dt;
    v.cry_timer = s16(t >= 0 ? 3072 : t);
    if (t >= 0) s.play(PAIN_CRY, s.c().position, 128);
  } else {
    // A strike's cry comes before a hit's when both fell in the same frame.
    if (s.has(STRUCK)) {
      v.cry_timer = 2048;
      s.play(s.has(OFF_GROUND) ? HANGING_STRIKE_CRY : STRIKE_CRY, s.c().position, 128);
    } else if (s.has(WAS_HIT)) {
      v.cry_timer = -1228;
    }
    switch (s.c().control_state) {
      case HANGING: case RUNNING: case GROUND_WAIT: case RESTING: case STALKING:
        maybe_call(w, mixer, s.slot, 256, 0x4800, 0x4000);
        break;
      case HANGING_WAIT: case CALLED: maybe_call(w, mixer, s.slot, 512, 0x6800, 0x4800); break;
      default: break;
    }
  }
  // Cleared even when the timer was busy, so a hit during the silence is not cried later.
  s.clear(WAS_HIT | STRUCK);
}

void footsteps(const Step& s) {
  world::World& w = s.world;
  Fields& v = s.v();
  const std::int32_t k = s.keyframe();
  const std::uint8_t st = s.c().anim.status;
  const auto step = [&](std::int32_t factor, std::int32_t pitch) {
    const auto& at = s.c().position;
    sound::requests::sfx::play_with_pitch(w, FOOTSTEP, sound::requests::sfx::stereo_balance(w, at),
                                          sound::requests::sfx::volume_at_distance(w, at, factor) ^ 255,
                                          static_cast<std::int8_t>(pitch));
  };
  // A run or walk step's pitch: a draw's four bits and the speed's share of `full`.
  const auto pitch = [&](std::int32_t full, std::int32_t base) {
    const std::uint32_t r = s.draw();
    // Full speed adds 128 to the base. A run at 12288 with base 88 gives 216 to 231, which the
    // signed byte turns into -40 to -25; standing still gives 88 to 103.
    return static_cast<std::int32_t>((r >> 17) & 15) + s32((std::int64_t{s.c().move_speed} * 4096 / full) >> 5) + base;
  };
  // A window can last several frames; the latch allows one step in it and opens again once the
  // keyframe has left.
  const auto latched = [&](std::uint8_t& latch, bool in_window, std::int32_t factor, std::int32_t full, std::int32_t base) {
    if (!in_window) {
      latch = 0;
      return;
    }
    if (latch != 0) return;
    latch = 1;
    step(factor, pitch(full, base));
  };
  if (st == 3) {
    const std::int32_t n = v.step_1;
    // step_1 counts here instead of latching: the three steps fall at keyframes 11 or 12, 22 or
    // 23, and 33 or 34, in that order.
    if (n < 3 && (k == 11 * n + 11 || k == 11 * n + 12)) {
      step(128, -16);
      s.v().step_1 = static_cast<std::uint8_t>(n + 1);
    }
  } else if (st == 35) {
    latched(v.step_1, within(k, 272, 273), 32, 12288, 88);
    latched(s.v().step_2, k == 267 || k == 276, 32, 12288, 88);
  } else if (st == 37) {
    latched(v.step_1, within(k, 285, 286), 128, 11468, 120);
    latched(s.v().step_2, within(k, 277, 278), 128, 11468, 120);
  } else {
    // Leaving the walking rows clears both marks, so the next walk starts with fresh steps.
    v.step_1 = v.step_2 = 0;
  }
}

}  // namespace

// ---- the routine ---------------------------------------------------------------------

void update(world::World& world, engine::mixer::Mixer* mixer, std::size_t slot) {
  if (!in_list(world, slot)) return;
  const Step s{world, slot, world.clock.delta_time, world.clock.gravity};
  // Set-up comes before damage and the state switch, so both work on filled fields and a real
  // state.
  if (s.c().control_state == SET_UP) set_up(s);
  if (s.c().damage > 0 && s.c().health > 0) take_damage(s);
  if (world.stopped) return;
  // Statuses 9 and 11 belong to the two strikes. In others the attack is disarmed, so one broken
  // off by a hit does not stay armed.
  if (s.c().anim.status != 9 && s.c().anim.status != 11) s.c().attack.phase = 0;
  switch (s.c().control_state) {
    case HANGING_WAIT: hanging_wait(s); break;
    case HANGING: hanging(s); break;
    case RUNNING: running(s); break;
    case STRIKE_ABOVE: strike_above(s); break;
    case GROUND_WAIT: ground_wait(s); break;
    case RESTING: resting(s); break;
    case STALKING: stalking(s); break;
    case FALLING: falling(s); break;
    case KNOCKED_DOWN: knocked_down(s); break;
    case STAGGERED: staggered(s); break;
    case FALLING_HURT: falling_hurt(s); break;
    case SLUMPING: slumping(s); break;
    case DEAD: dead(s); break;
    case SCRIPTED: scripted(s); break;
    case GROUND_STRIKE: ground_strike(s); break;
    case CALLED:
      if (s.v().signal != 0) s.to_state(STALKING, 36);
      break;
    default: break;
  }
  // A handler may have stopped the world, for a missing table say; moving and animating must not
  // go on from there.
  if (world.stopped) return;
  end_move(s);
  animate(s);
  if (world.stopped) return;
  update_shape(world, slot);
  if (world.stopped) return;
  collision_class(s);
  cries(s, mixer);
  footsteps(s);
}

void maybe_call(world::World& world, engine::mixer::Mixer*, std::size_t slot, std::int32_t chance, std::int32_t least,
                std::int32_t spread) {
  if (!in_list(world, slot)) return;
  const Step s{world, slot, world.clock.delta_time, world.clock.gravity};
  Fields& v = s.v();
  if (v.call_timer != 0) {
    v.call_timer = s16(approach(v.call_timer, 0, s.dt));
    return;
  }
  // The chance is one in `chance` each frame, and 0 or less means no call. The draw is spent
  // before the distance is looked at.
  if (chance <= 0 || (s.draw() >> 17) % static_cast<std::uint32_t>(chance) != 0) return;
  const std::int32_t d = s.to_corve();
  if (d <= least || d == 0) return;
  const auto q = static_cast<std::int32_t>(s.draw() >> 17);
  // A draw at or above `spread` is lowered by it, so with 0x4000 a draw of 20000 gives 14336 +
  // 3616 = 17952. With 0x4800 the largest result is 32767, just what the 16-bit timer holds, so a
  // larger spread would overflow it.
  s.v().call_timer = s16(0x3800 + q - (q >= spread ? spread : 0));
  s.play(CALL, s.c().position, 128);
}

}  // namespace game::chars::hanged_noosel
