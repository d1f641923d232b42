/*
 * Advances the player's legs by one step as a state machine on lower_state. update gathers the
 * step's shared values in Legs, adds the distance covered, and runs the handler of the current
 * state. A handler changes step_speed, asks for an animation status through choose, and may switch
 * state with enter, stop or run_forward. States from 20 to 30 mirror 0 to 10 for the weapon
 * stance, so the base b (0 or 20) plus a small number names the matching state. After the handler,
 * update works from the possibly new state to set next_speed, tiredness and the footstep sounds,
 * which in turn count the run's steps for the next decision.
 */
#include "game/src/corve/lower_body.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "game/src/chars/footsteps.hpp"
#include "game/src/corve.hpp"
#include "game/src/corve/movement.hpp"
#include "game/src/corve/sounds.hpp"
#include "game/src/maths.hpp"
#include "game/src/world.hpp"

namespace game::corve::lower_body {

namespace {

constexpr std::uint32_t STOP_LEFT = 0x8;  // the run stops on the other foot
constexpr std::uint32_t WEAPON_STAND = 0x400;  // a blow ends in the weapon stance
constexpr std::uint32_t MOVED = 0x8000;  // a walk or run came before the stand

// The handlers ask for an even status and later test for the odd one after it: walking asks for 4
// and sounds its feet in 5, running asks for 6 and makes its decisions in 7.
bool odd(std::int32_t status) { return (status & 1) != 0; }

// Takes 64 bits so that a product such as the shuffle speed in stand is saturated to the 16-bit
// range instead of wrapping first.
std::int16_t clamp16(std::int64_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, INT16_MIN, INT16_MAX));
}

// The held weapon's number read as a signed byte: -1 none, below 32 a hand weapon.
std::int32_t weapon_of(const world::World& world) { return static_cast<std::int8_t>(held_weapon(world)); }

// A keyframe entry of the held weapon; entries past the list read 0.
records::tables3d::WeaponKeyframes entry(const Corve& c, std::int64_t i) {
  if (i < 0 || i >= static_cast<std::int64_t>(c.weapon.keyframes.size())) return {};
  return c.weapon.keyframes[static_cast<std::size_t>(i)];
}

// The step's shared values and the lazily asked wall test.
struct Legs {
  // b, w and plain are fixed when the step begins, while k(), status() and not_aiming() read the
  // player live. After enter, not_aiming() therefore speaks of the new state but plain still
  // speaks of the old one.
  world::World& world;
  sounds::Sinks& sinks;
  Corve& c;
  std::int32_t dt, acc, b, zone, sy, w;
  bool plain;
  // Below 0 means the wall has not been asked about in this step. Code that reads ahead directly
  // must call nothing_ahead first, as run and side_run do.
  std::int32_t ahead = -1;

  std::int32_t k() const { return c.lower_anim.keyframe; }
  std::int32_t status() const { return c.lower_anim.status; }
  bool forward() const { return (c.forward & 1) != 0; }
  bool back() const { return (c.back & 1) != 0; }
  bool run() const { return c.run != 0; }
  bool not_aiming() const { return c.lower_state < 20; }
  bool nothing_ahead() {
    if (ahead < 0) ahead = movement::wall_ahead(world);
    return ahead == 0;
  }
  bool pad_held(input::Buttons bits) const { return !world.pads.empty() && (world.pads[0].held & bits) != 0; }
  // The run button itself, whatever the walk-run option.
  bool run_button() const { return (c.run ^ (world.options.walk_run ? 1 : 0)) != 0; }

