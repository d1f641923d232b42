#pragma once
// Freezing the player under a place script's control.

namespace game::world { struct World; }

namespace game::corve::scripts {
// Puts the player into control state 52 under script control.
void freeze(world::World& world);
}  // namespace game::corve::scripts
