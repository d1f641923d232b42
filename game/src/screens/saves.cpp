// Not built yet: the save screens (screens subsystem); these do nothing until it lands.
#include "game/src/screens/saves.hpp"

namespace game::screens::saves {
void update(world::World&, StepIo&) {}
void start(world::World&, StepIo&) {}
void load_game(world::World&, StepIo&) {}
void continue_game(world::World&, StepIo&) {}
}  // namespace game::screens::saves
