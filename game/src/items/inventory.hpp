#pragma once
// Not built yet: the inventory (map subsystem). The least the game loop needs of it, under its
// real names; the owning work fills it in without changing callers.

#include <cstdint>

namespace game::world { struct World; }

namespace game::items::inventory {
// Adds `count` of `item` to the save's inventory.
void add_to(world::World& world, std::int32_t item, std::int32_t count);
}  // namespace game::items::inventory
