#pragma once
// The music: stopping it at once, and the layers of the playing song.

#include <cstdint>

namespace engine::mixer { class Mixer; }
namespace game::world { struct World; }

namespace game::sound::requests::music {

// Updates the music layers with flags and a step (no explicit volumes).
void update_layers(world::World& world, std::uint32_t flags, std::uint32_t step);
// Stops song state 0 at once and silences its voices.
void stop_now(world::World& world, engine::mixer::Mixer* mixer);

}  // namespace game::sound::requests::music
