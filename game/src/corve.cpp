// The player character's record and step.
#include "game/src/corve.hpp"

#include <algorithm>

#include "engine/core/src/log.hpp"
#include "game/src/combat.hpp"
#include "game/src/corve/anims.hpp"
#include "game/src/corve/damage.hpp"
#include "game/src/corve/logic.hpp"
#include "game/src/corve/lower_body.hpp"
#include "game/src/corve/map_states.hpp"
#include "game/src/corve/movement.hpp"
#include "game/src/corve/sounds.hpp"
#include "game/src/maths.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::corve {

namespace {

using input::Buttons;

using lower_body::PAD_DOWN;
using lower_body::PAD_LEFT;
using lower_body::PAD_RIGHT;
using lower_body::PAD_UP;

bool any_of(Buttons word, Buttons control) { return (word & control) != 0; }

std::int32_t stick(float axis) { return lower_body::stick_value(axis); }

// The hurt sound of the blow being taken.
std::uint32_t hurt_sound(const world::World& world) {
  const auto& c = world.corve;
  const auto& kinds = world.data->tables.attack_kinds;
  // A negative or out-of-table attack kind falls back to 1326, as does a class outside 2 to 5.
  // Class 2 gives 1327 and class 4 gives 1328.
  if (c.attack_received < 0 || static_cast<std::size_t>(c.attack_received) >= kinds.size()) return 1326;
  static constexpr std::uint32_t BY_CLASS[4] = {1327, 1326, 1328, 1329};
  const std::int32_t k = std::int32_t{kinds[static_cast<std::size_t>(c.attack_received)].hurt_sound} - 2;
  return k >= 0 && k < 4 ? BY_CLASS[k] : 1326;
}

void hurt_once(world::World& world, sounds::Sinks& sinks) {
  auto& c = world.corve;
  // HURT_PLAYED is a latch: the sound plays on the first step with damage and is held back until a
  // call finds no damage. That also keeps intake and common_intake, which both call here in one
  // step, from playing it twice.
  if (c.damage == 0) {
    c.flags &= ~HURT_PLAYED;
  } else if ((c.flags & HURT_PLAYED) == 0) {
    c.flags |= HURT_PLAYED;
    sinks.play_at(hurt_sound(world), {c.x, c.y, c.z}, 32, 0);
    // update halves the noise each step, so a cry fades 64, 32, 16 and so on to 0.
    c.noise = 64;
  }
}

bool held_state(std::int32_t s) {
  switch (s) {
    case 10: case 13: case 14: case 15: case 32: case 33: case 39: case 40: case 47: case 48: return true;
    default: return false;
  }
}

// The damage intake of one step.
void intake(world::World& world, sounds::Sinks& sinks) {
  auto& c = world.corve;
  // Returning here also skips the death check in common_intake, so low health starts no death
  // while either flag is set.
  if (c.scripted || c.no_damage) {
    c.damage = 0;
    return;
  }
  // The state is read once, and the branches below go by it even if one of them enters another
  // state. States 8 and 9 neither apply the damage nor clear it.
  const std::int32_t s = c.control_state;
  if (held_state(s)) {
    hurt_once(world, sinks);
    // The rumble is sent on each step spent in a held state, whether or not damage came in.
    sinks.vibrate(9, 160);
    common_intake(world, sinks);
  } else if (s == 3 || s == 4 || s == 41 || s == 42 || s == 45 || s == 46 || s == 49 || s == 50) {
    common_intake(world, sinks);
  } else if ((s >= 16 && s <= 28) || s == 7 || s == 35 || s == 37 || s == 38) {
    // These states take the damage but not the push. Attack kind 47 also moves him to state 9, and
    // kinds 68 and 69 do no damage here.
    c.hit_vector = {0, 0, 0};
    if (c.attack_received == 47) {
      enter(c, 9);
      c.shape.values[5] = 0;
    }
    if (c.attack_received == 68 || c.attack_received == 69) c.damage = 0;
    common_intake(world, sinks);
  } else if (s == 8 || s == 9) {
  } else if (damage::take_hit(world, sinks) == 1) {
    // Elsewhere take_hit decides: damage reaches his health through this call on an answer of 1.
    common_intake(world, sinks);
  }
}

void play_time(world::World& world) {
  world.save.add_play_time(static_cast<std::uint32_t>(std::max(world.clock.delta_time_uncapped, 0)));
}

// Slot 5 of map 10: a hidden target the player can shoot at.
void map10_target(world::World& world) {
  auto& slots = world.chars.slots;
  // Slot 5 must exist before the reference is taken; a later resize could leave that reference
  // dangling.
  if (slots.size() < 6) slots.resize(6);
  auto& t = slots[5];
  const auto& c = world.corve;
  // Outside this strip of the map the target is wiped, so coming back sets up a new one with a new
  // id and full health.
  if (!(c.x < -0xFF000 && c.z >= -0x6DFFF && c.z < -0x64000)) {
    t.control_state = 0;
    t.state_step = 0;
    t.kind = 0;
    t.health = 0;
    return;
  }
  // The centre is the target's own position, set below.
  const bool near = maths::flat_length(c.x + 0x106000, c.z + 0x68000) <= 0x2000;
  // Setup runs once per visit: it leaves both control_state and state_step nonzero, which fails
  // this test on later steps.
  if (t.control_state == 0 || t.state_step == 0) {
    world.chars.next_id = maths::add(world.chars.next_id, 1);
    t.id = world.chars.next_id;
    t.health = 0x190000;
    const bool was_started = t.control_state != 0;
    t.control_state = static_cast<std::uint8_t>(t.control_state + 1);
    t.state_step = static_cast<std::uint8_t>(was_started ? t.state_step + 1 : 1);
    t.shape.values = {-819, 819, 0, 0, 204, 0x800, 0, 0, 0, 0};
    t.shape.kind = 3;
    t.move_speed = 0;
    t.position = {-0x106000, -4505, -0x68000};
    t.flags |= 4;
    t.heading = 0;
  }
  const bool f167 = world.save.story_flag(167), f168 = world.save.story_flag(168);
  bool killed = false;
  if (near && f167 && !f168) {
    // Kind 44 needs the player near, flag 167 set, flag 168 clear, health left and a weapon in
    // hand (255 is none).
    if (t.health > 0) t.kind = held_weapon(world) != 255 ? 44 : 0;
    else killed = true;
  } else if (near && f167 && f168) {
    if (t.health > 0) t.kind = 0;
    else killed = true;
  } else if (near) {
    t.kind = 0;
  } else {
    if (t.health > 0) t.kind = 0;
    else killed = true;
  }
  if (killed) {
    // Damage is subtracted at the end of the function, so a kill shows up a step later, when the
    // kind still holds its last value. An old kind of 44 sets flag 168; afterwards the kind is 0
    // and the kill is not counted again.
    const std::int32_t old = t.kind;
    t.kind = 0;
    if (old == 44) {
      t.flags |= 1;
      world.save.set_story_flag(168);
    }
  }
  if (t.damage != 0) {
    const std::uint8_t w = held_weapon(world);
    // Weapons 0, 10, 20 and 30 do half damage; numbers above 31 finish the target with one hit
    // whatever its health.
    if (w % 10 == 0) t.damage /= 2;
    if (w > 31) t.health = -1;
    else t.health = maths::sub(t.health, t.damage);
    t.damage = 0;
  }
}

// Runs the control state; answers true when the step ends early.
bool run_state(world::World& world, sounds::Sinks& sinks) {
  auto& c = world.corve;
  switch (c.control_state) {
    case 0: case 1:
      logic::free(world, sinks);
      return false;
    case 5: logic::kick_or_stomp(world, 8, 49); return false;
    case 6: logic::kick_or_stomp(world, 9, 51); return false;
    // An answer of 1 from dying or fall_or_hold makes update skip the turn, the fall speed and the
    // move for this step.
    case 8: return logic::dying(world, sinks, 202, 32, true) == 1;
    case 36: return logic::dying(world, sinks, 252, 30, false) == 1;
    default:
      if (c.control_state >= 23 && c.control_state <= 30) {
        logic::knocked(world);
        return false;
      }
      return logic::fall_or_hold(world, sinks) == 1;
  }
}

// The mesh code for the held weapon, or nothing when the meshes are left alone.
std::optional<std::uint32_t> mesh_code(const Corve& c, std::uint8_t w) {
  // The code is a base plus a variant. Empty-handed it is 17, or 18 with left_hand set; weapon 32
  // gives 19 and weapon 33 gives 20. In the upper states tested below, or in state 54, the base is
  // 32, so weapon 2 gives 34.
  std::uint32_t base = 16, variant = c.left_hand ? 2 : 1;
  if ((c.control_state == 0 && (c.upper_state == 2 || c.upper_state == 6 || c.upper_state == 7)) ||
      c.control_state == 54) {
    base = 32;
    variant = 2;
  }
  if (w == 255) return base + variant;
  if (w == 33) return base + 4;
  if (w == 32 || w == 34 || w == 35) return base + 3;
  const bool hand = w <= 2 || (w >= 4 && w <= 7) || (w >= 10 && w <= 12) || (w >= 14 && w <= 17) ||
                    (w >= 20 && w <= 22) || (w >= 24 && w <= 27);
  if (hand) return base + 2;
  return std::nullopt;
}

// In these control states update leaves the meshes as they are, so whatever was last put on him
// stays.
bool keeps_meshes(std::int32_t s) {
  return (s >= 61 && s <= 69) || (s >= 76 && s <= 80) || (s >= 83 && s <= 88) || (s >= 93 && s <= 95) ||
         (s >= 97 && s <= 100) || (s >= 102 && s <= 105) || s == 107 || s == 108 || s == 111 || s == 112 ||
         s == 118 || s == 119 || s == 122 || s == 134 || (s >= 136 && s <= 139) || (s >= 141 && s <= 148) ||
         s == 152 || s == 162;
}

}  // namespace

