// Not built yet here: the game records work owns this module; nothing is asked until it lands.
#include "game/src/saves/screen.hpp"

namespace game::saves::screen {

void load_picture(world::World&, StepIo&) {}

}  // namespace game::saves::screen
