// The places' snow and rain, run through the effects' weather pool.
#include "game/src/maps.hpp"

#include "game/src/effects/particles.hpp"

namespace game::maps {

void run_particles(world::World& world, StepIo& io, std::int32_t mode) { effects::particles::run(world, io, mode); }

}  // namespace game::maps
