#pragma once
// Not built yet: the light and fog environment (map subsystem). The least the game loop needs of it, under its
// real names; the owning work fills it in without changing callers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::environment {
// The step's light and fog environment.
void environment_update(world::World& world);
}  // namespace game::environment
