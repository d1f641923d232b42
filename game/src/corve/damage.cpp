/*
 * Picks the control state that answers an attack number, using the angle between the attacker's
 * facing and the player's. take_hit uses pending_attack first and attack_received otherwise,
 * enters the chosen state, then clears the aim and attack values so that no half-done shot runs on
 * into the reaction. The holders, twist and step speed it leaves are read later by the steps of
 * those states.
 */
#include "game/src/corve/damage.hpp"

#include "game/src/combat.hpp"
#include "game/src/corve.hpp"
#include "game/src/corve/state.hpp"
#include "game/src/input.hpp"
#include "game/src/corve/sounds.hpp"
#include "game/src/maths.hpp"
#include "game/src/world.hpp"

namespace game::corve::damage {

namespace {

std::int32_t facing_of_slot(const world::World& world, std::int32_t slot) {
  // Without a holder hold_id is -1, which counts as facing 0.
  if (slot < 0 || static_cast<std::size_t>(slot) >= world.chars.slots.size()) return 0;
  return world.chars.slots[static_cast<std::size_t>(slot)].rotation[1];
}

// Splits the turn into quarters centred on 0, 1024, 2048 and 3072. The quarter around 0 wraps, so
// 3584..4095 and 0..511 both reach the last line.
std::int32_t knock_down(std::int32_t r) {
  if (r >= 512 && r <= 1535) return 26;
  if (r >= 1536 && r <= 2559) return 24;
  if (r >= 2560 && r <= 3583) return 25;
  return 23;
}

bool front(std::int32_t r) { return r >= 1024 && r <= 3071; }

}  // namespace

std::int32_t relative_facing(const world::World& world, std::int32_t a) {
  const auto& c = world.corve;
  std::int32_t facing = facing_of_slot(world, c.hold_id);
  if (a == 64 || a == 65) facing -= 1024;
  else if (a == 68) facing = c.hit_vector[1];
  else if (a == 69) facing = 1024;
  // The mask wraps negative differences: 100 - 200 becomes 3996. A facing of 3072 against a
  // heading of 1024 gives 2048, squarely in front.
  return (facing - c.heading()) & 0xFFF;
}

std::int32_t take_hit(world::World& world, sounds::Sinks&) {
  auto& c = world.corve;
  if (c.no_death) {
    // The blow is put back as pending, so it is taken up once no_death is cleared.
    c.pending_attack = c.attack_received;
    return 0;
  }
  std::int32_t a = c.pending_attack;
  if (a != -1) {
    c.attack_received = a;
    c.pending_attack = -1;
  } else {
    a = c.attack_received;
  }
  if (a < 1) return 1;
  c.target.present = 0;
  weapon_from_save(world);
  // A blow stops the running motor of weapon 2; its rumble idles when the
  // loop still played.
  if (held_weapon(world) == 2) {
    combat::WorldSound sound(world);
    if (combat::weapons::stop_running_drill(world, &sound)) input::motor_weapon(world, false);
  }
  if (c.control_state >= 3 && c.control_state <= 6) {
    // These states may have changed the body's shape, as the falls do, so the standing values
    // return before the reaction starts.
    c.shape.values[0] = -6553;
    c.shape.values[1] = 0;
    c.shape.values[3] = -4505;
    for (int i = 6; i <= 9; ++i) c.shape.values[static_cast<std::size_t>(i)] = 0;
  }
  const std::int32_t r = relative_facing(world, a);
  const std::int32_t heading = c.heading();
  std::int32_t state = -1;
  // True for the numbers that have a case below; 51 and 55 have none.
  bool reacted = a >= 40 && a <= 69 && a != 51 && a != 55;
  switch (a) {
    case 40: case 43: case 44: case 45: case 46: case 48: case 50: case 52: case 57: case 58: case 59: case 61:
    case 64: case 65:
      state = knock_down(r);
      break;
    case 41: case 42: state = 19; break;
    case 60: case 62:
      c.damage = 0xA000;
      state = 19;
      break;
    case 47:
      c.health = -1;
      c.shape.values[5] = 0;
      // Returns at once, so the clearing at the end does not run for this death.
      enter(c, 9);
      return 0;
    case 49: case 54: case 56: case 66: {
      // The hold states read the same entry: those entered from the front use holders[0], the
      // others holders[1].
      if (front(r)) c.holders[0] = c.hold_id;
      else c.holders[1] = c.hold_id;
      if (a == 49) state = front(r) ? 14 : 15;
      if (a == 54) state = front(r) ? 37 : 38;
      if (a == 56) state = front(r) ? 10 : 13;
      if (a == 66) state = front(r) ? 32 : 33;
      break;
    }
    case 53: state = r >= 2047 ? 28 : 27; break;
    case 63:
      c.step_speed = 0x1800;
      c.twist = maths::wrap_angle(facing_of_slot(world, 0) - heading);
      state = front(r) ? 45 : 46;
      break;
    case 67: state = 7; break;
    case 68:
      c.step_speed = 0x4000;
      c.twist = maths::wrap_angle(c.hit_vector[1] - heading);
      state = knock_down(r);
      break;
    case 69: {
      // Chooses the form of angle 0x400 nearest to the heading, so the twist stays within half a
      // turn. Heading 0xE00 gives 0x1400 - 0xE00 = 0x600 instead of -0xA00.
      const std::int32_t t = heading > 0xBFF ? 0x1400 : heading < -0x3FF ? -0xC00 : 0x400;
      c.step_speed = 0x1999;
      c.twist = t - heading;
      state = knock_down(r);
      break;
    }
    default: break;
  }
  if (state >= 0) enter(c, state);
  if (reacted || c.control_state > 2) {
    c.state_timer = 0;
    c.aim.switch_pitch = 0;
    c.aiming = 0;
    c.flags &= ~(0x200u | 0x1000u);
    world.combat.attack.phase = -1;
  }
  return 1;
}

}  // namespace game::corve::damage
