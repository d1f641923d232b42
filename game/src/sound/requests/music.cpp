// Kept alone in its unit: a caller may stand in for the layers on its own.
#include "game/src/sound/requests/music.hpp"

#include "game/src/world.hpp"

namespace game::sound::requests::music {

void update_layers(world::World& world, std::uint32_t, std::uint32_t) { world.sound.music_handled = 1; }

}  // namespace game::sound::requests::music
