#pragma once
// Freezing the player under a place script's control, and how far his
// scripted animation has come.

#include <cstdint>

namespace game::world { struct World; }

namespace game::corve::scripts {
// Puts the player into control state 52 under script control.
void freeze(world::World& world);

// The lower body's status row: -1 a loop, a row past its list or a second
// list row of variable word 2; -2 a blend; a once row 1 at its end, else 0.
std::int32_t map_animation_state(const world::World& world);
}  // namespace game::corve::scripts
