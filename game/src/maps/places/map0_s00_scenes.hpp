#pragma once
// The words the alley's scenes share, and the scenes of scripts 13 to 16.

#include <cstdint>
#include <span>

#include "game/src/maps/places/map0_s00.hpp"

namespace game::maps::places::map0_s00 {

namespace scenes {
std::int32_t& step(world::World& world);
// The event timer grows by the real delta.
void count_real(world::World& world);
// Wait T: the step moves on once the timer is above T.
void wait(world::World& world, std::int32_t t);
// Wait 4096 or until the player has come to rest.
void wait_or_rest(world::World& world);
void borders(world::World& world, std::int32_t b);
// Message M: the step moves on once it is closed.
void message(world::World& world, StepIo& io, std::int32_t m);
// The player's control state N with its step fields cleared.
void state(world::World& world, std::int32_t n, bool held);
// Ends the event giving the player back (with the held pose when `pose`).
void end_with(world::World& world, bool pose);
// Ends the event without giving the player back.
void close_event(world::World& world);
// The first entries of the player's walk list, and its final heading.
void player_walk(world::World& world, std::span<const Point> points, std::uint16_t heading);
bool chunks_ready(world::World& world, StepIo& io);
}  // namespace scenes

// Asks for the creatures' model once the chunks are ready, once per scene.
void creatures_model_check(world::World& world, StepIo& io);

void creatures(world::World& world, StepIo& io);
void lone_message(world::World& world, StepIo& io);
void wheel_scene(world::World& world, StepIo& io);
void alley_end(world::World& world, StepIo& io);

}  // namespace game::maps::places::map0_s00
