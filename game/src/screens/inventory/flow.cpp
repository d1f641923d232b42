// Not built yet: the inventory and results (screens subsystem); these do nothing until it lands.
#include "game/src/screens/inventory/flow.hpp"

namespace game::screens::inventory::flow {
void update(world::World&, StepIo&) {}
void prepare(world::World&, StepIo&) {}
}  // namespace game::screens::inventory::flow
