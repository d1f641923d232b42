// The hospital where Quarra is met, its per-step rules: the pad's corner by
// its cell edges, Quarra's key between the talk and its pickup, and flag 317.
#include "game/src/maps/places/map3_s06.hpp"

#include <gtest/gtest.h>

#include "game/tests/maps/places/shown.hpp"

namespace game::maps::places::map3_s06 {
namespace {

// Checks by single steps what the hospital room shows and which flag it derives. Each test goes
// through a table of flag sets on one world, clearing the flags before every row, then places the
// player, runs frame() and looks at the returned object names or at flag 317.
struct QuarraRoom : ::testing::Test, game::testing::PlaceStep {
  QuarraRoom() : PlaceStep(MODULE) {}
};

TEST_F(QuarraRoom, ThePadsCornerNeedsXFromOneAndZInCellFour) {
  struct Case {
    std::int32_t x, z;
    std::vector<std::int32_t> flags;
    std::vector<std::string> shown;
  };
  // Inside is x 1 to 163839 and z 491520 to 655359, so x 0 is already out. With 207 and 199 both
  // set, the second map object replaces the first and the aid kit is gone.
  const Case cases[] = {
      {0, 500000, {}, {}},
      {1, 500000, {}, {"PAD_NEAR", "MAP_HIDE", "AIDKIT_N"}},
      {163839, 655359, {207, 199}, {"PAD_NEAR", "MAP2_HID"}},
      {163840, 500000, {}, {}},
      {100000, 491519, {}, {}},
      {100000, 655360, {}, {}},
  };
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    for (const auto f : c.flags) world.save.set_story_flag(f);
    world.corve.x = c.x;
    world.corve.z = c.z;
    EXPECT_EQ(frame(), c.shown) << c.x << "," << c.z;
  }
}

TEST_F(QuarraRoom, TheKeyLiesOnlyBetweenTheTalkAndItsPickup) {
  struct Case {
    std::vector<std::int32_t> flags;
    bool key;
  };
  // The last row shows that 296 alone does not bring the key out: 297 must be set and 296 clear.
  const Case cases[] = {{{}, false}, {{297}, true}, {{297, 296}, false}, {{296}, false}};
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    for (const auto f : c.flags) world.save.set_story_flag(f);
    at(3, 3);
    EXPECT_EQ(game::testing::has(frame(), "KEY_HIDE"), c.key);
  }
}

TEST_F(QuarraRoom, Flag317FollowsTheKeyAndFlag171Anywhere) {
  struct Case {
    std::vector<std::int32_t> flags;
    bool set;
  };
  const Case cases[] = {{{296}, false}, {{171}, false}, {{296, 171}, true}};
  for (const Case& c : cases) {
    // Otherwise 296 from the first row would join 171 in the second and set 317.
    world.save.story_flags.clear();
    for (const auto f : c.flags) world.save.set_story_flag(f);
    at(-2, 5);
    frame();
    EXPECT_EQ(world.save.story_flag(317), c.set);
  }
}

}  // namespace
}  // namespace game::maps::places::map3_s06
