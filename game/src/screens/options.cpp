// Not built yet: the options screens (screens subsystem); these do nothing until it lands.
#include "game/src/screens/options.hpp"

namespace game::screens::options {
void update(world::World&, StepIo&) {}
}  // namespace game::screens::options
