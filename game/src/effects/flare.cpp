// Not built yet: the flare (effects subsystem); these do nothing until it lands.
#include "game/src/effects/flare.hpp"

namespace game::effects::flare {
void place(world::World&) {}
}  // namespace game::effects::flare
