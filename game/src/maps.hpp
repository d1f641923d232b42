#pragma once
// The places' snow and rain.

#include <cstdint>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::maps {

// The weather pool for the running map: mode -1 on map entry, 0 on room
// entry or a script's weather change (setup and pre-fill), 1 every in-game
// frame; then the place's own particles.
void run_particles(world::World& world, StepIo& io, std::int32_t mode);

}  // namespace game::maps
