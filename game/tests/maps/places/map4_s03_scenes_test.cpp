// The Tendrak yard's events call by call: the pickups by point, the far
// yard's box with the world held still, the Tendrak's rising played through
// and skipped, its end with and without a character, the screens switching
// on until every screen is on, their message (and its skip) and the Tendrak
// sent back under ground.
#include <gtest/gtest.h>

#include "game/src/chars.hpp"
#include "game/src/fade.hpp"
#include "game/src/frame/describe.hpp"
#include "game/src/maps/places/map4_s03.hpp"
#include "game/tests/maps/places/scenes.hpp"

namespace game::maps::places::map4_s03 {
namespace {

using game::testing::SKIP;

struct Map4S03Scene : ::testing::Test, game::testing::SceneRun {
  Map4S03Scene() : SceneRun(MODULE, {}) {}
  std::int32_t held(std::uint8_t item) const {
    std::int32_t n = 0;
    for (const auto& slot : world.save.items) n += slot.item == item ? slot.count : 0;
    return n;
  }
  void again() {
    world.play_state = PlayState::EventCall;
    world.steps = {};
  }
  // The Tendrak in slot 0, running.
  chars::Character& tendrak() {
    world.chars.slots.assign(1, chars::Character{});
    auto& c = world.chars.slots[0];
    c.kind = 20;
    c.health = 100;
    c.control_state = 5;
    c.spawn_point = 2;
    world.chars.spawned.assign(4, 1);
    return c;
  }
};

TEST_F(Map4S03Scene, ThePickupsComeByPointAndAnyOtherPointGivesTheFallback) {
  struct Case {
    std::uint8_t running, point;
    std::uint8_t item;
    std::int32_t flag;
  };
  const Case cases[] = {{0, 27, 33, 696}, {0, 28, 193, 697}, {0, 29, 193, 698}, {0, 30, 33, 0}, {2, 27, 33, 0}};
  for (const Case& c : cases) {
    world.save.items = {};
    world.save.story_flags.clear();
    again();
    world.events.running = c.running;
    world.events.point = c.point;
    run(2);
    EXPECT_GT(held(c.item), 0) << int{c.point};
    if (c.flag != 0) { EXPECT_TRUE(has(c.flag)) << int{c.point}; }
    EXPECT_FALSE(has(696) && c.flag != 696) << int{c.point};
  }
}

TEST_F(Map4S03Scene, TheBoxHoldsTheWorldStillOnlyWhileACreatureIsListed) {
  frame(3);
  EXPECT_EQ(world.clock.delta_time, 136);
  tendrak();
  frame(3);
  EXPECT_EQ(world.clock.delta_time, 0);
  run(3);
  EXPECT_EQ(held(161), 6);
  EXPECT_TRUE(has(328));
}

TEST_F(Map4S03Scene, TheTendrakRisesThroughEveryStepAndEndsWithItsFlags) {
  auto& t = tendrak();
  world.corve.x = 480000;
  world.corve.z = 570000;
  frame(4);
  EXPECT_EQ(world.corve.control_state, 128);
  EXPECT_EQ(world.events.border_status, 20);
  EXPECT_TRUE(played(1556));
  EXPECT_EQ(world.camera.goal, (std::array<std::int32_t, 3>{493568, -38912, 561152}));
  const int calls = run(4, 5000);
  EXPECT_LT(calls, 5000);
  // Step 5 runs on into 6, whose pose stands on its end at once.
  for (const std::int32_t s : {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, -1}) EXPECT_TRUE(visited(s)) << s;
  EXPECT_FALSE(visited(12));
  EXPECT_TRUE(has(329));
  EXPECT_TRUE(has(324));
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_EQ(world.events.border_status, 22);
  EXPECT_EQ(t.control_state, 3);
  EXPECT_EQ(world.corve.x, 480000 + 2048);
  EXPECT_EQ(world.corve.heading(), 512);
}

TEST_F(Map4S03Scene, TheRisingsDustStartsAtMostFiveCloudsACallAndNoneLate) {
  tendrak();
  frame(4);
  ASSERT_EQ(world.steps[5], 1);
  const auto busy = [&] {
    std::size_t n = 0;
    for (const auto& c : world.chars.tendraks.dirt.clouds) n += c.life > 0 ? 1 : 0;
    return n;
  };
  world.chars.tendraks.dirt = {};
  frame(4);
  EXPECT_LE(busy(), 5u);
  st(world).dust_time = 7372;
  world.chars.tendraks.dirt = {};
  frame(4);
  EXPECT_EQ(busy(), 0u);
}

TEST_F(Map4S03Scene, SkippingTheRisingFromStep1PlacesThePlayerAndEndsWithTheSameFlags) {
  auto& t = tendrak();
  world.corve.y = -100;
  frame(4);
  frame(4, SKIP);
  EXPECT_EQ(world.steps[5], 12);
  run(4);
  EXPECT_EQ(world.corve.x, 491520);
  EXPECT_EQ(world.corve.z, 579584);
  EXPECT_EQ(world.corve.heading(), -512);
  EXPECT_TRUE(has(329));
  EXPECT_TRUE(has(324));
  EXPECT_EQ(t.control_state, 3);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_FALSE(visited(3));
}

TEST_F(Map4S03Scene, TheTendraksEndRemovesItAndOpensTheFarYard) {
  auto& t = tendrak();
  world.corve.speed = 0;
  run(5, 5000);
  EXPECT_TRUE(has(327));
  EXPECT_EQ(t.kind, 0);
  EXPECT_EQ(world.chars.spawned[2], 0);
  EXPECT_TRUE(played(1554));
  EXPECT_EQ(world.corve.x, 519618);
  EXPECT_EQ(world.corve.z, 574914);
  EXPECT_EQ(world.events.border_status, 22);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
}

TEST_F(Map4S03Scene, TheTendraksEndWithAnEmptyListStillSetsItsFlagAndPlacesThePlayer) {
  world.chars.slots.clear();
  world.corve.speed = 0;
  frame(5);
  frame(5, SKIP);
  EXPECT_EQ(world.steps[5], 9);
  run(5);
  EXPECT_TRUE(has(327));
  EXPECT_EQ(world.corve.x, 519618);
  EXPECT_EQ(world.corve.heading(), 1024);
  EXPECT_TRUE(world.chars.slots.empty());
}

TEST_F(Map4S03Scene, TheScreensSwitchOnAndTheSceneEndsOnceEveryScreenIsOn) {
  world.corve.speed = 0;
  world.corve.x = 670000;
  world.corve.z = 200000;
  frame(6);
  EXPECT_TRUE(has(333));
  EXPECT_EQ(st(world).screen_program, SWITCHING_ON);
  ASSERT_TRUE(run_to(6, 4));
  EXPECT_EQ(world.corve.shown, 0);
  // The screens advance in the after-camera run; the scene waits for them.
  int calls = 0;
  for (; calls < 20000 && world.play_state == PlayState::EventCall; ++calls) {
    update_rooms(world, io);
    frame(6);
  }
  for (const Screen& s : st(world).screens) EXPECT_TRUE(s.finished);
  EXPECT_TRUE(has(330));
  EXPECT_EQ(world.corve.x, 666705);
  EXPECT_EQ(world.corve.heading(), 2048);
  EXPECT_LE(st(world).scene_timers[0], 26624);
}

// While the camera turns to the screens (the screens' step 2, also in the
// call that moves it on) the frame is drawn with the motion blur and no
// grey; before and after, without.
TEST_F(Map4S03Scene, TheTurnToTheScreensIsDrawnBlurredWithNoGrey) {
  struct Case {
    std::int32_t step, time;
    bool blurred;
  };
  const Case cases[] = {{1, 0, false}, {2, 68, true}, {2, 9012, true}, {4, 0, false}};
  for (const Case& c : cases) {
    again();
    world.steps[5] = c.step;
    world.steps[9] = c.time - 68;
    world.clock.delta_time = world.clock.delta_time_uncapped = 68;
    world.clock.ticks = 300 + c.step;
    pad(0);
    event(world, io, 6);
    io.frame.clear();
    game::frame::describe::fill(world, io);
    EXPECT_EQ(io.frame.blur, c.blurred) << c.step << " " << c.time;
    EXPECT_EQ(io.frame.blur_level, c.blurred ? 128 : 0);
    EXPECT_FALSE(io.frame.grey);
    EXPECT_FALSE(io.frame.relit);
  }
}

TEST_F(Map4S03Scene, TheScreensMessageStartsTheTableAndItsSkipEndsAtOnce) {
  frame(7);
  EXPECT_EQ(st(world).screen_program, SEQUENCE);
  EXPECT_EQ(world.corve.shown, 1);
  ASSERT_TRUE(run_to(7, 2));
  frame(7, SKIP);
  EXPECT_TRUE(has(332));
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  again();
  world.save.story_flags.clear();
  run(7);
  EXPECT_TRUE(has(332));
  EXPECT_TRUE(played(4469));
}

TEST_F(Map4S03Scene, TheTendrakWithdrawsAndFlag335Clears) {
  auto& t = tendrak();
  t.control_state = 1;
  world.save.set_story_flag(335);
  run(8);
  EXPECT_EQ(t.state_step, 3);
  EXPECT_FALSE(has(335));
  EXPECT_EQ(world.fade.status, fade::IDLE);
  // With the flag past the list's end the list stays as it is.
  again();
  world.save.story_flags.assign(10, 0);
  run(8);
  EXPECT_EQ(world.save.story_flags.size(), 10u);
}

TEST_F(Map4S03Scene, TheBoxCountsCreaturesOfKinds1To24) {
  for (const std::int32_t kind : {0, 1, 24, 25}) {
    again();
    world.chars.slots.assign(1, chars::Character{});
    world.chars.slots[0].kind = kind;
    world.clock.delta_time = 136;
    pad(0);
    event(world, io, 3);
    EXPECT_EQ(world.clock.delta_time, kind >= 1 && kind <= 24 ? 0 : 136) << kind;
  }
}

TEST_F(Map4S03Scene, TheRisingsDustIsDrawnUntilItsTimeReaches7372) {
  tendrak();
  for (const std::uint16_t time : {7371, 7372}) {
    again();
    world.steps[5] = 2;
    st(world).dust_time = static_cast<std::uint16_t>(time - 68);
    world.clock.delta_time = world.clock.delta_time_uncapped = 68;
    world.random.state = 5;
    world.chars.tendraks.dirt = {};
    pad(0);
    event(world, io, 4);
    EXPECT_EQ(st(world).dust_time, time);
    EXPECT_EQ(world.random.state != 5, time < 7372) << time;  // the clouds' count is drawn
  }
}

TEST_F(Map4S03Scene, TheTimedStepsOfTheTendraksEndAndTheScreensByTheirThresholds) {
  tendrak();
  struct Case {
    std::uint32_t script;
    std::int32_t step, time, step_after;
  };
  const Case cases[] = {{5, 8, 14336, 8}, {5, 8, 14337, -1}, {6, 2, 9011, 2}, {6, 2, 9012, 3}};
  for (const Case& c : cases) {
    again();
    world.steps[5] = c.step;
    world.steps[9] = c.time - 68;
    world.clock.delta_time = world.clock.delta_time_uncapped = 68;
    pad(0);
    event(world, io, c.script);
    if (c.step_after == -1) {
      EXPECT_TRUE(world.steps[5] == -1 || world.play_state == PlayState::Gameplay) << c.time;
    } else {
      EXPECT_EQ(world.steps[5], c.step_after) << c.script << " " << c.time;
    }
  }
}

// The yard's timed waits: the rising's steps 4, 8 and 10 move on once their
// timer has reached 2868, 9831 and 14337; its step 2, the Tendrak's end's
// steps 1, 3, 5, 7 and 8, the screens' steps 1 and 2 once it has passed their
// time; the screens' message's step 3 once it has reached 2049; and the
// steps that open those waits.
TEST_F(Map4S03Scene, TheYardsWaitsMoveOnAtTheirTimes) {
  tendrak();
  const Wait waits[] = {{4, 2, 18432, false}, {4, 4, 2868, true},    {4, 8, 9831, true},  {4, 10, 14337, true},
                        {5, 1, 4096, false},  {5, 3, 10240, false},  {5, 5, 8192, false}, {5, 7, 8192, false},
                        {5, 8, 14336, false}, {6, 1, 4096, false},   {6, 2, 9011, false}, {7, 3, 2049, true}};
  world.corve.speed = 100;  // the stand-still waits end early for a player standing still
  for (const Wait& w : waits) EXPECT_EQ(wait_misses(w), "");
  // The steps that open a wait count their own call's time: the rising's 3,
  // 7 and 9 (reached), the Tendrak's end's 4 and 6 (passed).
  const Wait openings[] = {
      {4, 3, 2868, true}, {4, 7, 9831, true}, {4, 9, 14337, true}, {5, 4, 8192, false}, {5, 6, 8192, false}};
  for (const Wait& o : openings) EXPECT_EQ(opening_misses(o), "");
}

}  // namespace
}  // namespace game::maps::places::map4_s03
