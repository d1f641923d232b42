#pragma once
// Wyndra as the place script drives her: she walks with full collision,
// sounds her own footsteps fading with her distance from the player unless
// the player is under a script, and plays the map's first table with row
// speeds that follow her own.

#include <cstddef>

#include "game/src/chars/cast.hpp"

namespace game::chars::wyndra {

// Her footstep's level at a squared distance (sixteenths of a world unit).
std::int32_t step_level(std::int64_t squared_distance);

// One step of Wyndra (kind 28) in `slot`.
void update(world::World& world, cast::Io& io, std::size_t slot);

}  // namespace game::chars::wyndra
