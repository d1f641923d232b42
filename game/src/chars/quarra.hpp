#pragma once
// Quarra as the place scripts drive her: her scenes' poses with the mesh
// parts each place shows, her sounds, blood once, and a walk with collision.

#include <cstddef>
#include <span>

#include "game/src/chars/cast.hpp"

namespace game::chars::quarra {

// The commands whose status does not depend on the place (all but 10 and 11).
std::span<const cast::Command> commands();

// One step of Quarra (kinds 30 and 31) in `slot`.
void update(world::World& world, cast::Io& io, std::size_t slot);

}  // namespace game::chars::quarra
