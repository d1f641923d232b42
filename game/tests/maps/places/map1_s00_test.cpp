// The school in fog's per-step rules: the map cells, the objects by cell and
// flag, the cue sound, the red wall's hum and glow, the spawn overrides and
// the first-visit autosave.
#include "game/src/maps/places/map1_s00.hpp"

#include <gtest/gtest.h>

#include "game/src/items/inventory.hpp"
#include "game/src/effects.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/objects.hpp"
#include "game/tests/boot_fixture.hpp"
#include "game/tests/maps/places/shown.hpp"

namespace game::maps::places::map1_s00 {
namespace {

using game::testing::has;

// The tests drive the place one step at a time: at() sets the cell, frame() runs a step and
// returns the names of the objects shown, and st(world) holds what the place keeps between steps.
// Flags set in a test stay set for its later frames, so the order of the lines matters.
struct SchoolInFog : ::testing::Test, game::testing::PlaceStep {
  SchoolInFog() : PlaceStep(MODULE) {
    world.save.set_story_flag(226);  // the first visit's autosave is its own test
  }
  // Counts the slots that hold a SwitchGlow at this moment; older glows stay in the count until
  // something frees their slots.
  std::size_t glows() const {
    std::size_t n = 0;
    for (const auto& s : world.effects.slots) n += std::holds_alternative<effects::SwitchGlow>(s) ? 1 : 0;
    return n;
  }
};

TEST(MapCell, NumbersCellsWithoutZero) {
  struct Case {
    std::int32_t v, cell;
  };
  // A cell is 163840 wide. The quotient is cut towards zero, then moved one away from it: 163840
  // gives 1 and so cell 2, -163840 gives -1 and so cell -2. Zero itself counts as negative, which
  // is why 0 falls in cell -1.
  const Case cases[] = {{0, -1},       {1, 1},       {163839, 1},  {163840, 2},  {327679, 2},  {327680, 3},
                        {-1, -1},      {-163839, -1}, {-163840, -2}, {-327679, -2}, {-327680, -3}, {655359, 4}};
  for (const Case c : cases) EXPECT_EQ(objects::map_cell(c.v), c.cell) << c.v;
}

TEST_F(SchoolInFog, TheHolesTakeTheSymbolsByTheirFlags) {
  struct Case {
    std::vector<std::int32_t> flags;
    std::vector<std::string> shown;
  };
  // Flags 71 and 72 act apart: 71 swaps ANA3_HID for GOLD_HID and 72 swaps ANA2_HID for SILVER_H,
  // so the four rows cover both holes in both states.
  const Case cases[] = {{{}, {"ANA3_HID", "ANA2_HID"}},
                        {{71}, {"GOLD_HID", "ANA2_HID"}},
                        {{72}, {"ANA3_HID", "SILVER_H"}},
                        {{71, 72}, {"GOLD_HID", "SILVER_H"}}};
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    for (const auto f : c.flags) world.save.set_story_flag(f);
    // The clear above also wiped flag 226, which has to be back before frame() or the step would
    // autosave.
    world.save.set_story_flag(226);
    at(-1, -2);
    EXPECT_EQ(frame(), c.shown) << c.flags.size();
  }
  // Both symbol flags are still set from the last row, so the empty list here comes from the cell
  // alone.
  at(-2, -2);
  EXPECT_TRUE(frame().empty());
}

TEST_F(SchoolInFog, TheCuePlaysOnceInEachOfItsTwoCellsThenNever) {
  at(-2, -2);
  frame();  // the second cell first: nothing before the first
  EXPECT_EQ(effects_of(1359), 0u);
  at(-3, -2);
  frame();
  // A second step in the same cell must not play the cue again; the total of 2 at the end would
  // show it.
  frame();
  EXPECT_EQ(st(world).cue_stage, 1);
  at(-2, -2);
  frame();
  EXPECT_EQ(st(world).cue_stage, 2);
  // With the stage at 2, walking back and forth through both cells adds no further sound.
  for (int i = 0; i < 4; ++i) {
    at(-3, -2);
    frame();
    at(-2, -2);
    frame();
  }
  EXPECT_EQ(effects_of(1359), 2u);
}

TEST_F(SchoolInFog, TheRedWallHumsAtItsLevelsAndRisesBy614ASecond) {
  world.save.set_story_flag(72);
  at(1, -1);
  auto names = frame();
  EXPECT_TRUE(has(names, "R_HIDE_I"));
  EXPECT_FALSE(has(names, "REDX_HID"));
  EXPECT_EQ(st(world).sound_level, 409);  // volume 409 >> 5 = 12
  EXPECT_EQ(requests_of(HUM), 1u);
  frame();
  EXPECT_EQ(requests_of(HUM), 1u);  // requested only while silent
  world.save.set_story_flag(83);
  frame();
  // A step of 68 adds 68 * 614 >> 12 = 10, so the level goes from 409 to 419.
  EXPECT_EQ(st(world).sound_level, 409 + ((68 * 614) >> 12));
  // By the second's share: a whole second rises by 614, half of one by 307.
  const std::int32_t step_time = world.clock.delta_time;
  // The level is put back to 1000 for each row, so a row checks a single rise. A step of 1 gives
  // 614 >> 12 = 0: the fraction is dropped, not carried over.
  for (const auto& [dt, rise] : {std::pair{4096, 614}, std::pair{2048, 307}, std::pair{1, 0}}) {
    st(world).sound_level = 1000;
    world.clock.delta_time = dt;
    frame();
    EXPECT_EQ(st(world).sound_level, 1000 + rise) << dt;
  }
  world.clock.delta_time = step_time;
  // From 1000 at 10 a step the level needs 310 steps to reach 4096; the rest of the 600 show that
  // it is held there.
  for (int i = 0; i < 600; ++i) frame();
  EXPECT_EQ(st(world).sound_level, 4096);  // volume 128
  world.save.clear_story_flag(83);
  world.save.set_story_flag(84);
  // Flag 84 in place of 83 puts the level at its top in one step, with no rise from 500.
  st(world).sound_level = 500;
  frame();
  EXPECT_EQ(st(world).sound_level, 4096);
  // Without the silver symbol the wall is the plain one and nothing hums.
  world.save.story_flags.clear();
  world.save.set_story_flag(226);
  st(world).sound_level = 0;
  names = frame();
  EXPECT_TRUE(has(names, "REDX_HID"));
  EXPECT_EQ(st(world).sound_level, 0);
  // Flag 73 brings G_HIDE_I while flag 72 is clear, so the two symbols' objects don't depend on
  // each other.
  world.save.set_story_flag(73);
  EXPECT_TRUE(has(frame(), "G_HIDE_I"));
}

TEST_F(SchoolInFog, TheGlowIsTakenAnewEachStepWhileTheSilverSymbolIsSet) {
  at(1, -1);
  frame();
  EXPECT_EQ(glows(), 0u);
  world.save.set_story_flag(72);
  frame();
  ASSERT_EQ(glows(), 1u);
  for (const auto& s : world.effects.slots) {
    if (const auto* g = std::get_if<effects::SwitchGlow>(&s)) {
      // The whole struct is compared, so a change to any field of the glow, its place or its size,
      // fails here.
      EXPECT_EQ(*g, (effects::SwitchGlow{.x = 5268, .z = -4457, .y = -292, .size = 901}));
    }
  }
  frame();
  EXPECT_EQ(glows(), 2u);  // not stepped here: each step takes another
}

TEST_F(SchoolInFog, TheHumStopsOnLeavingButNotIntoTheCorridorAndStaysOffThere) {
  world.save.set_story_flag(72);
  // The synthetic sound effect table is too short for the hum: a stop says so.
  at(1, -1);
  frame();
  ::testing::internal::CaptureStderr();
  at(2, -1);
  frame();  // the corridor without flag 84 leaves it as it was
  EXPECT_EQ(st(world).sound_level, 409);
  at(1, 1);
  frame();
  EXPECT_EQ(st(world).sound_level, 0);
  // The hum is already silent, so this step must not stop it again: the text compared below holds
  // the message once for both steps.
  frame();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "[sound] sound 1430 is past the game's sound effect table\n");
  // The corridor with flag 84: a quiet hum from the far end.
  world.save.set_story_flag(84);
  at(2, -1);
  frame();
  // 819 is a fifth of 4096 and gives volume 819 >> 5 = 25. The hum was silent before, so this step
  // also makes the second request.
  EXPECT_EQ(st(world).sound_level, 819);
  EXPECT_EQ(requests_of(HUM), 2u);
  at(2, 4);
  EXPECT_TRUE(has(frame(), "PAD_NEAR"));
  // Flag 84 is still set, yet the hum ends in this cell of the same column: the quiet level
  // depends on the cell as well as the flag.
  EXPECT_EQ(st(world).sound_level, 0);
}

