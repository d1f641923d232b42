// Not built yet: the places' particles; nothing runs until the effects work lands.
#include "game/src/maps.hpp"

namespace game::maps {

void run_particles(world::World&, std::int32_t) {}

}  // namespace game::maps
