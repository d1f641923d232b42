// The upstairs school's per-step rules: the fans and their hum, the running
// water, the doors and the collision groups, the objects by cell and flag,
// the pickups and the spawn overrides.
#include "game/src/maps/places/map1_s02.hpp"

#include <gtest/gtest.h>

#include "game/src/effects.hpp"
#include "game/src/map/objects.hpp"
#include "game/tests/boot_fixture.hpp"
#include "game/tests/maps/places/shown.hpp"

namespace game::maps::places::map1_s02 {
namespace {

using game::testing::has;

// Steps the place through chosen cells and story flags and checks what that leaves in the shared
// world: sounds, effect slots, door angles, collision groups and spawn overrides. Tests pick a
// cell with at(), set flags, then call frame(), which yields the names of the objects shown. State
// carries over between frames, so a test can check both entering a cell and staying in it. The
// spawn test calls the place's two setup functions directly instead.
struct Upstairs : ::testing::Test, game::testing::PlaceStep {
  Upstairs() : PlaceStep(MODULE) {}
  std::size_t water_slots() const {
    std::size_t n = 0;
    for (const auto& s : world.effects.slots) n += std::holds_alternative<effects::WaterRun>(s) ? 1 : 0;
    return n;
  }
};

TEST_F(Upstairs, EachFanTurns34To43AStepAtDelta68) {
  at(3, 4);
  // A fixed random state makes the fans' varying turns the same on every run.
  world.random.state = 99;
  for (int i = 0; i < 300; ++i) {
    const auto before = st(world).fan_angle;
    const auto names = frame();
    EXPECT_EQ(std::count(names.begin(), names.end(), std::string("FAN_HIDE")), 2);
    for (std::size_t f = 0; f < 2; ++f) {
      // The angle counts down, and narrowing to 16 bits keeps the difference right across a wrap:
      // 10 before and 65512 after give -65502, which becomes 34.
      const auto turned = static_cast<std::int16_t>(before[f] - st(world).fan_angle[f]);
      EXPECT_GE(turned, 34) << i;
      EXPECT_LE(turned, 43) << i;
    }
  }
  // One request after 300 frames: the hum is started on entry, not again at each step.
  EXPECT_EQ(requests_of(1455), 1u);
  EXPECT_TRUE(st(world).hum_on);
}

TEST_F(Upstairs, TheHumStopsOnceOnLeavingAndStartsAgainOnReturning) {
  at(3, 4);
  frame();
  at(3, 3);
  ::testing::internal::CaptureStderr();
  frame();
  frame();
  // Two frames ran outside the fans' cell, yet the line appears once, so the second frame did not
  // repeat the stop.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[sound] sound 1455 is past the game's sound effect table\n");
  EXPECT_FALSE(st(world).hum_on);
  at(3, 4);
  frame();
  EXPECT_EQ(requests_of(1455), 2u);
}

TEST_F(Upstairs, TheWaterRunsInItsCellOnceFlag113IsSet) {
  // The path is checked before the first frame, so it must be ready from the setup.
  const auto& path = world.effects.water.path;
  ASSERT_EQ(path.size(), 3u);
  EXPECT_EQ(path[1].angle, 3072);
  EXPECT_EQ(world.effects.water.lanes, 10);
  EXPECT_EQ(world.effects.water.flow, 2);
  at(-1, -2);
  EXPECT_FALSE(has(frame(), "KEY_HIDE"));
  EXPECT_EQ(water_slots(), 0u);
  world.save.set_story_flag(113);
  EXPECT_TRUE(has(frame(), "KEY_HIDE"));
  // Ten slots match the ten lanes checked above.
  EXPECT_EQ(water_slots(), 10u);
  frame();
  EXPECT_EQ(water_slots(), 10u);  // started once
  world.save.set_story_flag(114);
  EXPECT_FALSE(has(frame(), "KEY_HIDE"));
  at(1, -2);
  frame();
  EXPECT_EQ(water_slots(), 0u);
  EXPECT_FALSE(st(world).water_on);
  at(-1, -2);
  frame();
  EXPECT_EQ(water_slots(), 10u);  // started again on each entry
}

TEST_F(Upstairs, TheDoorsAndTheCollisionGroupsByCellAndFlags) {
  struct Case {
    std::int32_t cx, cz;
    std::vector<std::int32_t> flags;
    std::uint32_t groups;
  };
  // The groups are bits: 3 is 1 and 2, and flag 96 takes away 2; 7 adds 4, which goes once both
  // ring room doors stand at 2048.
  const Case cases[] = {{1, 2, {}, 3}, {1, 2, {96}, 1}, {2, -2, {}, 7}, {3, 3, {}, 1}};
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    for (const auto f : c.flags) world.save.set_story_flag(f);
    at(c.cx, c.cz);
    frame();
    EXPECT_EQ(world.map.physics.flags, c.groups) << c.cx << "," << c.cz;
  }
  world.save.set_story_flag(96);
  at(1, 2);
  frame();
  // Read as signed 16 bits, a stored 64256 is -1280.
  EXPECT_EQ(static_cast<std::int16_t>(st(world).door_angle), -1280);
  // Outside the ring room the pair is reset from flag 362; inside, 2048 and
  // 2048 set the flag and anything else clears it.
  at(3, 3);
  frame();
  EXPECT_EQ(st(world).door1_angle, 1024);
  EXPECT_EQ(st(world).door2_angle, 2048);
  at(2, -2);
  frame();
  EXPECT_FALSE(world.save.story_flag(362));
  EXPECT_EQ(world.map.physics.flags, 7u);
  // Door 2 is already at 2048 from the reset outside, so moving door 1 completes the pair.
  st(world).door1_angle = 2048;
  frame();
  EXPECT_TRUE(world.save.story_flag(362));
  EXPECT_EQ(world.map.physics.flags, 3u);
  at(3, 3);
  frame();
  EXPECT_EQ(st(world).door1_angle, 2048);
  world.save.story_flags.resize(300);
  at(2, -2);
  // 1024 breaks the pair and takes the clearing branch, which must not grow the list to reach
  // entry 362.
  st(world).door1_angle = 1024;
  frame();
  EXPECT_EQ(world.save.story_flags.size(), 300u);  // a list too short to hold 362 stays so
}

TEST_F(Upstairs, TheObjectsByCellAndFlag) {
  struct Case {
    std::int32_t cx, cz;
    std::vector<std::int32_t> flags;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {3, 3, {}, {"BOLL_HID"}},
      {3, 3, {110}, {}},
      {1, 2, {}, {"GUN_HIDE", "DOOR_HID"}},
      {1, 2, {95}, {"DOOR_HID"}},
      {2, -2, {}, {"RING1_HI", "RING2_HI", "DOOR2_HI", "DOOR1_HI", "BOX_HIDE"}},
      {4, 3, {}, {"KEY_HIDE"}},
      {4, 3, {93}, {}},
      {1, 4, {}, {"PHONE3_H", "PHONE2_H", "BULLET_N"}},
      {1, 4, {99}, {"BULLET_N"}},
      {2, 4, {}, {"PAD_NEAR", "DRINK_NE", "AIDKIT_N"}},
      {1, -2, {}, {"AMPULE_N", "SHOT_NEA", "SHOT_NEA"}},
      {3, 2, {625}, {}},
  };
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    for (const auto f : c.flags) world.save.set_story_flag(f);
    at(c.cx, c.cz);
    // The whole list is compared, so order and repeats count: cell 1,-2 must give SHOT_NEA twice.
    EXPECT_EQ(frame(), c.shown) << c.cx << "," << c.cz;
  }
}

