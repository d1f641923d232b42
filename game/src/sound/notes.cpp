// Not built yet: the sequencer (sound subsystem); these do nothing until it lands.
#include "game/src/sound/notes.hpp"

namespace game::sound::notes {

void run_ticks(world::World&, StepIo&, std::uint32_t) {}

}  // namespace game::sound::notes

namespace game::sound::notes::direct {
void key_off(world::World&, std::uint32_t) {}
}  // namespace game::sound::notes::direct
