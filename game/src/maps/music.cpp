// Not built yet: the places' music routines (place machinery); these do nothing until it lands.
#include "game/src/maps/music.hpp"

namespace game::maps::music {

Routine of(std::string_view) { return nullptr; }

}  // namespace game::maps::music
