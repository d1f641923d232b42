/*
 * Keeps the save's item slots packed, sorted and merged, and answers what the player carries.
 * Adding an item and using up the last of one both end in pack_with, which rewrites the list,
 * finds the held weapon's slot and ammunition again and returns the shown count that the callers
 * store in slots_used. That count bounds the later searches and marks where the next item goes, so
 * it must be renewed whenever the list is packed. The World overloads pass in the World's own
 * fields and then refresh the player's item bits.
 */
#include "game/src/items/inventory.hpp"

#include <algorithm>
#include <utility>

#include "engine/core/src/log.hpp"
#include "game/src/world.hpp"

namespace game::items::inventory {

namespace {

using saves::record::EMPTY_ITEM;
using saves::record::ItemSlot;

constexpr std::uint32_t SUPPLIES = 1, GUNS = 5, AMMUNITION = 6;

std::uint8_t sort_key(std::span<const std::uint8_t> keys, std::uint8_t item) {
  // The key table starts at item 32, so item 40 reads keys[8]; smaller items and those past the
  // table's end get key 0 and a log line.
  if (item >= 32 && static_cast<std::size_t>(item - 32) < keys.size()) return keys[item - 32u];
  engine::log::line("items", "item {} has no sort key; 0", item);
  return 0;
}

void empty(ItemSlot& s) {
  s.item = EMPTY_ITEM;
  s.count = 0;
}

std::uint8_t merged(std::uint8_t item, std::uint8_t kept, std::uint8_t added) {
  // The sum is taken in 32 bits, so it can't wrap before the cap: ammunition of 150 and 100 gives
  // 250, stored as 200. Classes without a cap, guns among them, keep the earlier slot's count.
  const std::uint32_t sum = std::uint32_t{kept} + added;
  switch (class_of(item)) {
    case SUPPLIES: return static_cast<std::uint8_t>(std::min<std::uint32_t>(sum, 100));
    case AMMUNITION: return static_cast<std::uint8_t>(std::min<std::uint32_t>(sum, 200));
    default: return kept;
  }
}

// Bits of `inventory_flags` for the items counted once.
std::uint8_t once_bit(std::uint8_t item) {
  switch (item) {
    case 103: return 0x01;
    case 104: return 0x02;
    case 105: return 0x04;
    case 106: return 0x08;
    case 109: return 0x10;
    case 120: return 0x20;
    case 110: return 0x40;
    default: return 0;
  }
}

void count_special(saves::record::Save& save) {
  save.special_items = static_cast<std::uint8_t>((save.special_items + 1) & 31);
}

}  // namespace

std::uint32_t pack_with(saves::record::Save& save, held::HeldWeapon& held, std::uint8_t& ring,
                        std::span<const std::uint8_t> sort_keys) {
  // The save's list always holds exactly 40 slots: a shorter stored list
  // reads with empty slots after it, a longer one is cut when read.
  auto& items = save.items;
  for (ItemSlot& s : items) {
    // A gun with no shots is still owned, so only other classes lose their slot at zero.
    if (s.count == 0 && class_of(s.item) != GUNS) s.item = EMPTY_ITEM;
  }
  for (ItemSlot& s : items) s.sort_key = sort_key(sort_keys, s.item);
  // The console's exchange sort: equal keys keep their order.
  for (std::size_t i = 0; i + 1 < items.size(); ++i) {
    for (std::size_t k = i + 1; k < items.size(); ++k) {
      if (items[k].sort_key < items[i].sort_key) std::swap(items[i], items[k]);
    }
  }
  const auto used = [](const ItemSlot& s) { return s.item != EMPTY_ITEM; };
  const auto first = std::find_if(items.begin(), items.end(), used);
  if (first == items.end()) return FEWEST_SHOWN;
  // Only item and count move; the command and sort key bytes stay put.
  if (first != items.begin()) {
    items[0].item = first->item;
    items[0].count = first->count;
    empty(*first);
  }
  // Slots before l are already packed without gaps, so the walk over m meets an equal item before
  // it meets the first empty slot. With item 65 in slot 0, an empty slot 1 and item 70 in slot 2,
  // item 70 moves to slot 1.
  for (std::size_t l = 1; l < items.size(); ++l) {
    ItemSlot& from = items[l];
    if (!used(from)) continue;
    for (std::size_t m = 0; m < l; ++m) {
      ItemSlot& to = items[m];
      if (to.item == from.item) {
        to.count = merged(to.item, to.count, from.count);
        empty(from);
        break;
      }
      if (!used(to)) {
        to.item = from.item;
        to.count = from.count;
        empty(from);
        break;
      }
    }
  }
  const std::uint8_t e = save.equipped_weapon;
  if (e != 0) {
    const auto slot = std::find_if(items.begin(), items.end(), [&](const ItemSlot& s) { return s.item == e; });
    if (slot != items.end()) {
      held.slot = static_cast<std::int8_t>(slot - items.begin());
      if (e >= 160) {
        // Gun 161 looks for item 193. No match sets the loaded count to 0, and weapons below 160
        // leave it alone.
        const std::uint32_t ammunition = e + 32u;  // past 255 no slot holds it
        const auto a = std::find_if(items.begin(), items.end(),
                                    [&](const ItemSlot& s) { return s.item == ammunition; });
        held.loaded = a == items.end() ? 0 : a->count;
      }
    }
  }
  const auto n = static_cast<std::uint32_t>(std::count_if(items.begin(), items.end(), used));
  // Three used slots still show 8, so a ring selection of 12 drops to 7.
  const std::uint32_t shown = std::clamp(n, FEWEST_SHOWN, MOST_SHOWN);
  if (ring > shown - 1) ring = static_cast<std::uint8_t>(shown - 1);
  return shown;
}

void add_to(saves::record::Save& save, held::HeldWeapon& held, std::uint8_t& ring,
            std::span<const std::uint8_t> sort_keys, std::uint8_t item, std::uint8_t count) {
  auto& picked = save.stats.items_picked_up;
  // Item 88 counts among the special items, once per save: its flag 0x80 is the one bit that
  // once_bit never returns.
  if (item == 88) {
    if ((save.inventory_flags & 0x80) == 0) {
      count_special(save);
      save.inventory_flags |= 0x80;
    }
  } else if (const std::uint8_t bit = once_bit(item); bit != 0) {
    if ((save.inventory_flags & bit) == 0) {
      picked = static_cast<std::uint16_t>(picked + 1);
      save.inventory_flags |= bit;
    }
  } else if (item == 130 || item == 133 || item == 134 || item == 163 || item == 226) {
    count_special(save);
  } else {
    picked = static_cast<std::uint16_t>(picked + 1);
  }
  if (save.slots_used < MOST_SHOWN) {
    // After a pack the slots from slots_used on are empty, so this write covers no item; the gap
    // it may leave is closed by pack_with below.
    ItemSlot& s = save.items[save.slots_used];
    s.item = item;
    s.count = count;
  } else {
    engine::log::line("items", "the inventory is full; item {} not added", item);
  }
  save.slots_used = static_cast<std::uint8_t>(pack_with(save, held, ring, sort_keys));
}

void add_to(world::World& world, std::uint8_t item, std::uint8_t count) {
  add_to(world.save, world.held, world.ring_selected, world.data->tables.item_sort_keys, item, count);
  renew_carried(world);
}

bool remove_from(saves::record::Save& save, held::HeldWeapon& held, std::uint8_t& ring,
                 std::span<const std::uint8_t> sort_keys, std::uint8_t item, bool take) {
  const std::size_t shown = std::min<std::size_t>(save.slots_used, save.items.size());
  const auto end = save.items.begin() + static_cast<std::ptrdiff_t>(shown);
  const auto slot = std::find_if(save.items.begin(), end, [&](const ItemSlot& s) { return s.item == item; });
  if (slot == end) return false;
  if (take) {
    slot->count = static_cast<std::uint8_t>(slot->count - 1);
    if (slot->count == 0) {
      // Cleared here because pack_with would keep a gun whose count is 0.
      slot->item = EMPTY_ITEM;
      save.slots_used = static_cast<std::uint8_t>(pack_with(save, held, ring, sort_keys));
    }
  }
  return true;
}

bool remove_from(world::World& world, std::uint8_t item, bool take) {
  const bool found =
      remove_from(world.save, world.held, world.ring_selected, world.data->tables.item_sort_keys, item, take);
  renew_carried(world);
  return found;
}

std::uint8_t carried_bits(const saves::record::Save& save) {
  const std::size_t shown = std::min<std::size_t>(save.slots_used, save.items.size());
  std::uint8_t bits = 0;
  for (std::size_t i = 0; i < shown; ++i) {
    if (save.items[i].item == RADIO_ITEM) bits |= CARRIES_RADIO;
    if (save.items[i].item == LIGHT_ITEM) bits |= CARRIES_LIGHT;
  }
  return bits;
}

void renew_carried(world::World& world) { world.corve.item_bits = carried_bits(world.save); }

bool has_usable_gun(std::span<const ItemSlot> items, const held::HeldWeapon& held) {
  bool gun_161 = false, gun_162 = false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ItemSlot& s = items[i];
    // Item 0 ends the list, so nothing behind it is looked at.
    if (s.item == 0) return false;
    gun_161 = gun_161 || s.item == 161;
    gun_162 = gun_162 || s.item == 162;
    const bool gun = s.item >= 160 && s.item <= 162;
    if (held.slot != -1 && static_cast<std::size_t>(held.slot) == i) {
      // The held gun's live count stands in for its slot's.
      if (gun && held.count != 0) return true;
      continue;
    }
    if (s.count == 0) continue;
    // Ammunition 193 counts only once gun 161 has been passed, and 194 once 162 has, so the order
    // of the slots matters; 192 needs no gun.
    if (gun || s.item == 192 || (s.item == 193 && gun_161) || (s.item == 194 && gun_162)) return true;
  }
  return false;
}

bool has_usable_gun(const world::World& world) { return has_usable_gun(world.save.items, world.held); }

}  // namespace game::items::inventory
