// The elevator hall's events call by call: the drink by its point, the
// switch's three answers and its rumble, the trembling message's rumble on
// every call, the picture and the bottle, the two maps and the elevator.
#include <gtest/gtest.h>

#include "game/src/fade.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/maps/places/map3_s01.hpp"
#include "game/tests/maps/places/scenes.hpp"

namespace game::maps::places::map3_s01 {
namespace {

using game::testing::CANCEL;
using game::testing::ENTER;

// Runs the hall's events by script number: frame makes one call, while run goes on to the event's
// end and returns how many calls it took.
struct Map3S01Scene : ::testing::Test, game::testing::SceneRun {
  Map3S01Scene() : SceneRun(MODULE, {22, 25, 16}) {}
  // Sums over all slots, so an item spread over several slots is counted whole.
  std::int32_t held(std::uint8_t item) const {
    std::int32_t n = 0;
    for (const auto& slot : world.save.items) n += slot.item == item ? slot.count : 0;
    return n;
  }
  // Readies the world for another event after one has ended; flags and items stay as they were.
  void again() {
    world.play_state = PlayState::EventCall;
    world.steps = {};
  }
};

TEST_F(Map3S01Scene, TheDrinkComesOnlyFromPoint101) {
  struct Case {
    std::uint8_t running, point;
    std::uint8_t item;
    std::int32_t flag;
  };
  // Both values must match: point 101 with running 0 gives item 32 and sets flag 681, while point
  // 101 with running 2 gives item 33 and no flag, like points 100 and 102.
  const Case cases[] = {{0, 101, 32, 681}, {0, 100, 33, 0}, {0, 102, 33, 0}, {2, 101, 33, 0}};
  for (const Case& c : cases) {
    world.save.items = {};
    world.save.story_flags.clear();
    again();
    world.events.running = c.running;
    world.events.point = c.point;
    run(2);
    EXPECT_EQ(held(c.item), 1) << int{c.point};
    EXPECT_EQ(has(681), c.flag == 681) << int{c.point};
  }
}

TEST_F(Map3S01Scene, TheSwitchYesStartsTheHumAndRumblesFromThenOn) {
  vibration_steps(10);
  ASSERT_TRUE(run_to(12, 2));
  frame(12);
  EXPECT_EQ(world.vibration.tagged_starts, 0u);
  answer(12, 1);
  EXPECT_EQ(world.steps[5], 3);
  const auto before = world.vibration.tagged_starts;
  frame(12);
  EXPECT_TRUE(has(211));
  EXPECT_TRUE(played(1494));
  EXPECT_TRUE(played(SWITCH_HUM));
  EXPECT_EQ(st(world).hum_on, 1);
  const int calls = run(12);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  // One start for the single frame after the answer, then one for each call that run made.
  EXPECT_EQ(world.vibration.tagged_starts, before + 1 + static_cast<std::uint32_t>(calls));
  EXPECT_EQ(world.vibration.tagged_number, (9 << 8) | 2);
}

TEST_F(Map3S01Scene, TheSwitchNoEndsAndAgainAsksOnceMore) {
  vibration_steps(10);
  ASSERT_TRUE(run_to(12, 2));
  frame(12);
  answer(12, 3);
  // Answer 3 sends the event back to step 0 to ask again. It is tried before answer 2, which sets
  // step -1 and ends the event on the next call.
  EXPECT_EQ(world.steps[5], 0);
  ASSERT_TRUE(run_to(12, 2));
  frame(12);
  answer(12, 2);
  EXPECT_EQ(world.steps[5], -1);
  frame(12);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_FALSE(has(211));
  EXPECT_EQ(world.vibration.tagged_starts, 0u);
}

TEST_F(Map3S01Scene, TheTremblingMessageRumblesOnEveryCall) {
  vibration_steps(10);
  const int calls = run(14);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  // Keeps the equality below meaningful: an event over in a single call could not show that the
  // rumble repeats.
  EXPECT_GE(calls, 3);
  EXPECT_EQ(world.vibration.tagged_starts, static_cast<std::uint32_t>(calls));
}

TEST_F(Map3S01Scene, ThePictureIsShownAndItsFlagSet) {
  run(6);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_TRUE(has(204));
  for (const std::int32_t s : {2, 5, 6, 7, 8, 9, 10}) EXPECT_TRUE(visited(s)) << s;
}

TEST_F(Map3S01Scene, TheBottleIsExchangedForItem102) {
  world.save.items = {};
  items::inventory::add_to(world, 101, 1);
  run(7);
  EXPECT_TRUE(has(206));
  EXPECT_TRUE(played(1493));
  EXPECT_EQ(held(101), 0);
  EXPECT_EQ(held(102), 1);
}

TEST_F(Map3S01Scene, TheKeyIsUsedOnEveryCall) {
  world.save.items = {};
  // Two are held because each call uses one up: 2, then 1, then 0. The steps are not reset in
  // between.
  items::inventory::add_to(world, 73, 2);
  frame(4);
  frame(4);
  EXPECT_EQ(held(73), 0);
  EXPECT_TRUE(has(1449) && has(210));
}

TEST_F(Map3S01Scene, TheTwoMapsAreTakenWithTheirFlags) {
  run(9);
  EXPECT_TRUE(has(207));
  again();
  run(10);
  EXPECT_TRUE(has(208));
}

TEST_F(Map3S01Scene, ThePictureMessagePlaysItsSoundOnce) {
  run(13);
  EXPECT_TRUE(has(203));
  // Counted over the whole run, so a sound repeated on later calls would fail here.
  EXPECT_EQ(count(1308), 1u);
}

TEST_F(Map3S01Scene, TheElevatorRidesAndCancels) {
  world.save.set_story_flag(213);  // the car stands at floor 1
  for (int i = 0; i < 40 && world.steps[5] != 4; ++i) frame(5);
  ASSERT_EQ(world.steps[5], 4) << dump();
  auto& part = st(world).part;
  part.cursor_x = (150 - 150) * 4096;
  // The cursor is kept in 4096ths, measured from the point (150, 110). Button 3 at (150, 143) is
  // therefore 0 across and 33 * 4096 = 135168 down.
  part.cursor_y = (143 - 110) * 4096;  // button 3
  frame(5, ENTER);
  EXPECT_EQ(world.steps[5], 5);
  // The press only moves the event to step 5; Corve's new position is checked after this further
  // call.
  frame(5);
  EXPECT_EQ(world.corve.x, 240025);
  EXPECT_EQ(world.corve.z, 79462);
  for (int i = 0; i < 2000 && world.play_state == PlayState::EventCall; ++i) frame(5);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_TRUE(has(218));
  // Cancel at the panel fades back to play.
  again();
  for (int i = 0; i < 40 && world.steps[5] != 4; ++i) frame(5);
  frame(5, CANCEL);
  for (int i = 0; i < 100 && world.play_state == PlayState::EventCall; ++i) frame(5);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
}

}  // namespace
}  // namespace game::maps::places::map3_s01
