/*
 * Runs the larval Dimmet, one update call to a step of one creature. A call takes a pending hit,
 * measures the player's bearing and distance, lets the handler of the control state choose speed,
 * facing and animation status, and then moves, animates, reshapes and fades the creature in that
 * order. Several handlers wait for a status or keyframe before they change state. The slot's
 * extras carry what must last between steps: the player's last known place, the planned heading,
 * the clocks and the keyframe offsets that join one pose to the next.
 */
#include "game/src/chars/larval_dimmet.hpp"

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "game/src/chars/enemy.hpp"
#include "game/src/chars/kind_lists.hpp"
#include "game/src/chars/mirlet.hpp"
#include "game/src/chars/queries.hpp"
#include "game/src/chars/steering.hpp"
#include "game/src/effects/blood.hpp"
#include "game/src/physics/movement.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"

namespace game::chars::larval_dimmet {

namespace {

using Fields = extras::LarvalDimmet;
using records::maps::KindTables;
using records::maps::ShapeKeyframe;
using namespace steering;

constexpr std::uint32_t CRY = 1429;
constexpr std::uint16_t ON_BACK_FLAG = 0x2;  // the slot's flags
constexpr std::uint16_t HOLDS = 0x1;  // `dimmets.group_flags`: a creature holds the player

// One step of one larval Dimmet.
struct Step {
  world::World& world;
  std::size_t slot;
  std::int32_t dt = 0;
  std::int32_t far = 0, near = 0;  // sight by the light mode
  std::int32_t t = 0;  // the player's bearing
  std::int32_t Dt = 0;  // the distance to the target point

