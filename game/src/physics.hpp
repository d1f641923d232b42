#pragma once
// Not built yet: collision and sight over the placed chunks (map subsystem). The least the game loop needs of it, under its
// real names; the owning work fills it in without changing callers.

#include <cstdint>
#include <optional>

namespace game::world { struct World; }

namespace game::physics {
// The floor height under (x, z) among the placed chunks and the characters'
// bodies; nothing where no floor is known.
std::optional<std::int32_t> ground_at(const world::World& world, std::int32_t x, std::int32_t z);
}  // namespace game::physics
