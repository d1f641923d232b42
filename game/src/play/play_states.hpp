#pragma once
// Not built yet: the in-game states. The least the game loop needs of it, under its
// real names; the owning work fills it in without changing callers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::play::play_states {
// Runs the in-game states for one pass.
void run(world::World& world, StepIo& io);
}  // namespace game::play::play_states
