/*
 * Checks how creatures are put into a world's character slots, from a map's entries around the
 * player and by direct scripted calls. Each test builds a world through the fixture, runs the
 * spawning calls and reads back the slots and the marks in `spawned`. Those marks outlive a call,
 * so a second pass over the same world brings nothing new. The loaded game data is shared between
 * fixture and world, which lets a test edit map 0 and then build a world on it.
 */
#include "game/src/chars/spawn.hpp"

#include <memory>

#include <gtest/gtest.h>

#include "game/src/world.hpp"
#include "testing/src/data_folder.hpp"

namespace game::chars::spawn {
namespace {

using records::maps::Spawn;

struct Spawning : ::testing::Test {
  std::shared_ptr<data::GameData> data = std::make_shared<data::GameData>(::testing::data_folder::game_data());
  std::unique_ptr<world::World> world;

  // A map of these entries with creature kinds 7 and 10, the player at the origin.
  void map_of(std::vector<Spawn> spawns) {
    // Map 0 is edited in place and matches `save.map` below, so `enemy_states[0]` is the mask that
    // governs these entries.
    auto& m = data->maps.maps[0];
    m.spawns = std::move(spawns);
    // An entry with kind 0 takes its kind from here by its place in the list: 0 to 15 give 7, and
    // 16 starts the tens.
    m.group_kinds = {7, 10};
    // A new world drops the slots and marks of the last one, so table loops can call this once per
    // case. Anything set on the world must be set after it.
    world = std::make_unique<world::World>(data);
    world->map.name = m.name;
    world->chars.limit = 5;
    world->save.map = 0;
  }
  std::size_t live() const {
    std::size_t n = 0;
    // A removed creature leaves its slot in the list with kind 0, so the list's size would count
    // too many.
    for (const auto& c : world->chars.slots) n += c.kind != 0 ? 1 : 0;
    return n;
  }
};

// The 8 is the facing in steps of 16 and the closing 0 the least difficulty. `flags` becomes the
// creature's first step, and 0 there keeps the entry back.
Spawn at(std::int32_t x, std::int32_t z, std::int8_t kind = 0, std::int8_t flags = 1) {
  return Spawn{x, z, kind, 8, flags, 0};
}

TEST_F(Spawning, distance_box_circle_and_ring) {
  struct Case {
    std::int32_t x, z;
    bool ring, spawns;
  };
  // The outer bound is 0x16000 and still counts as inside. With `ring` set, the entry must also
  // lie beyond 0x14000. Diagonals show that distance is round: 0x10000 each way is about 92682,
  // past 90112, while 0xF800 each way is about 89786 and comes. 0xE000 each way is about 81097,
  // short of the ring's 81920.
  const Case cases[] = {
      {0x16000, 0, false, true},  {0x16000, 0, true, true},   {0x16001, 0, false, false},
      {0, -0x16000, true, true},  {0x14000, 0, true, false},  {0x14000, 0, false, true},
      {0x14001, 0, true, true},   {0x10000, 0x10000, false, false},  // in the box, past the circle
      {0xE000, 0xE000, true, false}, {0xF800, 0xF800, false, true},
  };
  for (const Case& c : cases) {
    map_of({at(c.x, c.z)});
    spawn_nearby(*world, c.ring, 0, false);
    EXPECT_EQ(live(), c.spawns ? 1u : 0u) << c.x << " " << c.z << " ring " << c.ring;
  }
}

TEST_F(Spawning, a_spawned_entry_is_filled_and_marked_once) {
  map_of({at(0x100, 0x200, 0, 3), Spawn{}, at(0, 0, 9)});
  // Seventeen more make twenty entries, enough to reach entry 16 and the second group.
  for (std::size_t k = 0; k < 17; ++k) data->maps.maps[0].spawns.push_back(at(0, 0));
  // Built again because the list grew after `map_of`; name and limit have to be repeated.
  world = std::make_unique<world::World>(data);
  world->map.name = data->maps.maps[0].name;
  world->chars.limit = 30;
  spawn_nearby(*world, false, 0, false);
  const auto& s = world->chars.slots;
  ASSERT_EQ(s.size(), 19u);  // entry 1 has step 0
  EXPECT_EQ(s[0].kind, 7);
  EXPECT_EQ(s[0].spawn_point, 0);
  EXPECT_EQ(s[0].state_step, 3);
  EXPECT_EQ(s[0].position[0], 0x100);
  EXPECT_EQ(s[0].position[2], 0x200);
  EXPECT_EQ(s[0].position[1], 0x8000);  // no ground held
  EXPECT_EQ(s[0].rotation[1], 8 * 16);
  EXPECT_EQ(s[0].used, 1);
  EXPECT_EQ(s[0].anim.visible, 1);
  EXPECT_EQ(s[1].kind, 9);  // its own kind
  // Skipping entry 1 shifts the rest: from here on entry k sits in slot k - 1.
  EXPECT_EQ(s[1].spawn_point, 2);
  EXPECT_EQ(s[14].spawn_point, 15);
  EXPECT_EQ(s[14].kind, 7);
  EXPECT_EQ(s[15].spawn_point, 16);
  EXPECT_EQ(s[15].kind, 10);  // the second group
  EXPECT_EQ(world->chars.spawned[0], 1);
  EXPECT_EQ(world->chars.spawned[1], 0);
  // Marks from the first pass hold every placed entry back.
  spawn_nearby(*world, false, 0, false);
  EXPECT_EQ(world->chars.slots.size(), 19u);
  // The first kind can be replaced.
  world->chars = Chars{};
  // The fresh `Chars` lost its limit along with its marks.
  world->chars.limit = 30;
  world->chars.first_kind = 11;
  spawn_nearby(*world, false, 0, false);
  EXPECT_EQ(world->chars.slots[0].kind, 11);
}

TEST_F(Spawning, limit_ticks_mask_difficulty_and_hold_back) {
  map_of({at(0, 0)});
  // Five used slots reach the limit of 5 although none holds a creature, so it is the used byte
  // that counts.
  for (int j = 0; j < 5; ++j) fresh(world->chars, j).used = 1;
  spawn_nearby(*world, false, 0, false);
  EXPECT_EQ(world->chars.slots.size(), 5u);
  world->chars.slots[3].used = 0;  // let go for distance
  spawn_nearby(*world, false, 0, false);
  EXPECT_EQ(world->chars.slots[3].kind, 7);

  struct Case {
    std::int32_t frames, difficulty, min_difficulty;
    bool hold_back;
    std::uint32_t mask;
    bool spawns;
  };
  // In order: three frames pass and four do not, holding back stops it, difficulty -1 is under the
  // least 0, 1 meets a least of 1, and a cleared bit 0 bars entry 0.
  const Case cases[] = {
      {3, 0, 0, false, ~0u, true}, {4, 0, 0, false, ~0u, false}, {0, 0, 0, true, ~0u, false},
      {0, -1, 0, false, ~0u, false}, {0, 1, 1, false, ~0u, true}, {0, 0, 0, false, ~1u, false},
  };
  for (const Case& c : cases) {
    map_of({Spawn{0, 0, 0, 0, 1, static_cast<std::int8_t>(c.min_difficulty)}});
    world->clock.uncapped_frames = c.frames;
    world->save.enemy_states[0] = c.mask;
    spawn_nearby(*world, false, c.difficulty, c.hold_back);
    EXPECT_EQ(live(), c.spawns ? 1u : 0u) << c.frames << " " << c.difficulty << " " << c.mask;
  }
}

TEST_F(Spawning, entries_from_32_ignore_the_mask_and_overrides_apply) {
  std::vector<Spawn> list(34, at(0, 0));
  list[12] = at(0x50000, 0, 0, 1);  // too far until moved
  list[5] = at(0, 0, 0, 0);  // never, until given a step
  map_of(list);
  world->chars.limit = 40;
  // The mask has 32 bits, one for each of entries 0 to 31.
  world->save.enemy_states[0] = 0;  // only 32 and 33 may come
  spawn_nearby(*world, false, 0, false);
  ASSERT_EQ(live(), 2u);
  EXPECT_EQ(world->chars.slots[0].spawn_point, 32);
  EXPECT_EQ(world->chars.slots[1].spawn_point, 33);

  world->save.enemy_states[0] = ~0u;
  move_spawn(*world, 7, 0x10, 0x20);
  set_spawn_flags(*world, 7, 5, 9);
  // The index counts within the kind's group: the tens begin at 16, so 16 + 1 = 17.
  set_spawn_flags(*world, 10, 1, 4);  // entry 17
  spawn_nearby(*world, false, 0, false);
  // Both stay false if the entry never came, so they test its arrival as well as its values.
  bool five = false, twelve = false;
  for (const auto& c : world->chars.slots) {
    if (c.spawn_point == 5) five = c.state_step == 9;
    if (c.spawn_point == 12) twelve = c.position[0] == 0x10 && c.position[2] == 0x20;
    if (c.spawn_point == 17) {
      EXPECT_EQ(c.state_step, 4);
    }
  }
  EXPECT_TRUE(five);
  EXPECT_TRUE(twelve);
  // A step of 0 keeps an entry back; unknown kinds change nothing.
  const auto steps = world->chars.spawn_steps;
  set_spawn_flags(*world, 99, 1, 4);
  move_spawn(*world, 99, 1, 1);
  EXPECT_EQ(world->chars.spawn_steps, steps);
}

TEST_F(Spawning, scripted_spawn_marks_limits_and_despawn) {
  map_of({});
  auto [placed, slot] = spawn(*world, 7, 3, 100, 200, 1024, 6);
  EXPECT_TRUE(placed);
  EXPECT_EQ(slot, 0u);
  EXPECT_EQ(world->chars.slots[0].state_step, 6);
  EXPECT_EQ(world->chars.slots[0].rotation[1], 1024);
  EXPECT_EQ(world->chars.spawned[3], 1);
  // Marked already: the slot holding it, nothing new.
  EXPECT_EQ(spawn(*world, 7, 35, 0, 0, 0, 1), (std::pair<bool, std::size_t>{true, 0}));
  // Number 35 was answered with number 3's slot: the two are 32 apart and share a mark.
  EXPECT_EQ(world->chars.slots.size(), 1u);
  // Numbers from 64 are not marked: the same number spawns again.
  EXPECT_EQ(spawn(*world, 7, 64, 0, 0, 0, 1).second, 1u);
  EXPECT_EQ(spawn(*world, 7, 64, 0, 0, 0, 1).second, 2u);
  // Defeated and gone: nothing placed.
  world->chars.spawned.resize(10);
  // A mark with no slot behind it stands for a creature that was beaten; the slot returned is then
  // the list's size.
  world->chars.spawned[9] = 1;
  EXPECT_EQ(spawn(*world, 7, 9, 0, 0, 0, 1), (std::pair<bool, std::size_t>{false, 3}));
  // A full list places nothing and says so; the cast has no limit.
  world->chars.limit = 3;
  EXPECT_EQ(spawn(*world, 7, 4, 0, 0, 0, 1), (std::pair<bool, std::size_t>{false, 3}));
  // Number 4 was refused a moment ago by the full list and left no mark, and kind 30 goes in past
  // the limit.
  EXPECT_EQ(spawn(*world, 30, 4, 0, 0, 0, 1), (std::pair<bool, std::size_t>{true, 3}));
  EXPECT_EQ(world->chars.slots[3].spawn_point, 0);
  // Removal frees the mark and the kind, not the used byte; the free slot is reused.
  despawn(*world, 0);
  EXPECT_EQ(world->chars.slots[0].kind, 0);
  EXPECT_EQ(world->chars.slots[0].used, 1);
  EXPECT_EQ(world->chars.spawned[3], 0);
  // The list has four slots, so 50 is out of range and must do nothing.
  despawn(*world, 50);
  world->chars.limit = 5;
  // Number 3 can come again since its mark was cleared, and slot 0 is taken because its kind is 0.
  EXPECT_EQ(spawn(*world, 8, 3, 0, 0, 0, 1).second, 0u);
}

}  // namespace
}  // namespace game::chars::spawn
