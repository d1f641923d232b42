#pragma once
// The music: the layer mixer that turns nine layer levels into channel
// volumes of the playing song, and stopping the music at once.

#include <array>
#include <cstdint>
#include <optional>

namespace engine::mixer { class Mixer; }
namespace game::world { struct World; }

namespace game::sound::requests::music {

// Moves the layer levels toward what the flags ask at the step's speed and
// applies them to the song (bit 0: every layer falls; bits 1..7: layers on;
// bit 8: the radio does not duck; bit 9: silence asks for the song's stop).
// The World's frame flags duck layer 0 (bit 1 wholly, bit 2 to a quarter,
// bit 3 to half); bit 7, a song change under way, also fades every layer.
void update_layers(world::World& world, std::uint32_t flags, std::uint32_t step,
                   std::optional<std::array<std::uint8_t, 8>> volumes);
// The same without explicit volumes.
void update_layers(world::World& world, std::uint32_t flags, std::uint32_t step);
// The volume of the first channel of song 0 in layer i.
std::uint8_t layer_volume(world::World& world, std::uint8_t layer);
// Stops song state 0 at once and silences its voices.
void stop_now(world::World& world, engine::mixer::Mixer* mixer);

}  // namespace game::sound::requests::music
