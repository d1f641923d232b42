// The school wing's per-step rules: the banging locker door, the hands, the
// acid, the lid and the silver symbol, the one-time sound, the pickups and
// the spawn overrides.
#include "game/src/maps/places/map1_s01.hpp"

#include <gtest/gtest.h>

#include "game/src/map/objects.hpp"
#include "game/tests/boot_fixture.hpp"
#include "game/tests/maps/places/shown.hpp"

namespace game::maps::places::map1_s01 {
namespace {

using game::testing::has;

// Runs the place's per-step code on a prepared world and checks the object names each step shows,
// the sounds it asks for and the state it leaves. Most tests put the player in a cell, set story
// flags and run one frame, whose result is the list of shown names. The world keeps its flags and
// generator state between frames, so tests that loop over cases clear or set what the previous
// case left. The two helpers tie the door's behaviour to exact draws of the game's generator.
struct SchoolWing : ::testing::Test, game::testing::PlaceStep {
  SchoolWing() : PlaceStep(MODULE) {}
  // How many draws of the game's generator lead from `from` to its state now.
  std::int32_t draws_since(std::uint32_t from) const {
    // Replays a copy of the generator and compares before each draw, so 0 means nothing was drawn;
    // -1 means no match within seven draws.
    maths::Random r{from};
    for (std::int32_t n = 0; n < 8; ++n) {
      if (r.state == world.random.state) return n;
      r.next();
    }
    return -1;
  }
  // A state whose next draw does (or does not) start the door's swing.
  static std::uint32_t state_starting(bool starts) {
    maths::Random r{12345};
    for (;;) {
      const std::uint32_t before = r.state;
      // The state from before the draw is returned, so the game's next draw repeats the one tested
      // here. A swing starts when five bits of the draw are all zero, one value in 32.
      if ((((r.next() >> 17) & 31) == 0) == starts) return before;
    }
  }
};

TEST_F(SchoolWing, TheDoorStartsToSwingWithTwoDrawsAndWaitsWithOne) {
  at(-2, 1);
  world.random.state = state_starting(false);
  std::uint32_t before = world.random.state;
  frame();
  EXPECT_EQ(draws_since(before), 1);
  EXPECT_EQ(st(world).door_swing, 0);
  EXPECT_EQ(st(world).door_angle, 0);
  world.random.state = before = state_starting(true);
  maths::Random ahead{before};
  // Skips the draw that decides the start; the second one sets the speed, from -2 to -9.
  ahead.next();
  const auto swing = -2 - static_cast<std::int32_t>((ahead.next() >> 17) & 7);
  frame();
  EXPECT_EQ(draws_since(before), 2);
  EXPECT_EQ(st(world).door_swing, swing);
  EXPECT_EQ(static_cast<std::int16_t>(st(world).door_angle), swing);  // it moves in the same step
}

TEST_F(SchoolWing, TheDoorBangsOpenAndShutOverTwoHundredSteps) {
  at(-2, 1);
  world.random.state = 2024;
  std::int32_t bangs = 0, opened = 0;
  for (int i = 0; i < 200; ++i) {
    const auto swing_before = st(world).door_swing;
    const auto sounds_before = effects_of(1435);
    frame();
    const auto angle = static_cast<std::int16_t>(st(world).door_angle);
    const auto swing = st(world).door_swing;
    EXPECT_LE(angle, 0) << i;  // it closes on 0 and never past it
    // The 9 equals the fastest opening speed, which leaves room for one whole step beyond -21.
    EXPECT_GE(angle, -21 - 9) << i;
    if (swing == 0) { EXPECT_EQ(angle, 0) << i; }
    if (effects_of(1435) != sounds_before) {
      ++bangs;
      // A bang turns the swing round (or ends it when shut).
      EXPECT_TRUE(swing_before < 0 ? swing > 0 : swing <= 0) << i;
    }
    opened += swing_before == 0 && swing != 0 ? 1 : 0;
  }
  EXPECT_GT(opened, 0);
  // An opening gives two bangs, one open and one shut; the last may still be open at step 200, so
  // three openings need at least five.
  EXPECT_GE(bangs, 2 * opened - 1);
  // After the scene the door stands open at -32 and the generator is left alone.
  world.save.set_story_flag(76);
  world.save.set_story_flag(77);
  const auto before = world.random.state;
  const auto names = frame();
  EXPECT_EQ(static_cast<std::int16_t>(st(world).door_angle), -32);
  EXPECT_EQ(world.random.state, before);
  EXPECT_EQ(std::count(names.begin(), names.end(), std::string("TOBIRA00")), 1);
  EXPECT_FALSE(has(names, "HAKO_HID"));
  world.save.clear_story_flag(77);
  EXPECT_TRUE(has(frame(), "HAKO_HID"));  // the scene runs: the door is the scene's
}

TEST_F(SchoolWing, TheHandsTheAcidAndTheSymbolByTheirFlags) {
  struct Case {
    std::int32_t cx, cz;
    std::vector<std::int32_t> flags;
    std::vector<std::string> shown;
  };
  // Flag 74 swaps the first hand for the second and the panel, and 69 then removes the panel.
  // Names must match in order as well as in number.
  const Case cases[] = {
      {-2, 3, {}, {"HAND_HID", "BULLET_N"}},
      {-2, 3, {74}, {"PANELG_H", "HAND2_HI", "BULLET_N"}},
      {-2, 3, {74, 69}, {"HAND2_HI", "BULLET_N"}},
      {-3, 3, {}, {"ACID_HID"}},
      {-3, 3, {68}, {}},
      {-3, 1, {}, {"FUTA2_HI", "SILVER_H"}},
      {-3, 1, {71}, {"FUTA1_HI", "SILVER_H"}},
      {-3, 1, {70, 75}, {"FUTA2_HI"}},
  };
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    for (const auto f : c.flags) world.save.set_story_flag(f);
    at(c.cx, c.cz);
    EXPECT_EQ(frame(), c.shown) << c.cx << "," << c.cz << " " << c.flags.size();
  }
}

TEST_F(SchoolWing, TheSymbolLiesWhereTheFallLeftIt) {
  EXPECT_EQ(st(world).symbol_position, (std::array<std::int32_t, 3>{-405504, -10977, 97198}));
  world.save.set_story_flag(75);
  // The position is chosen at set-up, so the set-up has to run again after flag 75 changes.
  init_world_objects(world, host.io);
  EXPECT_EQ(st(world).symbol_position, (std::array<std::int32_t, 3>{-404684, 0, 93388}));
  for (auto& o : world.map.objects.list) o.state = map::objects::GLOBAL;
  at(-3, 1);
  frame();
  // Relies on the symbol being the last object shown in this cell.
  const auto& e = world.map.objects.shown.back();
  EXPECT_EQ(e.turn_y, 324);
  // 0xFC00 is -1024 as a signed 16-bit value, so the expected turn is -256.
  EXPECT_EQ(e.turn_x, static_cast<std::int16_t>(0xFC00) >> 2);
}

TEST_F(SchoolWing, TheSoundInTheCornerPlaysOncePerGame) {
  world.corve.z = in_cell(2);
  // One unit short of the corner: the sound starts at -567706.
  world.corve.x = -567705;
  frame();
  EXPECT_EQ(effects_of(1450), 0u);
  world.corve.x = -567706;
  frame();
  frame();
  EXPECT_EQ(effects_of(1450), 1u);
  EXPECT_TRUE(world.save.story_flag(240));
  // Flag 240 lives in the save, not in the place's state, so it outlasts the reset and keeps the
  // count at 1.
  start_state(world);  // another visit
  init_world_objects(world, host.io);
  frame();
  EXPECT_EQ(effects_of(1450), 1u);
}

TEST_F(SchoolWing, TheTrackTimeOfAFreshStateFollowsNothing) {
  EXPECT_EQ(st(world).part.timer, -1);
  world.corve.x = 1234;
  locker_scene_follows_track(world);
  EXPECT_EQ(world.corve.x, 1234);
}

TEST_F(SchoolWing, TheSpawnOverridesByDifficultyAndFlags) {
  host.data->maps.maps[0].name = "map1_s01";
  host.data->maps.maps[0].group_kinds = {8};
  struct Case {
    std::int32_t difficulty;
    std::vector<std::int32_t> flags;
    game::testing::Spawns at_entry, at_room;
  };
  // In these rows the entry overrides follow difficulty alone, while the room's also depend on
  // flags: at 0, flags 68 and 69 add three only at the second check.
  const Case cases[] = {
      {0, {}, {}, {}},
      {1, {68, 69, 77}, {{0, 3}, {1, 3}, {2, 3}}, {{0, 3}, {1, 3}, {2, 3}, {3, 3}}},
      {-1, {}, {{10, 0}}, {{10, 0}}},
      {0, {68, 69}, {}, {{0, 3}, {1, 3}, {2, 7}}},
      {-1, {69, 77}, {{10, 0}}, {{1, 3}, {3, 3}, {7, 0}, {10, 0}}},
  };
  for (const Case& c : cases) {
    world.chars.spawn_steps.clear();
    world.save.story_flags.clear();
    for (const auto f : c.flags) world.save.set_story_flag(f);
    world.save.difficulty = c.difficulty;
    init_world_objects(world, host.io);
    EXPECT_EQ(game::testing::spawn_overrides(world), c.at_entry) << c.difficulty;
    // Adds to what the set-up left, so the second expectation includes the entry's overrides.
    set_enemy_spawns(world, host.io);
    EXPECT_EQ(game::testing::spawn_overrides(world), c.at_room) << c.difficulty;
  }
}

TEST_F(SchoolWing, ThePickupsByCell) {
  struct Case {
    std::int32_t cx, cz;
    std::vector<std::string> shown;
  };
  const Case cases[] = {{-2, 4, {"AIDKIT_N"}}, {-4, 4, {"DRINK_NE"}}, {-4, 1, {"BULLET_N"}}, {-1, 2, {"BULLET_N"}},
                        {2, 4, {}}};
  for (const Case& c : cases) {
    at(c.cx, c.cz);
    EXPECT_EQ(frame(), c.shown) << c.cx << "," << c.cz;
  }
}

}  // namespace
}  // namespace game::maps::places::map1_s01