  // Takes effect once per entry into a state, because lower_started blocks later calls. Handlers
  // can thus call it every step without restarting the animation, and clearing lower_started is
  // what allows a new choice.
  void choose(std::int32_t s) {
    if (c.lower_started != 0) return;
    c.lower_anim.status = s;
    c.lower_started = 1;
  }
  // Entering state n: the new state chooses its status; the per-state
  // counts start again except at the end of a turn-about.
  void enter(std::int32_t n, bool keep_counts = false) {
    c.lower_state = n;
    c.lower_step = c.lower_started = 0;
    if (!keep_counts) {
      c.run_steps = c.state_timer = 0;
      c.released = 0;
    }
  }
  // Brakes without going under the floor, and leaves a speed already at or below it alone. With
  // speed 0x1500, by 0x200 and floor 0x1400 the result is 0x1400, not 0x1300.
  void fall(std::int32_t by, std::int32_t floor = 0) {
    if (c.step_speed > floor) c.step_speed = clamp16(std::max(c.step_speed - by, floor));
  }
  void twist_turn(std::int32_t f) { movement::turn(world, f); }
  // Starts a turn-about when both side presses are counted. The caller passes the state it began
  // with, so a state change made earlier in the same step wins over the turn.
  void turn_about_check(std::int32_t before) {
    if (c.lower_state != before || c.no_death) return;
    if (c.side_a_presses != 0 && c.side_b_presses != 0 && c.upper_state != 25) {
      enter(b + (c.turn_left != 0 ? 10 : 9));
    }
  }
  // Row 0 of the first status list, the shared lead-in of walks and runs.
  void lead_in(std::int32_t end, std::int32_t link) {
    // The row is rewritten for each use, so it must be filled before status 0 is played. Going
    // from walk keyframe 10 to a run sets the end to 36 and the link to 7, the main part of the
    // run.
    auto& rows = c.status_rows[0];
    if (rows.empty()) return;
    rows[0].end_keyframe = static_cast<std::int16_t>(end);
    rows[0].link_status = static_cast<std::uint8_t>(link);
  }
  // Must follow enter, which zeroes lower_started. Raising it to 1 makes the new state's own
  // choose do nothing, so the lead-in in row 0 is not replaced.
  void became_moving() {
    c.lower_anim.status = 0;
    c.lower_started = static_cast<std::uint8_t>(c.lower_started + 1);
    c.no_death = 1;
  }
  // Starts a forward movement, a run when the rule allows it.
  bool runs_forward() {
    // In the weapon states the answer is yes only if exactly one of the weapon control option and
    // the aim input is on and the weapon number ends in 1. Neither the run button nor the wall is
    // asked there. In the plain states both must agree.
    const bool aim = c.aim_input != 0;
    if (world.options.weapon_control == 0 || !aim) {
      if (!not_aiming()) return (world.options.weapon_control != 0 || aim) && w % 10 == 1;
      return nothing_ahead() && run();
    }
    return not_aiming() && nothing_ahead() && run();
  }
  // The order of the tests is the priority: forward, back, side b, side a. A full circle is
  // 0x1000, so the side moves shift move_heading by a quarter turn, once at the start of the move.
  void start_moving() {
    if (forward()) {
      enter(runs_forward() ? 2 : b + 1);
    } else if (back()) {
      enter(b + 4);
    } else if (c.side_b != 0) {
      c.move_heading = static_cast<std::uint16_t>((c.move_heading + 0x400) & 0xFFFF);
      enter(nothing_ahead() && run() && not_aiming() ? 7 : b + 5);
    } else if (c.side_a != 0) {
      c.move_heading = static_cast<std::uint16_t>((c.move_heading - 0x400) & 0xFFFF);
      enter(nothing_ahead() && run() && not_aiming() ? 8 : b + 6);
    }
  }
  void hop_back() {
    c.upper_state = 13;
    c.upper_step = c.upper_started = 0;
    enter(11);
  }
};

// Standing brakes the remaining speed, picks a resting pose, and is the place from which the other
// movements start. The later checks in the step may override the movement chosen by the earlier
// ones.
void stand(Legs& l) {
  auto& c = l.c;
  const std::int32_t before = c.lower_state;
  // stop leaves lower_started set, so a walk arrives here still playing status 5. Without this
  // reset choose would do nothing and the legs would go on walking on the spot.
  if (l.status() == 5) c.lower_started = 0;
  l.fall(l.plain ? 2 * l.acc : l.acc);
  if (c.upper_state == 24) {
    if (!c.aiming) l.choose(c.weapon.info.anim_stop_aiming);
  } else if (l.plain) {
    l.choose(c.health < 0x1E000 || c.tiredness > 0x9FFF ? 54 : 52);
  } else if (l.w < 32) {
    l.choose((l.w == 2 || l.w == 5) && c.motor_timer != 0 ? 66 : 56);
  } else {
    // Flag 0x40 asks for status 68 a single time; it is cleared below even if choose was blocked.
    l.choose((c.flags & 0x40) ? 68 : c.upper_state == 22 ? 64 : l.w == 33 ? 58 : 56);
    c.flags &= ~0x40u;
  }
  // Both halves of the body must have reached an odd status before the legs may leave, so that a
  // lead-in is not cut off. Control state 1 allows only the forward and backward walks.
  if (odd(l.status()) && odd(c.upper_anim.status)) {
    const bool ready = l.status() >= 58 || l.k() == entry(c, 0).last;
    if (c.control_state == 1) {
      if (ready || l.k() == entry(c, 5).last) {
        if (l.forward()) l.enter(21);
        else if (l.back()) l.enter(24);
      }
    } else if (c.control_state == 0 && (ready || (l.plain && c.step_speed <= 0))) {
      l.start_moving();
    }
  }
  // Comes after start_moving on purpose: holding back has just entered state 4 there, and with the
  // run button the hop replaces it with 11.
  if (l.plain && !c.aiming && l.run_button() && l.back()) l.hop_back();
  l.turn_about_check(before);
  if (!l.run()) {
    movement::turn(l.world, 7);
  } else {
    const std::int32_t t = c.turn_right != 0 ? c.turn_right : c.turn_left;
    // Scales the turn by how far the side input is pressed, in 64ths. With dt 136 and turn_right
    // 64 this is 10 * 136 * 64 >> 6 = 1360. Right wins when both are held.
    if (t != 0) c.turn = (c.turn_right != 0 ? 10 : -10) * l.dt * t >> 6;
  }
  if (!l.plain && c.upper_state == 19 && c.turn != 0) {
    // The legs shuffle while the raised weapon turns.
    std::uint32_t K = 0, S = 0;
    // K over 2 to the power S is a fixed-point factor from turn to foot speed. Weapon 5 has 5625 /
    // 2048, so a turn of 100 gives 274. For the first group the product wraps in 32 bits and its
    // low 16 bits act as a factor of about -2.12, which makes a turn of 100 into -213. The
    // unsigned arithmetic is needed for this.
    switch (l.w) {
      case 2: case 32: case 33: case 34: case 35: K = 0x3FFF7810u, S = 14; break;
      case 5: case 6: case 7: K = 0x15F9, S = 11; break;
      case 1: case 4: K = 0xD2F, S = 10; break;
      case 0: K = 0x465, S = 9; break;
      default: break;
    }
    if (K != 0) {
      const std::uint32_t product = static_cast<std::uint32_t>(c.turn) * K;
      const auto shuffle = static_cast<std::int16_t>(static_cast<std::uint16_t>(product >> S));
      c.step_speed = clamp16(std::int64_t{shuffle} * 136 / l.dt);
      c.state_timer = 0;
    }
  }
  // lower_started 2 marks the turning steps on the spot. When both side inputs are let go, the
  // status goes back to 52 with lower_started 0, so the next step's choose can still pick the
  // tired pose 54 instead.
  if (c.lower_started == 1 && (l.status() == 53 || l.status() == 55)) {
    if (c.turn_left != 0) {
      c.lower_anim.status = 24;
      c.lower_started = 2;
    } else if (c.turn_right != 0) {
      c.lower_anim.status = 26;
      c.lower_started = 2;
    }
  } else if (c.turn_left == 0 && c.turn_right == 0 && c.lower_started == 2 &&
             (l.status() == 25 || l.status() == 27)) {
    c.lower_anim.status = 52;
    c.lower_started = 0;
  }
  // The twist of the last movement is kept while the legs still slide, and dropped once they stop
  // or the player turns.
  if (c.step_speed == 0 || c.turn_left != 0 || c.turn_right != 0) c.twist = 0;
}

