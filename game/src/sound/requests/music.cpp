// Not built yet: the music layers (sound subsystem); these do nothing until it lands.
#include "game/src/sound/requests/music.hpp"

namespace game::sound::requests::music {

void update_layers(world::World&, std::uint32_t, std::uint32_t) {}

}  // namespace game::sound::requests::music
