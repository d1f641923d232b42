#pragma once
// The player made to carry the light and the radio the way the game gives
// them, through the inventory, so the item bits come from their one writer.

#include <cstdint>

#include "game/src/items/inventory.hpp"
#include "game/src/world.hpp"

namespace game::testing {

// `bits` as the player's item bits: bit 0 the radio, bit 1 the light.
inline void carry(world::World& world, std::uint8_t bits) {
  namespace inv = items::inventory;
  if ((bits & inv::CARRIES_RADIO) != 0) inv::add_to(world, inv::RADIO_ITEM, 1);
  if ((bits & inv::CARRIES_LIGHT) != 0) inv::add_to(world, inv::LIGHT_ITEM, 1);
}

}  // namespace game::testing
