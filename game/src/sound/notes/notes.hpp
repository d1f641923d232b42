#pragma once
// Song notes to voices: allocation, note on and off, silencing a song.

#include <cstdint>

namespace engine::mixer { class Mixer; }
namespace game::world { struct World; }
namespace game::sound::song::songs { struct Pending; }

namespace game::sound::notes::notes {

// The first free voice, skipping the reserved 22 and 23; appends when none is free.
std::size_t free_voice(world::World& world, engine::mixer::Mixer* mixer);
// Stops a voice at once when it has an id or is busy, and clears its busy mark.
void cut(world::World& world, engine::mixer::Mixer* mixer, std::size_t i);
// Releases voice i: key and note cleared, command 4, busy cleared.
void release(world::World& world, engine::mixer::Mixer* mixer, std::size_t i);
void note_on(world::World& world, engine::mixer::Mixer* mixer, std::uint64_t song, std::uint8_t channel,
             std::uint8_t key, std::uint8_t velocity);
void note_off(world::World& world, engine::mixer::Mixer* mixer, std::uint64_t song, std::uint8_t channel,
              std::uint8_t key);
// Silences song s's voices and resets its 16 channel records.
void silence_song(world::World& world, engine::mixer::Mixer* mixer, std::uint64_t song);
// Hands one pending event of the reader to the channels and voices.
void dispatch(world::World& world, engine::mixer::Mixer* mixer, const song::songs::Pending& event);

}  // namespace game::sound::notes::notes
