/*
 * Puts the player into a clean scripted stand and reports from his lower body's status row how far
 * the animation has come.
 */
#include "game/src/corve/scripts.hpp"

#include "game/src/corve.hpp"
#include "game/src/world.hpp"

namespace game::corve::scripts {

void freeze(world::World& world) {
  auto& c = world.corve;
  c.scripted = 1;
  c.no_death = 0;
  c.stick_magnitude = 0;
  c.state_timer = 0;
  c.tiredness = c.run_steps = 0;
  enter(c, 52);
  c.script_turn = 0;
  c.shape.values[5] = 0;
  clear_inputs(c);
  // Marks both footstep points as already sounded, so neither sounds until the keyframe drops
  // below its key.
  c.flags |= 0x30;
  c.timer_on = 1;
  c.shape.kind = 4;
  c.script_move = 0;
  c.walk_phase = 0;
  c.put_aside_weapon = 255;
  const std::uint8_t w = held_weapon(world);
  if (w < 32) world.held.weapon = static_cast<std::int8_t>(w % 10);
}

std::int32_t map_animation_state(const world::World& world) {
  const auto& c = world.corve;
  const std::int32_t s = c.lower_anim.status;
  const std::size_t list = s <= 55 ? 0 : s <= 75 ? 1 : 2;
  // Status 60 is row 4 of the second list. A negative status wraps to a huge index and answers -1.
  const std::size_t i = static_cast<std::size_t>(s - (list == 0 ? 0 : list == 1 ? 56 : 76));
  const auto& rows = c.status_rows[list];
  if (i >= rows.size()) return -1;
  const auto& row = rows[i];
  if (list == 1 && row.variable == 2) return -1;
  if (row.playback == anim::playback::LOOP) return -1;
  if (row.playback != anim::playback::ONCE) return -2;
  return c.lower_anim.keyframe == anim::playback::ending_keyframe(row) ? 1 : 0;
}

}  // namespace game::corve::scripts
