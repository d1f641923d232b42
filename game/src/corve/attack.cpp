// Not built yet: the player's attack does nothing until it lands.
#include "game/src/corve/attack.hpp"

namespace game::corve::attack {
void update_attack(world::World&, StepIo&) {}
}  // namespace game::corve::attack
