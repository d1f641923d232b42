#pragma once
// The legs in free control: their state machine (stand, walk, run, walk
// back, side steps and runs, turn-about, hop back, stops, wall bumps, the
// weapon stance and reloading), the forward speed, turn and twist, the walked
// and run distances, tiredness and the footsteps.

#include <cstdint>

#include "game/src/input.hpp"

namespace game::world { struct World; }
namespace game::corve::sounds { struct Sinks; }

namespace game::corve::lower_body {

// The d-pad bits of the pad's held word.
inline constexpr input::Buttons PAD_UP = 0x1000000, PAD_RIGHT = 0x2000000, PAD_DOWN = 0x4000000,
                                PAD_LEFT = 0x8000000;

// Tiredness is held within 0..MOST_TIRED.
inline constexpr std::int32_t MOST_TIRED = 0x23000;

// A stick axis as the pad reads it: floor(axis x 128) within -128..127.
std::int32_t stick_value(float axis);

// One step of the legs.
void update(world::World& world, sounds::Sinks& sinks);

// Moves `step_speed` toward target t: an analog push (or a kept one) scales
// the target by the stick; a d-pad press forgets the kept push.
void walk_speed(world::World& world, bool analog, std::int32_t v, std::int32_t t, bool pad, std::int32_t k);

// Ends a walk into state s, or into the weapon stance when a blow is under way.
void stop(world::World& world, std::int32_t s);

// The run-to-walk switch at a foot-down keyframe k; true when the run became a walk.
bool run_forward(world::World& world, std::int32_t k);

}  // namespace game::corve::lower_body
