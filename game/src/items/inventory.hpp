#pragma once
// The player's inventory: the save's 40 item slots kept packed and sorted by
// each item's sort key, equal items merged, and the held weapon's slot and
// ammunition found again after every change.

#include <cstdint>
#include <span>

#include "game/src/items/held.hpp"
#include "game/src/saves/record.hpp"

namespace game::world { struct World; }

namespace game::items::inventory {

// The fewest and most slots the inventory shows.
inline constexpr std::uint32_t FEWEST_SHOWN = 8;
inline constexpr std::uint32_t MOST_SHOWN = 40;

// The item's class: its top three bits (1 supplies, 5 guns, 6 ammunition).
constexpr std::uint32_t class_of(std::uint32_t item) { return (item & 0xFF) >> 5; }

// Packs the list: empties spent slots (guns kept), refreshes the sort keys,
// sorts, merges equal items, closes the gaps and finds the held weapon's
// slot and ammunition again; lowers the ring's selection to the last shown
// slot. Answers the number of slots to show, 8 to 40.
std::uint32_t pack_with(saves::record::Save& save, held::HeldWeapon& held, std::uint8_t& ring,
                        std::span<const std::uint8_t> sort_keys);

// Counts the item as picked up, places it after the shown slots and packs
// the list (`slots_used` renewed). A full inventory places nothing.
void add_to(saves::record::Save& save, held::HeldWeapon& held, std::uint8_t& ring,
            std::span<const std::uint8_t> sort_keys, std::uint8_t item, std::uint8_t count);
// The same on the World's save, held weapon, ring and sort keys.
void add_to(world::World& world, std::uint8_t item, std::uint8_t count);

// Whether the item is among the shown slots; with `take` one of it is taken
// away (the slot emptied and the list packed at zero).
bool remove_from(saves::record::Save& save, held::HeldWeapon& held, std::uint8_t& ring,
                 std::span<const std::uint8_t> sort_keys, std::uint8_t item, bool take);
bool remove_from(world::World& world, std::uint8_t item, bool take);

// The player's item bits follow what the inventory carries: the radio
// (item 225) sets bit 0, the light (item 224) bit 1. Every change of the
// World's inventory (the two above, a new game, a load) renews them.
inline constexpr std::uint8_t LIGHT_ITEM = 224, RADIO_ITEM = 225;
inline constexpr std::uint8_t CARRIES_RADIO = 1, CARRIES_LIGHT = 2;
std::uint8_t carried_bits(const saves::record::Save& save);
void renew_carried(world::World& world);

// Whether the player still has a gun that can fire: a loaded gun, or
// ammunition for a gun standing in an earlier slot.
bool has_usable_gun(std::span<const saves::record::ItemSlot> items, const held::HeldWeapon& held);
bool has_usable_gun(const world::World& world);

}  // namespace game::items::inventory
