// The other hospital's dark rooms: the light value by room and place, the
// flat distance, and the two rooms' sounds at their edges.
#include "game/src/maps/places/map3_s02.hpp"

#include <gtest/gtest.h>

#include "game/src/maps/script.hpp"
#include "game/tests/maps/places/shown.hpp"

namespace game::maps::places::map3_s02 {
namespace {

// Checks the place's per-frame rules by putting the player in a cell or at an exact point, running
// a frame, and reading the light, the story flags and the recorded sounds. The light is kept in
// the place's State and only rises, so the order of moves within a test matters. The sound cases
// share one world and must clear its flags and recordings between rounds.
struct DarkRooms : ::testing::Test, game::testing::PlaceStep {
  DarkRooms() : PlaceStep(MODULE) {}
  void at_point(std::int32_t x, std::int32_t z) {
    world.corve.x = x;
    world.corve.z = z;
  }
};

// The result is coarse and depends on sign: 3000 and 4000 have the root 5000 but give 4928 = 77 ×
// 64, while the negated pair gives 4992 = 78 × 64.
TEST(FlatDistance, IsTheRootToAMultipleOf64) {
  struct Case {
    std::int32_t h, g, d;
  };
  const Case cases[] = {{0, 0, 0},       {64, 0, 64},         {3000, 4000, 4928}, {-3000, -4000, 4992},
                        {163840, 0, 163840}, {100000, 100000, 140928}};
  for (const Case c : cases) EXPECT_EQ(script::flat_distance(c.h, c.g), c.d) << c.h << "," << c.g;
}

TEST_F(DarkRooms, TheLightGrowsOnlyWhileTheRoomsLightIt) {
  EXPECT_EQ(st(world).lit_by_rooms, 1);
  EXPECT_EQ(light_value(world), 0);
  at(4, -4);
  frame();
  EXPECT_EQ(light_value(world), 40960);
  // At the light centre the second room gives its most.
  at_point(389939, -573440);
  frame();
  EXPECT_EQ(light_value(world), 200704);
  at(4, -4);
  frame();
  EXPECT_EQ(light_value(world), 200704);  // it never falls back
  // Replacing the state drops both the light and lit_by_rooms, so the cell that gave 40960 above
  // now gives 0.
  world.place = MapState{};
  EXPECT_EQ(light_value(world), 0);
  EXPECT_EQ(st(world).light, 0);
  EXPECT_EQ(st(world).lit_by_rooms, 0);  // a fresh State before the map entry's
  at(4, -4);
  frame();
  EXPECT_EQ(light_value(world), 0);
}

TEST_F(DarkRooms, TheSecondRoomsLightFollowsTheDistanceAndTheSine) {
  const auto sines = world.data->tables.sine;
  for (const std::int32_t dz : {-20000, -9000, 0, 9000, 30000}) {
    for (const std::int32_t dx : {-60000, -1000, 0, 7000, 60000}) {
      at_point(389939 + dx, -573440 + dz);
      const std::int32_t a = maths::atan2(dx, dz);
      const std::int64_t d = script::flat_distance(dx, dz);
      // The product is kept in 64 bits, and clearing the low 12 bits rounds down, for negative
      // values too.
      const std::int64_t m = (d * maths::sin(sines, a + 790)) & ~std::int64_t{0xFFF};
      std::int64_t want = 200704;
      // At distance 0, m is 0 and the light is 102400 + 24 × 4096 = 200704, the peak; far out the
      // max holds it at 102400. Below -55807 the quotient would turn negative and pass the peak,
      // so the fixed value stands.
      if (m >= -55807) want = 102400 + 24 * std::max<std::int64_t>(0, 4096 - m / 55808);
      EXPECT_EQ(second_room_light(world), want) << dx << "," << dz;
    }
  }
}

TEST_F(DarkRooms, EachRoomsSoundPlaysOncePastItsEdge) {
  struct Case {
    std::int32_t x, z;
    std::int32_t flag;
    bool plays;
  };
  const Case cases[] = {{400000, -528384, 233, false},
                        {400000, -528385, 233, true},
                        {274432, -500000, 234, false},
                        {274431, -500000, 234, true}};
  for (const Case& c : cases) {
    // The flag is what keeps a sound from playing twice, so a flag left by an earlier case would
    // silence this one.
    world.save.story_flags.clear();
    world.sound.requests.recorded_effects.clear();
    at_point(c.x, c.z);
    frame();
    // The second frame past the edge must add no further sound.
    frame();
    EXPECT_EQ(world.save.story_flag(c.flag), c.plays) << c.x << "," << c.z;
    EXPECT_EQ(effects_of(ROOM_SOUND), c.plays ? 1u : 0u) << c.x << "," << c.z;
  }
}

}  // namespace
}  // namespace game::maps::places::map3_s02