TEST_F(SchoolInFog, TheObjectsOfTheCellsAndTheSchoolMapUntilItIsTaken) {
  at(4, 1);
  const auto room = frame();
  for (const char* name : {"PICT00_H", "PAPER1_H", "NOTE_HID", "TINORI1_", "TINORI2_", "TINORI3_", "GRID2_HI"}) {
    EXPECT_TRUE(has(room, name)) << name;
  }
  at(3, 1);
  EXPECT_TRUE(has(frame(), "MAP_HIDE"));
  // Flag 67 marks the map as taken; the cell stays the same, so the flag alone hides the object.
  world.save.set_story_flag(67);
  EXPECT_FALSE(has(frame(), "MAP_HIDE"));
  at(3, 2);
  EXPECT_TRUE(frame().empty());
}

TEST_F(SchoolInFog, TheFloorPickupsByCellAndFlag) {
  struct Case {
    std::int32_t cx, cz;
    std::vector<std::string> shown;
  };
  const Case cases[] = {{2, 1, {"BULLET_N"}}, {3, 4, {"BULLET_N"}}, {4, 3, {"BULLET_N"}},
                        {2, 4, {"PAD_NEAR", "DRINK_NE", "AIDKIT_N"}}, {1, 4, {}}};
  for (const Case& c : cases) {
    at(c.cx, c.cz);
    // The lists are compared whole and in order, so an extra object or a changed order of showing
    // fails too.
    EXPECT_EQ(frame(), c.shown) << c.cx << "," << c.cz;
  }
  // Flag 608 belongs to DRINK_NE alone: the other two objects of the cell stay, in the same order.
  world.save.set_story_flag(608);
  at(2, 4);
  EXPECT_EQ(frame(), (std::vector<std::string>{"PAD_NEAR", "AIDKIT_N"}));
}

