/*
 * Runs the upper body while a weapon is raised, in states 19 to 26. aim_start enters from a
 * following state, through 21 without a target or 22 with one. States 19 and 20 are the resting
 * points, without and with a target; from them aim_control starts a strike, a reload or the
 * lowering. State 23 turns to another target and leads back to 20 or straight into the strike. The
 * handlers talk through upper_state, the flags and upper_started, which must be cleared before a
 * new animation can be chosen.
 */
#include "game/src/corve/weapon_use.hpp"

#include <algorithm>
#include <cstdlib>

#include "game/src/combat.hpp"
#include "game/src/corve.hpp"
#include "game/src/corve/aim.hpp"
#include "game/src/corve/sounds.hpp"
#include "game/src/corve/upper_weapon.hpp"
#include "game/src/maths.hpp"
#include "game/src/world.hpp"

namespace game::corve::weapon_use {

namespace {

using upper_body::Next;

// FIRED and SOUNDED are one-time marks within an animation, cleared when it ends. CONFIRMED and
// FIRE_AFTER_TURN carry a decision of aim_control into later steps: the first sends a finished
// strike back to state 20, the second lets a turn end in a strike.
constexpr std::uint32_t CONFIRMED = 0x1, FIRED = 0x2, SOUNDED = 0x4, UNDER_WAY = 0x40, TURNED_NEW = 0x100,
                        FIRE_AFTER_TURN = 0x200, WEAPON_STAND = 0x400, NOT_READY = 0x800, SWITCHING = 0x1000;
constexpr std::int16_t LEVEL = 1024;

// The follow-up window of each hand weapon: keyframes from (inclusive) to (exclusive).
constexpr std::int32_t FOLLOW_FROM[8] = {613, 642, 568, 0, 642, 624, 612, 618};
// Indexed by weapon number. Weapon 0 accepts keyframes 613 to 618; the equal ends of weapons 2 and
// 3 give an empty window.
constexpr std::int32_t FOLLOW_TO[8] = {619, 648, 568, 0, 648, 630, 619, 625};

std::int32_t weapon_of(const world::World& world) { return world.held.weapon; }

records::tables3d::WeaponKeyframes entry(const Corve& c, std::int64_t i) {
  // An index outside the list yields a default record, so entry numbers computed from the weapon's
  // info cannot read past it.
  if (i < 0 || i >= static_cast<std::int64_t>(c.weapon.keyframes.size())) return {};
  return c.weapon.keyframes[static_cast<std::size_t>(i)];
}

void choose(Corve& c, std::int32_t s) {
  if (c.upper_started != 0) return;
  c.upper_anim.status = s;
  c.upper_started = 1;
}

// Keyframe and time must move together; time has 12 fraction bits, so keyframe 588 is time
// 2408448.
void jump(anim::playback::AnimState& a, std::int32_t k) {
  a.keyframe = k;
  a.time = maths::shl(k, 12);
}

// The direction of the character with that id from the player; 0 when gone.
std::int32_t direction(const world::World& world, std::int32_t id) {
  const auto slot = aim::slot_with(world, id);
  if (!slot) return 0;
  const auto& c = world.corve;
  const aim::Point p = aim::aim_point(world.chars.slots[*slot]);
  return maths::atan2(maths::sub(p[0], c.x), maths::sub(p[2], c.z)) & 0xFFF;
}

aim::Found pick(world::World& world, std::int32_t range, std::int32_t reach, std::int32_t ordering) {
  return aim::pick_target(world, world.corve.aim.hand, static_cast<std::uint16_t>(range),
                          static_cast<std::uint32_t>(reach), ordering);
}

void found(Corve& c, const aim::Found& f, bool target) {
  c.aim.aim_found = f.found ? 1 : 0;
  c.aim.aim_id = f.id;
  if (target) c.target = {f.found ? 1 : 0, f.id};
}

void arm(world::World& world) {
  auto& phase = world.combat.attack.phase;
  // A phase already running is left alone, so calling this every step does not restart the attack.
  if (phase <= 0) phase = 1;
}

void lower_to(Corve& c, std::int32_t from, std::int32_t to) {
  // Legs in another state are not touched, so moving legs keep their own animation.
  if (c.lower_state != from) return;
  c.lower_state = to;
  c.lower_step = c.lower_started = 0;
}

// The aim is dropped back to the raised weapon without a target.
void drop_aim(Corve& c) {
  c.flags &= ~SWITCHING;
  c.lower_started = 0;
  c.aim.pitch = LEVEL;
  c.target.present = 0;
  c.control_state = 0;
  c.upper_state = 19;
  c.upper_started = 0;
}

// With the weapon-control option clear the pad's words are spent on the aim.
void spend_inputs(world::World& world) {
  if (world.options.weapon_control != 0) return;
  auto& c = world.corve;
  c.aim_input = c.side_a_presses = c.side_b_presses = c.turn_left = c.turn_right = 0;
  c.side_a = c.side_b = c.attack_history = c.attack_held = c.attack_tap = 0;
  c.forward = c.back = c.run = 0;
  c.any_press = c.run_or_attack_press = 0;
}

// Matches items 160 to 191, which are weapon numbers 32 to 63 with the 0x80 bit set.
bool is_gun_item(std::uint8_t item) { return (item >> 5) == 5; }

// Writes the held gun's counts into every slot of its item and its ammunition.
void write_counts(world::World& world, std::int32_t w) {
  for (auto& s : world.save.items) {
    // For weapon 32 these are items 160 and 192. The gun's item takes count, the rounds in the
    // gun; the ammunition item takes loaded, which by its use in reload is the reserve.
    if (s.item == w + 128) s.count = world.held.count;
    if (s.item == w + 160) s.count = world.held.loaded;
  }
}

// The hit window of a blow or shot: the weapon's attack kind from the row of status s.
void window(world::World& world, std::int32_t weapon, std::int32_t s) {
  auto& c = world.corve;
  const auto& kinds = world.data->tables.attack_kinds;
  std::int32_t start = 0, length = 0;
  if (weapon >= 0 && static_cast<std::size_t>(weapon) < kinds.size()) {
    start = kinds[static_cast<std::size_t>(weapon)].hit_start;
    length = kinds[static_cast<std::size_t>(weapon)].hit_length;
  }
  const StatusRow* row = row_of(c, s);
  // The table's start is relative to the status row. A row starting at 600 with start 5 and length
  // 3 gives 605 to 608, and strike counts both ends as inside. An unknown weapon adds nothing to
  // the row's start.
  c.aim.attack_from = (row ? row->start_keyframe : 0) + start;
  c.aim.attack_to = c.aim.attack_from + length;
}

void state_19(world::World& world) {
  auto& c = world.corve;
  const std::int32_t w = weapon_of(world);
  c.target.present = 0;
  c.flags &= ~UNDER_WAY;
  c.aim_heading = static_cast<std::uint16_t>(c.heading());
  // With the motor running, the attack stays armed and status 68 is chosen; with it stopped, the
  // pose is pinned to the last keyframe of status 57 on every step.
  if (w == 2 || w == 5) {
    if (c.motor_timer != 0) {
      arm(world);
      choose(c, 68);
    } else {
      const StatusRow* row = row_of(c, 57);
      c.upper_anim.status = 57;
      jump(c.upper_anim, row ? row->end_keyframe : 0);
    }
  } else if (w >= 32) {
    // An attack pressed before the gun has reached status 57 or 69 is remembered in NOT_READY, and
    // strike then picks a different attack animation.
    if (c.upper_anim.status == 57 || c.upper_anim.status == 69) {
      c.flags &= ~NOT_READY;
    } else if (c.attack_held != 0 || c.attack_tap != 0) {
      c.flags |= NOT_READY;
    } else {
      c.flags &= ~NOT_READY;
      choose(c, 68);
    }
  }
}

Next state_20(world::World& world) {
  auto& c = world.corve;
  const bool dark = world.combat.dark;
  c.aim.aim_timer = maths::add(c.aim.aim_timer, world.clock.delta_time);
  c.flags &= ~UNDER_WAY;
  const std::int32_t s = c.upper_anim.status, k = c.upper_anim.keyframe;
  // Only at one of these final keyframes may a turn input switch targets; elsewhere aim_count
  // measures the steps spent out of rest.
  const bool rests = (s == 59 && k == entry(c, 1).last) || (s == 61 && k == entry(c, 2).last) ||
                     (s == 65 && k == entry(c, 4).last);
  if (rests) {
    c.aim.aim_count = 0;
    if (c.turn_left != 0 || c.turn_right != 0) {
      c.flags &= ~(UNDER_WAY | FIRE_AFTER_TURN);
      c.aim.switch_pitch = c.aim_pitch;
      const auto f = pick(world, dark ? 1365 : 2730, dark ? 0x3000 : 0xA000, c.turn_right != 0 ? 1 : 2);
      // The target itself is written further down, because drop_aim clears it when nothing is
      // found.
      found(c, f, false);
      if (f.found) {
        c.upper_state = 23;
        c.flags |= SWITCHING;
        c.upper_started = 0;
      } else {
        drop_aim(c);
        c.attack_held = c.attack_tap = 0;
        if (c.lower_state == 34) {
          c.lower_state = 20;
          c.lower_step = 0;
        }
      }
      c.target = {f.found ? 1 : 0, f.id};
      c.upper_step = 1;
      return Next::Tail;
    }
  } else {
    c.aim.aim_count = maths::add(c.aim.aim_count, 1);
  }
  std::optional<std::size_t> slot;
  if (c.target.present) slot = aim::slot_with(world, c.target.id);
  aim::Point P{};
  if (slot) P = world.chars.slots[*slot].position;
  aim::Found f{c.target.present != 0, c.target.id};
  // The first step only records where the target stands. Later steps search again only when the
  // target is gone, or it or the player has moved.
  if (c.upper_step == 0) {
    c.aim.target_place = P;
  } else if (!slot || P != c.aim.target_place || std::array<std::int32_t, 3>{c.x, c.y, c.z} != c.previous) {
    f = pick(world, dark ? 284 : 568, dark ? 0x3000 : 0xA000, 0);
    if (slot) c.aim.target_place = P;
  }
  // The aim survives only if the search returns the same creature. A different one ends the aim
  // instead of taking it over; changing targets is left to the turn inputs and the attack.
  if (f.found && c.target.present && c.target.id == f.id) {
    c.aim_heading = static_cast<std::uint16_t>(direction(world, f.id));
  } else {
    drop_aim(c);
  }
  c.upper_step = 1;
  return Next::Tail;
}

Next raise(world::World& world, sounds::Sinks& sinks) {
  auto& c = world.corve;
  const std::int32_t w = weapon_of(world);
  c.aim_heading = static_cast<std::uint16_t>(c.heading());
  // Taken before choose runs, so the motor cannot start in the same step in which the raise
  // animation is picked.
  const bool chosen_before = c.upper_started != 0;
  const bool motor = w == 2 || w == 5;
  choose(c, motor ? (c.motor_timer != 0 ? 66 : 56) : w == 33 ? 58 : 56);
  const std::int32_t k = c.upper_anim.keyframe;
  if (motor) {
    // Weapon 2 starts its motor 9 keyframes into the range, weapon 5 after 5. SOUNDED keeps the
    // start from repeating on later keyframes.
    if (chosen_before && c.upper_anim.status == 57 && k >= entry(c, 0).first + (w == 2 ? 9 : 5) &&
        (c.flags & SOUNDED) == 0) {
      c.motor_timer = 0x3C000;
      combat::WorldSound sound(world);
      combat::weapons::step_motor_sounds(world, &sound, w, 0);
      c.noise = 64;
      c.flags |= SOUNDED;
    }
    const bool end0 = k == entry(c, 0).last;
    if (end0 || k == entry(c, 5).last) {
      if (end0 && w == 2) {
        combat::WorldSound sound(world);
        combat::weapons::set_weapon_loop(world, &sound, 3, world.combat.motor_level, world.combat.motor_pitch);
        world.combat.motor_flags |= 4;
      }
      c.upper_state = 19;
      // Clearing upper_started lets state 19 choose its own status next step. The other weapons
      // leave it set below, so the status the raise ended on stays in place.
      c.upper_step = c.upper_started = 0;
      c.flags &= ~SOUNDED;
      if (c.motor_timer != 0) world.combat.attack.phase = 1;
    }
    return Next::Tail;
  }
  (void)sinks;
  if (k == entry(c, 1).last || k == entry(c, 0).last) {
    c.upper_state = 19;
    return Next::Kick;
  }
  return Next::Tail;
}

// The aim start's target choice for a gun.
aim::Found gun_pick(world::World& world) {
  const bool dark = world.combat.dark;
  if (world.options.auto_aim) return pick(world, 0x238, dark ? 0x3000 : 0xA000, 0);
  return pick(world, dark ? 0xE66 : 0x3000, dark ? 0x2199 : 0x7000, 4);
}

// State 22 searches for its target again on each step, while 23 keeps the one it was given.
// Without auto aim the whole body turns; with it only the aim heading moves. Either way the state
// ends only when the turn is done and the keyframe has reached the end of entry 4.
Next turn_to_target(world::World& world) {
  auto& c = world.corve;
  const std::int32_t u = c.upper_state;
  if (u == 22) found(c, gun_pick(world), true);
  c.special_row = 1;
  c.aim.aim_count = maths::add(c.aim.aim_count, 1);
  spend_inputs(world);
  c.upper_step = static_cast<std::uint8_t>(c.upper_step + 1);
  choose(c, u == 22 ? 64 : 58);
  if (!c.target.present) {
    c.aim.pitch = LEVEL;
    c.control_state = 0;
    c.upper_state = 19;
    c.flags &= ~SWITCHING;
    c.upper_step = c.upper_started = 0;
    return Next::Tail;
  }
  const std::int32_t D = direction(world, c.target.id), E = entry(c, 4).last;
  const std::int32_t dt = world.clock.delta_time;
  if (!world.options.auto_aim) {
    if ((c.upper_anim.status == 59 || c.upper_anim.status == 65) && c.upper_anim.keyframe == entry(c, 1).last) {
      c.angles[1] = static_cast<std::int16_t>(D);
    }
    // The turn speeds up as upper_step grows: with dt 10 it is 150 at step 1 and 270 at step 5,
    // capped at 4095.
    c.turn = std::clamp(dt * (3 * c.upper_step + 12), 0, 4095);
    const std::int32_t d = maths::wrap_angle(D - c.heading());
    // Within 127 units the heading snaps to the target, so the turn cannot swing back and forth
    // across it.
    if (d >= -127 && d <= 127) {
      c.angles[1] = static_cast<std::int16_t>(D);
      c.turn = 0;
      c.aim_heading = static_cast<std::uint16_t>(D);
    } else {
      if (d < -127) c.turn = -c.turn;
      c.aim_heading = static_cast<std::uint16_t>(c.heading());
      return Next::Tail;
    }
  } else {
    const std::int32_t s = std::clamp(15 * dt, 0, 4095);
    const std::int32_t e = maths::wrap_angle(D - c.aim_heading);
    if (e > 128) {
      c.aim_heading = static_cast<std::uint16_t>((c.aim_heading + (s >> 4)) & 0xFFF);
      return Next::Tail;
    }
    if (e < -128) {
      // This side rounds up and the other down: with dt 10, s is 150, which moves the heading by
      // 10 here and by 9 there.
      c.aim_heading = static_cast<std::uint16_t>((c.aim_heading - (s + 15) / 16) & 0xFFF);
      return Next::Tail;
    }
    // The aim may stand at most 384 units off the body: with the body at 1000 and the target at
    // 1600, it is set to 1384.
    const std::int32_t off = std::clamp(maths::wrap_angle(D - c.heading()), -384, 384);
    c.aim_heading = static_cast<std::uint16_t>(c.heading() + off);
  }
  if (u == 23) c.flags |= TURNED_NEW;
  else c.flags &= ~TURNED_NEW;
  if (c.upper_anim.keyframe == E) {
    // The attack press that caused this turn was remembered, so the strike follows without passing
    // through state 20.
    if (c.flags & FIRE_AFTER_TURN) {
      c.upper_state = 25;
      lower_to(c, 20, 34);
      c.flags &= ~FIRE_AFTER_TURN;
    } else {
      c.upper_state = 20;
    }
    c.upper_step = c.upper_started = 0;
  }
  return Next::Tail;
}

void lowering(world::World& world) {
  auto& c = world.corve;
  // The low four bits of entries name the keyframe range of the lowering and the bits above them
  // that of the attack: 0x73 gives 3 here and 7 in strike.
  c.special_row = c.weapon.info.entries & 0xF;
  choose(c, c.weapon.info.anim_stop_aiming);
  c.aim_heading = static_cast<std::uint16_t>(c.heading());
  const auto e = entry(c, static_cast<std::int64_t>(c.special_row));
  const std::int32_t k = c.upper_anim.keyframe, l = c.lower_state;
  const bool legs_run = l == 2 || l == 7 || l == 8;
  // Lowering is over at the first keyframe of its range. With the legs in state 2, 7 or 8, any
  // keyframe up to the last is enough, so the arms rejoin the legs early.
  const bool ends = legs_run ? (k == e.first || k <= e.last) : k == e.first;
  if (!ends) return;
  // These pairs agree with leg_map; other leg states pass through 0, from where stand picks the
  // matching state.
  if (l == 2) c.upper_state = 2;
  else if (l == 7) c.upper_state = 6;
  else if (l == 8) c.upper_state = 7;
  else c.upper_state = 0;
  if (l == 0) c.lower_step = c.lower_started = 0;
  c.upper_step = c.upper_started = 0;
  c.target.present = 0;
}

// The first step, with upper_step at 0, fixes the variant, the keyframe range and the hit window.
// Later steps keep the aim, release the blow or shot inside the window, and settle into 19 or 20
// at the range's last keyframe.
Next strike(world::World& world, sounds::Sinks& sinks) {
  auto& c = world.corve;
  auto& held = world.held;
  const std::int32_t w = held.weapon;
  const bool gun = w >= 32;
  const bool dark = world.combat.dark;
  const std::int32_t dt = world.clock.delta_time;
  const auto& info = c.weapon.info;
  const std::int32_t n = info.entries >> 4;
  if (c.control_state == 1) {
    c.aim.aim_timer = maths::add(c.aim.aim_timer, dt);
    spend_inputs(world);
  }
  const bool held_blow = !gun && w != 2 && c.attack_held != 0;
  if (c.upper_step == 0) {
    c.aim.follow_up = 0;
    c.flags &= ~(FIRED | UNDER_WAY);
    const std::int32_t h = info.anim_attack_hold;
    std::int32_t s = h, e = n;
    if (!gun) {
      // Range i belongs to status 57 + 2i, so status and entry must shift together. From status 63
      // and entry 3, a held blow takes 59 and 1, and aim_walk 1 takes 65 and 4.
      if (held_blow) s = h - 4, e = n - 2;
      else if (w == 2 && c.aim_walk == 1) s = h + 2, e = n + 1;
      else if (w == 2 && c.aim_walk == -1) s = h + 4, e = n + 2;
      c.aim.attack_mode = held_blow ? 1 : 0;
      // The tens digit of the weapon number carries the variant while the blow lasts: weapon 4
      // becomes 14 when held and 24 as a follow-up. Code that reads held.weapon meanwhile must
      // expect this, and the end of the blow strips it again.
      held.weapon = static_cast<std::int8_t>(w % 10 + 10 * c.aim.attack_mode);
    } else {
      c.aim.attack_mode = 0;
    }
    c.aim.attack_status = s;
    c.special_row = static_cast<std::uint8_t>(e);
    c.upper_step = 1;
    window(world, held.weapon, s);
  }
  const std::int32_t now = held.weapon;  // the blow's variant
  if (gun && c.target.present) {
    if (world.options.auto_aim) {
      c.aim_heading = static_cast<std::uint16_t>(direction(world, c.target.id));
    } else {
      const auto f = pick(world, 0x238, dark ? 0x3000 : 0xA000, 0);
      const auto closer = aim::closer_target(world, c.aim.hand, f.found ? 1 : 0, f.id);
      if (closer.found) {
        c.aim.aim_found = 1;
        c.aim.aim_id = closer.id;
        c.aim.closer_heading = closer.heading;
        c.aim.closer_pitch = closer.pitch;
      }
      if (f.found) {
        // The aim follows the target only while the search still returns it; otherwise it falls
        // back to the body's heading.
        c.aim_heading =
            static_cast<std::uint16_t>(c.target.id == f.id ? direction(world, c.target.id) : c.heading());
      } else {
        if ((c.aim.aim_found & 1) == 0) c.aim.closer_heading = c.aim.closer_pitch = -1;
        c.aim_heading = static_cast<std::uint16_t>(c.heading());
      }
    }
    choose(c, 60);
  } else {
    c.aim.pitch = LEVEL;
    c.aim_heading = static_cast<std::uint16_t>(c.heading());
    if (!gun && c.target.present && !world.options.auto_aim) {
      const std::int32_t r = dark ? 0x1000 : 0x3000;
      // Hand weapons get a turn toward the target during the blow, but only if a fresh search
      // still picks that target.
      const auto f = pick(world, r, r, 5);
      if (f.found && f.id == c.target.id) {
        const std::int32_t D = direction(world, c.target.id);
        const std::int32_t d = maths::wrap_angle(D - c.heading());
        c.turn = d < 0 ? -15 * dt : 15 * dt;
        if (d >= -127 && d <= 127) {
          c.angles[1] = static_cast<std::int16_t>(D);
          c.aim_heading = static_cast<std::uint16_t>(D);
          c.turn = 0;
        }
      }
    }
    const std::int32_t a = info.anim_attack;
    // The offsets below match those used for the hold status on the first step, so the animation
    // and its hit window stay paired.
    if (gun) choose(c, (c.flags & NOT_READY) ? a - 12 : a);
    else if (c.aim.attack_mode == 1) choose(c, a - 4);
    else if (w == 2 && c.aim_walk == 1) choose(c, a + 2);
    else if (w == 2 && c.aim_walk == -1) choose(c, a + 4);
    else choose(c, a);
  }
  const std::int32_t k = c.upper_anim.keyframe;
  const bool inside = c.aim.attack_from <= k && k <= c.aim.attack_to;
  const std::array<std::int32_t, 3> place{c.x, c.y, c.z};
  if (!gun && (now % 10 == 2 || now % 10 == 5)) {
    // A running motor arms the attack on each step. Without it, the weapon gets a single attack
    // per blow, inside the window, with SOUNDED as the mark.
    if (c.motor_timer != 0) {
      arm(world);
      c.noise = 64;
    } else if (inside && (c.flags & SOUNDED) == 0) {
      world.combat.attack.phase = 1;
      c.flags |= SOUNDED;
    }
  } else if (!gun) {
    if (inside && (c.flags & SOUNDED) == 0) {
      world.combat.attack.phase = 1;
      sinks.play_at(info.attack_sound, place, 128, 0);
      c.noise = 64;
      c.flags |= SOUNDED;
    }
    if (k > c.aim.attack_to) c.flags &= ~SOUNDED;
  } else if (inside && (c.flags & FIRED) == 0) {
    // Set before the count is looked at, so an empty gun also clicks only once per attack.
    c.flags |= FIRED;
    if (held.count > 0) {
      world.combat.attack.phase = 1;
      // Weapon 35 needs a count above zero but does not spend any here.
      if (w == 35) {
        sinks.play_at(info.attack_sound, place, 48, 0);
      } else {
        // The held count and the save slot go down together, so the saved item stays in step with
        // the gun.
        held.count = static_cast<std::uint8_t>(held.count - 1);
        if (held.slot >= 0 && static_cast<std::size_t>(held.slot) < world.save.items.size()) {
          auto& slot = world.save.items[static_cast<std::size_t>(held.slot)];
          slot.count = static_cast<std::uint8_t>(slot.count - 1);
        }
        sinks.play_at(info.attack_sound, place, 128, 0);
      }
      c.noise = 200;
    } else {
      sinks.play_at(info.empty_sound, place, 128, 0);
      c.noise = 32;
      // An empty gun skips to three keyframes before the end, for example 617 when the range ends
      // at 620. Standing legs jump along to stay level with the arms.
      const std::int32_t j = entry(c, static_cast<std::int64_t>(c.special_row)).last - 3;
      jump(c.upper_anim, j);
      if (c.lower_state == 20) jump(c.lower_anim, j);
    }
  }
  const std::int32_t E = entry(c, static_cast<std::int64_t>(c.special_row)).last, E0 = entry(c, 0).last;
  const std::int32_t s = c.upper_anim.status;
  // A confirmed target returns to state 20 with the animation left on its final keyframe, which
  // state_20 accepts as a resting point. Without one, the upper half starts afresh in state 19.
  const auto settle = [&](bool clear_steps) {
    if (c.flags & CONFIRMED) {
      c.control_state = 1;
      c.upper_state = 20;
      if (c.lower_state == 34) c.lower_state = 20;
    } else {
      c.control_state = 0;
      c.upper_state = 19;
      c.upper_step = c.upper_started = 0;
      if (c.lower_state == 34) {
        c.lower_state = 20;
        if (clear_steps) c.lower_step = c.lower_started = 0;
      }
      c.flags &= ~(CONFIRMED | WEAPON_STAND);
    }
  };
  if (gun && (s == 61 || s == 73) && k == E) {
    settle(true);
    c.aim.closer_heading = c.aim.closer_pitch = -1;
    c.aim.aim_timer = 0;
    c.flags &= ~FIRED;
    return Next::End;
  }
  if (!gun && (s == 59 || s == 61 || s == 63) && k == E) {
    c.upper_anim.status = 57;
    // The arms go straight to the raised pose at the end of range 0, from which at_attack_keyframe
    // allows the next attack.
    jump(c.upper_anim, E0);
    settle(false);
    c.aim.aim_timer = 0;
    c.flags &= ~(FIRED | SOUNDED);
    held.weapon = static_cast<std::int8_t>(held.weapon % 10);
    return Next::End;
  }
  c.flags |= UNDER_WAY;
  if (!gun) {
    // Weapon numbers of 8 and above, which include the held and follow-up variants, get an empty
    // window, so a follow-up cannot lead to another.
    const std::int32_t from = w >= 0 && w < 8 ? FOLLOW_FROM[w] : 0, to = w >= 0 && w < 8 ? FOLLOW_TO[w] : 0;
    if (s == 63 && k >= from && k < to && now != 2 && c.aim.attack_mode == 0 &&
        (c.attack_held != 0 || c.attack_tap != 0)) {
      c.aim.follow_up = 1;
    }
    // The press is only noted inside the window and acted on when it closes: weapon 0 may press
    // from 613 to 618 and goes on at 619.
    if (c.aim.follow_up && s == 63 && k >= to) {
      if (c.lower_state == 34) c.lower_started = 0;
      c.aim.attack_status = info.anim_attack_hold - 2;
      c.special_row = static_cast<std::uint8_t>((n - 1) & 0xFF);
      c.aim.attack_mode = 2;
      held.weapon = static_cast<std::int8_t>(held.weapon % 10 + 20);
      c.upper_anim.status = info.anim_attack - 2;
      c.upper_started = 1;
      // upper_step stays at 1, so the setup of the first step does not run again and the new hit
      // window has to be set here.
      window(world, held.weapon, c.aim.attack_status);
      c.aim.follow_up = 0;
      c.flags &= ~SOUNDED;
    }
  }
  return Next::Tail;
}

void reload(world::World& world, sounds::Sinks& sinks) {
  auto& c = world.corve;
  auto& held = world.held;
  choose(c, 62);
  const StatusRow* row = row_of(c, 63);  // row 7 of the middle list
  const std::int32_t K = c.weapon.info.reload_keyframe + (row ? row->start_keyframe : 0);
  // Testing for at least K, not equality, catches the sound even when a step skips over that
  // keyframe; SOUNDED keeps it to once.
  if (c.upper_anim.keyframe >= K && (c.flags & SOUNDED) == 0) {
    sinks.play_at(c.weapon.info.reload_sound, {c.x, c.y, c.z}, 128, 0);
    c.noise = 32;
    c.flags |= SOUNDED;
  }
  if (c.upper_anim.keyframe != (row ? row->end_keyframe : 0)) return;
  c.aim.aim_found = 0;
  c.target.present = 0;
  c.control_state = 0;
  c.upper_state = 19;
  c.flags &= ~SOUNDED;
  c.upper_anim.status = 57;
  jump(c.upper_anim, 588);
  if (c.lower_state == 35) c.lower_state = 20;
  // The state has already been left above, so a reload with no reserve or a full magazine still
  // ends properly.
  if (held.loaded == 0) return;
  const std::int32_t w = held.weapon;
  const std::int32_t m = world.data->magazine(w), count = held.count;
  if (count == m) return;
  // With a magazine of 10 and 3 rounds in the gun, a reserve of 5 gives 8 and 0, while a reserve
  // of 20 gives 10 and 13.
  if (held.loaded < m - count) {
    held.count = static_cast<std::uint8_t>(count + held.loaded);
    held.loaded = 0;
  } else {
    held.loaded = static_cast<std::uint8_t>(held.loaded - (m - count));
    held.count = static_cast<std::uint8_t>(m);
  }
  write_counts(world, w);
}

}  // namespace

// Upper states outside 19 to 26 pass through unchanged and let the rest of the free step run.
Next step(world::World& world, sounds::Sinks& sinks) {
  switch (world.corve.upper_state) {
    case 19: state_19(world); return Next::Tail;
    case 20: return state_20(world);
    case 21: return raise(world, sinks);
    case 22: case 23: return turn_to_target(world);
    case 24: lowering(world); return Next::Tail;
    case 25: return strike(world, sinks);
    case 26: reload(world, sinks); return Next::Tail;
    default: return Next::Tail;
  }
}

bool aim_start(world::World& world) {
  auto& c = world.corve;
  const std::int32_t u = c.upper_state;
  // The aim can begin only from these following states. Once aiming is set, it begins again
  // without the input, for instance after the upper body has come back to one of them.
  if (!(u == 0 || u == 1 || u == 4 || u == 5 || u == 8 || u == 11 || u == 12) || c.no_death) return false;
  const std::int32_t w = weapon_of(world);
  if (!((c.aim_input != 0 && w != -1) || c.aiming)) return false;
  c.aiming = 1;
  if (w < 32) {
    c.aim.aim_found = 0;
    c.target.present = 0;
    c.upper_state = 21;
    c.aim.pitch = LEVEL;
  } else {
    const auto f = gun_pick(world);
    found(c, f, true);
    if (f.found) {
      c.control_state = 1;
      c.upper_state = 22;
    } else {
      c.upper_state = 21;
      c.aim.pitch = LEVEL;
    }
  }
  if (c.lower_state == 0) {
    c.lower_state = 20;
    c.lower_step = c.lower_started = 0;
  } else if (c.lower_state >= 1 && c.lower_state <= 19) {
    // Moving legs have an aiming counterpart 20 higher, so 5 becomes 25; aim_control takes the 20
    // off again when the weapon is lowered.
    c.lower_state += 20;
  }
  c.upper_step = c.upper_started = 0;
  c.aim.aim_count = 0;
  if (w >= 32) write_counts(world, w);
  return true;
}

bool aim_control(world::World& world) {
  auto& c = world.corve;
  if (c.upper_state != 19 && c.upper_state != 20) return false;
  const bool control = world.options.weapon_control != 0;
  // With the option set, the aim lasts as long as the input is on. With it clear the input works
  // as a switch, so a press while the weapon is raised lowers it.
  const bool held_aim = control ? c.aim_input != 0 : c.aim_input == 0;
  const std::int32_t w = weapon_of(world);
  const bool dark = world.combat.dark;
  auto& held = world.held;
  if (!held_aim) {
    c.aim.switch_pitch = 0;
    c.target.present = 0;
    c.control_state = 0;
    c.upper_state = 24;
    c.aiming = 0;
    c.flags &= ~(CONFIRMED | FIRE_AFTER_TURN);
    // Standing legs, also those still in a strike, return to state 0 at once. This is the only
    // path that answers true.
    if (c.lower_state == 20 || c.lower_state == 34) {
      c.lower_state = 0;
      c.upper_step = c.upper_started = c.lower_step = c.lower_started = 0;
      return true;
    }
    if (c.lower_state > 20) c.lower_state -= 20;
    c.upper_step = c.upper_started = 0;
    return false;
  }
  const bool gun_equipped = is_gun_item(world.save.equipped_weapon);
  if (c.attack_held != 0 || c.attack_tap != 0) {
    if (c.lower_state == 29 || c.lower_state == 30) {
      c.flags &= ~FIRE_AFTER_TURN;
      return false;
    }
    // A press away from an attack keyframe changes nothing, so an attack cannot cut into another
    // animation.
    if (!upper_weapon::at_attack_keyframe(world, w)) return false;
    c.flags &= ~CONFIRMED;
    if (w < 32) {
      const std::int32_t r = dark ? 0x1000 : 0x3000;
      found(c, pick(world, r, r, 5), true);
      lower_to(c, 20, 34);
      c.aim.pitch = LEVEL;
      c.flags &= ~FIRE_AFTER_TURN;
      c.upper_state = 25;
      const std::int32_t cls = w % 10;
      // These classes plant the feet even when he is moving; for the others only legs in state 20
      // go to 34.
      if (cls == 1 || cls == 2 || cls == 4 || cls == 6) {
        c.lower_state = 34;
        c.lower_step = c.lower_started = 0;
      }
    } else {
      const std::int32_t r = dark ? 0x2199 : 0x7000;
      const auto f = pick(world, r, r, 5);
      // The current target is kept for now, because the comparison below decides between striking
      // at once and turning to the new creature first.
      found(c, f, false);
      if (f.found) {
        c.control_state = 1;
        c.flags |= CONFIRMED | FIRE_AFTER_TURN;
        if (c.target.present && c.target.id == f.id) {
          c.upper_state = 25;
          lower_to(c, 20, 34);
        } else {
          c.upper_state = 23;
        }
        c.target = {1, f.id};
      } else {
        c.aim.pitch = LEVEL;
        c.upper_state = 25;
        c.flags &= ~FIRE_AFTER_TURN;
        lower_to(c, 20, 34);
      }
      // An empty gun with a reserve reloads instead, overriding the strike or turn just chosen.
      // FIRE_AFTER_TURN is cleared so that no shot follows from this press.
      if (held.count == 0 && gun_equipped && held.loaded != 0) {
        c.upper_state = 26;
        c.flags &= ~FIRE_AFTER_TURN;
        if (c.lower_state == 34 || c.lower_state == 20) {
          c.lower_state = 35;
          c.lower_step = c.lower_started = 0;
        }
      }
    }
    c.upper_step = c.upper_started = 0;
    return false;
  }
  c.flags &= ~FIRE_AFTER_TURN;
  if (c.reload_input == 0) return false;
  const bool can = w >= 32 && held.loaded != 0 && gun_equipped && (c.lower_state == 20 || c.lower_state == 34) &&
                   held.count < world.data->magazine(w);
  // A request that cannot be met is dropped. One that only has to wait for the right keyframe
  // leaves reload_input set here.
  if (!can) {
    c.reload_input = 0;
    return false;
  }
  if (upper_weapon::at_attack_keyframe(world, w)) {
    c.reload_input = 0;
    c.upper_state = 26;
    c.lower_state = 35;
    c.lower_step = c.lower_started = 0;
    c.upper_step = c.upper_started = 0;
  }
  return false;
}

}  // namespace game::corve::weapon_use
