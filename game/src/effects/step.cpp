// The game loop's three entries into the effects, kept apart from the rest
// so that a test of the loop's order can stand in for exactly these.
#include "game/src/effects.hpp"

#include "game/src/effects/slots.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::effects {

void update(world::World& world, StepIo& io) {
  world.effects.spills.clear();
  world.effects.shots.clear();
  update(world, io.loads);
}

void hand_over_before_characters(world::World& world, StepIo& io) { hand_over_before_characters(world, io.frame); }

}  // namespace game::effects

namespace game::effects::slots {
void hand_over(world::World& world, StepIo& io) { hand_over(static_cast<const world::World&>(world), io.frame); }
}  // namespace game::effects::slots
