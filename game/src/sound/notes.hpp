#pragma once
// Not built yet: the sequencer (sound subsystem). The least the game loop needs of it, under its
// real names; the owning work fills it in without changing callers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::sound::notes {

// Advances the sequencer by the step's elapsed frames.
void run_ticks(world::World& world, StepIo& io, std::uint32_t frames);

}  // namespace game::sound::notes

namespace game::sound::notes::direct {
// Keys off a sound's voices.
void key_off(world::World& world, std::uint32_t sound);
}  // namespace game::sound::notes::direct
