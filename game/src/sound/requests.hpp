#pragma once
// The sound requests: the task runner's entry and the sound effects.

#include <array>
#include <cstdint>

#include "game/src/sound/requests/tasks.hpp"

namespace engine::mixer { class Mixer; }
namespace game::world { struct World; }

namespace game::sound::requests {

// A world position (x, y, z).
using Position = std::array<std::int32_t, 3>;

// Runs the sound tasks once (once per frame).
void run_tasks(world::World& world);
// Keys off sound n's table entry (entry 0 for 1280 too).
void stop(world::World& world, std::uint32_t n);
// Stops the radio's two sounds.
void stop_radio(world::World& world);
// Plays sound n from a place at the level heard there (base 64), balanced
// toward its side, a pitch offset away.
void play_pitched_at(world::World& world, std::uint32_t n, const Position& at, std::int8_t pitch);
// Keeps a playing sound's balance and level in step with the player's
// distance from a place: the level falls by the distance over the falloff
// (a falloff of 0 lowers it by one step only). A level below 0 leaves it.
void update_with_falloff(world::World& world, std::uint32_t n, const Position& at, std::int32_t level,
                         std::int32_t falloff, std::int8_t pitch);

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
// `play_sound` with the number noted in the request record while it records.
std::int32_t play_noted(world::World& world, std::uint32_t n, std::int32_t balance, std::int32_t attenuation);
// Plays sound n with balance 0 and attenuation 64.
void play(world::World& world, std::uint32_t n);
// Plays sound n at a position with a volume (0..255) and flags (bit 0: no
// balance, bit 1: no lowering by distance, bit 2: update the playing effect
// instead of starting it).
void play_at_with_pitch(world::World& world, std::uint32_t n, const requests::Position& at, std::int32_t volume,
                        std::int32_t flags);
// The same for a place the caller names by number: no position is known,
// so the sound plays centred and unlowered.
void play_at_with_pitch(world::World& world, std::uint32_t n, std::int32_t place, std::int32_t volume,
                        std::int32_t flags);
// The side of a position from the listener: -127 (left) .. 127 (right); 0
// straight ahead, at the listener, or with the mono setting.
std::int32_t stereo_balance(const world::World& world, const requests::Position& at);
// The level (0..255) heard of a sound of level `base` at a position: lowered
// by the camera's distance from the player and the player's from the sound.
std::int32_t volume_at_distance(const world::World& world, const requests::Position& at, std::int32_t base);
// New levels and pitch for a playing effect.
void update_playing(world::World& world, std::uint32_t n, std::int32_t balance, std::int32_t attenuation,
                    std::int8_t pitch);
// Stops every sounding effect voice but the kept sound's.
void cut_all(world::World& world);
}  // namespace game::sound::requests::sfx
