#pragma once
// Teyl and her bloody form as the place scripts drive them.

#include <cstddef>
#include <span>

#include "game/src/chars/cast.hpp"

namespace game::chars::teyl {

std::span<const cast::Command> commands();

// One step of Teyl (kind 32) in `slot`.
void update(world::World& world, cast::Io& io, std::size_t slot);
// One step of the bloody form (kind 33): her one command walks her on.
void update_bloody(world::World& world, cast::Io& io, std::size_t slot);

}  // namespace game::chars::teyl
