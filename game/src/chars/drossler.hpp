#pragma once
// Drossler as the place scripts drive him: his scenes' poses with the mesh
// parts each place shows, and one shot.

#include <cstddef>
#include <span>

#include "game/src/chars/cast.hpp"

namespace game::chars::drossler {

std::span<const cast::Command> commands();

// One step of Drossler (kinds 38 and 39) in `slot`.
void update(world::World& world, cast::Io& io, std::size_t slot);

}  // namespace game::chars::drossler
