#pragma once
// Turning a blow that reached the player into his reaction.

#include <cstdint>

namespace game::world { struct World; }
namespace game::corve::sounds { struct Sinks; }

namespace game::corve::damage {

// The reaction to the blow in `attack_received` (or the pending one): a
// knock-down, a push-back, a hold, an instant death or nothing but the
// damage. Answers 1 when the damage intake goes on, 0 when it does not.
std::int32_t take_hit(world::World& world, sounds::Sinks& sinks);

// The relative facing of the attacker for attack a, 0..4095: 1024..3071 faces the player.
std::int32_t relative_facing(const world::World& world, std::int32_t a);

}  // namespace game::corve::damage