// Walk forward (1, 21) and walk backward (4, 24).
void walk(Legs& l, bool backward) {
  auto& c = l.c;
  const std::int32_t before = c.lower_state;
  const bool held = backward ? l.back() : l.forward();
  const std::uint8_t bit = backward ? 2 : 1;
  // The release is latched: pressing the key again does not cancel a stop that is waiting for its
  // keyframe. enter and run_forward clear the bits.
  if (!held) c.released |= bit;
  const bool push = backward ? l.sy > 63 : l.sy < -63;
  const auto speed = [&] {
    walk_speed(l.world, push, l.sy, backward ? 0x1266 : 0x1666, l.pad_held(backward ? PAD_DOWN : PAD_UP), l.k());
  };
  if (c.released & bit) {
    if (l.plain && c.upper_state != 24) l.fall(2 * l.acc);
    else speed();
  } else if (held) {
    speed();
  }
  l.choose(backward ? 8 : 4);
  const std::int32_t k = l.k();
  // Plain walking may stop at any keyframe. With a weapon stance, or upper state 24, the stop
  // waits for certain points of the cycle: 10, 11, 21 or 22 forward, and 56, 57, 66 or 67
  // backward.
  const bool free_to_stop = (l.plain && c.upper_state != 24) ||
                            (backward ? (k == 56 || k == 57 || k == 67) : (k == 10 || k == 11 || k == 22));
  if (c.released & bit) {
    if (free_to_stop || k == (backward ? 66 : 21)) {
      if (c.control_state == 1) l.enter(20);
      else stop(l.world, l.b);
    }
  } else if (c.control_state != 1) {
    if (backward) {
      if (l.not_aiming() && (k == 46 || k == 47 || k == 66 || k == 67) && l.run_button() && c.upper_state != 24 &&
          l.back()) {
        l.hop_back();
      }
    } else if (l.nothing_ahead() && l.run() && l.not_aiming() && (c.upper_state == 24 || c.upper_state == 1)) {
      // A walk turns into a run only at these keyframes, each pair with its own end for the
      // lead-in. The order is fixed: enter clears the counters, lead_in fills row 0, became_moving
      // plays it.
      if (k == 10 || k == 11) {
        l.enter(2);
        l.lead_in(36, 7);
        c.flags |= 0x20;
        l.became_moving();
      } else if (k == 21 || k == 22) {
        l.enter(2);
        l.lead_in(26, 7);
        l.became_moving();
      }
    }
  }
  if (c.control_state != 1) {
    l.turn_about_check(before);
    movement::turn(l.world, backward ? 4 : 5);
  } else if (l.w != 35) {
    movement::turn(l.world, 5);
  }
  c.twist = backward ? 0x800 : 0;
}

