#pragma once
// Not built yet: the sound requests' task queue (sound subsystem). The least the game loop needs of it, under its
// real names; the owning work fills it in without changing callers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::sound::requests::tasks {

// Sends a 16-bit sound request (0 … 255 control codes, 1280 on effects).
void request(world::World& world, std::uint16_t code);
// Clears the task queue and the pending songs.
void reset(world::World& world);

}  // namespace game::sound::requests::tasks
