#pragma once
// A voice's pitch from its key, fine tuning, bend, portamento and modulation,
// through the game's table of semitone steps.

#include <cstdint>
#include <span>

namespace engine::mixer { class Mixer; }
namespace game::world { struct World; }

namespace game::sound::notes::pitch {

// The pitch (4096 = the sample's own rate) of a position `s` in 1/128
// semitones with the tone's fine and centre. Bits shifted past bit 15 are lost.
std::uint16_t from(std::span<const std::uint16_t> table, std::uint16_t s, std::uint8_t fine, std::uint8_t centre);
// The bend in 1/128 semitones of a channel bend value.
std::uint16_t bend(std::uint8_t b, std::uint8_t up, std::uint8_t down);
// Sends voice i's pitch when it changed or `force`.
void update(world::World& world, engine::mixer::Mixer* mixer, std::size_t i, bool force);

}  // namespace game::sound::notes::pitch
