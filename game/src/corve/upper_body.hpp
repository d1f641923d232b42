#pragma once
// The upper body in free control: following the legs while no weapon is
// raised, its sounds, the kick check, and the bend of the aim.

#include <cstdint>

namespace game::world { struct World; }
namespace game::corve::sounds { struct Sinks; }

namespace game::corve {
struct Corve;
}

namespace game::corve::upper_body {

// What a state's step leaves for the rest of the free step.
enum class Next : std::uint8_t {
  Tail,  // the sounds, the aim start, the kick check, the aim control
  Kick,  // a raise just ended: the kick check and the aim control only
  End,  // the whole step ends
};

// The upper state that goes with lower state l (16 and below).
std::int32_t leg_map(std::int32_t l);

// Sets `upper_state` from the legs' state; type 0, 1, 3 or 4 says what a
// standing leg state gives.
void follow_lower_body(Corve& c, std::int32_t a, std::int32_t type);

// Bends bones 1, 4 and 8 by the aim's pitch and yaw.
void bend(world::World& world);

// The step of a following upper state (0 to 18).
Next follow(world::World& world);

// The wall-bump and panting sounds.
void sounds(world::World& world, sounds::Sinks& sinks);

// The kick check: a creature lying in reach in front of him is the target;
// answers true when a kick or stomp began (the step ends).
bool kick_check(world::World& world);

}  // namespace game::corve::upper_body
