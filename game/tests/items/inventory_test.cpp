/*
 * Checks the item list of a save: packing, adding, removing, the search for a usable gun, and the
 * model of the weapon in hand. Packing is the centre of it: it empties spent slots, merges equal
 * items, sorts by key, finds the held weapon again and keeps the ring within the shown slots.
 * Adding places an item and then packs, and taking the last of an item packs too, so slot numbers
 * do not hold across these calls. Save, held weapon, ring and keys are passed in by the fixture
 * and shared by the calls of a test.
 */
#include "game/src/items/inventory.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/src/log.hpp"
#include "game/src/items/held.hpp"

namespace game_items_inventory_test {
namespace {

namespace inventory = game::items::inventory;
using game::items::held::HeldWeapon;
using game::saves::record::ItemSlot;
using game::saves::record::Save;

// Sort keys: the item's own number less 32 (every item has one, so packing
// keeps the order of item numbers), empty slots last.
std::vector<std::uint8_t> keys() {
  std::vector<std::uint8_t> k(224);
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(i);
  return k;
}

struct Inventory : ::testing::Test {
  Save save;
  HeldWeapon held;
  std::uint8_t ring = 0;
  std::vector<std::uint8_t> k = keys();

  // Writes the slot directly, without packing or counting, so a test can set up lists that are
  // unsorted, spent or hold duplicates.
  void put(std::size_t slot, std::uint8_t item, std::uint8_t count) { save.items[slot] = {item, count, 0, 0}; }
  std::uint32_t pack() { return inventory::pack_with(save, held, ring, k); }
  void add(std::uint8_t item, std::uint8_t count) { inventory::add_to(save, held, ring, k, item, count); }
  bool remove(std::uint8_t item, bool take) { return inventory::remove_from(save, held, ring, k, item, take); }
  // Item 255 marks an empty slot. Slot positions are not reported, so gaps have to be checked on
  // save.items itself.
  std::vector<std::pair<int, int>> used() const {
    std::vector<std::pair<int, int>> out;
    for (const auto& s : save.items) {
      if (s.item != 255) out.emplace_back(s.item, s.count);
    }
    return out;
  }
};

TEST_F(Inventory, a_short_stored_list_reads_as_forty_slots_with_empty_ones_after_it) {
  // Twelve stored slots: the rest of the list is empty slots.
  for (std::size_t i = 0; i < 12; ++i) put(i, static_cast<std::uint8_t>(40 + i), 1);
  EXPECT_EQ(save.items.size(), 40u);
  EXPECT_EQ(pack(), 12u);
  for (std::size_t i = 12; i < 40; ++i) EXPECT_EQ(save.items[i].item, 255) << i;
}

TEST_F(Inventory, spent_slots_empty_except_guns_and_the_list_closes_up_sorted) {
  put(3, 193, 0);
  put(5, 161, 0);
  put(9, 40, 7);
  put(1, 33, 2);
  // Item 193 with count 0 is dropped while the gun 161 with count 0 stays. Three items are left,
  // but the result is the number of shown slots, which does not go below 8.
  EXPECT_EQ(pack(), 8u);
  EXPECT_EQ(used(), (std::vector<std::pair<int, int>>{{33, 2}, {40, 7}, {161, 0}}));
  EXPECT_EQ(save.items[0].item, 33);
  EXPECT_EQ(save.items[2].item, 161);
}

TEST_F(Inventory, merges_cap_supplies_at_100_ammunition_at_200_and_drop_other_second_counts) {
  struct Case {
    std::uint8_t item, first, second, merged;
  };
  // Worked sums: 100 + 150 = 250 is held at 200 for item 192, and 50 + 80 = 130 at 100 for item
  // 33. Items 88 and 161 keep the first count, so 12 and 5 stay 12.
  for (const Case c : {Case{192, 100, 150, 200}, Case{33, 50, 80, 100}, Case{33, 10, 20, 30}, Case{194, 199, 1, 200},
                        Case{88, 1, 1, 1}, Case{161, 12, 5, 12}}) {
    save = {};
    save.slots_used = 8;
    put(0, c.item, c.first);
    add(c.item, c.second);
    EXPECT_EQ(used(), (std::vector<std::pair<int, int>>{{c.item, c.merged}})) << int(c.item);
    EXPECT_EQ(save.slots_used, 8);
  }
}

TEST_F(Inventory, picking_up_counts_by_item) {
  add(104, 1);
  // The flag bit 0x02 records that 104 has been counted, so the second one leaves the total at 1.
  add(104, 1);
  EXPECT_EQ(save.stats.items_picked_up, 1);
  EXPECT_EQ(save.inventory_flags, 0x02);
  add(88, 1);
  add(88, 1);  // placed, then dropped by the packing as a duplicate; not counted again
  EXPECT_EQ(save.special_items, 1);
  EXPECT_EQ(save.inventory_flags, 0x82);
  EXPECT_EQ(used(), (std::vector<std::pair<int, int>>{{88, 1}, {104, 1}}));
  // These five raise special_items from 1 to 6 and leave items_picked_up alone. They have no
  // once-only bit: 130 is counted again below.
  for (std::uint8_t item : {130, 133, 134, 163, 226}) add(item, 1);
  EXPECT_EQ(save.special_items, 6);
  EXPECT_EQ(save.stats.items_picked_up, 1);
  save.special_items = 31;
  add(130, 1);
  EXPECT_EQ(save.special_items, 0);  // five bits
  save.stats.items_picked_up = 0xFFFF;
  add(40, 1);
  EXPECT_EQ(save.stats.items_picked_up, 0);  // sixteen bits
  // Each counted-once item has its own bit.
  const std::pair<std::uint8_t, std::uint8_t> bits[] = {{103, 0x01}, {105, 0x04}, {106, 0x08}, {109, 0x10},
                                                         {120, 0x20}, {110, 0x40}};
  // With 104 on 0x02 and 88 on 0x80, these six fill the eight bits of the flags, so no two items
  // share one.
  for (auto [item, bit] : bits) {
    save.inventory_flags = 0;
    add(item, 1);
    EXPECT_EQ(save.inventory_flags, bit) << int(item);
  }
}

TEST_F(Inventory, shown_slots_are_eight_to_forty_and_the_ring_follows) {
  EXPECT_EQ(pack(), 8u);  // empty
  ring = 20;
  EXPECT_EQ(pack(), 8u);
  EXPECT_EQ(ring, 20);  // an empty list changes nothing else
  for (std::uint8_t i = 0; i < 9; ++i) put(i, static_cast<std::uint8_t>(40 + i), 1);
  EXPECT_EQ(pack(), 9u);
  // The ring is pulled back to the last shown slot: 9 slots allow 0 to 8, so 20 becomes 8, while 7
  // is in range and stays.
  EXPECT_EQ(ring, 8);
  ring = 7;
  EXPECT_EQ(pack(), 9u);
  EXPECT_EQ(ring, 7);
  for (std::uint8_t i = 0; i < 40; ++i) put(i, static_cast<std::uint8_t>(40 + i), 1);
  ring = 45;
  EXPECT_EQ(pack(), 40u);
  EXPECT_EQ(ring, 39);
}

TEST_F(Inventory, a_full_inventory_counts_but_places_nothing) {
  for (std::uint8_t i = 0; i < 40; ++i) put(i, static_cast<std::uint8_t>(40 + i), 1);
  save.slots_used = 40;
  engine::log::Capture log;
  // Item 100 is not among the 40 to 79 already held, so no merge could make room. The pick-up is
  // counted even though nothing is placed.
  add(100, 1);
  EXPECT_TRUE(log.contains("[items] the inventory is full; item 100 not added"));
  EXPECT_EQ(save.stats.items_picked_up, 1);
  EXPECT_EQ(used().size(), 40u);
}

TEST_F(Inventory, an_item_without_a_sort_key_takes_key_0) {
  k.resize(10);  // items 32 to 41 only
  put(0, 41, 1);
  put(1, 50, 1);
  engine::log::Capture log;
  pack();
  EXPECT_TRUE(log.contains("[items] item 50 has no sort key; 0"));
  EXPECT_TRUE(log.contains("[items] item 255 has no sort key; 0"));
  // Item 41 has key 9 and comes second. Empty slots read key 0 as well, yet they still end up
  // behind both items.
  EXPECT_EQ(save.items[0].item, 50);  // key 0 sorts first
  EXPECT_EQ(save.items[1].item, 41);
}

TEST_F(Inventory, packing_finds_the_held_weapon_and_its_ammunition) {
  put(0, 193, 30);
  put(1, 161, 4);
  put(2, 193, 5);
  save.equipped_weapon = 161;
  held.loaded = 99;
  pack();
  EXPECT_EQ(held.slot, 0);
  // Loaded comes from the merged ammunition, 30 + 5 = 35, not from the gun's own count of 4. The
  // merge therefore has to come before the lookup.
  EXPECT_EQ(held.loaded, 35);
  // Ammunition gone: loaded 0; a weapon not found leaves both.
  put(1, 193, 0);
  pack();
  EXPECT_EQ(held.loaded, 0);
  held = {};
  held.loaded = 7;
  save.equipped_weapon = 162;
  pack();
  EXPECT_EQ(held.slot, -1);
  EXPECT_EQ(held.loaded, 7);
  // A blade (sorted before the gun): its slot, loaded left alone.
  put(3, 130, 1);
  save.equipped_weapon = 130;
  pack();
  EXPECT_EQ(save.items[0].item, 130);
  EXPECT_EQ(held.slot, 0);
  EXPECT_EQ(held.loaded, 7);
}

TEST_F(Inventory, removing_tests_or_takes) {
  put(0, 40, 2);
  put(1, 41, 1);
  put(2, 42, 3);
  save.slots_used = 8;
  // With false the call just asks whether the item is there, so the count stays 2; with true it
  // takes one.
  EXPECT_TRUE(remove(40, false));
  EXPECT_EQ(save.items[0].count, 2);
  EXPECT_TRUE(remove(40, true));
  EXPECT_EQ(save.items[0].count, 1);
  EXPECT_FALSE(remove(99, true));
  // Taking the last empties the slot and packs: the next items move forward.
  EXPECT_TRUE(remove(40, true));
  EXPECT_EQ(used(), (std::vector<std::pair<int, int>>{{41, 1}, {42, 3}}));
  EXPECT_EQ(save.items[0].item, 41);
  // Beyond the shown slots an item is not found.
  put(20, 60, 1);
  // The search covers the first slots_used slots, and slot 20 lies outside these 8.
  save.slots_used = 8;
  EXPECT_FALSE(remove(60, false));
}

TEST_F(Inventory, a_usable_gun_needs_ammunition_after_its_gun) {
  struct Slot {
    std::size_t at;
    std::uint8_t item, count;
  };
  struct Case {
    std::vector<Slot> slots;
    std::int8_t held_slot;
    std::uint8_t held_count;
    bool usable;
  };
  // A gun counts through its own rounds or through matching ammunition in a later slot: 193 for
  // 161, 194 for 162. Item 192 is enough without a gun, whereas 193 ahead of its gun is not. For
  // the held slot the count in held replaces the stored one, in both directions: 3 over 0 is
  // usable, 0 over 9 is not.
  const Case cases[] = {
      {{{2, 161, 0}, {5, 193, 30}}, 2, 0, true},
      {{{1, 193, 30}, {2, 161, 0}}, 2, 0, false},
      {{{2, 161, 0}}, 2, 3, true},  // the live count stands in for the slot's
      {{{2, 161, 9}}, 2, 0, false},
      {{{2, 130, 9}}, 2, 5, false},  // a blade in the held slot
      {{{4, 192, 1}}, -1, 0, true},
      {{{4, 160, 1}}, -1, 0, true},
      {{{4, 160, 0}}, -1, 0, false},
      {{{3, 162, 0}, {4, 194, 1}}, -1, 0, true},
      {{{3, 161, 0}, {4, 194, 1}}, -1, 0, false},
      {{{0, 0, 1}, {4, 192, 1}}, -1, 0, false},  // item 0 ends the scan
      {{{4, 192, 1}}, 50, 0, true},  // a held slot beyond the list is never met
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    save = {};
    for (const Slot& s : c.slots) put(s.at, s.item, s.count);
    held = {};
    held.slot = c.held_slot;
    held.count = c.held_count;
    EXPECT_EQ(inventory::has_usable_gun(save.items, held), c.usable) << "case " << i;
  }
  EXPECT_FALSE(inventory::has_usable_gun({}, held));
}

TEST(held, the_hand_model_follows_the_weapon) {
  using game::items::held::hold_last_weapon;
  HeldWeapon h;
  h.weapon = 33;
  hold_last_weapon(h);
  // The item number is the weapon code plus 128: 33 gives 161, and 3 gives 131 below. A code of -1
  // stays -1.
  EXPECT_EQ(h.held, 161);
  EXPECT_EQ(h.held_file, 1503);
  // 5 is a marker that no lookup here gives, so finding it afterwards proves that the file number
  // was not written.
  h.held_file = 5;
  hold_last_weapon(h);  // the same weapon: nothing happens
  EXPECT_EQ(h.held_file, 5);
  h.weapon = 3;  // no hand model
  hold_last_weapon(h);
  EXPECT_EQ(h.held, 131);
  EXPECT_EQ(h.held_file, 5);
  h.weapon = -1;
  hold_last_weapon(h);
  EXPECT_EQ(h.held, -1);
  EXPECT_EQ(h.held_file, 5);
  const std::pair<std::int8_t, std::int32_t> table[] = {{0, 1498}, {7, 1468}, {32, 1484}, {41, 1471}};
  // Each code differs from the one before it, which matters because a repeated weapon would be
  // skipped and keep the old file.
  for (auto [code, file] : table) {
    h.weapon = code;
    hold_last_weapon(h);
    EXPECT_EQ(h.held_file, file) << int(code);
  }
}

}  // namespace
}  // namespace game_items_inventory_test
