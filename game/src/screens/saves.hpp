#pragma once
// Not built yet: the save screens (screens subsystem). The least the game loop needs of it, under its
// real names; the owning work fills it in without changing callers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::screens::saves {
// The save screens' work for one step.
void update(world::World& world, StepIo& io);
// The automatic load's steps.
void start(world::World& world, StepIo& io);
void load_game(world::World& world, StepIo& io);
void continue_game(world::World& world, StepIo& io);
}  // namespace game::screens::saves
