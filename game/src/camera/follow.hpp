#pragma once
// Not built yet: the camera (camera subsystem). The least the game loop needs of it, under its
// real names; the owning work fills it in without changing callers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::camera::follow {
// Moves the camera for the step.
void follow(world::World& world, std::int32_t mode);
}  // namespace game::camera::follow
