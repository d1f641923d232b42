/*
 * Checks the Skrell's long glide: where a pass begins when it is placed at the edge of the play
 * area, and how the shared glide steps move from cruising to a landing or a pull-up. Both tests
 * set the state by hand and call the routine directly, without the bench step between.
 */
#include <gtest/gtest.h>

#include "game/src/chars/air_skrell/mod.hpp"
#include "game/src/map.hpp"
#include "game/tests/chars/air_skrell/skrell_bench.hpp"

namespace game::chars::air_skrell::glide_test {
namespace {

using namespace testing;

TEST(Glide, AtTheEdgeTheSideFollowsThePlayersFacing) {
  struct Case {
    std::int16_t corve_facing;
    std::int32_t dx, dz;
    std::int16_t facing;
  };
  // Inside the play area: the quarter of ((f + 3584) >> 10) & 3 names the side.
  const Case cases[] = {
      {0, 81920, 0, 3072},      // 3: the high x side
      {1024, 0, -81920, 0},     // 0: the low z side
      {2048, -81920, 0, 1024},  // 1: the low x side
      {3072, 0, 81920, 2048},   // 2: the high z side
  };
  for (const Case& c : cases) {
    cr::Bench b(setup());
    b.put_corve({30000, 0, 10000, c.corve_facing});
    const std::size_t j = b.spawn(SKRELL, 1, {30000, 0, 10000, 0});
    b.step(2);
    // Put back because the bench step may have moved it, and the offsets below are measured from
    // this point.
    slot(b, j).position = {30000, 0, 10000};
    slot(b, j).control_state = 33;
    slot(b, j).state_step = 65;
    const auto& t = *b.world().data->map(b.world().map.name)->air_skrell;
    glide::control(b.world(), t, j, 33);
    EXPECT_EQ(slot(b, j).position[0] - 30000, c.dx) << c.corve_facing;
    EXPECT_EQ(slot(b, j).position[2] - 10000, c.dz) << c.corve_facing;
    EXPECT_EQ(slot(b, j).position[1], -8192);
    EXPECT_EQ(slot(b, j).rotation[1], c.facing) << c.corve_facing;
    EXPECT_EQ(slot(b, j).move_speed, t.moves[9].target);
    EXPECT_EQ(fields(b, j).timer, 40960u);
  }
}

TEST(Glide, GlideStepsLandOrPullUpOnTheSteadyGlide) {
  cr::Bench b(setup());
  const std::size_t j = b.spawn(SKRELL, 6, {96000, -16000, 150000, 2048});
  b.step(2);
  struct Case {
    std::uint8_t step, status, want_step, want_status;
    std::int32_t answer;
  };
  // Steps 2 and 4 wait for status 35: with it they go on to 3 or 5, with another status step 2
  // stays and answers 0. The answer is 1 on the landing side and 2 on the pull-up side.
  for (const Case c : {Case{2, 35, 3, 32, 1}, Case{2, 7, 2, 7, 0}, Case{4, 35, 5, 30, 2}, Case{3, 33, 3, 33, 1},
                       Case{5, 31, 5, 31, 2}}) {
    slot(b, j).state_step = c.step;
    slot(b, j).anim.status = c.status;
    EXPECT_EQ(glide::glide_steps(b.world(), j, c.status, 0, false, 0x3000), c.answer) << int{c.step};
    EXPECT_EQ(slot(b, j).state_step, c.want_step);
    EXPECT_EQ(slot(b, j).anim.status, c.want_status);
  }
  // The end answer turns the cruise into a landing or a pull-up.
  slot(b, j).state_step = 1;
  // The end argument is numbered the other way round from the answers: 2 leads to the landing at
  // step 2, and 1 to the pull-up at step 4.
  glide::glide_steps(b.world(), j, 35, 2, true, 0x3000);
  EXPECT_EQ(slot(b, j).state_step, 2);
  slot(b, j).state_step = 1;
  glide::glide_steps(b.world(), j, 35, 1, true, 0x3000);
  EXPECT_EQ(slot(b, j).state_step, 4);
}

}  // namespace
}  // namespace game::chars::air_skrell::glide_test
