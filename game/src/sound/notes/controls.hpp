#pragma once
// Channel controllers, data entry on a loaded bank's tones, and the slow pass
// of modulation, portamento, vibrato, tremolo and random pitch.

#include <cstdint>
#include <span>

#include "engine/core/src/mixer.hpp"
#include "game/src/sound/notes/voices.hpp"

namespace game::world { struct World; }

namespace game::sound::notes::controls {

void control_on(world::World& world, engine::mixer::Mixer* mixer, std::uint64_t song, std::uint8_t channel,
                std::uint8_t controller, std::uint8_t value);
void data_entry(world::World& world, std::uint64_t song, std::uint8_t channel);
// Changes a tone by an NRPN LSB, a data value and the segments of an envelope change.
void set_tone(voices::Tone& tone, std::uint8_t lsb, std::uint8_t data,
              std::span<const engine::mixer::EnvelopeSegment> segments);
// Forces a pitch update of every voice of the owner.
void send_pitches(world::World& world, engine::mixer::Mixer* mixer, std::uint64_t song, std::uint8_t channel);
// The pass every 11th tick.
void slow_pass(world::World& world, engine::mixer::Mixer* mixer);

}  // namespace game::sound::notes::controls
