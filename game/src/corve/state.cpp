/*
 * Small helpers on the shared player state: a control state change that resets both body halves,
 * the lookup of a status row across three lists, and the passage of the weapon number between save
 * and hand.
 */
#include "game/src/corve/state.hpp"

#include "game/src/corve.hpp"
#include "game/src/world.hpp"

namespace game::corve {

void enter(Corve& c, std::int32_t n) {
  c.control_state = n;
  c.upper_state = c.lower_state = 0;
  c.upper_step = c.upper_started = c.lower_step = c.lower_started = 0;
}

const StatusRow* row_of(const Corve& c, std::int32_t status) {
  if (status < 0) return nullptr;
  // Statuses below 56 index list 0, 56 to 75 list 1 and the rest list 2, so 57 is row 1 of list 1.
  std::size_t list = 0, i = static_cast<std::size_t>(status);
  if (status >= 76) {
    list = 2;
    i -= 76;
  } else if (status >= 56) {
    list = 1;
    i -= 56;
  }
  const auto& rows = c.status_rows[list];
  if (i >= rows.size()) return nullptr;
  if (list == 1 && rows[i].variable == 2) return nullptr;
  return &rows[i];
}

void clear_inputs(Corve& c) {
  c.aim_input = c.side_a_presses = c.side_b_presses = c.turn_left = c.turn_right = 0;
  c.side_a = c.side_b = c.attack_history = c.attack_held = c.attack_tap = 0;
  c.forward = c.back = c.run = c.reload_input = 0;
}

std::uint8_t held_weapon(const world::World& world) { return static_cast<std::uint8_t>(world.held.weapon); }

void weapon_from_save(world::World& world) {
  // Zero means nothing equipped, while 0x80 gives weapon 0.
  const std::uint8_t e = world.save.equipped_weapon;
  world.held.weapon = e == 0 ? std::int8_t{-1} : static_cast<std::int8_t>(e ^ 0x80);
}

}  // namespace game::corve