// Drives the speed towards a target set by the speed zone and the stick, then decides whether the
// run goes on, drops to a walk, or ends in a stop or a bump.
void run(Legs& l) {
  auto& c = l.c;
  c.tiredness = maths::add(c.tiredness, l.dt);
  std::int32_t target = l.zone == 0 ? 0x3800 : l.zone == 2 ? 0x5000 : 0x4000;
  // Below 0x3800 the speed climbs quickly, above it slowly: with dt 136 by 3072 a step, then by
  // only 34.
  const std::int32_t up = c.step_speed > 0x37FF ? l.dt / 4 : l.dt * 3072 / 136;
  const std::int32_t k = l.k();
  const bool scaled_keyframe = (k >= 30 && k <= 35) || (k >= 40 && k <= 45);
  if (l.sy < -63) c.stick_magnitude = static_cast<std::uint8_t>(-l.sy);
  // Maps stick magnitudes 64 to 128 onto 0x2000 up to the full target. With magnitude 96 and
  // target 0x4000 the result is 0x3000. The value used may be one remembered from an earlier step.
  if (scaled_keyframe && c.stick_magnitude != 0) target = ((c.stick_magnitude - 64) * (target - 0x2000) >> 6) + 0x2000;
  if (l.sy >= -63 && l.pad_held(PAD_UP)) c.stick_magnitude = 0;
  if (c.step_speed > target) c.step_speed = clamp16(std::max(c.step_speed - l.acc, target));
  else if (c.step_speed < target) c.step_speed = clamp16(std::min(c.step_speed + up, target));
  l.choose(6);
  if ((k == 33 || k == 43) && c.y == c.floor) c.fall_speed = -0x1400;
  if (c.upper_state != 22 && l.status() == 7) {
    // True once walked reaches 0xA000. Only then does a wall cause a bump (state 12) or a stop
    // (state 3); before that the run falls back to a walk.
    const bool far = (c.walked >> 13) > 4;
    if (!l.nothing_ahead()) {
      if (far) l.enter(l.ahead == 1 ? 12 : 3);
      else run_forward(l.world, k);
    } else if (l.forward()) {
      if (!l.run()) run_forward(l.world, k);
    } else if (c.run_steps < 5 || c.step_speed < 0x3200) {
      // A run of fewer than five sounded steps, or slower than 0x3200, has no stopping animation
      // and becomes a walk. A longer one stops at the keyframes below, which also tell which foot
      // leads.
      run_forward(l.world, k);
    } else if (k == 33 || k == 34) {
      l.enter(3);
      c.flags &= ~STOP_LEFT;
    } else if (k == 43 || k == 44) {
      l.enter(3);
      c.flags |= STOP_LEFT;
    }
  }
  movement::turn(l.world, 4);
  c.twist = 0;
}

void side_step(Legs& l, bool b_side) {
  auto& c = l.c;
  const std::int32_t before = c.lower_state;
  const std::int32_t L1 = b_side ? 100 : 75, L2 = b_side ? 112 : 87, L3 = b_side ? 117 : 92;
  const std::int32_t status = b_side ? 12 : 10;
  const std::int32_t k = l.k();
  // The speed pulses with the stride: on side b it grows from keyframe 100 to 111 and shrinks from
  // 112 on, within 0 and 0x1400. A higher speed brought in from another state is first braked down
  // to 0x1400.
  if (c.step_speed <= 0x1400) {
    std::int32_t s = c.step_speed;
    if (k >= L1 && k < L2) s += l.acc;
    else if (k >= L2) s -= l.acc;
    c.step_speed = clamp16(std::clamp(s, 0, 0x1400));
  } else {
    l.fall(l.acc, 0x1400);
  }
  l.choose(status);
  if (l.status() == status + 1 && k >= L3) {
    const bool held = (b_side ? c.side_b : c.side_a) != 0;
    if (!held) {
      stop(l.world, l.b);
      // stop does not reset the counts as enter does, so it is done here.
      if (c.lower_state != before) c.run_steps = c.state_timer = c.released = 0;
    } else if (l.nothing_ahead() && l.run() && l.not_aiming() && c.upper_state != 24) {
      // The change to a sideways run passes through standing, where start_moving can choose state
      // 7 or 8.
      l.enter(l.b);
    }
  }
  l.turn_about_check(before);
  movement::turn(l.world, 3);
  c.twist = b_side ? 0x400 : -0x400;
}

// Runs sideways at up to 13000. More than four steps at nearly full speed end in a side stop (13
// or 14); a shorter run waits for its settling keyframe and goes straight to standing.
void side_run(Legs& l, bool b_side) {
  auto& c = l.c;
  c.tiredness = maths::add(c.tiredness, l.dt);
  if (c.step_speed < 13000) c.step_speed = clamp16(std::min(c.step_speed + l.dt * 3072 / 136, 13000));
  else if (c.step_speed > 13000) l.fall(l.acc, 13000);
  const std::int32_t loop = b_side ? 17 : 15;
  l.choose(b_side ? 16 : 14);
  const std::int32_t k = l.k();
  if ((b_side ? (k == 139 || k == 145) : (k == 125 || k == 132)) && c.y == c.floor) c.fall_speed = -0x1000;
  if (c.upper_state != 22) {
    const std::int32_t settle = b_side ? 147 : 132;
    const bool released = (b_side ? c.side_b : c.side_a) == 0 || !l.run();
    if (!l.nothing_ahead()) {
      if ((c.walked >> 13) > 4) l.enter(l.ahead == 1 ? (b_side ? 16 : 15) : (b_side ? 14 : 13));
      else if (k >= settle && l.status() == loop) l.enter(0);
    } else if (c.run_steps > 4 && c.step_speed > 12799 && k > (b_side ? 143 : 128) && released) {
      l.enter(b_side ? 14 : 13);
    } else if (k >= settle && l.status() == loop && released) {
      l.enter(0);
    }
  }
  movement::turn(l.world, 4);
  c.twist = b_side ? 0x400 : -0x400;
}

