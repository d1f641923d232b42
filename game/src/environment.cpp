// Not built yet: the light and fog environment (map subsystem); these do nothing until it lands.
#include "game/src/environment.hpp"

namespace game::environment {
void environment_update(world::World&) {}
}  // namespace game::environment
