// The Dimmet's decisions: the group's prediction of the player, sensing, the
// search, hunt and chase, the lunge and the grab, the flinch, the rise, the
// stagger and fall, death and the scripted death.
#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "game/src/chars/dimmet.hpp"
#include "game/src/chars/dimmet_step.hpp"
#include "game/src/combat.hpp"
#include "game/src/effects/blood.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/physics/movement.hpp"

namespace game::chars::dimmet {

namespace {

using namespace step;

// A sight triple for `sees_corve`.
struct Sight {
  std::int32_t curve, near, far;
};

// What the light mode gives, the second place flag choosing the map-1 values.
struct Senses {
  Sight hunt;
  std::int32_t lose, near;
  Sight search;
  std::int32_t search_reach;
  Sight ambush, rise;
};

// Modes 0 and 2 have their own values, and whatever else the mode is falls through to the last
// return. Mode 0 ignores `rules`; in mode 2 the second flag shortens the reaches, `lose` for
// instance from 0x20000 to 0x18000.
Senses senses(const world::World& w, const PlaceRules& rules) {
  const std::uint8_t mode = light_mode(w);
  const bool m1 = rules.second != 0;
  if (mode == 0) {
    return {{0, 30720, 30720}, 0x1E000, 0x5800, {0, 30720, 30720}, 0x5800, {0, 30720, 30720}, {0, 30720, 0}};
  }
  if (mode == 2) {
    return {{0, m1 ? 0x6000 : 0x8000, m1 ? 0x6000 : 0x8000},
            m1 ? 0x18000 : 0x20000,
            m1 ? 0x4800 : 0x6000,
            {0, m1 ? 0xC000 : 0x10000, 0},
            m1 ? 0x4800 : 0x6000,
            {0, m1 ? 0xC000 : 0x10000, 0},
            {0, m1 ? 0x6000 : 0x8000, 0}};
  }
  return {{1, 1638, 1638}, 6552, m1 ? 4096 : 4915, {1, 1638, 1638}, m1 ? 4096 : 4915, {1, 1638, 3276}, {1, 1638, 0}};
}

bool sees(const Step& s, const Sight& t) { return sees_corve(s.world, s.slot, t.curve, t.near, t.far); }
bool noticed(const Step& s, std::int32_t d, std::int16_t factor) {
  return physics::movement::corve_noticed(s.world, s.slot, d, factor) > 0;
}

std::uint16_t& group(const Step& s) { return s.world.chars.dimmets.group_flags; }
void group_clear(const Step& s, std::uint16_t bits) { group(s) = static_cast<std::uint16_t>(group(s) & ~bits); }

// ---- the prediction -------------------------------------------------------------------

void predict(world::World& w, std::int32_t dt) {
  Dimmets& d = w.chars.dimmets;
  const std::int32_t px = w.corve.x, pz = w.corve.z;
  for (std::size_t i = 4; i > 0; --i) {
    d.speeds[i] = d.speeds[i - 1];
    d.headings[i] = d.headings[i - 1];
  }
  const std::int32_t dx = maths::sub(px, d.last[0]), dz = maths::sub(pz, d.last[1]);
  // Speed is the distance covered per 4096 of step time: 100 units in a step of 2048 gives 200.
  // `dt` must not be 0, which `control` ensures by returning first.
  d.speeds[0] = s32(std::int64_t{static_cast<std::uint32_t>(maths::shl(distance(dx, dz), 12))} / dt);
  d.headings[0] = static_cast<std::uint16_t>(maths::atan2(dx, dz));
  d.last = {px, pz};
  // While the history fills, the prediction is simply the player's place. Counting from 0, the
  // sixth call is the first to extrapolate, and by then the first call's sample, measured from
  // whatever `last` held, has been shifted out.
  if (d.frames < 5) {
    ++d.frames;
    d.ahead = {px, pz};
    return;
  }
  std::int32_t turn = 0;
  // Averages the last four changes of heading and adds one more such turn: headings 400, 300, 200,
  // 100, 0 sum to 400 and give a heading of 500. The speed is carried on likewise, so 500 now and
  // 100 four samples ago give 600.
  for (std::size_t i = 0; i < 4; ++i) turn += steering::signed_angle(d.headings[i] - d.headings[i + 1]);
  const std::int32_t heading = d.headings[0] + (turn >> 2);
  const std::int64_t speed = std::int64_t{d.speeds[0]} + ((std::int64_t{d.speeds[0]} - d.speeds[4]) >> 2);
  const maths::Sines sines = w.data->tables.sine;
  // The shift by 14 is two more than the 12 that `slide` uses with the same sine table, so the
  // lead is a quarter of the speed. The 64-bit products keep a high speed from overflowing.
  d.ahead = {s32(px + ((speed * maths::sin(sines, heading)) >> 14)), s32(pz + ((speed * maths::cos(sines, heading)) >> 14))};
}

// ---- shared moves ---------------------------------------------------------------------

// Off screen and far from the player's predicted place it hastens.
void haste_check(const Step& s, bool needs_alert) {
  const world::World& w = s.world;
  const auto& ahead = w.chars.dimmets.ahead;
  if (s.to(ahead[0], ahead[1]) <= 0x8000 || !s.has(ROUSED) || (needs_alert && !s.has(ALERTED))) return;
  if (w.play_flags.has(flag_words::play::MENU_OPENING)) return;
  const auto& p = s.c().position;
  if (maps::box_on_screen(maps::box_view(w), p[0] - 4096, p[0] + 4096, p[1] - 7372, p[1], p[2] - 4096, p[2] + 4096)) return;
  // With HASTE set, chase and hunt write the facing outright instead of turning by steps, a jump
  // that would show if the body were on screen. This function sets the flag but does not take it
  // away.
  s.set(HASTE);
}

// A heading clear of walls toward (x, z) within `reach`; none: its back.
std::int16_t clear_toward(const Step& s, std::int32_t reach, std::int32_t x, std::int32_t z) {
  const std::int16_t h = queries::clear_heading(s.world, s.slot, reach, x, z, true);
  return h == 4096 ? s16(std::int64_t{s.facing()} - 2048) : h;
}

// Turns toward `a` by `by` while off by more than `tolerance`.
void turn_if(const Step& s, std::int32_t a, std::int32_t tolerance, std::int32_t by) {
  if (std::abs(s.off(a)) > tolerance) s.turn(a, by);
}

// The close turns toward the predicted place: up to three more, the third
// only when it was far off to start with.
void close_turns(const Step& s, std::int32_t a0, std::int32_t tolerance, std::int32_t by) {
  const auto& ahead = s.world.chars.dimmets.ahead;
  for (int i = 0; i < 3; ++i) {
    const std::int32_t a = std::abs(s.off(s.toward(ahead[0], ahead[1])));
    if (a <= tolerance - 1) return;
    if (i == 2 && std::abs(a0) <= 1024) return;
    if (a > tolerance) s.turn(s.toward(ahead[0], ahead[1]), by);
  }
}

void start_hunt(const Step& s) {
  Character& c = s.c();
  // The variant has to agree with the place's first rule: `control` runs CHASE where that rule
  // holds and HUNT where it does not, and in the other case the state does nothing.
  c.control_state = s.has(CHASE_VARIANT) ? CHASE : HUNT;
  c.anim.status = 60;
  // 55 is a marker for `pick`, which for status 60 then blends from row `to_keyframe` of the
  // from_427 list. At keyframe 430 that is row 3.
  s.v().from_keyframe = 55;
  s.v().to_keyframe = s16(s.keyframe() - 427);
}

std::int32_t row_speed(const Step& s) {
  const auto table = queries::anim_table(s.world, "dimmet");
  const auto& tables = s.world.chars.map_anims;
  const std::uint8_t st = s.c().anim.status;
  if (!table || *table >= tables.size() || st >= tables[*table].size()) return 0;
  const auto& row = tables[*table][st];
  return (row.variable & 1) ? 0 : row.duration;
}

// A slide of `m` × the row's advance / `d` along the facing turned by `side`.
void slide(const Step& s, std::int64_t m, std::int64_t d, std::int32_t side) {
  if (d == 0) return;  // a to-keyframe of 8 would leave nothing to divide by
  // With a step time of 4096 and a row speed of 2048, the first slide of `rise`, 1228 over 0x7000,
  // gives 1228 × 2048 / 28672, cut to 87. The result replaces the former step rather than adding
  // to it.
  const std::int64_t along = m * ((std::int64_t{s.dt} * row_speed(s)) >> 12) / d;
  const maths::Sines sines = s.world.data->tables.sine;
  const std::int32_t a = s.facing() + side;
  s.v().step_x = s16((along * maths::sin(sines, a)) >> 12);
  s.v().step_z = s16((along * maths::cos(sines, a)) >> 12);
}

// ---- the control states ----------------------------------------------------------------

void chase(const Step& s) {
  world::World& w = s.world;
  const auto& ahead = w.chars.dimmets.ahead;
  const std::int32_t dist = s.to(ahead[0], ahead[1]);
  const std::int32_t t = s.dt;
  haste_check(s, false);
  Character& c = s.c();
  if (c.anim.status != 61 || wall_between(w, s.slot)) {
    s.c().move_speed = approach(s.c().move_speed, 4096, t / 2);
    // The heading is picked when the timer is 0 and then held, so it does not waver. Past 10240
    // four draw bits must all be zero, a 1 in 16 chance per update, to allow a new pick. The open
    // branch below zeroes the timer, so the next wall gets a fresh heading at once.
    if (s.v().timer == 0) s.v().target_heading = clear_toward(s, 8192, w.corve.x, w.corve.z);
    Fields& v = s.v();
    v.timer = maths::add(v.timer, t);
    if (v.timer > 10240 && (s.draw() & 0x1E0000) == 0) s.v().timer = 0;
    if (s.has(HASTE)) s.facing() = s.v().target_heading;
    else turn_if(s, s.v().target_heading, t / 4 + 1, t / 2);
  } else {
    s.v().timer = 0;
    const std::int32_t a0 = s.off(s.toward(ahead[0], ahead[1]));
    if (s.has(HASTE)) {
      s.facing() = s16(s.toward_corve());
    } else if (std::abs(a0) <= 1024) {
      // The wanted speed falls by 4 for each unit off: 4096 dead ahead, 2048 at 512 off, 0 at
      // 1024. That meets the plain decay used beyond a quarter turn.
      c.move_speed = approach(c.move_speed, 4096 - 4 * std::abs(a0), t / 2);
    } else {
      c.move_speed = decay(c.move_speed, (t * 3) >> 1);
    }
    if (std::abs(a0) > t / 4 + 1) s.facing() = s16(std::int64_t{s.facing()} + (a0 > 0 ? t / 2 : -(t / 2)));
    if (dist <= 8192) close_turns(s, a0, t / 4 + 1, t / 2);
  }
  const std::int32_t a = std::abs(s.off(s.toward(ahead[0], ahead[1])));
  const std::int32_t h = w.corve.health;
  bool started = false;
  // A grab under way in the group rules out starting another here, so this Dimmet can only lunge.
  // Otherwise a draw decides: a biased one takes this branch 3 times in 4, another half the time.
  // The short circuit means no draw is spent while a grab is under way.
  const bool lunge_branch = (group(s) & GRAB_UNDER_WAY) != 0 ||
                            (s.has(LUNGE_BIASED) ? (s.draw() & 0x60000) != 0 : (s.draw() & 0x20000) != 0);
  if (lunge_branch) {
    if (dist >= 3686) return;
    if ((dist > 2867 || (s.draw() & 0x60000) == 0) && a <= 1023 && h >= 1) {
      start_lunge(w, s.slot);
      started = true;
    }
  } else if (within(dist, 2049, 4095) && a <= 681 && h >= 1) {
    start_grab(w, s.slot);
    started = true;
  }
  if (!started && dist < 2867) s.c().control_state = SEARCH;
}

void hunt(const Step& s, const Senses& sn) {
  world::World& w = s.world;
  const auto ahead = w.chars.dimmets.ahead;
  const std::int32_t dist = s.to(ahead[0], ahead[1]);
  const std::int32_t t = s.dt;
  if (sees(s, sn.hunt) || noticed(s, dist, 4096)) {
    s.v().target_x = ahead[0];
    s.v().target_z = ahead[1];
    if (!s.has(ALERTED)) {
      s.set(ALERTED);
      cry(w, s.slot, ALERT_CRY);
    }
    s.v().hunt_timer = 0;
  } else if (s.has(ALERTED)) {
    s.v().hunt_timer = static_cast<std::uint16_t>(s.v().hunt_timer + t);
    const std::uint32_t r = s.draw();
    // The alert lapses after 4916 of time without sensing the player, or earlier by a 1 in 512
    // chance per update. The draw is made before the timer is tested, so it is spent either way.
    if ((r & 0x3FE0000) == 0 || s.v().hunt_timer >= 4916) {
      s.clear(ALERTED);
      s.v().hunt_timer = 0;
    }
  }
  haste_check(s, true);
  if (s.c().anim.status != 61 || s.has(AIRBORNE) || wall_between(w, s.slot)) {
    if (!s.has(KNOCKED)) s.c().move_speed = approach(s.c().move_speed, 2867, t / 2);
    if (s.v().timer == 0) s.v().target_heading = clear_toward(s, 10240, s.v().target_x, s.v().target_z);
    Fields& v = s.v();
    v.timer = maths::add(v.timer, t);
    if (v.timer > 12288 && (s.draw() & 0x1E0000) == 0) s.v().timer = 0;
    if (s.has(HASTE)) s.facing() = s.v().target_heading;
    else turn_if(s, s.v().target_heading, t / 8 + 1, t / 4);
  } else {
    s.v().timer = 0;
    const std::int32_t a0 = s.off(s.toward(ahead[0], ahead[1]));
    if (!s.has(KNOCKED)) s.c().move_speed = approach(s.c().move_speed, 4096 - 2 * std::abs(a0), t / 2);
    if (s.has(HASTE)) {
      s.facing() = s16(s.toward(s.v().target_x, s.v().target_z));
    } else {
      if (std::abs(a0) > t / 8 + 1) s.turn(s.toward(ahead[0], ahead[1]), t / 4);
      if (dist <= sn.near / 4) close_turns(s, a0, t / 8 + 1, t / 4);
    }
  }
  const std::int32_t a = std::abs(s.off(s.toward(ahead[0], ahead[1])));
  const auto& corve = w.corve;
  const std::int32_t h = corve.health;
  const bool locked = std::any_of(corve.holders.begin(), corve.holders.end(), [](std::int32_t e) { return e != -1; });
  // A grab needs the player free of holders, within 1228 in height, and no grab under way in the
  // group. Even then an unbiased Dimmet takes the lunge branch 1 time in 4 and a biased one 3 in
  // 4.
  const bool lunge_branch =
      (group(s) & GRAB_UNDER_WAY) != 0 || locked ||
      std::llabs(std::int64_t{corve.y} - s.c().position[1]) > 1228 ||
      (s.has(LUNGE_BIASED) ? (s.draw() & 0x60000) != 0 : (s.draw() & 0x60000) == 0);
  bool started = false;
  if (lunge_branch) {
    if (dist <= 3685 && (corve.held & 1) == 0 && (dist > 2867 || (s.draw() & 0x60000) == 0) && h >= 1 && a <= 1023) {
      start_lunge(w, s.slot);
      started = true;
    }
  } else if (within(dist, 2049, 4095) && corve.held == 0 && a <= 681 && h >= 1) {
    start_grab(w, s.slot);
    s.c().attack.phase = 1;
    started = true;
  }
  if (!started && dist < 2867) s.c().control_state = SEARCH;
  Character& c = s.c();
  // The state is read again because the lines above may have changed it. Giving up takes both the
  // player being farther than `lose` and the stored target being nearly reached: in light mode 0,
  // beyond 122880 and within 11264.
  if (c.control_state == HUNT && c.anim.status == 61 && dist > sn.lose &&
      s.to(s.v().target_x, s.v().target_z) <= sn.near / 2) {
    c.control_state = SEARCH;
  }
}

void search(const Step& s, const Senses& sn) {
  world::World& w = s.world;
  const std::int32_t d = s.to_corve();
  const std::int32_t R = sn.search_reach;
  const std::int32_t t = s.dt;
  const bool seen = sees(s, sn.search);
  const bool heard = noticed(s, d, 3276);
  if (!s.has(KNOCKED)) s.c().move_speed = approach(s.c().move_speed, s.has(PROWL) ? 1433 : 2867, t / 2);
  if (!s.has(WANDER_POINT | DETOUR)) {
    const Fields& v = s.v();
    const auto& p = s.c().position;
    const std::int64_t m = std::max(std::llabs(std::int64_t{p[0]} - v.target_x), std::llabs(std::int64_t{p[2]} - v.target_z));
    const std::uint32_t r1 = s.draw();
    // Beyond 0x4000 from the target on either axis it picks a heading at once. Nearer, it does so
    // 1 time in 512, or else 1 in 128 followed by a draw of 0 to 4095 against m / 4, which at 8192
    // passes half the time and at 0 cannot pass.
    bool choose = m > 0x4000 || (r1 & 0x3FE0000) == 0;
    if (!choose && (s.draw() & 0xFE0000) == 0) choose = ((s.draw() >> 17) & 0xFFF) < m / 4;
    if (choose) {
      const bool prowl = s.has(PROWL);
      const auto offset = [&] {
        const std::uint32_t r = s.draw();
        return prowl ? static_cast<std::int32_t>((r >> 17) & 0xFFF) - 0x800 : static_cast<std::int32_t>((r >> 17) & 0x7FFF) - 0x4000;
      };
      const std::int32_t o1 = offset(), o2 = offset();
      const auto& pos = s.c().position;
      s.v().target_heading = s16(maths::atan2(maths::sub(maths::add(s.v().target_x, o1), pos[0]),
                                              maths::sub(maths::add(s.v().target_z, o2), pos[2])));
      s.set(WANDER_POINT);
    }
  }
  if (!s.has(DETOUR) && queries::blocked_along(w, s.slot, 4096, s.facing())) {
    const std::int16_t h = queries::clear_heading_near(w, s.slot, 0x3800, s.facing());
    s.v().target_heading = h == 4096 ? s16(std::int64_t{s.facing()} + 2048) : h;
    s.set(DETOUR);
  }
  if (std::abs(s.off(s.v().target_heading)) > t / 16 + 1) s.turn(s.v().target_heading, t / 8);
  else s.clear(WANDER_POINT | DETOUR);
  if (s.has(PROWL)) {
    if ((s.draw() & 0x7FE0000) == 0) s.clear(WANDER_POINT);
    if ((s.draw() & 0x7FE0000) == 0) s.clear(DETOUR);
    if (d < 8192 && d < R && !wall_between(w, s.slot)) {
      s.clear(PROWL);
      s.set(ROUSED);
      // 20480 is past both waits below, 4096 and 10241, so a prowler just roused can start its
      // hunt on a 1 in 16 draw as soon as it senses the player.
      s.v().timer = 20480;
    }
  }
  if (s.has(ROUSED)) {
    if (seen || heard) {
      s.v().target_x = w.corve.x;
      s.v().target_z = w.corve.z;
      s.v().hunt_timer = 0;
    }
    if (seen || heard || s.has(ALERTED)) {
      if (!s.has(ALERTED)) {
        s.set(ALERTED);
        cry(w, s.slot, ALERT_CRY);
      }
      const std::int32_t timer = s.v().timer;
      const bool start = (s.has(CHASE_VARIANT) && timer > 4096 && (s.draw() & 0x1E0000) == 0) ||
                         (timer >= 10241 && (s.draw() & 0x1E0000) == 0) ||
                         ((s.draw() & 0x3E0000) == 0 && d > R / 2);
      if (start) {
        s.c().control_state = s.has(CHASE_VARIANT) ? CHASE : HUNT;
        s.clear(WANDER_POINT | DETOUR);
      } else {
        s.v().timer = maths::add(s.v().timer, t);
      }
      if (seen || heard) return;
    }
  }
  if (s.has(ALERTED)) {
    s.v().hunt_timer = static_cast<std::uint16_t>(s.v().hunt_timer + t);
    const std::uint32_t r = s.draw();
    if ((r & 0x1FFE0000) != 0 && s.v().hunt_timer < 4916) return;
    s.clear(ALERTED);
    s.v().hunt_timer = 0;
  }
}

void lunge(const Step& s) {
  Character& c = s.c();
  const std::int32_t t = s.dt;
  if (c.anim.status == 60 || c.anim.status == 61) {
    c.control_state = SEARCH;
    // Statuses 60 and 61 are those a hunt runs in, so the lunge is over, and the group's reach
    // flag set by `start_lunge` has to be given back here.
    group_clear(s, REACH_UNDER_WAY);
    return;
  }
  const std::int32_t k = s.keyframe();
  if (within(k, 62, 64)) {
    c.move_speed = 0;
  } else if (within(k, 50, 61)) {
    // Up to six turns of about t / 12: a step time of 4096 gives 341 each, 2046 in all, nearly
    // half a circle, and the loop ends early once it is within 171.
    for (int i = 0; i < 6 && std::abs(s.off(s.toward_corve())) > ((t / 3) >> 3) + 1; ++i) s.turn(s.toward_corve(), (t * 341) >> 12);
    if (!s.has(KNOCKED)) {
      const std::int32_t d = s.to_corve();
      // Holds a distance of 2867 to 3686 from the player: it closes in from farther, backs off at
      // negative speed from nearer, and brakes in between.
      if (d > 3686) c.move_speed = approach(c.move_speed, 2867, t);
      else if (d < 2867) c.move_speed = approach(c.move_speed, -2867, t);
      else c.move_speed = decay(c.move_speed, 6 * t);
    }
  } else {
    c.move_speed = decay(c.move_speed, 6 * t);
  }
}

void grab(const Step& s) {
  world::World& w = s.world;
  Character& c = s.c();
  const std::int32_t t = s.dt;
  c.shape.kind = 3;
  c.move_speed = decay(c.move_speed, (t * 3) >> 1);
  const std::int32_t d = s.to_corve();
  const std::int32_t a = std::abs(s.off(s.toward_corve()));
  const std::uint8_t st = c.anim.status;
  std::int32_t pull = a <= 511 && ((st == 69 && d > 2170) || (st == 71 && d > 1556)) ? t : 0;
  for (int i = 0; i < 3 && std::abs(s.off(s.toward_corve())) > t / 16 + 1; ++i) s.turn(s.toward_corve(), t / 8);
  const std::int32_t k = s.keyframe();
  if (s.has(HOLDING)) {
    Fields& v = s.v();
    if (st == 17) {
      v.hold_time = maths::sub(c.anim.time, 70 << 12);
      // The hold allows 41 either way of 1556. From farther out the pull closes the gap by at most
      // `t`, while from too near it steps back by the whole gap: a distance of 1400 gives -156.
      if (!within(d, 1515, 1597)) pull = std::min(d - 1556, t);
    } else if (st == 19) {
      v.hold_time = maths::sub(c.anim.time, 83 << 12);
      if (!within(d, 2129, 2211)) pull = std::min(d - 2170, t);
    } else {
      v.hold_time = 0;
    }
    s.facing() = s16(s.toward_corve());
    if (w.corve.hold_id == -1) {
      group_clear(s, GRAB_UNDER_WAY);
      c.control_state = STAGGER;
      v.from_keyframe = st;
      c.anim.status = 20;
      s.set(DOWNED);
      s.clear(HOLDING);
      c.shape.kind = 3;
    } else {
      v.timer = maths::add(v.timer, t);
      // The hold starts with the timer at 4096, so the first bite comes after a little over 2048.
      // Each bite restarts it at 0 to 2047, which spaces the later ones by roughly 4097 to 6144.
      if (v.timer > 6144) {
        const auto& kinds = w.data->tables.attack_kinds;
        if (kinds.size() <= 50) {
          world::stop(w, "the ashling's hold reads attack kind 50, past the game's attack table");
          return;
        }
        const std::uint32_t r = s.draw();
        // 64 bits: a large attack damage overflows 32.
        const std::int64_t bite = std::int64_t{kinds[50].damage} * (85 + ((r >> 17) & 31)) * 4096 / 100;
        w.corve.damage = s32(std::int64_t{w.corve.damage} + bite);
        s.v().timer = static_cast<std::int32_t>((s.draw() >> 17) & 0x7FF);
      }
    }
  } else if (!within(k, 472, 476)) {
    if (st == 19 || st == 17 || d > 8192) {
      // Both flags must go when the reach fails. Left set, the grab flag would keep the whole
      // group to lunging.
      group_clear(s, GRAB_UNDER_WAY | REACH_UNDER_WAY);
      c.control_state = STAGGER;
      s.set(DOWNED);
      s.v().from_keyframe = st == 69 || st == 18 ? 19 : st == 71 || st == 16 ? 17 : st;
      c.anim.status = 72;
      c.shape.kind = 3;
    }
  } else {
    if (t != 0 && s.in_play()) {
      const auto table = dimmet::table(w);
      if (!table) return;
      combat::Attack& at = c.attack;
      at.kind = 49;
      at.shots_left = 100;
      at.yaw = static_cast<std::uint16_t>(s.facing());
      at.from_vertical = 1024;
      // `attack_height` is what `update_shape` last wrote, which in statuses 69 and 71 follows the
      // shape just blended.
      at.origin = {c.position[0], maths::add(c.position[1], s.v().attack_height), c.position[2]};
      // The reaching statuses 69 and 71 are odd. Phase 1 is entered once and its progress then
      // runs on across updates; an even status winds the attack back to its start.
      if (c.anim.status & 1) {
        if (at.phase == 0) {
          at.phase = 1;
          at.shots_fired = 0;
          at.progress = 0;
        }
      } else {
        at.phase = 0;
        at.shots_fired = 0;
        at.progress = 0;
      }
      combat::check_attack(w, nullptr, true, s.slot, false, *table);
    }
    // Read after `check_attack`, so a hold gained there is taken up in the same update. The reach
    // flag goes, but the grab flag stays until the hold ends.
    if (w.corve.hold_id != -1) {
      s.set(HOLDING);
      group_clear(s, REACH_UNDER_WAY);
      cry(w, s.slot, GRAB_CRY);
      s.v().timer = 4096;
    }
  }
  if (t != 0) {
    const maths::Sines sines = w.data->tables.sine;
    s.v().step_x = s16((std::int64_t{pull} * maths::sin(sines, s.facing())) >> 12);
    s.v().step_z = s16((std::int64_t{pull} * maths::cos(sines, s.facing())) >> 12);
  }
}

void flinch(const Step& s) {
  if (!s.has(KNOCKED)) s.c().move_speed = decay(s.c().move_speed, (s.dt * 3) >> 1);
  if (s.c().anim.status == 55 && (s.draw() & 0x60000) == 0 && !s.has(KNOCKED)) start_hunt(s);
}

void rise(const Step& s, const Senses& sn) {
  world::World& w = s.world;
  Character& c = s.c();
  const std::int32_t t = s.dt;
  c.flags &= static_cast<std::uint16_t>(~WEAKENED);
  if (!s.has(KNOCKED)) c.move_speed = decay(c.move_speed, (t * 3) >> 1);
  c.move_speed = decay(c.move_speed, (t * 3) >> 1);
  const std::int32_t k = s.keyframe();
  if (within(k, 110, 116)) slide(s, 1228, 0x7000, 0);
  else if (within(k, 117, 120)) slide(s, 1228, 0x4000, 0);
  else if (within(k, 121, 123)) slide(s, 409, 0x4000, 0);
  if (s.has(RISING) && (within(k, 121, 128) || within(k, 149, 157) || within(k, 163, 175))) s.clear(RISING);
  if (s.c().anim.status == 55 && (s.draw() & 0x60000) == 0) start_hunt(s);
  // The division rounds down, so a noise of 20 carries to a distance of 5119, where 5119 / 256 is
  // 19.
  if (sees(s, sn.rise) || s.to_corve() / 256 < w.corve.noise) {
    s.v().target_x = w.corve.x;
    s.v().target_z = w.corve.z;
  }
}

// One row of the stagger's slide: the first that matches is taken.
struct Slide {
  std::int32_t status;  // -1 any
  std::int32_t from, to;  // keyframes, -1 any
  std::int32_t h, a, b;  // h -1: 0x8000 less 4096 × the to-keyframe
};
// Status 48 comes first so that its row wins over those that match by keyframe alone. An `h` of -1
// depends on where the blend leads: to-keyframe 3 gives 32768 - 12288 = 20480. An `a` of 2048
// slides backwards, 0 forwards.
constexpr Slide SLIDES[] = {
    {48, -1, -1, 4096, 2048, 614},    {-1, 395, 402, -1, 2048, 4096},   {-1, 407, 412, 20480, 0, 2048},
    {-1, 0, 3, 0x4000, 2048, 409},    {-1, 9, 17, 0x9000, 2048, 1228},  {-1, 4, 6, 0x3000, 2048, 1638},
    {-1, 20, 23, 20480, 0, 409},      {-1, 27, 32, 0x6000, 0, 1228},    {21, 96, 100, 20480, 2048, 819},
    {91, 159, 167, 0x8000, 2048, 1228},
};

void stagger(const Step& s, std::int32_t low_health) {
  world::World& w = s.world;
  Character& c = s.c();
  if (c.health < low_health) c.flags |= WEAKENED;
  s.set(DOWNED);
  if (!s.has(KNOCKED)) c.move_speed = decay(c.move_speed, (s.dt * 3) >> 1);
  const std::int32_t k = s.keyframe();
  for (const Slide& sl : SLIDES) {
    if (sl.status >= 0 && sl.status != c.anim.status) continue;
    if (sl.from >= 0 && !within(k, sl.from, sl.to)) continue;
    slide(s, sl.b, sl.h >= 0 ? sl.h : 0x8000 - 4096 * std::int64_t{s.v().to_keyframe}, sl.a);
    break;
  }
  const std::uint8_t st = s.c().anim.status;
  if (st != 35 && st != 37 && st != 53) return;
  Character& l = s.c();
  if (l.health == 0 && l.move_speed == 0) {
    l.anim.status = st == 35 ? 38 : st == 37 ? 40 : 42;
    l.control_state = DEAD;
    bool kept = false;
    if (w.save.difficulty == 1) {
      const std::uint32_t r = s.draw();
      // The mask leaves ten bits, the multiples of 32 from 0 to 32736. Of these 1024 values 307
      // lie below 9817, so about 30 percent are kept and the rest strike the spawn mark.
      kept = (((r >> 17) ^ (r >> 16)) & 0x7FE0) < 9817;
    }
    if (!kept) strike_spawn_mark(w, l.spawn_point);
  } else if (l.health > low_health) {
    if ((s.draw() & 0xE0000) == 0 && !s.has(KNOCKED)) {
      l.anim.status = st == 35 ? 24 : st == 37 ? 26 : 22;
      l.control_state = RISE;
      s.set(RISING);
      s.clear(DOWNED);
    }
  }
}

void dead(const Step& s, const PlaceRules& rules) {
  world::World& w = s.world;
  Character& c = s.c();
  if (!s.has(KNOCKED)) c.move_speed = decay(c.move_speed, (s.dt * 3) >> 1);
  if (c.health == 0) {
    c.flags &= static_cast<std::uint16_t>(~WEAKENED);
    const auto& target = w.corve.target;
    // Health stays at 0 while the player's target is still this body. Once the target is gone or
    // is another, -1 marks the death as dealt with, and this block does not run again.
    if (!(target.present != 0 && target.id == c.id)) {
      c.health = -1;
      c.shape.kind = 0;
    }
  }
  const std::uint8_t st = c.anim.status;
  if (c.move_speed == 0 && !s.has(AIRBORNE | POOLED) && (st == 67 || st == 65 || st == 63)) {
    // Group 1 under the body lying in 63, 2 in 65; 67 lays none.
    if (!rules.fourth && st != 67) effects::blood::pools_under(w, s.slot, st == 63 ? 1 : 2, 3);
    s.set(POOLED);
  }
  if (rules.fourth && s.has(POOLED)) {
    Character& f = s.c();
    // At a step time of 4096 the fade grows by 1024, so starting from 0 the fifth update passes
    // 4096 and sets `kind` to 0. Where this rule holds no pools are laid, and POOLED serves just
    // to start the fade.
    f.fade = s16(std::int64_t{f.fade} + s.dt / 4);
    if (f.fade > 4096) f.kind = 0;
  }
}

void ambush(const Step& s, const Senses& sn) {
  world::World& w = s.world;
  const std::int32_t d = s.to_corve();
  if (!sees(s, sn.ambush) && !noticed(s, d, 4096)) return;
  s.v().target_x = w.corve.x;
  s.v().target_z = w.corve.z;
  if (d <= 4914 && s.off(s.toward_corve()) != 2048) {
    start_hunt(s);
    s.set(ALERTED);
    cry(w, s.slot, ALERT_CRY);
  }
}

void scripted_death(const Step& s) {
  world::World& w = s.world;
  Character& c = s.c();
  // Step 1 is answered with 2 and step 3 with 4, so each is acted on once. Steps 1 and 3 are not
  // set here and have to come from the caller's side.
  if (c.state_step == 1) {
    c.state_step = 2;
    c.anim.status = 30;
  }
  if (c.anim.time > 0xD3000 && !s.has(DEATH_CRIED)) {
    cry(w, s.slot, PAIN_CRY);
    s.c().health = -1;
    s.set(DEATH_CRIED);
  }
  Character& l = s.c();
  if (l.state_step == 3) {
    l.state_step = 4;
    l.anim.status = 95;
    l.anim.time = 294 << 12;
    l.anim.keyframe = 294;
    if (l.health != -1) {
      effects::blood::spill_on(w, 1, 1, 575037, -2252, 93224, 3, 3);
      s.c().health = -1;
      // The jump to keyframe 294 is past the 0xD3000 tested above, which is keyframe 211, so
      // without this flag the next update would cry out for a body already dead.
      s.set(DEATH_CRIED);
    }
  }
}

}  // namespace

void control(world::World& world, std::size_t slot, std::int32_t low_health) {
  if (!in_list(world, slot)) return;
  const Step s{world, slot, world.clock.delta_time};
  if (s.dt == 0) return;  // the prediction divides by the step time
  Character& c = s.c();
  if (s.has(ALERTED)) c.flags |= ALERT;
  if (c.anim.status != 15 && c.anim.status != 69 && c.anim.status != 71) c.attack.phase = 0;
  // The first Dimmet updated in a frame predicts for the whole group. A second run in the same
  // frame would push a move of zero into the history and spoil the speeds.
  if (!world.frame_flags.has(flag_words::frame::DIMMETS_PREDICTED)) {
    world.frame_flags.set(flag_words::frame::DIMMETS_PREDICTED);
    predict(world, s.dt);
  }
  const PlaceRules rules = PlaceRules::of(world.map.name);
  const Senses sn = senses(world, rules);
  switch (s.c().control_state) {
    case CHASE: if (rules.first) chase(s); break;
    case HUNT: if (!rules.first) hunt(s, sn); break;
    case SEARCH: search(s, sn); break;
    case LUNGE: lunge(s); break;
    case GRAB: grab(s); break;
    case FLINCH: flinch(s); break;
    case RISE: rise(s, sn); break;
    case STAGGER: stagger(s, low_health); break;
    case DEAD: dead(s, rules); break;
    case AMBUSH: ambush(s, sn); break;
    case SCRIPTED_DEATH: scripted_death(s); break;
    default: break;
  }
}

void start_grab(world::World& world, std::size_t slot) {
  if (!in_list(world, slot)) return;
  const Step s{world, slot, world.clock.delta_time};
  Character& c = s.c();
  c.control_state = GRAB;
  // Facings within a quarter turn of each other mean the player is being taken from behind, which
  // chooses 70 over 68.
  c.anim.status = std::abs(steering::signed_angle(world.corve.angles[1] - c.rotation[1])) <= 1024 ? 70 : 68;
  s.v().from_keyframe = s16(s.keyframe() - 477);
  world.chars.dimmets.group_flags |= GRAB_UNDER_WAY | REACH_UNDER_WAY;
}

void start_lunge(world::World& world, std::size_t slot) {
  if (!in_list(world, slot)) return;
  const Step s{world, slot, world.clock.delta_time};
  s.c().control_state = LUNGE;
  world.chars.dimmets.group_flags |= REACH_UNDER_WAY;
  cry(world, slot, LUNGE_CRY);
  Character& c = s.c();
  Fields& v = s.v();
  const std::int32_t k = s.keyframe();
  if (within(k, 493, 504)) {
    c.anim.status = 75;
    v.from_keyframe = 29;
    v.to_keyframe = 0;
  } else {
    c.anim.status = 14;
    v.from_keyframe = s16(k - 477);
    // At keyframe 485 the from-row is 8 and the to-row 2, so `pick` blends row 8 of from_477 into
    // row 2 of from_50 for status 14.
    v.to_keyframe = within(k, 478, 481) ? 1 : within(k, 482, 487) ? 2 : within(k, 488, 490) ? 3 : within(k, 491, 492) ? 4 : 0;
  }
}

}  // namespace game::chars::dimmet
