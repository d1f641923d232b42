#pragma once
// Weapon use in free control: raising, aiming at and switching targets,
// blows, shots, empty clicks, reloading and lowering, with the aim start and
// the aim control of the free step's tail.

#include <cstdint>

#include "game/src/corve/upper_body.hpp"

namespace game::world { struct World; }
namespace game::corve::sounds { struct Sinks; }

namespace game::corve::weapon_use {

// The step of a weapon upper state (19 to 26).
upper_body::Next step(world::World& world, sounds::Sinks& sinks);

// Raises the weapon when the aim control asks; answers true when it did.
bool aim_start(world::World& world);

// Lowers the weapon, or asks for a blow, shot or reload; answers true when
// the step ends.
bool aim_control(world::World& world);

}  // namespace game::corve::weapon_use
