// The sewer's scripts call by call: the burning scene with each answer (the
// third starts it over), its fire sheet handed over while it burns, the long
// ladder run out and skipped, the four short ladders' flags, the keys and
// pickups, the paper map, and the one-shot sound past the fire.
#include <gtest/gtest.h>

#include "engine/core/src/scene.hpp"
#include "game/src/camera/follow.hpp"
#include "game/src/chars.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/maps/places/map5_s00.hpp"
#include "game/src/world.hpp"
#include "game/tests/maps/places/scenes.hpp"

namespace game::maps::places::map5_s00 {
namespace {

using game::testing::ENTER;
using game::testing::SKIP;

constexpr std::uint32_t BURNING = 5, LONG_LADDER = 6, PAPER_MAP = 11;

struct Map5S00Scene : ::testing::Test, game::testing::SceneRun {
  Map5S00Scene() : SceneRun(MODULE, {18}) {
    world.events.running = 0;  // an event at a point
    world.corve.speed = 0;  // standing: the scenes go on at once
    // The view a thousand units before the fire's origin, square on.
    camera::follow::publish(world.view, camera::ViewRecord{{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}}, {-23373, 76, 2176 - 1000}}, true);
    world.projection_distance = 256;
  }
  // Runs the burning scene to its question.
  void to_question() {
    ASSERT_TRUE(run_to(BURNING, 9)) << dump();
    frame(BURNING);  // the question is up
  }
  engine::scene::Frame sheet;
  bool autosaved(std::int32_t f) const {
    const auto* kept = world.save_list.for_continuing();
    return kept != nullptr && kept->story_flag(f);
  }
  std::int32_t noosels() const {
    return static_cast<std::int32_t>(std::count_if(world.chars.slots.begin(), world.chars.slots.end(),
                                                   [](const chars::Character& c) { return c.kind == NOOSEL; }));
  }
};

TEST_F(Map5S00Scene, TheBurningSceneAnsweredYesLightsTheFireAndBurnsTheNoosels) {
  to_question();
  EXPECT_EQ(world.corve.control_state, 59);  // bent down before the picture
  EXPECT_EQ(asked.size(), 1u);
  answer(BURNING, 1);
  EXPECT_EQ(world.steps[5], 10);
  frame(BURNING);
  EXPECT_EQ(world.steps[5], 11);
  EXPECT_TRUE(has(354));
  EXPECT_EQ(held(87), 1);
  EXPECT_EQ(noosels(), 4);
  EXPECT_EQ(world.events.border_status, 20);
  EXPECT_TRUE(played(1575));
  EXPECT_EQ(world.corve.x, -376832);
  EXPECT_EQ(world.corve.z, 31539);
  std::size_t sheets = 0;
  std::size_t most = 0;
  bool fell_back = false;
  int calls = 0;
  for (; calls < 600 && world.play_state == PlayState::EventCall; ++calls) {
    ++world.clock.ticks;
    frame(BURNING);
    sheet.clear();
    MODULE.hand_over(world, sheet);
    if (!sheet.items.empty()) ++sheets;
    most = std::max(most, sheet.items.size());
    if (world.corve.control_state == 114) fell_back = true;
    if (world.steps[5] == 14) {
      EXPECT_EQ(world.camera.goal, (std::array<std::int32_t, 3>{-360611, -5283, 25640}));
      EXPECT_EQ(world.environment.spot_gain, 8192);
    }
  }
  EXPECT_EQ(world.play_state, PlayState::Gameplay) << dump();
  EXPECT_EQ(steps_seen, (std::vector<std::int32_t>{2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 0}));
  // The delay of 9830 holds the sparks for 73 steps of 136; they come alive
  // over the next 4915 and each fades in 13 steps, so the sheet burns for
  // some 50 steps of the 205 the height takes to climb to 14540.
  EXPECT_GT(sheets, 40u);
  EXPECT_LT(sheets, 100u);
  EXPECT_LE(most, 3200u);
  EXPECT_GT(most, 0u);
  EXPECT_EQ(world.environment.spot_gain, 4096);
  EXPECT_EQ(world.events.border_status, 22);
  EXPECT_EQ(world.corve.z, 31539 - 4915);
  EXPECT_TRUE(fell_back);  // from the flames, at a burn height past 6144
  sheet.clear();
  MODULE.hand_over(world, sheet);
  EXPECT_TRUE(sheet.items.empty());  // the sheet stops with the scene
}

TEST_F(Map5S00Scene, AnsweringNoStandsThePlayerUpWithoutTheFire) {
  to_question();
  answer(BURNING, 2);
  EXPECT_EQ(world.steps[5], 11);
  run(BURNING);
  EXPECT_EQ(world.play_state, PlayState::Gameplay) << dump();
  EXPECT_TRUE(visited(16));
  EXPECT_FALSE(visited(14));
  EXPECT_FALSE(has(354));
  EXPECT_EQ(held(87), 0);
  EXPECT_EQ(noosels(), 0);
  EXPECT_EQ(st(world).grid_ready, 0);
}

TEST_F(Map5S00Scene, AnsweringAgainStartsTheSceneOverWithThePlayerFrozenAgain) {
  to_question();
  answer(BURNING, 3);
  EXPECT_EQ(world.steps[5], 0);
  EXPECT_EQ(world.steps[6], 0);
  EXPECT_EQ(world.steps[9], 0);
  world.corve.control_state = 1;
  frame(BURNING);
  EXPECT_EQ(world.corve.control_state, 52);  // frozen again
  EXPECT_EQ(st(world).burn_height, -2048);
  EXPECT_FALSE(has(354));
  EXPECT_EQ(noosels(), 0);
  ASSERT_TRUE(run_to(BURNING, 9)) << dump();
}


TEST_F(Map5S00Scene, TheLongLadderRunsDownAndEndsAcrossTheMap) {
  const int calls = run(LONG_LADDER);
  EXPECT_EQ(world.play_state, PlayState::Gameplay) << dump();
  EXPECT_EQ(steps_seen, (std::vector<std::int32_t>{1, 2, 3, 0}));
  EXPECT_GE(calls, 15565 / 136);
  EXPECT_EQ(world.corve.x, 68403);
  EXPECT_EQ(world.corve.y, 0);
  EXPECT_EQ(world.corve.z, 212992);
  EXPECT_EQ(world.corve.angles[1], 1024);
  EXPECT_TRUE(has(355));
  EXPECT_TRUE(autosaved(355));
  EXPECT_EQ(world.fade.status, fade::IDLE);  // faded back in
  EXPECT_EQ(world.camera.flags & 0x1Fu, 0x1Cu);  // following the player
  EXPECT_EQ(world.map.light_on & 1, 1);
}

TEST_F(Map5S00Scene, ASkipInTheLongLaddersFirstStepsStillEndsItWhole) {
  for (const int after : {0, 3, 200}) {
    world.save.story_flags.clear();
    world.save_list.saves.clear();
    world.play_state = PlayState::EventCall;
    world.steps = {};
    trace.clear();
    frame(LONG_LADDER);
    for (int i = 0; i < after; ++i) frame(LONG_LADDER);
    const std::int32_t at = world.steps[5];
    ASSERT_TRUE(at == 1 || at == 2) << after;
    const std::int32_t y = world.corve.y;
    frame(LONG_LADDER, SKIP);
    EXPECT_EQ(world.play_state, PlayState::Gameplay) << after;
    EXPECT_NE(y, -8273);  // it had climbed
    EXPECT_EQ(world.corve.x, 68403);
    EXPECT_EQ(world.corve.y, 0);
    EXPECT_EQ(world.corve.z, 212992);
    EXPECT_TRUE(has(355));
    EXPECT_TRUE(autosaved(355)) << after;
  }
  // A skip in step 0 is not tested: the ladder begins.
  world.play_state = PlayState::EventCall;
  world.steps = {};
  frame(LONG_LADDER, SKIP);
  EXPECT_EQ(world.steps[5], 1);
}

TEST_F(Map5S00Scene, TheShortLaddersTellWhichSideThePlayerStands) {
  struct Case {
    std::uint32_t script;
    std::int32_t set;
    std::vector<std::int32_t> cleared;
    std::int32_t control_state;
  };
  const Case CASES[] = {{7, 356, {357}, 87}, {8, 357, {356}, 88}, {9, 358, {359}, 87}, {10, 359, {360, 358}, 88}};
  for (const Case& c : CASES) {
    world.save.story_flags.clear();
    for (const std::int32_t f : {356, 357, 358, 359, 360}) world.save.set_story_flag(f);
    world.save.story_flags[static_cast<std::size_t>(c.set)] = 0;
    world.play_state = PlayState::EventCall;
    world.steps = {};
    std::int32_t climbing = 0;
    for (int n = 0; n < 3000 && world.play_state == PlayState::EventCall; ++n) {
      frame(c.script);
      if (world.fade.status == 4) world.fade.status = fade::HELD;  // the cut to black has come
      if (world.steps[5] == 4) climbing = world.corve.control_state;
    }
    EXPECT_EQ(world.play_state, PlayState::Gameplay) << c.script;
    EXPECT_EQ(climbing, c.control_state) << c.script;
    EXPECT_TRUE(has(c.set)) << c.script;
    for (const std::int32_t f : c.cleared) EXPECT_FALSE(has(f)) << c.script << " " << f;
  }
}

TEST_F(Map5S00Scene, TheKeysAreUsedAtTheirPointsAndElsewhereTheMessageSays) {
  items::inventory::add_to(world, 77, 1);
  world.events.point = 10;
  run(2);
  EXPECT_EQ(held(77), 0);
  EXPECT_TRUE(played(1335));
  // The same point without a place counts as point 0.
  items::inventory::add_to(world, 77, 1);
  world.events.running = 2;
  world.play_state = PlayState::EventCall;
  world.steps = {};
  sounds.clear();
  run(2);
  EXPECT_EQ(held(77), 1);
  EXPECT_TRUE(played(1342));
  EXPECT_FALSE(played(1335));
}

TEST_F(Map5S00Scene, ACommonPickupGivesRoundsByTheDifficulty) {
  struct Case {
    std::int32_t difficulty;
    std::int32_t count;
  };
  for (const Case c : {Case{-1, 30}, Case{0, 15}}) {
    world.save.items = {};
    world.save.story_flags.clear();
    world.save.difficulty = c.difficulty;
    world.options.more_ammo = 0;
    world.events.point = 40;  // the rounds by the first pickup mesh row
    world.play_state = PlayState::EventCall;
    world.steps = {};
    run(3);
    EXPECT_EQ(held(192), c.count) << c.difficulty;
    EXPECT_TRUE(has(701));
  }
}

TEST_F(Map5S00Scene, ThePaperMapIsTakenOnceItsLoadsAreIn) {
  run(PAPER_MAP);
  EXPECT_EQ(world.play_state, PlayState::Gameplay) << dump();
  EXPECT_TRUE(has(361));
  EXPECT_EQ(world.track.waiting, 0u);
  EXPECT_NE(world.save.paper_maps & (1u << 13), 0u);
}

TEST_F(Map5S00Scene, TheSoundPastTheFirePlaysOnceAndAPastTheTableNumberSaysSo) {
  world.save.set_story_flag(354);
  world.corve.x = -376000;
  world.corve.z = -280000;
  ::testing::internal::CaptureStderr();
  place.update_world_objects(world, io);
  place.update_world_objects(world, io);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(has(368));
  const std::string line = "[sound] sound 1585 is past the game's sound effect table";
  ASSERT_NE(err.find(line), std::string::npos) << err;
  EXPECT_EQ(err.find(line), err.rfind(line));  // marked: asked once only
  // Not past the fire's row of cells, or before the fire: nothing.
  world.save.story_flags.clear();
  world.save.set_story_flag(354);
  world.corve.z = -260000;
  place.update_world_objects(world, io);
  EXPECT_FALSE(has(368));
}

TEST_F(Map5S00Scene, TheLongLaddersClimbEndsFrom15565) {
  for (const std::int32_t time : {15564, 15565}) {
    EXPECT_EQ(step_after_wait(LONG_LADDER, 1, time), time >= 15565 ? 2 : 1) << time;
  }
}

}  // namespace
}  // namespace game::maps::places::map5_s00
