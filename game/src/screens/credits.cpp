// Not built yet: the credits (screens subsystem); these do nothing until it lands.
#include "game/src/screens/credits.hpp"

namespace game::screens::credits {
void update(world::World&, StepIo&) {}
}  // namespace game::screens::credits