void common_intake(world::World& world, sounds::Sinks& sinks) {
  auto& c = world.corve;
  // State 8 is a death already under way: the blow is dropped so that it cannot start another.
  if (c.control_state == 8) {
    c.damage = 0;
    c.hit_vector = {0, 0, 0};
    return;
  }
  if (c.damage != 0) {
    c.flags &= ~BLOW_ARMED;
    // The hurt sound must come before the damage is cleared below, since hurt_once reads a damage
    // of 0 as the blow being over.
    hurt_once(world, sinks);
    if (world.save.map == 0) {
      // Map 0 doubles the loss and ignores the difficulty. c.damage itself stays undoubled, so the
      // rumble below follows the smaller figure.
      c.health = maths::sub(c.health, maths::mul(2, c.damage));
    } else {
      // Difficulty -1 takes three quarters and 1 takes one and a half times: 0x4000 becomes 0x3000
      // or 0x6000.
      if (world.save.difficulty == -1) c.damage = maths::mul(3, c.damage) >> 2;
      else if (world.save.difficulty == 1) c.damage = maths::mul(6, c.damage) >> 2;
      c.health = maths::sub(c.health, c.damage);
    }
    if (c.health < 0) {
      c.health = -1;
      c.dead = 1;
    }
    // The rumble climbs in steps of 25 from 100 to 200: 0x5000 gives 4 · 25 = 100, 0xA000 gives
    // 125 and 0x19000 gives 200, so the middle formula meets both fixed ends.
    const std::int32_t strength =
        c.damage < 0x5000 ? 100 : c.damage > 0x19000 ? 200 : ((c.damage + 0xF000) / 0x5000) * 25;
    sinks.vibrate(10, strength);
    c.damage = 0;
  }
  const std::int32_t s = c.control_state;
  // The check runs without new damage too, so a death put off by one of these states or by
  // no_death starts on the first later call that finds neither.
  const bool spared = s == 8 || s == 36 || s == 39 || s == 40 || s == 47 || s == 48;
  if (!spared && c.health <= 0 && !c.no_death) {
    c.hold_id = -1;
    // With the saturation at 0, update cannot heal him while he dies.
    world.save.health_saturation = 0;
    c.holders = {-1, -1, -1, -1};
    enter(c, c.attack_received == 66 ? 36 : 8);
  }
}

