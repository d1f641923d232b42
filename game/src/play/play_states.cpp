// Not built yet: the in-game states; these do nothing until it lands.
#include "game/src/play/play_states.hpp"

namespace game::play::play_states {
void run(world::World&, StepIo&) {}
}  // namespace game::play::play_states
