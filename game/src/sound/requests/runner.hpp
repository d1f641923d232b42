#pragma once
// The task runner's shared pieces: first use, the mixer sends of the request
// state, releasing the direct voices.

#include "engine/core/src/mixer.hpp"

namespace game::world { struct World; }

namespace game::sound::requests::tasks {

// The sound side's first use: stereo, levels, the line table, a reset.
void first_use(world::World& world);
// Sends a mixer command at the current event time (nothing without a mixer).
void send_now(world::World& world, engine::mixer::Command command);
// The reverb settings of the sequencer's reverb kind with depths.
void send_reverb(world::World& world, float left, float right);
// Releases every sounding direct voice, then voice 23.
void release_direct(world::World& world);
// Releases voice 23 alone, when it exists, sounds and plays no song.
void release_last_voice(world::World& world);
// The music level's frame (fades and moves toward the target).
void music_level(world::World& world);

inline constexpr float DEPTH_UNIT = 1.0f / 32768.0f;

}  // namespace game::sound::requests::tasks
