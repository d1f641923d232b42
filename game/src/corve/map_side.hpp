#pragma once
// Giving the player back to free control after a place's scene.

namespace game::world { struct World; }

namespace game::corve::map_side {
// Gives the player back to free control; with `pose` both halves stand in
// the held pose of status 53.
void unfreeze(world::World& world, bool pose = false);
}  // namespace game::corve::map_side
