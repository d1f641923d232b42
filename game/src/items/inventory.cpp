// Not built yet: the inventory (map subsystem); these do nothing until it lands.
#include "game/src/items/inventory.hpp"

namespace game::items::inventory {
void add_to(world::World&, std::int32_t, std::int32_t) {}
}  // namespace game::items::inventory
