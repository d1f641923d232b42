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
  c.flags |= 0x30;
  c.timer_on = 1;
  c.shape.kind = 4;
  c.script_move = 0;
  c.walk_phase = 0;
  c.put_aside_weapon = 255;
  const std::uint8_t w = held_weapon(world);
  if (w < 32) world.held.weapon = static_cast<std::int8_t>(w % 10);
}

}  // namespace game::corve::scripts
