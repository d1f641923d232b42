// The lights' hum: its level by scene step and step time around both ends of
// its range, and the loudness that follows the level.
#include "game/src/maps/hum.hpp"

#include <gtest/gtest.h>

namespace game::maps::hum {
namespace {

TEST(Hum, RisesByAQuarterInStepsOneToNineAndFallsByHalfFromStepTen) {
  struct Row {
    std::int32_t step;
    std::uint16_t level;
    std::int32_t dt;
    std::uint16_t after;
  };
  const Row rows[] = {
      {0, 100, 136, 100},     // before the lights: left alone
      {-1, 100, 136, 100},
      {1, 0, 136, 34},        // a quarter, truncated
      {1, 0, 3, 0},
      {9, 4045, 136, 4079},   // below full
      {9, 4046, 136, 4080},   // reaches full
      {9, 4047, 136, 4080},   // held at full
      {9, 4080, 136, 4080},
      {10, 4080, 136, 4012},  // half, from step 10 on
      {10, 4080, 137, 4012},
      {25, 69, 136, 1},
      {25, 68, 136, 0},       // reaches 0
      {25, 67, 136, 0},       // held at 0
  };
  for (const Row& r : rows) {
    EXPECT_EQ(level_after(r.level, r.step, r.dt), r.after) << "step " << r.step << " from " << r.level << " by " << r.dt;
  }
}

TEST(Hum, TheLoudnessFollowsTheLevelBySixteenths) {
  EXPECT_EQ(attenuation(0), 255);
  EXPECT_EQ(attenuation(15), 255);
  EXPECT_EQ(attenuation(16), 254);
  EXPECT_EQ(attenuation(4079), 1);
  EXPECT_EQ(attenuation(FULL), 0);
}

}  // namespace
}  // namespace game::maps::hum
