// The sewer: its fresh State and the ladder climb, call by call.
#include "game/src/maps/places/map5_s00.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "game/src/fade.hpp"
#include "game/src/maps/places/map5_s01.hpp"
#include "game/tests/play_fixture.hpp"

namespace game::maps::places::map5_s00 {
namespace {

using game::testing::SKIP;

constexpr Climb CLIMB{{1000, -2000, 3000}, {10, 20, 30}, {40, 50, 60}, 87, 4096, -2048};

struct Ladder : ::testing::Test {
  game::testing::Play host;
  world::World& world = host.world;
  Ladder() { world.play_state = PlayState::EventCall; }
  // One call with the pad as given: "s<step> r<result>".
  std::string call(bool timed = false, input::Buttons pressed = 0) {
    host.pad(pressed);
    const std::int32_t r = climb_ladder(world, timed, true, false, CLIMB);
    return fmt::format("s{} r{}", world.steps[5], r);
  }
};

TEST_F(Ladder, AFreshStateIsAllZeroAndReplacesAnotherPlacesState) {
  map5_s01::st(world).dial_mode = 3;
  State& s = st(world);
  EXPECT_EQ(world.place.variant, 9);
  EXPECT_EQ(s.fire_grid.size(), 3403u);
  EXPECT_EQ(s.sparks.size(), 200u);
  EXPECT_TRUE(std::all_of(s.fire_grid.begin(), s.fire_grid.end(), [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(s.sparks[199].delay, 0);
  EXPECT_EQ(&st(world), &s);  // kept while it is the sewer's
}

TEST_F(Ladder, ASkipInStep0IsIgnoredAndInStep1Taken) {
  world.corve.speed = 50;
  EXPECT_EQ(call(false, SKIP), "s1 r0");
  EXPECT_EQ(world.corve.control_state, 52);  // held
  EXPECT_EQ(world.fade.status, 4);  // dark at once without the slow fade
  EXPECT_EQ(world.scene_flags & 2u, 2u);
  EXPECT_EQ(call(false, SKIP), "s-1 r1");
  EXPECT_EQ(world.fade.status, 4);
  EXPECT_EQ(call(false, SKIP), "s-1 r1");  // over, whatever is pressed
}

TEST_F(Ladder, Step1EndsAtOnceWhenThePlayerStandsAndElseAfterTheWait) {
  world.corve.speed = 0;
  EXPECT_EQ(call(), "s2 r0");
  world.steps = {};
  world.corve.speed = 50;
  std::vector<std::string> trace;
  for (int i = 0; i < 31; ++i) trace.push_back(call());
  // 136 a call: 30 calls make 4080, the 31st passes 4096.
  EXPECT_EQ(trace[29], "s1 r0");
  EXPECT_EQ(trace[30], "s2 r0");
}

TEST_F(Ladder, TheClimbFromTheDarkToTheEnd) {
  world.corve.speed = 0;
  call();  // step 2, the screen dark at once
  ASSERT_TRUE(fade::held(world.fade) || world.fade.status == 4);
  world.fade.status = fade::HELD;
  EXPECT_EQ(call(), "s3 r0");
  EXPECT_EQ(call(), "s4 r0");  // step 3 runs into the climb
  EXPECT_EQ(world.corve.x, 1000);
  EXPECT_EQ(world.corve.z, 3000);
  EXPECT_EQ(world.corve.y, -2000 + 136);  // up at 4096: dt a call
  EXPECT_EQ(static_cast<std::uint16_t>(world.corve.angles[1]), 0xFC00);
  EXPECT_EQ(world.corve.control_state, 87);
  EXPECT_EQ(world.camera.goal, CLIMB.eye);
  EXPECT_EQ(world.camera.look, CLIMB.look);
  EXPECT_EQ(world.fade.status, 7);
  EXPECT_EQ(world.fade.speed, 6144);
  EXPECT_EQ(world.map.light_on & 1, 1);
  EXPECT_EQ(world.save.item_toggles & 2u, 0u);
  // 15564 / 136: the 115th call of the climb passes it.
  int calls = 1;
  while (world.steps[5] == 4 && calls < 200) {
    call();
    ++calls;
  }
  EXPECT_EQ(calls, 115);
  EXPECT_EQ(world.steps[5], 5);
  const std::int32_t y = world.corve.y;
  EXPECT_EQ(call(), "s5 r0");  // the fade out asked
  EXPECT_EQ(world.fade.status, fade::GOING_OUT);
  EXPECT_EQ(world.corve.y, y - 68);
  world.fade.status = fade::HELD;
  EXPECT_EQ(call(), "s6 r0");
  EXPECT_EQ(call(), "s6 r1");
}

TEST_F(Ladder, ATimedClimbLeavesTheDarkWaitByTime) {
  world.corve.speed = 0;
  host.pad(0);
  climb_ladder(world, true, false, true, CLIMB);  // the slow fade: never dark here
  EXPECT_EQ(world.fade.status, fade::GOING_OUT);
  EXPECT_EQ(world.scene_flags & 2u, 0u);
  int calls = 0;
  while (world.steps[5] == 2 && calls < 100) {
    climb_ladder(world, true, false, true, CLIMB);
    ++calls;
  }
  EXPECT_EQ(calls, 31);  // 31 x 136 passes 4096
  EXPECT_EQ(world.steps[5], 3);
  world.steps = {};
  climb_ladder(world, false, false, true, CLIMB);
  for (int i = 0; i < 100; ++i) climb_ladder(world, false, false, true, CLIMB);
  EXPECT_EQ(world.steps[5], 2);  // untimed: only the dark moves it on
}

}  // namespace
}  // namespace game::maps::places::map5_s00
