#pragma once
// Not built yet: the music layers (sound subsystem). The least the game loop needs of it, under its
// real names; the owning work fills it in without changing callers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::sound::requests::music {

// Updates the music layers with a flag and a level word.
void update_layers(world::World& world, std::uint32_t flag, std::uint32_t level);

}  // namespace game::sound::requests::music
