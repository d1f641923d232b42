// Not built yet: the effects (effects subsystem); these do nothing until it lands.
#include "game/src/effects.hpp"

#include "game/src/world.hpp"

namespace game::effects {
void update(world::World& world, StepIo&) {
  world.effects.spills.clear();
  world.effects.shots.clear();
}
}  // namespace game::effects

namespace game::effects {
void hand_over_before_characters(world::World&, StepIo&) {}
}  // namespace game::effects

namespace game::effects::slots {
void hand_over(world::World&, StepIo&) {}
}  // namespace game::effects::slots