void turn_about(Legs& l, bool positive) {
  auto& c = l.c;
  const std::int32_t K1 = positive ? 206 : 219, K2 = positive ? 213 : 226, K3 = positive ? 216 : 229;
  l.fall(l.dt * 2048 / 136);
  if (c.lower_step == 0) {
    // Remembered only on the first step, since the end of the turn is measured from this heading.
    c.turn_start = static_cast<std::uint16_t>(c.heading() & 0xFFF);
    c.lower_step = 1;
  }
  l.choose(positive ? 28 : 30);
  const std::int32_t k = l.k();
  const bool loop = l.status() == (positive ? 29 : 31);
  if (k >= K1 && loop) c.turn = (positive ? 24 : -24) * l.dt;
  // Distance from an exact half turn on the 0x1000 circle. Starting at 0xC00 and now at 0x410, the
  // difference masks to 0x810 and half is 0x10. With dt 136 the window is 204, so the heading
  // snaps to 0x400.
  const std::int32_t half = ((c.heading() - c.turn_start) & 0xFFF) - 0x800;
  const std::int32_t window = (24 * l.dt) >> 4;
  if (half > -window && half < window) {
    c.angles[1] = static_cast<std::int16_t>((c.turn_start + 0x800) & 0xFFF);
    c.step_speed = 0x1666;
    c.turn = 0;
    const bool runs = l.run() && l.not_aiming();
    // The heading may be reached before the animation is done. A held direction can leave from K2
    // on; with nothing held the legs wait until K3 and then stand.
    if (k >= K2) {
      if (l.forward()) {
        l.enter(runs ? 2 : l.b + 1, true);
      } else if (l.back()) {
        l.enter(runs ? 11 : l.b + 4, true);
      } else if (c.side_b != 0) {
        c.move_heading = static_cast<std::uint16_t>((c.move_heading + 0x400) & 0xFFFF);
        l.enter(l.nothing_ahead() && runs ? 7 : l.b + 5, true);
      } else if (c.side_a != 0) {
        c.move_heading = static_cast<std::uint16_t>((c.move_heading - 0x400) & 0xFFFF);
        l.enter(l.nothing_ahead() && runs ? 8 : l.b + 6, true);
      } else if (k >= K3) {
        l.enter(l.b, true);
      }
    }
  }
  c.twist = 0;
}

// The hop holds a fixed speed until keyframe 245 and then brakes. The upward push is given only on
// the first step, which lower_step marks.
void hop(Legs& l) {
  auto& c = l.c;
  l.choose(32);
  if ((l.status() == 32 || l.status() == 33) && l.k() < 245) {
    c.step_speed = 0x2400;
    // Written here because update does not copy step_speed to next_speed in state 11.
    c.next_speed = 0x2400;
    if (c.lower_step == 0) c.fall_speed = -0x2000;
  } else {
    l.fall(2 * l.acc);
  }
  c.lower_step = 1;
  if (l.status() == 33 && l.k() == 246) {
    // Smaller y is higher, so this is a hop that ends over a drop: the player keeps some speed and
    // both body halves return to state 0. On the floor the hop simply ends in standing.
    if (c.y < c.floor) {
      enter(c, 4);
      c.step_speed = 0x1400;
      c.upper_state = c.lower_state = 0;
    } else {
      l.enter(l.b);
      c.fall_speed = 0;
    }
  }
  c.twist = 0x800;
}

void bump(Legs& l) {
  auto& c = l.c;
  l.choose(22);
  // With dt 136 the speed drops by 1092 a step, and by 7644 within 0x800 of the wall.
  std::int32_t s = c.step_speed - 2 * l.acc / 3;
  if (c.wall_distance <= 0x800) s -= 4 * l.acc;
  c.step_speed = clamp16(std::max(s, 0));
  if (l.status() == 23 && l.k() == 179) l.enter(0);
}

// The stops and bumps of a sideways run (13 to 16).
void side_stop(Legs& l) {
  auto& c = l.c;
  // Kept in n because enter changes lower_state before the last test. It also indexes the tables,
  // so this handler is valid for states 13 to 16 only.
  const std::int32_t n = c.lower_state;
  static constexpr std::array<std::int32_t, 4> STATUS{36, 40, 38, 42}, END{334, 363, 349, 378};
  const std::size_t i = static_cast<std::size_t>(n - 13);
  const std::int32_t twist = (n == 13 || n == 15) ? -0x400 : 0x400;
  l.choose(STATUS[i]);
  bool ended = false;
  if (n <= 14) {
    l.fall(l.acc / 2);
    ended = l.status() == STATUS[i] + 1 && l.k() > END[i];
    if (c.upper_state != 22) movement::turn(l.world, 2);
  } else {
    // A bump stops dead once the wall is nearer than 0x571; until then it brakes only gently.
    if (c.wall_distance < 0x571) c.step_speed = 0;
    else l.fall(l.acc / 4);
    ended = l.status() == STATUS[i] + 1 && l.k() == END[i];
  }
  c.twist = twist;
  if (ended) {
    l.enter(0);
    if (n <= 14) c.twist = 0;
  }
}

