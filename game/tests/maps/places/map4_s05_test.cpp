// The town's west end, its per-step rules: the west area's object and
// collision group by story flag 348, the area's light changed once an
// entry, the groups and flag 346 in the north, the flags of the middle
// area, the creature's spawn entry on entry, and the glowing light's slot.
#include "game/src/maps/places/map4_s05.hpp"

#include <gtest/gtest.h>

#include "game/src/effects.hpp"
#include "game/tests/maps/places/shown.hpp"

namespace game::maps::places::map4_s05 {
namespace {

// Runs the place's per-step code with the player set down at chosen points. groups() reads the
// collision groups as one bit mask, which the tests compare whole.
struct WestEnd : ::testing::Test, game::testing::PlaceStep {
  WestEnd() : PlaceStep(MODULE) {}
  std::uint16_t groups() const { return world.map.physics.flags; }
};

// Cells are 163840 units, numbered away from zero with no cell 0: x -491519 divides to -2 and is
// cell -3, while -491520 divides to -3 and is cell -4. Bit 1 of the mask stays on throughout. In z
// cell 3, flag 348 swaps bit 2 for bit 4 along with the object; in z cell 6, flag 346 does the
// same to the bits without an object.
TEST_F(WestEnd, ObjectsGroupsAndFlagsByArea) {
  struct Case {
    std::int32_t x, z;
    std::vector<std::int32_t> flags;
    std::vector<std::string> shown;
    std::uint16_t groups;
    std::vector<std::int32_t> set_after;
  };
  const Case cases[] = {
      {-480000, 327679, {}, {}, 1, {}},
      {-480000, 327680, {}, {"KIDN04_H"}, 3, {}},
      {5000, 491519, {}, {"KIDN04_H"}, 3, {}},  // whatever x
      {-480000, 491519, {348}, {"KIDN05_H"}, 5, {}},
      {-480000, 491520, {348}, {}, 1, {}},  // cell 4
      {-480000, -400000, {348}, {}, 1, {}},  // negative z: cell -3
      {-480000, 819199, {}, {}, 1, {994, 1006}},
      {-491519, 700000, {}, {}, 1, {994, 1006}},
      {-491520, 700000, {}, {}, 1, {}},
      {-327680, 700000, {}, {}, 1, {994, 1006}},
      {-327679, 700000, {}, {}, 1, {}},
      {-480000, 819200, {}, {}, 3, {}},
      {-480000, 983039, {346}, {}, 5, {346}},  // kept above 868352
      {-480000, 983040, {346}, {}, 1, {346}},
  };
  for (const Case& c : cases) {
    // Needed for each case, since the middle area sets 994 and 1006 itself and they would carry
    // over into the next one.
    world.save.story_flags.clear();
    for (const auto f : c.flags) world.save.set_story_flag(f);
    world.corve.x = c.x;
    world.corve.z = c.z;
    EXPECT_EQ(frame(), c.shown) << c.x << "," << c.z;
    EXPECT_EQ(groups(), c.groups) << c.x << "," << c.z;
    for (const auto f : c.set_after) EXPECT_TRUE(world.save.story_flag(f)) << c.x << "," << c.z << " " << f;
    if (c.set_after.empty()) {
      EXPECT_FALSE(world.save.story_flag(994)) << c.x << "," << c.z;
    }
  }
}

// The groups are chosen before the flag is cleared: at z 868351 the first frame still gives 5, and
// the second, with 346 gone, gives 3. One unit further north the flag stays set.
TEST_F(WestEnd, Flag346OpensTheNorthOnceAndClearsBelowItsLine) {
  world.save.set_story_flag(346);
  world.corve.x = -480000;
  world.corve.z = 868351;
  frame();
  EXPECT_EQ(groups(), 5);
  EXPECT_FALSE(world.save.story_flag(346));
  frame();
  EXPECT_EQ(groups(), 3);
  world.save.set_story_flag(346);
  world.corve.z = 868352;
  frame();
  EXPECT_EQ(groups(), 5);
  EXPECT_TRUE(world.save.story_flag(346));
}

TEST_F(WestEnd, TheWestAreasLightChangesOnceAnEntry) {
  auto& env = world.environment;
  world.corve.x = -480000;
  world.corve.z = 400000;
  frame();
  EXPECT_EQ(env.preset_off, 6u);
  EXPECT_EQ(env.preset_on, 12u);
  EXPECT_EQ(st(world).preset_set, 1);
  // Zeroed so that a second change would show. The entry further down must then write 12 again, as
  // preset_set is back at 0.
  env.preset_off = env.preset_on = 0;
  frame();
  EXPECT_EQ(env.preset_off, 0u);
  enter_again();
  EXPECT_EQ(st(world).preset_set, 0);
  frame();
  EXPECT_EQ(env.preset_on, 12u);
}

TEST_F(WestEnd, TheCreatureWaitsAtItsEntryBetweenFlags349And350) {
  struct Case {
    std::vector<std::int32_t> flags;
    bool set;
  };
  const Case cases[] = {{{}, false}, {{349}, true}, {{349, 350}, false}, {{350}, false}};
  host.data->maps.maps[0].name = "map4_s05";
  host.data->maps.maps[0].group_kinds = {15};
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    // Removes what the entry before left, so an override found below comes from this entry.
    world.chars.spawn_steps.clear();
    for (const auto f : c.flags) world.save.set_story_flag(f);
    enter_again();
    const auto spawns = game::testing::spawn_overrides(world);
    EXPECT_EQ(!spawns.empty(), c.set) << c.flags.size();
    if (c.set) { EXPECT_EQ(spawns, (game::testing::Spawns{{0, 4}})); }
  }
}

// The search starts at the cursor and leaves it one past the slot taken. With slot 1 in use and
// the cursor on it, slot 2 is taken and the cursor becomes 3. That is past the end, so the next
// light goes to slot 0. With all three full, the last is appended as slot 3.
TEST_F(WestEnd, TheGlowingLightTakesAFreeSlotFromTheCursorOrAppends) {
  auto& fx = world.effects;
  State& s = st(world);
  s.light_x = 634880;
  s.light_y = -65536;
  s.light_z = 114688;
  fx.slots.assign(3, effects::Free{});
  fx.slots[1] = effects::SteamPuff{};
  fx.slot_cursor = 1;
  draw_light(world, 0, 0.6, 0.15);
  ASSERT_TRUE(std::holds_alternative<effects::LightPoints>(fx.slots[2]));
  const auto l = std::get<effects::LightPoints>(fx.slots[2]);
  // Positions are shifted right by 4. Size is the first factor times 2048, cut to a whole number
  // (0.6 gives 1228), and spread is the second times 256 (0.15 gives 38).
  EXPECT_EQ(l, (effects::LightPoints{.x = 634880 >> 4, .z = 114688 >> 4, .y = -65536 >> 4, .size = 1228, .spread = 38,
                                     .flags = 0}));
  EXPECT_EQ(fx.slot_cursor, 3u);
  // A cursor past the end starts again at slot 0.
  draw_light(world, 1, 1.0, 0.2);
  ASSERT_TRUE(std::holds_alternative<effects::LightPoints>(fx.slots[0]));
  const auto bright = std::get<effects::LightPoints>(fx.slots[0]);
  EXPECT_EQ(bright.size, 2048);
  EXPECT_EQ(bright.spread, 51);
  EXPECT_EQ(bright.flags, 1);
  EXPECT_EQ(fx.slot_cursor, 1u);
  // None free: one is appended.
  draw_light(world, 0, 0.6, 0.15);
  EXPECT_EQ(fx.slots.size(), 4u);
  EXPECT_TRUE(std::holds_alternative<effects::LightPoints>(fx.slots[3]));
  EXPECT_EQ(fx.slot_cursor, 4u);
}

}  // namespace
}  // namespace game::maps::places::map4_s05
