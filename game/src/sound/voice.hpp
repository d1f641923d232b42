#pragma once
// Voice lines: stretches of converted sound streams, started, stopped and
// prepared by the sound tasks, ducking the music while they play.

#include <cstdint>

namespace game::world { struct World; }

namespace game::sound::voice {

// Asks for the line table once.
void ask_table(world::World& world);
// Takes a finished table load.
void take_table(world::World& world);
// Asks for line n's stream record unless it is loaded.
void ask_stream(world::World& world, std::uint16_t n);
// True when no stream load is pending, taking a finished one.
bool stream_ready(world::World& world);
// Starts line n's stream.
void start(world::World& world, std::uint16_t n);
// A request of line n.
void request_line(world::World& world, std::uint16_t n);
// Prepares line n & 0xFFF (its stream) without starting it: callers may give
// the line's sound number (4096 + n).
void seek_line(world::World& world, std::uint16_t n);
// The steps of tasks 1, 2 and 6.
void start_step(world::World& world, std::uint32_t now);
void stop_step(world::World& world);
void seek_step(world::World& world);
// The task run's clock bookkeeping and line end; `idle`: the queue was empty.
void clock_step(world::World& world, std::uint32_t now, bool idle);
// Sends the stream level when it changed.
void stream_level(world::World& world);

// Whether line n (its number, or its sound number 4096 + n) can play: the
// line table names its stream and the step's sound is heard (a mixer is
// linked and the host has an output; a muted output still plays). A stream
// record found missing when the line starts ends it there.
bool can_play(const world::World& world, std::uint16_t n);

// What a scene's waits on voice lines read. A line that cannot play never
// holds a wait: it has begun at once, never plays and asks no task; the
// first wait it ends after its request says so once.
// The line last asked has started (or never will).
bool begun(world::World& world);
// A line plays (the current voice-line word is not 0).
bool playing(world::World& world);
// A sound task is pending: a line's start or stop, a seek, a song or bank.
bool pending(world::World& world);

}  // namespace game::sound::voice
