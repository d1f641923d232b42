// Not built yet: collision and sight over the placed chunks (map subsystem); these do nothing until it lands.
#include "game/src/physics.hpp"

namespace game::physics {
// No chunk is placed: no floor is known.
std::optional<std::int32_t> ground_at(const world::World&, std::int32_t, std::int32_t) { return std::nullopt; }
}  // namespace game::physics
