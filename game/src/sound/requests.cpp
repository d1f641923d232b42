// Not built yet: the sound requests (sound subsystem); these do nothing until it lands.
#include "game/src/sound/requests.hpp"

namespace game::sound::requests {

void run_tasks(world::World&) {}

}  // namespace game::sound::requests