  Character& c() const { return world.chars.slots[slot]; }
  Fields& f() const { return c().extras.as<Fields>(); }
  std::int16_t& facing() const { return c().rotation[1]; }
  std::uint32_t draw() const { return world.random.next(); }
  // True when the masked bits of a fresh draw are all 0: 0xE0000 has three bits, so 1 in 8, and
  // 0x3E0000 has five, so 1 in 32. A call uses up a draw, so reordering tests changes what later
  // ones get.
  bool chance(std::uint32_t mask) const { return (draw() & mask) == 0; }
  std::int32_t keyframe() const { return c().anim.time >> 12; }
  std::int32_t toward_corve() const {
    return maths::atan2(maths::sub(world.corve.x, c().position[0]), maths::sub(world.corve.z, c().position[2]));
  }
  void play(std::uint32_t sound) const { sound::requests::sfx::play_at_with_pitch(world, sound, c().position, 128, 0); }
  bool sees() const { return mirlet::sees_corve(world, slot, 3, near, far); }
  std::int16_t away_from_target(std::int32_t reach) const {
    return mirlet::clear_heading(world, slot, reach, f().target_x, f().target_z, false);
  }
  void go(std::uint8_t state, std::uint8_t status) const {
    c().control_state = state;
    c().anim.status = status;
  }
};

constexpr std::int32_t SLOW = 3;  // 1.5 × dt, as 3 × dt / 2
std::int32_t by(std::int32_t dt, std::int32_t halves) { return halves * dt / 2; }

// A turn toward heading h by s while farther than m.
void turn_to(const Step& s, std::int32_t h, std::int32_t step, std::int32_t m = 16) {
  // Measured once, so at most one of the two turns applies. The margin on both sides keeps a
  // creature that is nearly on its heading from being stepped back and forth across it.
  const std::int32_t u = signed_angle(h - s.facing());
  if (u > m) s.facing() = s16(std::int64_t{s.facing()} + step);
  if (u < -m) s.facing() = s16(std::int64_t{s.facing()} - step);
}

void clear_mark(const Step& s) {
  if (s.world.save.difficulty == 1) {
    const std::uint32_t r = s.draw();
    // The mask leaves one of 1024 multiples of 32, and 307 of them lie below 9817, so on
    // difficulty 1 about 3 calls in 10 return without touching the mark.
    if ((((r >> 16) ^ (r >> 17)) & 0x7FE0) < 9817) return;
  }
  strike_spawn_mark(s.world, s.c().spawn_point);
}

void set_up(const Step& s) {
  Character& c = s.c();
  c.control_state = STAND;
  c.state_step = 0;
  c.anim.status = 20;
  c.anim.time = 162 << 12;
  c.anim.keyframe = 162;
  c.move_speed = c.fall_speed = 0;
  c.health = HEALTH;
  c.damage = 0;
  c.push = {0, 0, 0};
  c.shape.kind = 0;
  c.heading = c.rotation[1];
  // Saved first because emplace puts the whole set of extras back to its defaults; the attack
  // height is the one value carried over.
  const std::int16_t kept = c.extras.holds<Fields>() ? c.extras.get<Fields>()->attack_height : 0;
  c.extras.value.emplace<Fields>();
  Fields& f = s.f();
  f.attack_height = kept;
  // Starts at the player's place, so the first distance taken in update has a real point to
  // measure to.
  f.target_x = s.world.corve.x;
  f.target_z = s.world.corve.z;
}

// ---- a hit ----------------------------------------------------------------------------

// Keyframe k of an earlier pose, taken back by one at 71 and 77 first.
std::int32_t settled(Character& c, std::int32_t k) {
  // Moves the time back a whole keyframe along with the answer, so the two still agree: 71 becomes
  // 70, and the caller's 76 - k gives 6 for both.
  if (k == 71 || k == 77) {
    c.anim.time -= 4096;
    return k - 1;
  }
  return k;
}

void take_hit(Step& s) {
  world::World& w = s.world;
  Character& c = s.c();
  // Its hurt sound is number 0, which names no sound effect: nothing plays.
  Fields& f = s.f();
  f.flags |= WOUNDED;
  c.health = s32(std::max<std::int64_t>(std::int64_t{c.health} - c.damage, 0));
  const maths::Sines sines = w.data->tables.sine;
  // The creature's own motion is added to the blow, and the sum becomes its new speed and heading.
  // Both speeds are scaled by 4096 / 9830, so a push 9830 long gives a speed of 4096.
  c.push[0] = maths::add(c.push[0], s32((std::int64_t{c.move_speed} * maths::sin(sines, c.heading)) >> 12));
  c.push[2] = maths::add(c.push[2], s32((std::int64_t{c.move_speed} * maths::cos(sines, c.heading)) >> 12));
  c.move_speed = maths::mul(distance(c.push[0], c.push[2]), 4096) / 9830;
  c.fall_speed = s32(std::int64_t{c.push[1]} * 4096 / 9830);
  c.heading = s16(maths::atan2(c.push[0], c.push[2]));
  // While this is set, move leaves the heading alone instead of copying the facing into it, so the
  // creature travels the way it was knocked and not the way it looks.
  f.flags |= HURT;
  f.target_x = w.corve.x;
  f.target_z = w.corve.z;
  std::uint8_t& st = c.anim.status;
  std::int16_t& T = f.to_keyframe;
  const std::int32_t k = s.keyframe();
  // A creature already down keeps its state. Its lying status gives way to 34 or 36, and a
  // to_keyframe of -1 makes pick use the plain lying pose if status 18 or 4 comes round again.
  if (c.control_state == ON_FRONT) {
    if (st == 18 || st == 19) {
      T = -1;
      st = 34;
    }
  } else if (c.control_state == ON_BACK) {
    if (st == 4 || st == 5) {
      T = -1;
      st = 36;
    }
  } else {
    // Angles run 4096 to the circle, so this asks whether the player stands within a quarter turn
    // of its facing. A blow from the front throws it on its back, one from behind on its front.
    const bool front = angle_apart(s.toward_corve(), c.rotation[1]) <= 1023;
    // Being felled needs low health, not none: it can lie and crawl with some left, and on_front
    // and on_back turn it DEAD once health is gone.
    const bool felled = c.health <= FELLED_AT;
    if (felled && s.chance(0xE0000)) clear_mark(s);
    Character& h = s.c();
    Fields& g = s.f();
    // An empty value leaves that field as it was. Both numbers are offsets from a pose's first
    // keyframe: animate adds from_keyframe to find where the recoil turns over, and pick uses both
    // to choose the shape rows to blend.
    const auto set = [&](std::uint8_t status, std::optional<std::int32_t> to, std::optional<std::int32_t> from) {
      h.anim.status = status;
      if (to) g.to_keyframe = s16(*to);
      if (from) g.from_keyframe = s16(*from);
    };
    const auto front_rows = [&](std::uint8_t status) {  // keyframes 66 to 78 and others, alike fallen or not
      // Joins the present pose to a matching point of the recoil. At keyframe 70 with status 10
      // this sets 29 and 6: animate then ends row 10 at keyframe 47, and pick blends stagger_back
      // row 19 into row 6.
      if (k >= 66 && k <= 72) {
        set(status, k - 41, 76 - settled(h, k));
      } else if (k >= 73 && k <= 74) {
        set(status, k - 41, 5);
      } else if (k >= 75 && k <= 78) {
        set(status, k - 41, 79 - settled(h, k));
      } else {
        return false;
      }
      return true;
    };
    if (!felled) {
      h.control_state = STAGGER;
      if (front) {
        // Keyframes 41 to 65 already belong to the backward stagger, so a new hit lets it run on
        // instead of starting it again.
        if (!(k >= 41 && k <= 65) && !front_rows(10)) set(10, std::nullopt, 0);
      } else if (k >= 105 && k <= 118) {
        set(12, k - 86, 59 - (k >> 1));
      } else if (!(k >= 86 && k <= 104)) {
        set(12, std::nullopt, 0);
      }
    } else if (front) {
      h.control_state = ON_BACK;
      if (k >= 41 && k <= 51) {
        set(14, k - 41, k - 41);
      } else if (k >= 52 && k <= 65) {
        set(4, k - 41, std::nullopt);
      } else if (!front_rows(14) && h.anim.status != 14 && h.anim.status != 15) {
        set(14, std::nullopt, 0);
      }
    } else {
      h.control_state = ON_FRONT;
      const std::uint8_t was = h.anim.status;
      if (k >= 86 && k <= 96) {
        set(16, k - 86, k - 86);
      } else if (k >= 97 && k <= 104) {
        set(18, k - 86, std::nullopt);
      } else if (k >= 105 && k <= 118) {
        set(16, k - 86, 59 - (k >> 1));
      } else {
        set(16, std::nullopt, was == 16 || was == 17 ? std::nullopt : std::optional<std::int32_t>{0});
      }
    }
  }
  // A timer of 0 makes the next state plan its heading at once instead of following one chosen
  // before the hit.
  s.f().heading = 0;
  s.f().timer = 0;
}

// ---- the control states ----------------------------------------------------------------

// Flight when the player comes at it fast; answers whether it flees.
bool flight(const Step& s) {
  // Boldness shifts both limits. At 0 it flees from a player nearer than 8192 moving faster than
  // 2048; at 2 the distance is 16384 but the speed must pass 14336.
  const std::int32_t b = s.f().boldness;
  if (s.Dt < b * 4096 + 8192 && s.world.corve.speed > b * 6144 + 2048) {
    s.go(FLEE, 24);
    s.f().flags &= static_cast<std::uint16_t>(~BLOCKED);
    s.f().timer = 0;
    s.play(CRY);
    return true;
  }
  return false;
}

void noticed(const Step& s) {
  s.go(WATCH, 20);
  s.f().flags |= NOTICED;
}

void wander(const Step& s) {
  s.c().move_speed = approach(s.c().move_speed, 1228, by(s.dt, SLOW));
  if (mirlet::wall_along(s.world, s.slot, 4096, s.facing()) || s.chance(0x7E0000)) s.go(STAND, 20);
  if (s.sees()) noticed(s);
}

void stand(const Step& s) {
  s.c().move_speed = decay(s.c().move_speed, by(s.dt, SLOW));
  const auto pick = [&] {
    // From -1024 to 1023, up to a quarter turn either way. While standing, this field holds the
    // turn still to make, not a heading in the world.
    s.f().heading = s16(static_cast<std::int32_t>((s.draw() >> 17) & 2047) - 1024);
    s.c().anim.status = 22;
  };
  if (s.c().anim.status == 21) {
    // Facing a wall, it gets an extra 1 in 4 chance to turn and cannot set off. Otherwise it turns
    // on 1 in 32, or failing that wanders on 1 in 16.
    const bool W = mirlet::wall_along(s.world, s.slot, 2457, s.facing());
    if (W && s.chance(0x60000)) {
      pick();
    } else if (s.chance(0x3E0000)) {
      pick();
    } else if (s.chance(0x1E0000) && !W) {
      s.go(WANDER, 22);
    }
  } else if (s.c().anim.status == 23) {
    // Counts the remaining turn down to exactly 0, which ends the turning status. With a step of
    // 341, a turn of 1000 goes 659, 318, 0; without the clamp it would change sign and turn back.
    std::int32_t u = s.f().heading;
    const std::int32_t step = (s.dt * 341) >> 12;
    if (u < 0) {
      s.facing() = s16(std::int64_t{s.facing()} - step);
      u += step;
      if (u >= 0) u = 0;
    } else if (u > 0) {
      s.facing() = s16(std::int64_t{s.facing()} + step);
      u -= step;
      if (u <= 0) u = 0;
    }
    s.f().heading = s16(u);
    if (u == 0) s.c().anim.status = 20;
  }
  if (s.sees()) {
    noticed(s);
    // Drops the unfinished turn, since approach_corve reads the same field as a heading in the
    // world.
    s.f().heading = 0;
  }
}

void approach_corve(const Step& s) {
  world::World& w = s.world;
  s.c().move_speed = approach(s.c().move_speed, 1228, by(s.dt, SLOW));
  if (flight(s)) return;
  const std::int32_t step = (s.dt * 341) >> 12;
  Fields& f = s.f();
  // Close quarters need the player within an eighth of a turn of its facing and nearer than both
  // shapes' values[4] plus 204. Otherwise it steers: by a re-planned clear heading when far off,
  // by the heading move chose while BLOCKED, or straight at the player. If another creature holds
  // the player, it goes back to watching.
  if (std::abs(s.t) > 511 || s.Dt >= s.c().shape.values[4] + w.corve.shape.values[4] + 204) {
    if (s.Dt > s.far / 2) {
      if (s.chance(0x3E0000)) s.f().heading = mirlet::clear_heading(w, s.slot, 8192, f.target_x, f.target_z, true);
      turn_to(s, s.f().heading, step);
    } else if (f.flags & BLOCKED) {
      turn_to(s, f.heading, step);
      if (s.chance(0x1E0000)) s.f().flags &= static_cast<std::uint16_t>(~BLOCKED);
    } else if (w.chars.dimmets.group_flags & HOLDS) {
      s.go(WATCH, 20);
    } else {
      turn_to(s, s.toward_corve(), step);
    }
    return;
  }
  // Now and then it makes for a clear heading toward a point shifted by up to 6143 on both axes,
  // which breaks up the circling below.
  if (s.chance(0xE0000)) {
    const std::uint32_t r1 = s.draw(), r2 = s.draw();
    const std::int32_t x = maths::add(f.target_x, static_cast<std::int32_t>((r1 >> 17) % 6144));
    const std::int32_t z = maths::add(f.target_z, static_cast<std::int32_t>((r2 >> 17) % 6144));
    s.f().heading = mirlet::clear_heading(w, s.slot, 8192, x, z, true);
    turn_to(s, s.f().heading, step);
  } else if (s.t > 16) {
    s.facing() = s16(std::int64_t{s.facing()} - step);
  } else if (s.t < -16) {
    s.facing() = s16(std::int64_t{s.facing()} + step);
  }
}

void stumble_now(const Step& s) {
  s.go(STUMBLE, 12);
  s.f().timer = 0;
  // With 0, animate ends row 12 at keyframe 86 and pick uses the first stagger_front row without a
  // blend.
  s.f().from_keyframe = 0;
  s.play(CRY);
}

// The heading away from the target point while the re-plan clock is at 0,
// a random one when none is clear; the clock runs to 3277.
void plan_away(const Step& s, std::int32_t reach) {
  // clear_heading answers 4096 when no way is clear, a value outside the 0 to 4095 of the random
  // heading that replaces it. With steps of 1024 the clock wraps on the fourth, so a plan lasts
  // four steps.
  if (s.f().timer == 0) {
    std::int16_t h = s.away_from_target(reach);
    if (h == 4096) h = s16((s.draw() >> 17) & 4095);
    s.f().heading = h;
  }
  s.f().timer = maths::add(s.f().timer, s.dt);
  if (s.f().timer >= 3277) s.f().timer = 0;
}

void retreat(const Step& s) {
  s.c().move_speed = approach(s.c().move_speed, 4096, by(s.dt, SLOW));
  plan_away(s, 8192);
  turn_to(s, s.f().heading, (s.dt * 682) >> 12, 32);
  // At running speed it may trip but not turn back to the player. Below that it may take notice
  // again beyond 19660, 14745 or 9830 for boldness 0, 1 and 2.
  if (s.c().move_speed >= 3688) {
    if (s.chance(0x1FE0000)) stumble_now(s);
  } else if (s.Dt > 19660 - s.f().boldness * 4915 && s.chance(0x3E0000)) {
    noticed(s);
    s.f().timer = 0;
    s.f().heading = 0;
  }
}

void watch(const Step& s) {
  world::World& w = s.world;
  const std::uint8_t st = s.c().anim.status;
  // Gives up at twice the sight range or behind a wall. The status is changed only if it is not
  // already a standing one, so the idle animation is not restarted.
  if (s.Dt > 2 * s.far || mirlet::wall_between(w, s.slot)) {
    s.c().control_state = STAND;
    if (st != 20 && st != 21) s.c().anim.status = 20;
    return;
  }
  if (std::abs(s.t) <= 16 || st == 20 || st == 21) {
    s.c().move_speed = decay(s.c().move_speed, by(s.dt, SLOW));
    if (st != 20 && st != 21) s.c().anim.status = 20;
  } else {
    s.c().move_speed = decay(s.c().move_speed, 3 * s.dt / 8);
    if (st != 22 && st != 23) s.c().anim.status = 22;
    const std::int32_t step = (s.dt * 341) >> 12;
    s.facing() = s16(std::int64_t{s.facing()} + (s.t > 0 ? step : -step));
  }
  Fields& f = s.f();
  f.timer = maths::add(f.timer, s.dt);
  // The wait is 20480, 16384 or 12288 for boldness 0, 1 and 2. The clock keeps running while
  // another creature holds the player, so an overdue one advances as soon as the hold ends.
  if ((w.chars.dimmets.group_flags & HOLDS) || f.timer <= 20480 - f.boldness * 4096) {
    flight(s);
    return;
  }
  s.go(APPROACH, 22);
  f.timer = 0;
  f.flags &= static_cast<std::uint16_t>(~NOTICED);
  // Each advance shortens the next wait, and the cap of 2 keeps the limits in flight and retreat
  // within the values they are scaled for.
  f.boldness = static_cast<std::uint8_t>(std::min(f.boldness + 1, 2));
}

void run_longer(const Step& s, std::int32_t share) {
  // The share is in 4096ths of the step: flee passes 0 to 4095, stumble 2048 to 4095. Nothing here
  // lowers the total again, so once it reaches RUN_LIMIT fade_out keeps going in whatever state
  // follows.
  const std::int32_t t = s.f().run_time + ((std::int64_t{s.dt} * share) >> 12);
  s.f().run_time = static_cast<std::uint16_t>(std::min<std::int32_t>(t & 0xFFFF, RUN_LIMIT));
}

void flee(const Step& s) {
  run_longer(s, static_cast<std::int32_t>((s.draw() >> 17) & 4095));
  s.c().move_speed = approach(s.c().move_speed, 4096, by(s.dt, SLOW));
  plan_away(s, 6144);
  turn_to(s, s.f().heading, (s.dt * 682) >> 12);
  if (s.c().move_speed > 3687 && s.chance(0x7E0000)) stumble_now(s);
  Fields& f = s.f();
  // A wounded creature does not calm down: it leaves before the clock that could lead to RETREAT.
  // The flag stays until set_up builds the extras anew.
  if (f.flags & WOUNDED) return;
  f.flee_timer += static_cast<std::uint32_t>(s.dt);
  if (f.flee_timer > 20480 && s.chance(0x7E0000)) {
    s.c().control_state = RETREAT;
    s.f().timer = 0;
    s.f().heading = 0;
  }
}

void stumble(const Step& s) {
  run_longer(s, static_cast<std::int32_t>(((s.draw() >> 17) & 2047) | 2048));
  s.c().move_speed = decay(s.c().move_speed, s.dt / 2);
  const std::int32_t k = s.keyframe();
  if (k >= 86 && k <= 92) slide(s.world, s.slot, 614, 24576, s.facing());
  if (k >= 95 && k <= 105) s.c().move_speed = 0;
  // The stumble ends when the animation itself arrives at a standing status, and the creature runs
  // on.
  if (s.c().anim.status == 20 || s.c().anim.status == 21) s.go(FLEE, 24);
}

void stagger(const Step& s) {
  Character& c = s.c();
  c.move_speed = decay(c.move_speed, by(s.dt, SLOW));
  const std::int32_t k = s.keyframe();
  if (k >= 86 && k <= 92) slide(s.world, s.slot, 614, 24576, s.facing());
  // Adding 2048, half a circle, slides it backwards while it still faces the blow.
  if (k >= 41 && k <= 49) slide(s.world, s.slot, 1228, 36864, s.facing() + 2048);
  Character& a = s.c();
  // Statuses 33 and 31 hold the bent pose for as long as the knock still carries it. Once it is at
  // rest, a 1 in 8 chance a step lets it straighten up through 13 or 11.
  if (k >= 95 && k <= 96 && a.move_speed != 0) a.anim.status = 33;
  if (a.anim.status == 33 && a.move_speed == 0 && s.chance(0xE0000)) a.anim.status = 13;
  if (k >= 61 && k <= 62 && a.move_speed != 0) a.anim.status = 31;
  if (a.anim.status == 31 && a.move_speed == 0 && s.chance(0xE0000)) a.anim.status = 11;
  if ((a.anim.status == 20 || a.anim.status == 21) && s.chance(0xE0000)) {
    s.go(FLEE, 24);
    // From here move lets the heading follow the facing again; without this it would flee along
    // the line of the knock.
    s.f().flags &= static_cast<std::uint16_t>(~HURT);
  }
}

void on_front(const Step& s) {
  const std::int32_t k = s.keyframe();
  if (k >= 143 && k <= 151) slide(s.world, s.slot, 1228, 36864, s.facing());
  if (s.c().health == 0 && (s.c().anim.status == 18 || s.c().anim.status == 19)) {
    s.go(DEAD, 8);
    clear_mark(s);
  }
  Fields& f = s.f();
  Character& c = s.c();
  // The knock has to run out before it crawls, as speed and heading still belong to the blow.
  if (f.flags & HURT) {
    c.move_speed = decay(c.move_speed, by(s.dt, SLOW));
    if (c.move_speed == 0) f.flags &= static_cast<std::uint16_t>(~HURT);
    return;
  }
  c.move_speed = approach(c.move_speed, 409, by(s.dt, SLOW));
  // A new way is planned when the clock stands at 0; the clock wraps after passing 4096, and the
  // heading holds in between.
  if (f.timer == 0) s.f().heading = s.away_from_target(2048);  // none clear: kept as 4096
  Fields& g = s.f();
  g.timer = maths::add(g.timer, s.dt);
  if (g.timer > 4096) g.timer = 0;
  turn_to(s, g.heading, (s.dt * 170) >> 12);
}

void on_back(const Step& s) {
  const std::int32_t k = s.keyframe();
  if (k >= 121 && k <= 127) slide(s.world, s.slot, 614, 24576, s.facing() + 2048);
  Character& c = s.c();
  c.flags |= ON_BACK_FLAG;
  if (c.health < 1 && (c.anim.status == 4 || c.anim.status == 5)) {
    c.flags &= static_cast<std::uint16_t>(~ON_BACK_FLAG);
    s.go(DEAD, 6);
    clear_mark(s);
  }
  s.c().move_speed = decay(s.c().move_speed, by(s.dt, SLOW));
}

void dead(const Step& s) {
  Character& c = s.c();
  c.flags &= static_cast<std::uint16_t>(~ON_BACK_FLAG);
  const auto& target = s.world.corve.target;
  // Health goes from 0 to -1, and the shape is switched off, only once the player's target is not
  // this creature, so a body still aimed at is left as it is.
  if (c.health < 1 && (target.present == 0 || target.id != c.id)) {
    c.health = -1;
    c.shape.kind = 0;
  }
  Fields& f = s.f();
  // Blood waits until the body is at rest on the ground in one of the four final statuses. POOLED
  // then keeps later steps from adding more.
  if (c.move_speed == 0 && (f.flags & (POOLED | AIRBORNE)) == 0) {
    const std::uint8_t st = c.anim.status;
    if (st == 26 || st == 27 || st == 28 || st == 29) {
      effects::blood::pools_under(s.world, s.slot, st <= 27 ? 3 : 4, 3);
      s.f().flags |= POOLED;
    }
  }
  s.c().move_speed = decay(s.c().move_speed, by(s.dt, SLOW));
}

void vanish(const Step& s) {
  s.c().move_speed = 0;
  if (s.chance(0x3E0000)) s.c().health = -1;
}

// ---- motion, rows, shape and the fade ---------------------------------------------------

void move(const Step& s) {
  Character& c = s.c();
  c.fall_speed = maths::add(c.fall_speed, s.world.clock.gravity >> 1);
  if ((s.f().flags & HURT) == 0) c.heading = c.rotation[1];
  bool blocked = false;
  // A step of no length cannot change the position, so it must not count as running into
  // something.
  if (s.dt != 0) {
    const std::int32_t x = c.position[0], z = c.position[2];
    physics::movement::move_character(s.world, s.slot, s.f().step_x, s.f().step_z);
    blocked = s.c().position[0] == x && s.c().position[2] == z;
  }
  Fields& f = s.f();
  // Judged from the fall speed as move_character leaves it. The slide offsets are cleared next, so
  // a slide lasts for the one step that asked for it.
  f.flags = s.c().fall_speed != 0 ? f.flags | AIRBORNE : f.flags & ~AIRBORNE;
  f.step_x = f.step_z = 0;
  if (blocked && s.c().move_speed > 0) {
    // Plans the way out here, at the moment of contact; approach_corve follows it while BLOCKED is
    // set.
    s.f().heading = s.away_from_target(4096);
    s.f().flags |= BLOCKED;
  }
}

bool animate(const Step& s) {
  world::World& w = s.world;
  const auto t = table(w);
  if (!t) return false;
  auto& tables = w.chars.map_anims;
  Character& c = s.c();
  if (*t >= tables.size() || c.anim.status >= tables[*t].size()) {
    world::stop(w, fmt::format("the running place {}'s Larval Dimmet table has no status {}", w.map.name, c.anim.status));
    return false;
  }
  auto& row = tables[*t][c.anim.status];
  // The table belongs to the map and not to the creature, so the bounds that depend on this
  // creature's hit are written again before each play. An offset of 6 ends row 10 at keyframe 47
  // and starts row 11 there.
  const std::int16_t F = s.f().from_keyframe;
  switch (c.anim.status) {
    case 10: row.end_keyframe = s16(F + 41); break;
    case 11: row.start_keyframe = s16(F + 41); break;
    case 12: row.end_keyframe = s16(F + 86); break;
    case 13: row.start_keyframe = s16(F + 86); break;
    case 14: row.end_keyframe = s16(F + 121); break;
    case 15: row.start_keyframe = s16(F + 121); break;
    case 16: row.end_keyframe = s16(F + 143); break;
    case 17: row.start_keyframe = s16(F + 143); break;
    case 25:
      row.variable = 0;
      // The running animation is timed by the actual speed: 4096 gives a duration of 131072.
      row.duration = maths::mul(c.move_speed, 32);
      break;
    default: break;
  }
  // Passed as a copy because the row lives inside the world that is handed over for changing.
  const anim::playback::StatusRow copy = row;
  enemy::play_animation(w, c, copy);
  return true;
}

// The rows of a status's shape: one, or a blended into b.
struct Pick {
  std::string_view a_list;
  std::int32_t a = 0;
  std::string_view b_list;
  std::int32_t b = 0;
};

std::int32_t b1(bool v) { return v ? 1 : 0; }

std::optional<Pick> pick(std::uint8_t st, std::int32_t k, Fields& f) {
  const std::int32_t T = f.to_keyframe, F = f.from_keyframe;
  // Turn a keyframe offset into a row number, as some neighbouring keyframes share a row. For
  // stagger_back, offsets 10 and 11 give row 10 and 15 to 24 give row 14; for stagger_front, 22,
  // 23 and 24 all give row 15.
  const std::int32_t G = T < 15 ? T - b1(T > 10) : std::max(T, 24) - 10;
  const std::int32_t H = T < 15 ? std::min(T, 8) : T - b1(T > 22) - b1(T > 23) - 7;
  const auto one = [](std::string_view l, std::int32_t r) { return Pick{l, r, l, r}; };
  const auto two = [](std::string_view l, std::int32_t a, std::int32_t b) { return Pick{l, a, l, b}; };
  switch (st) {
    case 4:
      // to_keyframe tells how it came to lie: -2 after the full fall, set by status 15, -1 after a
      // hit while down, and otherwise the stagger offset it dropped from. Status 18 reads it the
      // same way after status 17.
      if (T == -2) return Pick{"fall_back_end", 0, "back_end", 0};
      if (T == -1) return one("lying_back", 1);
      return Pick{"stagger_back", G, "back_end", 0};
    case 5: case 6: case 28: case 29: case 36: return one("lying_back", 1);
    case 7: case 37: return two("lying_back", k >= 25 && k <= 29 ? 0 : 1, k >= 24 && k <= 28 ? 0 : 1);
    case 8: return Pick{"lying_front", 0, "dead_front", 0};
    case 9: case 26: case 27: return one("dead_front", 0);
    case 10: return F != 0 ? two("stagger_back", std::max(T, 24) - 10, F) : one("stagger_back", 0);
    case 11: case 31:
      // Blends a row into the next, with holds where keyframes share one: 45 gives rows 4 and 5,
      // 51 gives 10 twice, and 56 to 64 give 14 twice.
      if (k <= 55) return two("stagger_back", k - 41 - b1(k > 51), k - 40 - b1(k > 50));
      return two("stagger_back", std::max(k, 65) - 51, std::max(k, 64) - 50);
    case 12: return F != 0 ? two("stagger_front", T - b1(T > 22) - b1(T > 23) - 7, F) : one("stagger_front", 0);
    case 13: case 33:
      if (k <= 100) return two("stagger_front", std::min(k, 94) - 86, std::min(k, 93) - 85);
      return two("stagger_front", k - b1(k > 108) - b1(k > 109) - 93, k - b1(k > 107) - b1(k > 108) - b1(k > 118) - 92);
    case 14: return F != 0 ? Pick{"stagger_back", G, "fall_back", F} : one("fall_back", 0);
    case 15:
      f.to_keyframe = -2;
      return two("fall_back", std::min(k - 121 - b1(k > 131), 15), std::min(k - 121 + b1(k < 131), 15));
    case 16: return F != 0 ? Pick{"stagger_front", H, "fall_front", F} : one("fall_front", 0);
    case 17:
      f.to_keyframe = -2;
      return two("fall_front", std::min(k, 150) - 143, std::min(k, 149) - 142);
    case 18:
      if (T == -2) return Pick{"fall_front_end", 0, "lying_front", 0};
      if (T == -1) return one("lying_front", 0);
      return Pick{"stagger_front", T < 15 ? std::min(T, 8) : T - 7, "lying_front", 0};
    case 19: case 34: case 35: return one("lying_front", 0);
    case 20: case 21: return one("standing", 0);
    case 22: case 23: case 24: case 25: return one("walking", 0);
    default: return std::nullopt;
  }
}

void fit_shape(const Step& s) {
  world::World& w = s.world;
  Character& c = s.c();
  auto& v = c.shape.values;
  if (c.anim.status == 2 || c.anim.status == 3) {
    v = {-2949, 0, -819, -2703, 491, 450, 0, 81, 0, 0};
    s.f().attack_height = -2416;
  } else {
    const KindTables* tables = kind_lists::tables(w, "larval_dimmet");
    if (tables == nullptr) {
      world::stop(w, fmt::format("the running place {} holds no Larval Dimmet tables", w.map.name));
      return;
    }
    const std::optional<Pick> p = pick(c.anim.status, s.keyframe(), s.f());
    // A status without a pose keeps the last shape. Returning here also skips the turn below,
    // which would rotate offsets that are already turned.
    if (!p) return;
    const ShapeKeyframe& a = mirlet::keyframe_at(w, *tables, p->a_list, p->a);
    const ShapeKeyframe& b = mirlet::keyframe_at(w, *tables, p->b_list, p->b);
    if (w.stopped) return;
    physics::movement::blend_shape(c, a, b);
  }
  const maths::Sines sines = w.data->tables.sine;
  // The rows are stored for one fixed facing, so the freshly blended offsets are turned to the
  // creature's own.
  turn_offsets(c.shape.values, maths::cos(sines, c.rotation[1]), maths::sin(sines, c.rotation[1]));
}

void fade_out(const Step& s) {
  Character& c = s.c();
  if (s.f().run_time < RUN_LIMIT) return;
  // A quarter of the step is added: at 1024 a step that is 256, so 16 steps reach 4096 and the
  // next one passes it and makes the creature vanish.
  c.fade = s16(c.fade + (s.dt >> 2));
  if (c.fade <= 4096) return;
  c.fade = 4096;
  c.control_state = VANISH;
  // On map6_s04 the mark is handled without a draw; elsewhere 1 step in 4 gets that far. The fade
  // is held at 4096, so later steps pass the limit and come here again.
  if (s.world.map.name != "map6_s04" && (s.draw() & 0x60000) != 0) return;
  clear_mark(s);
}

}  // namespace

void update(world::World& world, engine::mixer::Mixer*, std::size_t slot) {
  if (!in_list(world, slot)) return;
  Step s{world, slot, world.clock.delta_time};
  if (s.c().control_state == SET_UP) set_up(s);
  // Must come before the measurements and the state's handler, since a hit moves the target point
  // and may change the state. It needs health of at least 1, so a dead creature takes no further
  // hits.
  if (s.c().damage >= 1 && s.c().health >= 1) take_hit(s);
  s.t = signed_angle(s.toward_corve() - s.facing());
  s.facing() = s16(signed_angle(s.facing()));
  // Measured before the target is refreshed below, so without a hit this is the distance to the
  // point kept from the step before.
  s.Dt = distance(maths::sub(s.f().target_x, s.c().position[0]), maths::sub(s.f().target_z, s.c().position[2]));
  if (s.c().anim.status != 2 && s.c().anim.status != 3) s.c().attack.phase = 0;
  const std::uint8_t mode = light_mode(world);
  s.far = mode == 2 ? 40960 : mode == 0 ? 32768 : 6144;
  s.near = mode == 2 ? 14336 : mode == 0 ? 10240 : 2048;
  const auto& me = s.c().position;
  // Beyond this range the old point stays, and the creature acts on where the player was last
  // known to be. In light mode 0 the range is 32768 + 2 × 10240 = 53248.
  if (distance(maths::sub(world.corve.x, me[0]), maths::sub(world.corve.z, me[2])) < s.far + 2 * s.near) {
    s.f().target_x = world.corve.x;
    s.f().target_z = world.corve.z;
  }
  switch (s.c().control_state) {
    case VANISH: vanish(s); break;
    case WANDER: wander(s); break;
    case STAND: stand(s); break;
    case APPROACH: approach_corve(s); break;
    case RETREAT: retreat(s); break;
    case WATCH: watch(s); break;
    case FLEE: flee(s); break;
    case STUMBLE: stumble(s); break;
    case STAGGER: stagger(s); break;
    case ON_FRONT: on_front(s); break;
    case ON_BACK: on_back(s); break;
    case DEAD: dead(s); break;
    default: break;  // the bite and hold (5) is entered by no transition
  }
  if (world.stopped) return;
  // The blow has been used by now; left in place, it would be taken again on the next step.
  s.c().damage = 0;
  s.c().push = {0, 0, 0};
  move(s);
  if (!animate(s)) return;
  fit_shape(s);
  if (world.stopped) return;
  fade_out(s);
}

// Leaves an offset in the extras for move to apply in the same step; a second call replaces the
// first. The length is a / c of the step's time times the row's duration. With 614, 24576 and both
// at 4096 that is 2514944 / 24576 = 102, and heading 0 puts it all on z. A missing row, or one
// whose variable is odd, gives no slide.
void slide(world::World& world, std::size_t slot, std::int32_t a, std::int32_t c, std::int32_t h) {
  if (!in_list(world, slot)) return;
  Character& ch = world.chars.slots[slot];
  Fields& f = ch.extras.as<Fields>();
  std::int64_t v = 0;
  const auto t = queries::anim_table(world, "larval_dimmet");
  if (t && *t < world.chars.map_anims.size() && ch.anim.status < world.chars.map_anims[*t].size()) {
    const auto& row = world.chars.map_anims[*t][ch.anim.status];
    if ((row.variable & 1) == 0) v = std::int64_t{a} * ((std::int64_t{world.clock.delta_time} * row.duration) >> 12);
  }
  const std::int64_t s = c == 0 ? 0 : c == -1 ? -v : v / c;
  const maths::Sines sines = world.data->tables.sine;
  f.step_x = s16((s * maths::sin(sines, h)) >> 12);
  f.step_z = s16((s * maths::cos(sines, h)) >> 12);
}

std::optional<std::size_t> table(world::World& world) {
  return queries::table_or_stop(world, "larval_dimmet", "the running place {} holds no Larval Dimmets");
}

}  // namespace game::chars::larval_dimmet
