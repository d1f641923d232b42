#pragma once
// Vessa as the place scripts drive her: walks, runs, turns, her scenes'
// poses with their clothing and held-object meshes, and one shot.

#include <cstddef>

#include "game/src/chars/cast.hpp"

namespace game::chars::vessa {

// The commands but 1, whose status and jump depend on the place.
std::span<const cast::Command> commands();

// One step of the Vessa in `slot` (kinds 26 and 27).
void update(world::World& world, cast::Io& io, std::size_t slot);

}  // namespace game::chars::vessa