// The weapon stance (34) and reloading (35).
void stance(Legs& l) {
  auto& c = l.c;
  const std::int32_t w = l.w, cls = w % 10;
  const std::int32_t s0 = c.weapon.info.anim_attack, s1 = c.weapon.info.anim_attack_hold;
  const bool hand = w < 32;
  if (c.lower_state == 34) {
    const std::int32_t rate = hand && cls == 6 ? l.dt * 1092 / 136 : l.acc;
    const bool first = c.lower_step == 0;
    c.lower_step = 1;
    // Weapon 16 gets its forward burst only when the upper body is seven keyframes into its
    // special row, and only from a standstill. Other hand weapons ending in 6 get it on the first
    // step, unless the attack is held.
    if (w == 16 && c.step_speed == 0 &&
        c.upper_anim.keyframe >= entry(c, static_cast<std::int64_t>(c.special_row)).first + 7) {
      c.step_speed = 0x5000;
      c.twist = 0;
    } else if (hand && cls == 6 && w != 16 && first && c.attack_held == 0) {
      c.step_speed = 0x5000;
      c.twist = 0;
    } else {
      l.fall(rate);
    }
    // Copies time, keyframe and status together so that the legs play exactly what the upper body
    // plays.
    const auto take_upper = [&] {
      c.lower_anim.time = c.upper_anim.time;
      c.lower_anim.keyframe = c.upper_anim.keyframe;
      c.lower_anim.status = c.upper_anim.status;
    };
    if (hand && (c.flags & WEAPON_STAND) == 0) {
      if (w == 2) {
        l.choose(c.aim_walk == -1 ? s0 + 4 : c.aim_walk == 1 ? s0 + 2 : s0);
        return;
      }
      if (c.upper_anim.status == 61) {
        take_upper();
        c.lower_started = static_cast<std::uint8_t>(c.lower_started + 1);
      } else if (c.upper_anim.status == 59 || c.attack_held != 0) {
        l.choose(s0 - 4);
      } else if (c.attack_tap != 0 || c.upper_anim.status == 63) {
        l.choose(s0);
      }
    } else if (hand) {
      // After a blow the legs play a pose of their own, and join the upper body when they reach
      // the last keyframe of entry 0 or 5.
      l.choose(w == 2 || w == 5 ? s0 : 56);
      if (l.k() == entry(c, 0).last || l.k() == entry(c, 5).last) take_upper();
    } else {
      l.choose(c.target.present ? s1 - 1 : (c.flags & 0x800) ? s0 - 12 : s0);
    }
    // For these hand weapons the movement checks below are skipped, so walking out of the stance
    // does not start here.
    if (hand && (cls == 1 || cls == 2 || cls == 4 || cls == 6)) return;
  } else {
    l.choose(62);
  }
  if (odd(l.status()) && odd(c.upper_anim.status) && (l.status() >= 58 || l.k() == entry(c, 0).last)) {
    if (l.forward()) l.enter(21);
    else if (l.back() && c.step_speed == 0) l.enter(24);
    else if (c.control_state != 1 && c.side_b != 0) l.enter(25);
    else if (c.control_state != 1 && c.side_a != 0) l.enter(26);
  }
}

// The zone value of the player's place.
std::int32_t zone_of(const world::World& world) {
  // Map 0 counts as zone 1 everywhere, and a map without a kind as zone 0. Where zones overlap the
  // highest kind wins. The bounds are inclusive and are scaled by 256 to match the position.
  if (world.save.map == 0) return 1;
  std::int32_t z = 0;
  const auto* map = world.data->map(world.map.name);
  const auto* kind = map ? world.data->maps.kind_of(*map) : nullptr;
  if (kind == nullptr) return 0;
  const auto& c = world.corve;
  for (const auto& s : kind->speed_zones) {
    if (c.x >= s.min_x * 256 && c.x <= s.max_x * 256 && c.z >= s.min_z * 256 && c.z <= s.max_z * 256) {
      z = std::max<std::int32_t>(z, s.kind);
    }
  }
  return z;
}

void count_distance(world::World& world) {
  const auto& c = world.corve;
  // Unsigned subtraction may wrap, but the square still comes out right: a difference of -3
  // becomes 9.
  const std::uint32_t dx = static_cast<std::uint32_t>(c.x) - static_cast<std::uint32_t>(c.previous[0]);
  const std::uint32_t dz = static_cast<std::uint32_t>(c.z) - static_cast<std::uint32_t>(c.previous[2]);
  const std::uint32_t d = maths::isqrt(dx * dx + dz * dz);
  std::uint32_t* sum = nullptr;
  switch (c.lower_state) {
    // update calls this before the handler runs, so the distance counts for the state that the
    // step began in.
    case 1: case 4: case 5: case 6: case 21: case 24: case 25: case 26: sum = &world.save.walk_distance; break;
    case 0: case 20: case 34: return;
    default: sum = &world.save.run_distance; break;
  }
  // Summed in 64 bits so that the cap works before the 32-bit total could wrap. A total of 0 is
  // stored as 1.
  std::uint64_t total = std::uint64_t{*sum} + d;
  total = std::min<std::uint64_t>(total, 0xF4240000u);
  *sum = total == 0 ? 1 : static_cast<std::uint32_t>(total);
}