void decode_pad(world::World& world) {
  auto& c = world.corve;
  const input::PadState none;
  // With no pad connected, a default PadState stands in.
  const input::PadState& pad = world.pads.empty() ? none : world.pads[0];
  const Options& o = world.options;
  const Buttons held = pad.held, pressed = pad.pressed;
  const std::int32_t sx = stick(pad.left_x), sy = stick(pad.left_y);

  bool fwd = false, bk = false;
  Buttons mask = 0;
  // With both stick axes between -64 and 63 the direction buttons steer, and opposite ones cancel
  // out. Past that on either axis the stick takes over and the buttons are ignored; a value of
  // -100 turns left by 36. The mask carries the matching direction bits to any_press.
  if (sx >= -64 && sx <= 63 && sy >= -64 && sy <= 63) {
    const bool l = held & PAD_LEFT, r = held & PAD_RIGHT, u = held & PAD_UP, d = held & PAD_DOWN;
    c.turn_left = l && !r ? 64 : 0;
    c.turn_right = r && !l ? 64 : 0;
    fwd = u && !d;
    bk = d && !u;
    mask = 0xF000000;
  } else {
    c.turn_left = static_cast<std::uint16_t>(sx < -64 ? -64 - sx : 0);
    c.turn_right = static_cast<std::uint16_t>(sx > 63 ? sx - 63 : 0);
    fwd = sy < -64;
    bk = sy > 63;
    mask = 0xF0000;
  }
  // Bit 0 is this step and bit 1 the step before: 1 is a fresh push, 3 a held one and 2 a release.
  c.forward = static_cast<std::uint16_t>(((c.forward & 1) << 1) | (fwd ? 1 : 0));
  c.back = bk ? 1 : 0;

  const Buttons a_ctl = o.control(Action::StepL), b_ctl = o.control(Action::StepR);
  const Buttons attack = o.control(Action::Action), aim = o.control(Action::Aim), run = o.control(Action::Run);
  c.side_a = any_of(held, a_ctl) && !any_of(held, b_ctl);
  c.side_b = any_of(held, b_ctl) && !any_of(held, a_ctl);
  // Six steps of presses are kept, the newest in bit 0.
  c.side_a_presses = static_cast<std::uint16_t>(((c.side_a_presses & 0x1F) << 1) | (any_of(pressed, a_ctl) ? 1 : 0));
  c.side_b_presses = static_cast<std::uint16_t>(((c.side_b_presses & 0x1F) << 1) | (any_of(pressed, b_ctl) ? 1 : 0));
  c.any_press = any_of(pressed, aim | mask | a_ctl | b_ctl);
  // The walk_run option swaps what the run button does: with it on, he runs unless the button is
  // held.
  c.run = (any_of(held, run) ? 1 : 0) ^ (o.walk_run ? 1 : 0);
  c.aim_input = o.weapon_control ? any_of(held, aim) : any_of(pressed, aim);

  const std::uint8_t w = held_weapon(world);
  const bool attack_now = any_of(held, attack);
  // Weapons 32 and up, in lower states past 19, take the button as it is, with no telling of taps
  // from holds.
  if (w >= 32 && w != 255 && c.lower_state > 19) {
    c.attack_held = c.attack_tap = attack_now;
  } else {
    c.attack_history = static_cast<std::uint16_t>(((c.attack_history & 0xF) << 1) | (attack_now ? 1 : 0));
    // Four steps down in a row make a hold. A tap is a release after one to three steps: 01110
    // counts, while 11110 has bit 4 set and does not.
    const bool hold = (c.attack_history & 0xF) == 0xF;
    const bool tap = !attack_now && (c.attack_history & 0x10) == 0 && (c.attack_history & 0xE) != 0;
    c.attack_held = static_cast<std::uint16_t>(((c.attack_held & 1) << 1) | (hold ? 1 : 0));
    c.attack_tap = static_cast<std::uint16_t>(((c.attack_tap & 1) << 1) | (tap ? 1 : 0));
    // Without this, the same short press would still be in the history next step and count as a
    // second tap.
    if (tap) c.attack_history = 0;
  }
  c.run_or_attack_press = any_of(pressed, run | attack);
  const bool playing = world.play_state == PlayState::Gameplay;
  if (!playing) c.attack_history = c.attack_held = c.attack_tap = 0;
  if (w == 35 && !(world.save.map > 0 && (world.save.stats.endings_cleared & 0x10))) c.aim_input = 0;

  // Whether he will be aiming after this step: with weapon_control the held button says so,
  // otherwise a press flips the present state.
  const bool a = o.weapon_control ? c.aim_input != 0 : ((c.aim_input != 0) != (c.aiming != 0));
  if (c.turn_left == 0 && c.turn_right == 0 && c.attack_tap == 0 && c.attack_held == 0 && playing && a) {
    if (any_of(pressed, run)) {
      c.reload_input = 1;
    } else {
      const std::int32_t u = c.upper_state;
      // A reload once asked for stays on without the button while the upper body is in one of
      // these states; in any other it drops.
      const bool keeps = u == 24 || (c.aiming && ((u >= 19 && u <= 23) || u == 25 || u == 26));
      c.reload_input = c.reload_input == 1 && keeps ? 1 : 0;
    }
  } else {
    c.reload_input = 0;
  }
  // While aiming with weapon 33, or one below 32 whose number ends in 2, 4 or 6, forward and back
  // become aim_walk and the ordinary movement inputs are cleared. Forward wins if both are set.
  if (c.aiming && (w == 33 || (w < 32 && (w % 10 == 2 || w % 10 == 4 || w % 10 == 6)))) {
    c.aim_walk = c.forward != 0 ? 1 : c.back != 0 ? -1 : 0;
    c.run = c.side_a_presses = c.side_b_presses = c.side_a = c.side_b = c.forward = c.back = 0;
  }
}

