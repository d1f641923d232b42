#pragma once
// The player's attack each step: where his weapon is (the hand or foot and
// the weapon's tip), the attack's direction, the beam or motor blade line
// for the effects, and the attack handed to the attack test.

#include <array>
#include <cstdint>

namespace game::world { struct World; }
namespace game { struct StepIo; }
namespace game::combat { struct Sound; }

namespace game::corve::attack {

using Point = std::array<std::int32_t, 3>;

// The player's attack's step.
void update_attack(world::World& world, StepIo& io);
// The same with the sound output given (none: silent).
void update_attack(world::World& world, combat::Sound* sound);

// A point given in bone b's frame as a place in the model's frame (model
// units); the bone list grows to 18 bones first.
Point place(world::World& world, std::size_t bone, const Point& offset);

}  // namespace game::corve::attack
