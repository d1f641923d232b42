#pragma once
// Not built yet: the sound requests (sound subsystem). The least the game loop needs of it, under its
// real names; the owning work fills it in without changing callers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::sound::requests {

// Runs the sound tasks once.
void run_tasks(world::World& world);

}  // namespace game::sound::requests

namespace game::sound::requests {
// Stops the radio.
void stop_radio(world::World& world);
}  // namespace game::sound::requests

namespace game::sound::requests::sfx {
// Plays sound n with flags and a level; a number past the sound effect
// table says so and plays nothing.
void play_sound(world::World& world, std::uint32_t n, std::uint32_t flags, std::int32_t level);
// Plays sound n with flags 0 and level 64.
void play(world::World& world, std::uint32_t n);
// Plays sound n at a place with a level and a pitch.
void play_at_with_pitch(world::World& world, std::uint32_t n, std::int32_t place, std::int32_t level,
                        std::int32_t pitch);
}  // namespace game::sound::requests::sfx
