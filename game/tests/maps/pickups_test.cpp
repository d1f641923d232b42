/*
 * Drives the floor pickup scene by setting world.steps[5] to the step wanted, calling it and
 * checking where the step moves. steps[6] counts the stages of the stand-up inside step 8, and the
 * scene ends by giving play back to Gameplay. The last test checks what each common pickup kind
 * gives.
 */
#include "game/src/maps/pickups.hpp"

#include <gtest/gtest.h>

#include "game/src/items/inventory.hpp"
#include "game/src/play/play_states.hpp"
#include "game/tests/play_fixture.hpp"

namespace game::maps::pickups {
namespace {

struct Floor : ::testing::Test, game::testing::Play {
  Floor() {
    world.play_state = PlayState::EventCall;
    // Status 0 selects this single row; its 3 is the keyframe at which the stand-up counts as
    // ended.
    world.corve.status_rows[0].assign(1, anim::playback::StatusRow{0, 4096, 0, 3, anim::playback::ONCE, 0, 0});
    world.corve.lower_anim.status = 0;
    world.clock.delta_time_uncapped = 1000;
  }
  void take() { take_from_floor(world, io, 32, 2, 700, 5); }
  std::int32_t step() const { return world.steps[5]; }
};

TEST_F(Floor, ThePlayerIsWaitedForUntilHeStopsOrFourSecondsPass) {
  world.steps[5] = 1;
  world.corve.speed = 5;
  for (int i = 0; i < 4; ++i) take();  // 4000 so far
  EXPECT_EQ(step(), 1);
  take();  // 5000 > 4096
  EXPECT_EQ(step(), 2);
  world.steps[5] = 1;
  // Zeroed so that time left from the first wait cannot end the second; only the speed of 0
  // should.
  world.steps[9] = 0;
  world.corve.speed = 0;
  take();
  EXPECT_EQ(step(), 2);
}

TEST_F(Floor, YesAddsTheItemAndNoLeavesTheFlagClear) {
  // Step 6 is the yes answer and step 7 below the no; both lead to 8.
  world.steps[5] = 6;
  take();
  EXPECT_EQ(step(), 8);
  bool held = false;
  for (const auto& slot : world.save.items) held = held || (slot.item == 32 && slot.count == 2);
  EXPECT_TRUE(held);

  world.save.set_story_flag(700);  // set while the question was shown
  world.steps[5] = 7;
  take();
  EXPECT_FALSE(world.save.story_flag(700));
  EXPECT_EQ(step(), 8);
  EXPECT_EQ(world.steps[6], 1);  // the stand-up under way
  EXPECT_EQ(world.corve.control_state, 60);
}

// The light taken from the floor is carried: back in play, the light key
// lights it and the save's toggle shows it on.
TEST_F(Floor, TheLightTakenFromTheFloorIsLitByTheLightKey) {
  map().events.clear();
  world.steps[5] = 6;
  take_from_floor(world, io, items::inventory::LIGHT_ITEM, 1, 700, 5);
  EXPECT_EQ(world.corve.item_bits, items::inventory::CARRIES_LIGHT);
  world.play_state = PlayState::Gameplay;
  for (const bool on : {true, false}) {
    pad(game::testing::LIGHT);
    play::play_states::run(world, io);
    no_pad();
    play::play_states::run(world, io);
    EXPECT_EQ(world.map.light_on & 1, on ? 1 : 0);
    // This bit is reversed: clear means the light is on.
    EXPECT_EQ((world.save.item_toggles & 2) == 0, on);
  }
  // Taken away by a scene, the light no longer answers the key.
  EXPECT_TRUE(items::inventory::remove_from(world, items::inventory::LIGHT_ITEM, true));
  EXPECT_EQ(world.corve.item_bits, 0);
  // The loop left the light off, so a key that still worked would turn it on here.
  pad(game::testing::LIGHT);
  play::play_states::run(world, io);
  EXPECT_EQ(world.map.light_on & 1, 0);
}

TEST_F(Floor, TheStandUpWaitsForTheAnimationsEnd) {
  world.steps[5] = 8;
  world.corve.lower_anim.keyframe = 1;
  take();
  take();
  EXPECT_EQ(world.steps[6], 1);
  // On the last keyframe one call ends the stand-up, the next leaves step 8 and a third returns to
  // play.
  world.corve.lower_anim.keyframe = 3;
  take();
  EXPECT_EQ(world.steps[6], 2);
  EXPECT_EQ(step(), 8);
  take();
  EXPECT_EQ(step(), 9);
  take();
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
}

TEST(CommonPickup, KindsAndTheAmmunitionFactor) {
  game::testing::Play p;
  struct Case {
    std::uint64_t kind;
    std::int32_t difficulty, more;
    Common got;
  };
  // Kinds past 5 give the same as 5, and the 9 passed in comes back unchanged. Ammunition counts
  // fit a base times the larger of 1 - difficulty and 1 + more: for -1 and 2 that is max(2, 3) =
  // 3, so 15 becomes 45; for 1 and -1 it is 0.
  const Case cases[] = {
      {0, 0, 0, {33, 1, 9, 5}},    {1, 0, 0, {32, 1, 9, 6}},     {2, 0, 0, {34, 1, 9, 7}},
      {3, 0, 0, {192, 15, 9, 8}},  {4, 0, 0, {193, 6, 9, 9}},    {5, 0, 0, {194, 6, 9, 10}},
      {9, 0, 0, {194, 6, 9, 10}},  {3, -1, 0, {192, 30, 9, 8}},  {3, -1, 2, {192, 45, 9, 8}},
      {3, 1, -1, {192, 0, 9, 8}},  {4, -1, -1, {193, 12, 9, 9}},
  };
  for (const Case& c : cases) {
    p.world.save.difficulty = c.difficulty;
    p.world.options.more_ammo = static_cast<std::int8_t>(c.more);
    EXPECT_EQ(common(p.world, c.kind, 9), c.got) << c.kind << " " << c.difficulty << " " << c.more;
  }
}

}  // namespace
}  // namespace game::maps::pickups
