// Not built yet: the sound requests' task queue (sound subsystem); these do nothing until it lands.
#include "game/src/sound/requests/tasks.hpp"

namespace game::sound::requests::tasks {

void request(world::World&, std::uint16_t) {}
void reset(world::World&) {}

}  // namespace game::sound::requests::tasks
