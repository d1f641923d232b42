#pragma once
// Not built yet: the sound requests (sound subsystem). The least the game loop needs of it, under its
// real names; the owning work fills it in without changing callers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::sound::requests {

// Runs the sound tasks once.
void run_tasks(world::World& world);

}  // namespace game::sound::requests