void update(world::World& world, StepIo& io) {
  sounds::WorldSinks sinks(world);
  update(world, sinks, io.loads);
}

void update(world::World& world, sounds::Sinks& sinks, engine::loads::Loads& loads) {
  auto& c = world.corve;
  const std::int32_t dt = world.clock.delta_time;
  // A step of no time changes nothing, and the turn rate below divides by dt.
  if (dt == 0) return;
  // Damage comes before the state runs, so a death or a state entered by a blow is acted on in
  // this same step.
  intake(world, sinks);
  if (c.no_death) {
    clear_inputs(c);
    c.any_press = c.run_or_attack_press = 0;
  }
  if (c.scripted) {
    map_states::script_states(world, sinks);
    movement::move_scripted(world);
  } else {
    play_time(world);
    // Both are rebuilt by the control state and used after run_state; left over, they would keep
    // him turning or moving.
    c.turn = c.next_speed = 0;
    c.noise = static_cast<std::uint8_t>(c.noise >> 1);
    if (c.timer_on) {
      c.timer = maths::add(c.timer, dt);
      if (c.timer > c.timer_limit) {
        c.timer = 0;
        c.timer_on = 0;
      }
    }
    if (c.motor_timer != 0) c.motor_timer = std::clamp(maths::sub(c.motor_timer, dt), 0, 0x3C000);
    const std::uint8_t w = held_weapon(world);
    if (w == 2 || w == 5) {
      combat::WorldSound sound(world);
      // The timer has already been counted down, so the motor starts to run down on the very step
      // it reaches 0.
      combat::weapons::step_motor_sounds(world, &sound, w, c.motor_timer < 1 ? 2 : 4);
    }
    auto& saturation = world.save.health_saturation;
    saturation = std::clamp(maths::sub(saturation, dt), 0, 0x12C000);
    // Saturation left after this step's loss restores health at the rate of the clock, up to
    // FULL_HEALTH.
    if (saturation > 0) c.health = std::clamp(maths::add(c.health, dt), 0, FULL_HEALTH);
    if (world.save.map == 10) map10_target(world);
    decode_pad(world);
    const bool early = run_state(world, sinks);
    if (!early) {
      // The turn is in sixteenths of an angle unit and a full circle is 4096. The masks also
      // handle left turns: angle 10 with turn -32 adds 4094 and wraps to 8.
      c.angles[1] = static_cast<std::int16_t>((c.angles[1] + ((c.turn & 0xFFF0) >> 4)) & 0xFFF);
      c.move_heading = static_cast<std::uint16_t>((c.angles[1] + c.twist) & 0xFFF);
      c.speed = c.next_speed;
      c.fall_speed = maths::add(c.fall_speed, world.clock.gravity);
      c.turn_rate = static_cast<std::int16_t>(maths::shl(c.turn, 8) / dt);
      // The rotation below is written to bone 0, so the list needs at least one entry.
      if (c.bones.list.empty()) c.bones.grow(1);
      maths::rotation(c.bones.list[0].rotation, world.data->tables.sine, {c.angles[0], c.angles[1], c.angles[2]}, 2);
      c.bones.list[0].fresh = 0;
      movement::move(world);
    }
  }
  // Scripted steps and steps that ended early reach this point too, so meshes and animation keep
  // up in both.
  if (!keeps_meshes(c.control_state)) {
    if (auto code = mesh_code(c, held_weapon(world))) {
      anims::swap_meshes(world.chars.models, world.chars.models.size(), *code);
    }
  }
  anims::take_keyframes(world, loads);
  anims::play(world);
  // A push counts for one step; whatever is added after this is for the next.
  c.push = {0, 0};
}

