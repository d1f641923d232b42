// Not built yet: the effects (effects subsystem); these do nothing until it lands.
#include "game/src/effects.hpp"

namespace game::effects {
void update(world::World&, StepIo&) {}
}  // namespace game::effects
