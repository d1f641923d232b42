#pragma once
// Not built yet: the places' particles (effects work).

#include <cstdint>

namespace game::world { struct World; }

namespace game::maps {

// Runs the place's particles for the step.
void run_particles(world::World& world, std::int32_t mode);

}  // namespace game::maps