std::optional<std::int32_t> end_keyframe(const world::World& world) {
  const StatusRow* row = row_of(world.corve, world.corve.lower_anim.status);
  // A looping animation has no end to report, and neither has a status without a row.
  if (row == nullptr || row->playback == anim::playback::LOOP) return std::nullopt;
  return anim::playback::ending_keyframe(*row);
}

// The position and angles must be set before the call: the heading and the previous position are
// taken from them.
void reset_for_placement(world::World& world) {
  auto& c = world.corve;
  enter(c, 0);
  c.target = Target{};
  c.aim = Aim{};
  c.aim_heading = 0x400;
  c.aiming = 0;
  c.speed = c.next_speed = c.step_speed = c.fall_speed = c.twist = c.turn = 0;
  c.move_heading = static_cast<std::uint16_t>(c.angles[1] & 0xFFF);
  c.shape = Corve::default_shape();
  c.shape.kind = 3;  // placed, he meets the bodies again
  // -1 means none; hurt_sound, for one, reads a negative kind as no known attack.
  c.attack_received = c.hold_id = c.pending_attack = -1;
  c.holders = {-1, -1, -1, -1};
  c.damage = 0;
  c.hit_vector = {0, 0, 0};
  // With the previous position equal to the new one, the placement does not look like a move
  // across the map.
  c.previous = {c.x, c.y, c.z};
}

}  // namespace game::corve