// The player's steps: each foot sounds once a cycle.
void footsteps(Legs& l, const chars::footsteps::FootstepSound& fs) {
  auto& c = l.c;
  auto& world = l.world;
  const std::array<std::int32_t, 3> place{c.x, c.y, c.z};
  const std::int32_t n = c.lower_state, s = l.status(), k = l.k();
  const auto walk_byte = fs.walk_pitch;
  const auto run_byte = static_cast<std::int8_t>(fs.run_pitch);
  const auto steps = [&](std::int32_t status, std::int32_t first, std::int32_t second, std::int8_t byte) {
    auto [played, noise] =
        chars::footsteps::play_footsteps(world, l.sinks, s, k, place, status, second, first, fs.sound, byte);
    if (played) c.noise = noise;
    return played;
  };
  const auto sound = [&](std::int8_t byte, std::int32_t level, std::int32_t added) {
    const std::int32_t balance = world.options.mono ? 0 : l.sinks.stereo_balance(place);
    const std::int32_t volume = l.sinks.volume_at_distance(place, level) ^ 0xFF;
    l.sinks.play_with_pitch(fs.sound, balance, volume, byte);
    c.noise = static_cast<std::uint8_t>((byte + added) & 0xFF);
  };
  const auto walking = [&] {
    if (walk_byte < 32) sound(walk_byte, 0x40, 0x10);
    else sound(walk_byte, 0x80, 0x40);
  };
  // A keyframe can last several steps, so a mark records that its foot has sounded. In state 12,
  // keyframe 171 sounds and sets A, 172 and 173 clear both marks, 174 sounds B, and 176 sounds A
  // again.
  const auto once = [&](std::uint32_t mark, auto&& play) {
    if (c.flags & mark) return;
    play();
    c.flags |= mark;
  };
  const auto run_once = [&](std::uint32_t mark) { once(mark, [&] { sound(run_byte, 0x80, 0x40); }); };
  constexpr std::uint32_t A = chars::footsteps::MARK_A, B = chars::footsteps::MARK_B;
  switch (n) {
    case 1: case 21: steps(5, 6, 18, walk_byte); break;
    case 2:
      // Counted only when a foot really sounds; run compares this number with five when it decides
      // how to end.
      if (steps(7, 41, 31, run_byte)) ++c.run_steps;
      break;
    case 7: steps(17, 139, 145, run_byte); break;
    case 8: steps(15, 125, 131, run_byte); break;
    case 4: case 24: steps(9, 63, 52, walk_byte); break;
    case 5: steps(13, 108, 118, walk_byte); break;
    case 6: steps(11, 83, 93, walk_byte); break;
    case 9: case 29: steps(29, 211, 209, walk_byte); break;
    case 10: case 30: steps(31, 224, 222, walk_byte); break;
    case 11:
      if (c.y == c.floor) steps(33, 245, 243, run_byte);
      break;
    case 3:
      if (c.flags & STOP_LEFT) steps(19, k < 152 ? 151 : 156, 154, run_byte);
      else steps(21, 164, k < 162 ? 161 : 166, run_byte);
      break;
    case 12:
      if (s != 23) break;
      if (k == 171) run_once(A);
      if (k == 172 || k == 173) c.flags &= ~(A | B);
      if (k == 174) run_once(B);
      if (k == 174 || k == 175) c.flags &= ~A;
      if (k >= 176) run_once(A);
      break;
    case 13:
      if (s != 37) break;
      if (k == 322) run_once(A);
      if (k == 323) c.flags &= ~(A | B);
      if (k >= 324) run_once(B);
      if (k >= 324 && k <= 326) c.flags &= ~A;
      if (k >= 327) run_once(A);
      break;
    case 14:
      if (s != 41) break;
      if (k == 351) run_once(B);
      if (k == 352) c.flags &= ~(A | B);
      if (k >= 353 && k <= 355) {
        c.flags &= ~B;
        run_once(A);
      }
      if (k >= 356) run_once(B);
      break;
    case 15: case 16: {
      const std::int32_t status = n == 15 ? 39 : 43, single = n == 15 ? 337 : 366;
      if (s != status) break;
      if (k == single) once(A, walking);
      else if (n == 15 && k > single) steps(39, k <= 343 ? 343 : 356, k <= 343 ? 341 : 346, walk_byte);
      else if (n == 16 && k > single) steps(43, k <= 372 ? 372 : 385, k <= 372 ? 370 : 375, walk_byte);
      break;
    }
    case 0: case 20:
      if (c.upper_state == 11) steps(27, 200, 204, walk_byte);
      else if (c.upper_state == 12) steps(25, 191, 187, walk_byte);
      // The soft sound of the feet settling, once after a movement. Stops, bumps, hops and
      // turn-abouts clear MOVED and so end without it.
      if ((s == 53 || s == 54 || s == 57) && (c.flags & MOVED)) {
        sound(walk_byte, 0x18, 0x10);
        c.flags &= ~MOVED;
      }
      // The hop enters standing at keyframe 246, so this is its landing sound; mark A keeps it
      // from repeating while the keyframe lasts.
      if (k == 246 && (c.flags & A) == 0) {
        sound(run_byte, 0x80, 0x20);
        c.flags |= A;
      }
      break;
    default: break;
  }
  if (n == 1 || n == 2 || (n >= 4 && n <= 8) || n == 21 || n == 24) c.flags |= MOVED;
  if (n == 3 || (n >= 9 && n <= 16) || (n >= 29 && n <= 31)) c.flags &= ~MOVED;
}

}  // namespace

std::int32_t stick_value(float axis) {
  const float v = axis * 128.0f;
  const auto s = static_cast<std::int32_t>(v < 0 && static_cast<float>(static_cast<std::int32_t>(v)) != v
                                               ? static_cast<std::int32_t>(v) - 1
                                               : static_cast<std::int32_t>(v));
  return std::clamp(s, -128, 127);
}