TEST_F(Upstairs, TheSpawnOverridesByDifficultyAndFlags) {
  host.data->maps.maps[0].name = "map1_s02";
  host.data->maps.maps[0].group_kinds = {8, 11};
  struct Case {
    std::int32_t difficulty;
    std::vector<std::int32_t> flags;
    game::testing::Spawns spawns;
    bool moved;
  };
  // With flags 1151 and 98, difficulty 0 overrides spawn 12 with 0, while difficulty 1 leaves it
  // out of the overrides and moves it; spawn 25 also changes from 3 to 12.
  const Case cases[] = {
      {-1, {}, {{1, 0}, {3, 0}, {8, 0}, {17, 0}}, false},
      {0, {}, {}, false},
      {1, {}, {{11, 11}, {13, 11}, {14, 3}, {15, 3}, {16, 13}, {18, 13}, {20, 13}, {22, 13}, {25, 3}}, false},
      {0, {1151, 98}, {{12, 0}, {23, 12}, {24, 12}}, false},
      {1, {1151, 98}, {{11, 11}, {13, 11}, {14, 3}, {15, 3}, {16, 13}, {18, 13}, {20, 13}, {22, 13}, {23, 12},
                       {24, 12}, {25, 12}}, true},
  };
  for (const Case& c : cases) {
    // Both lists are results kept in the world, so one case's entries would otherwise show up in
    // the next.
    world.chars.spawn_steps.clear();
    world.chars.moved_spawns.clear();
    world.save.story_flags.clear();
    for (const auto f : c.flags) world.save.set_story_flag(f);
    world.save.difficulty = c.difficulty;
    init_world_objects(world, host.io);
    choose_enemies(world, host.io);
    EXPECT_EQ(game::testing::spawn_overrides(world), c.spawns) << c.difficulty;
    const auto& moved = world.chars.moved_spawns;
    // The size test comes first because the list may be too short to hold entry 12, which counts
    // as not moved.
    EXPECT_EQ(moved.size() > 12 && moved[12].set == 1, c.moved) << c.difficulty;
    if (c.moved) {
      EXPECT_EQ(moved[12].x, 549273);
      EXPECT_EQ(moved[12].z, 87244);
    }
  }
}

}  // namespace
}  // namespace game::maps::places::map1_s02
