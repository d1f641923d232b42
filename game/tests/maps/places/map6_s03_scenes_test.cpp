// The deep sewer's events call by call: the common pickups, the ladder down
// (its autosave at the end, the skip that still moves the player down
// through the fade), the ladder up (437 at its start, 433 at its end, its
// skip) and the paper map shown once its picture is in.
#include <gtest/gtest.h>

#include "game/src/maps/places/map6_s03.hpp"
#include "game/tests/maps/places/scenes.hpp"

namespace game::maps::places::map6_s03 {
namespace {

using game::testing::ENTER;
using game::testing::SKIP;

// The scripts that have a scene here; the numbers tried in ScriptsWithoutASceneEndAtOnce lie
// outside them.
constexpr std::uint32_t PICKUP = 2, DOWN = 3, UP = 4, PAPER = 5;

struct Map6S03Scene : ::testing::Test, game::testing::SceneRun {
  Map6S03Scene() : SceneRun(MODULE, {15}) {
    world.events.running = 0;
    world.corve.speed = 0;  // standing: the climbs go on at once
  }
  // Steps the clock before the frame, so a scene run call by call sees time pass.
  void tick(std::uint32_t script, input::Buttons pressed = 0) {
    ++world.clock.ticks;
    frame(script, pressed);
  }
};

TEST_F(Map6S03Scene, TheCommonPickupsByEventPoint) {
  struct Case {
    std::uint8_t point;
    std::uint8_t item;
    std::int32_t count, flag;
  };
  // A flag of 0 means that no flag is checked for that point.
  const Case cases[] = {{10, 32, 1, 725}, {11, 192, 15, 726}, {12, 32, 1, 727}, {13, 33, 1, 0}, {9, 33, 1, 0}};
  for (const Case& c : cases) {
    // Items 32 and 33 each come up at two points, so a bag kept between cases would carry a count
    // over.
    world.save.items = {};
    world.save.story_flags.clear();
    world.play_state = PlayState::EventCall;
    world.events.point = c.point;
    world.steps = {};
    run(PICKUP);
    EXPECT_EQ(held(c.item), c.count) << int{c.point};
    if (c.flag != 0) {
      EXPECT_TRUE(has(c.flag)) << int{c.point};
    }
  }
}

TEST_F(Map6S03Scene, ScriptsWithoutASceneEndAtOnce) {
  for (const std::uint32_t script : {0u, 1u, 6u, 99u}) {
    world.play_state = PlayState::EventCall;
    frame(script);
    EXPECT_EQ(world.play_state, PlayState::Gameplay) << script;
  }
}

TEST_F(Map6S03Scene, TheLadderDownPutsThePlayerOnItMovesHimDownAndSavesAtTheEnd) {
  // The light starts off and toggle bit 2 on, so the checks below show that the scene itself turns
  // both over.
  world.map.light_on = 0;
  world.save.item_toggles = 2;
  tick(DOWN);
  EXPECT_EQ(world.corve.scripted, 1);
  EXPECT_EQ(world.steps[5], 2);  // standing still: on at once
  tick(DOWN);
  EXPECT_EQ(world.steps[5], 3);
  EXPECT_EQ(world.corve.x, -82119);
  EXPECT_EQ(world.corve.z, 101226);
  EXPECT_EQ(world.corve.angles[1], 2048);
  EXPECT_EQ(world.corve.control_state, 88);
  EXPECT_EQ(world.map.light_on & 1, 1);
  EXPECT_EQ(world.save.item_toggles & 2u, 0u);
  EXPECT_EQ(world.camera.goal, (std::array<std::int32_t, 3>{-80527, 696, 107724}));
  EXPECT_EQ(world.camera.look, (std::array<std::int32_t, 3>{-83927, -13230, 99819}));
  // 222768 >> 12 is 54 a call, the fraction dropped each time. y grows downwards, and the first 54
  // are added in the same call that puts him on the ladder, giving -16616.
  const std::int32_t by = (136 * 1638) >> 12;
  EXPECT_EQ(world.corve.y, -16670 + by);
  EXPECT_EQ(world.fade.speed, 6144);
  const std::int32_t y = world.corve.y;
  tick(DOWN);
  EXPECT_EQ(world.corve.y, y + by);
  int n = 0;
  // The bound of 600 calls makes a scene that hangs fail the assertion below instead of looping
  // for ever.
  for (; n < 600 && world.play_state == PlayState::EventCall; ++n) tick(DOWN);
  ASSERT_EQ(world.play_state, PlayState::Gameplay) << dump();
  // 15565 of real time at 136 a call: 115 calls on the ladder, then the fade.
  EXPECT_TRUE(visited(4));
  EXPECT_TRUE(has(431));
  EXPECT_EQ(world.save.corve.x, -82119);
  EXPECT_EQ(world.corve.scripted, 0);
  EXPECT_GT(n, 100);
}

TEST_F(Map6S03Scene, SkippingTheLadderDownStillMovesThePlayerDownThroughTheFade) {
  tick(DOWN);
  tick(DOWN);
  ASSERT_EQ(world.steps[5], 3);
  // With fades no longer ended at once, the scene stays in its fade and the movement under it can
  // be checked call by call.
  quick_fades = false;
  const std::int32_t by = (136 * 1638) >> 12;
  std::int32_t y = world.corve.y;
  tick(DOWN, SKIP);
  EXPECT_EQ(world.steps[5], 4);
  EXPECT_EQ(world.fade.status, fade::GOING_OUT);
  EXPECT_EQ(world.fade.speed, 6144);
  EXPECT_EQ(world.corve.y, y + by);
  y = world.corve.y;
  tick(DOWN);
  EXPECT_EQ(world.corve.y, y + by);
  EXPECT_EQ(world.fade.status, fade::GOING_OUT);  // not begun again
  // Ends the fade by hand: the scene waits in step 4 until it finds the fade held, then needs two
  // more calls to finish.
  world.fade.status = fade::HELD;
  tick(DOWN);
  EXPECT_EQ(world.steps[5], 5);
  tick(DOWN);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_TRUE(has(431));
}

TEST_F(Map6S03Scene, TheLadderUpMarksItsStartAndItsEnd) {
  tick(UP);
  EXPECT_TRUE(has(437));
  EXPECT_FALSE(has(433));
  EXPECT_EQ(world.fade.status, fade::HELD);  // going out, ended at once here
  int n = 0;
  // Stops at the call that enters step 4, which has already made the first climb when y is read
  // below.
  for (; n < 20 && world.steps[5] < 4; ++n) tick(UP);
  ASSERT_EQ(world.steps[5], 4);
  EXPECT_EQ(world.corve.x, 368268);
  EXPECT_EQ(world.corve.z, 77363);
  EXPECT_EQ(world.corve.angles[1], 1024);
  EXPECT_EQ(world.corve.control_state, 87);
  // 231064 >> 12 is 56, so y is -356. The shift comes before the minus; shifting the negative
  // product would round to -57.
  EXPECT_EQ(world.corve.y, -300 - ((136 * 1699) >> 12));
  const std::int32_t y = world.corve.y;
  tick(UP);
  EXPECT_EQ(world.corve.y, y - ((136 * 1699) >> 12));
  for (n = 0; n < 600 && world.play_state == PlayState::EventCall; ++n) tick(UP);
  ASSERT_EQ(world.play_state, PlayState::Gameplay) << dump();
  // 20480 at 136 a call is about 151 calls, two of them made before this count began.
  EXPECT_GT(n, 140);  // 20480 of real time on the ladder
  EXPECT_TRUE(has(433));
}

TEST_F(Map6S03Scene, SkippingTheLadderUpClimbsOnAtTheLastRate) {
  for (int n = 0; n < 20 && world.steps[5] < 4; ++n) tick(UP);
  ASSERT_EQ(world.steps[5], 4);
  quick_fades = false;
  std::int32_t y = world.corve.y;
  tick(UP, SKIP);
  EXPECT_EQ(world.steps[5], 5);
  EXPECT_EQ(world.fade.status, fade::GOING_OUT);
  // The last rate gives 228344 >> 12 = 55, one less than the 56 at the ladder's foot, so the check
  // tells the two rates apart.
  EXPECT_EQ(world.corve.y, y - ((136 * 1679) >> 12));
  y = world.corve.y;
  world.fade.status = fade::HELD;
  // The call that finds the fade held still climbs 55 before it moves on to step 6.
  tick(UP);
  EXPECT_EQ(world.corve.y, y - ((136 * 1679) >> 12));
  EXPECT_EQ(world.steps[5], 6);
  tick(UP);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_TRUE(has(433));
}

TEST_F(Map6S03Scene, ThePaperMapIsShownOnceItsPictureIsInAndKeptWithAYes) {
  int n = 0;
  bool waited = false;
  for (; n < 400 && world.play_state == PlayState::EventCall; ++n) {
    // Read before each call and kept once true, because the wait for the picture is over by the
    // time the scene ends.
    waited = waited || waits_for_loads(world);
    if (n < 40) {
      tick(PAPER);
    } else {
      // ENTER goes down on odd calls and up on even ones, so each message gets a fresh press; the
      // first 40 calls run without buttons.
      tick(PAPER, n % 2 ? ENTER : 0);
    }
  }
  ASSERT_EQ(world.play_state, PlayState::Gameplay) << dump();
  EXPECT_TRUE(waited);
  EXPECT_TRUE(has(436));
  EXPECT_FALSE(waits_for_loads(world));
  EXPECT_FALSE(resume(world, io));  // no wait: nothing
}

}  // namespace
}  // namespace game::maps::places::map6_s03