void walk_speed(world::World& world, bool analog, std::int32_t v, std::int32_t t, bool pad, std::int32_t k) {
  auto& c = world.corve;
  const std::int32_t acc = world.clock.delta_time * 1638 / 136;
  if (analog) {
    std::int32_t m = v < 0 ? -v : v;
    // An analog request without a value reads the left stick's vertical axis itself.
    if (v == 0) m = std::min(std::abs(stick_value(world.pads.empty() ? 0.0f : world.pads[0].left_y)), 127);
    c.stick_magnitude = static_cast<std::uint8_t>(m);
  }
  // Scales the target from 3072 at magnitude 64 up to the full t at 128. For t 0x1666 and
  // magnitude 96 this is 2662 * 32 / 64 + 3072 = 4403. Magnitude 0 means no scaling.
  if (c.stick_magnitude != 0) t = (t - 3072) * (c.stick_magnitude - 64) / 64 + 3072;
  std::int32_t s = c.step_speed;
  // Slowing down works at twice the rate of speeding up, and speeding up waits until keyframe 2.
  if (s > t) s = std::max(s - 2 * acc, t);
  else if (s < t && k >= 2) s = std::min(s + acc, t);
  c.step_speed = clamp16(std::max(s, 0));
  // Cleared after its use above, so a pad button brings the full target speed from the next step
  // on.
  if (pad) c.stick_magnitude = 0;
}

void stop(world::World& world, std::int32_t s) {
  auto& c = world.corve;
  const std::int32_t w = weapon_of(world), u = c.upper_anim.status;
  // If a blow is still being played by the upper body, the legs go to state 34 to finish it
  // instead of to s. Passing s as 0 rules this out. The flag tells stance which way it was
  // entered.
  if (s != 0 && w < 32 && (((u == 61 || u == 59) && w != 2 && w != 5) || u == 63)) {
    c.flags |= WEAPON_STAND;
    c.lower_step = c.lower_started = 0;
    c.lower_state = 34;
  } else {
    c.lower_state = s;
    c.flags &= ~WEAPON_STAND;
  }
}

// Drops from a run to a walk, possible only at four keyframes where the strides can be joined.
// Elsewhere it changes nothing and returns false, and run tries again on a later step.
bool run_forward(world::World& world, std::int32_t k) {
  auto& c = world.corve;
  std::int32_t end = 0;
  if (k == 30 || k == 31) end = 8;
  else if (k == 41 || k == 42) end = 20;
  else return false;
  c.lower_state = 1;
  c.lower_step = c.lower_started = 0;
  c.run_steps = c.state_timer = 0;
  c.released = 0;
  auto& rows = c.status_rows[0];
  if (!rows.empty()) {
    rows[0].end_keyframe = static_cast<std::int16_t>(end);
    rows[0].link_status = 5;
  }
  c.lower_anim.status = 0;
  // Keeps walk's choose from replacing the lead-in that was just set up.
  c.lower_started = static_cast<std::uint8_t>(c.lower_started + 1);
  c.no_death = 1;
  return true;
}

void update(world::World& world, sounds::Sinks& sinks) {
  auto& c = world.corve;
  const std::int32_t dt = world.clock.delta_time;
  const std::int32_t sy = world.pads.empty() ? 0 : stick_value(world.pads[0].left_y);
  const std::int32_t b = c.lower_state >= 20 ? 20 : 0;
  // The base is taken before the handler runs, so every state number built from it in this step
  // belongs to the same group.
  Legs l{world, sinks, c, dt, dt * 1638 / 136, b, zone_of(world), sy, weapon_of(world), b == 0};
  count_distance(world);
  switch (c.lower_state) {
    case 0: case 20: stand(l); break;
    case 1: case 21: walk(l, false); break;
    case 2: run(l); break;
    case 3:
      l.fall(l.acc / 2);
      l.choose((c.flags & STOP_LEFT) ? 18 : 20);
      if ((l.status() == 21 && l.k() > 167) || (l.status() == 19 && l.k() > 157)) l.enter(0);
      if (c.upper_state != 22) movement::turn(world, 4);
      break;
    case 4: case 24: walk(l, true); break;
    case 5: case 25: side_step(l, true); break;
    case 6: case 26: side_step(l, false); break;
    case 7: side_run(l, true); break;
    case 8: side_run(l, false); break;
    case 9: case 29: turn_about(l, true); break;
    case 10: case 30: turn_about(l, false); break;
    case 11: hop(l); break;
    case 12: bump(l); break;
    case 13: case 14: case 15: case 16: side_stop(l); break;
    case 34: case 35: stance(l); break;
    default: break;
  }
  const auto fs = chars::footsteps::footstep_sound(world, c.collision.ground);
  const std::int32_t n = c.lower_state;
  if (n != 11 && n != 35) c.next_speed = c.step_speed;
  std::int32_t tired = c.tiredness;
  // Standing and most stops recover twice as fast as other states. The run handlers have already
  // added dt themselves, so the main part of a run tires by 2 * dt a step.
  switch (n) {
    case 0: case 3: case 12: case 15: case 16: case 20: tired -= 2 * dt; break;
    case 2: case 7: case 8:
      if (odd(l.status()) && l.status() > 6) tired += dt;
      break;
    default: tired -= dt; break;
  }
  c.tiredness = std::clamp(tired, 0, MOST_TIRED);
  // The exact opposite of the test in stand that picks the tired pose: once tiredness and health
  // are both good enough, both body halves restart and can choose the normal pose.
  if (l.status() == 55 && c.tiredness < 0xA000 && c.health >= 0x1E000) {
    c.lower_step = c.lower_started = c.upper_step = c.upper_started = 0;
  }
  if (n < 32) footsteps(l, fs);
}

}  // namespace game::corve::lower_body
