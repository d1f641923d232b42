#pragma once
// The player's attack's step. Not built yet: it does nothing until the
// player's attack lands; callers keep this name.

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::corve::attack {
// The player's attack's step.
void update_attack(world::World& world, StepIo& io);
}  // namespace game::corve::attack
