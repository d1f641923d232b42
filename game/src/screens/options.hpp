#pragma once
// Not built yet: the options screens (screens subsystem). The least the game loop needs of it, under its
// real names; the owning work fills it in without changing callers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::screens::options {
// The options screens' work for one step.
void update(world::World& world, StepIo& io);
}  // namespace game::screens::options
