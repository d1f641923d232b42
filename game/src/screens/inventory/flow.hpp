#pragma once
// Not built yet: the inventory and results (screens subsystem). The least the game loop needs of it, under its
// real names; the owning work fills it in without changing callers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::screens::inventory::flow {
// The inventory and results flow for one step.
void update(world::World& world, StepIo& io);
// Prepares the inventory before the status screen is entered.
void prepare(world::World& world, StepIo& io);
}  // namespace game::screens::inventory::flow
