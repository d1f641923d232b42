#pragma once
// Brinne, and Brinne seen as a ghost child, as the place scripts drive them.

#include <cstddef>
#include <span>

#include "game/src/chars/cast.hpp"

namespace game::chars::brinne {

std::span<const cast::Command> commands();
std::span<const cast::Command> ghost_child_commands();

// One step of Brinne (kind 34) in `slot`.
void update(world::World& world, cast::Io& io, std::size_t slot);
// One step of the ghost child (kind 35): it turns with the player's scripted turn.
void update_ghost_child(world::World& world, cast::Io& io, std::size_t slot);

}  // namespace game::chars::brinne
