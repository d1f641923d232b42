#pragma once
// The sound requests: the task runner's entry and the sound effects.

#include <cstdint>

#include "game/src/sound/requests/tasks.hpp"

namespace engine::mixer { class Mixer; }
namespace game::world { struct World; }

namespace game::sound::requests {

// Runs the sound tasks once (once per frame).
void run_tasks(world::World& world);
// Keys off sound n's table entry (entry 0 for 1280 too).
void stop(world::World& world, std::uint32_t n);
// Stops the radio's two sounds.
void stop_radio(world::World& world);

}  // namespace game::sound::requests

namespace game::sound::requests::sfx {
// Plays sound n with a balance (-127..127) and an attenuation (0..255); a
// number past the sound effect table says so and plays nothing. Answers the
// last voice started, or -1.
std::int32_t play_sound(world::World& world, std::uint32_t n, std::int32_t balance, std::int32_t attenuation);
// Plays the entry's own tone of sound n a pitch offset away (5 steps of
// 5 x offset / 127 keys, the rest as fine tuning); answers the voice or -1.
std::int32_t play_with_pitch(world::World& world, std::uint32_t n, std::int32_t balance, std::int32_t attenuation,
                             std::int32_t pitch);
// Plays sound n with balance 0 and attenuation 64.
void play(world::World& world, std::uint32_t n);
// Plays sound n at a place with a volume and flags (bit 0: no balance, bit
// 1: no distance, bit 2: update a playing effect).
void play_at_with_pitch(world::World& world, std::uint32_t n, std::int32_t place, std::int32_t volume,
                        std::int32_t flags);
// New levels and pitch for a playing effect.
void update_playing(world::World& world, std::uint32_t n, std::int32_t balance, std::int32_t attenuation,
                    std::int8_t pitch);
// Stops every sounding effect voice but the kept sound's.
void cut_all(world::World& world);
}  // namespace game::sound::requests::sfx