TEST_F(SchoolInFog, TheFirstVisitAutosavesOnce) {
  // Drops the flag 226 that the fixture set, so that the next step counts as the first visit.
  world.save.story_flags.clear();
  at(3, 3);
  frame();
  EXPECT_TRUE(world.save.story_flag(226));
  ASSERT_NE(world.save_list.for_continuing(), nullptr);
  // The stored save must already carry the flag, so it has to be set before the save is made;
  // otherwise a game continued from it would autosave here again.
  EXPECT_TRUE(world.save_list.for_continuing()->story_flag(226));
  // With the list emptied, a second autosave would show up as a save to continue from.
  world.save_list.saves.clear();
  frame();
  EXPECT_EQ(world.save_list.for_continuing(), nullptr);
}

TEST_F(SchoolInFog, EntryNamesTheObjectsTakesItem83AndSetsFlag147) {
  // Nothing in this test has run the entry yet: the fixture did, and the checks down to the pickup
  // names read what it left.
  EXPECT_TRUE(world.save.story_flag(147));
  EXPECT_EQ(world.map.objects.list.size(), static_cast<std::size_t>(OBJECT_COUNT));
  EXPECT_EQ(world.map.objects.list[st(world).objects[SCHOOL_MAP]].name, "MAP_HIDE");
  EXPECT_EQ(world.map.objects.list[st(world).objects[FIRST_PICKUP_MESH + 5]].name, "SHOT_NEA");
  // Two are added and one more entry runs, so a count of 1 shows that it takes a single item and
  // not the whole stack.
  items::inventory::add_to(world, 83, 2);
  init_world_objects(world, host.io);
  std::int32_t held = 0;
  for (const auto& slot : world.save.items) held += slot.item == 83 ? slot.count : 0;
  EXPECT_EQ(held, 1);
}

TEST_F(SchoolInFog, TheSpawnOverridesByDifficultyAndFlag70) {
  // The overrides are looked for under this map's name, so the first record is made to stand for
  // it, with a single group kind.
  host.data->maps.maps[0].name = "map1_s00";
  host.data->maps.maps[0].group_kinds = {8};
  struct Case {
    std::int32_t difficulty;
    bool flag_70;
    game::testing::Spawns spawns;
  };
  const Case cases[] = {{-1, false, {{3, 0}, {9, 0}}},
                        {0, false, {}},
                        {1, false, {{10, 11}, {11, 3}, {12, 3}, {13, 3}}},
                        {0, true, {{0, 3}, {1, 3}}}};
  for (const Case& c : cases) {
    // Overrides gather in this list, so those of the row before must go first.
    world.chars.spawn_steps.clear();
    world.save.difficulty = c.difficulty;
    // The flag is not cleared again within the loop, so this row has to stay last. It calls
    // set_enemy_spawns directly, without the rest of the entry.
    if (c.flag_70) {
      world.save.set_story_flag(70);
      set_enemy_spawns(world, host.io);
    } else {
      init_world_objects(world, host.io);
    }
    EXPECT_EQ(game::testing::spawn_overrides(world), c.spawns) << c.difficulty << c.flag_70;
  }
}

}  // namespace
}  // namespace game::maps::places::map1_s00
