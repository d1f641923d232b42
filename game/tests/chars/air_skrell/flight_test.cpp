/*
 * Checks the Skrell's flight from its smallest part upward: the braking rule, the damage and
 * rebound of a collision, the wall test and the move made from it, then the whole flight step and
 * the steering routines that load its channels. The fixture gives each test a fresh world with one
 * Skrell already stepped once. Height is negative upward, a full turn is 4096 and lengths use 4096
 * for 1.0.
 */
#include <climits>

#include <gtest/gtest.h>

#include "game/src/chars/air_skrell/mod.hpp"
#include "game/src/map.hpp"
#include "game/tests/chars/air_skrell/skrell_bench.hpp"

namespace game::chars::air_skrell::flight_test {
namespace {

using namespace testing;

TEST(Brake, CutsTheTargetToWhatCanStillStopWithinTheDistance) {
  struct Case {
    std::int32_t dt, value, rate, target, distance, want;
  };
  // Stopping from speed v at rate r takes v² / 2r. From 10.0 at rate 1.0 that is 50.0, more than
  // the 2.0 available, so the target drops to the square root of 2 * 1.0 * 2.0, which is 2.0 or
  // 8192. The distance of 1000000 is about 244.0, so there the target stands.
  const Case cases[] = {
      {4096, 0, 4096, 40960, 8192, 4096},        // cut to 8192, one step of 1.0
      {4096, 0, 4096, -40960, 8192, -4096},
      {4096, 6000, 4096, 40960, 8192, 8192},     // the cut target is reached and held
      {4096, 0, 4096, 40960, 1000000, 4096},     // far enough: no cut
      {4096, 123, 0, 40960, 8192, 123},          // rate 0: unchanged
      {4096, 0, 4096, 65536, 0, 4096},           // target² wraps to 0: no cut
      {4096, 0, INT32_MIN, 40960, 0, 40960},     // 2r wraps to 0: nothing is cut, no division
      {2048, 0, 8192, 40960, 0, 1},              // no way left: the least target, 1
      {4096, 10000, 4096, 2000, 1000000, 5904},  // a plain approach downward
  };
  for (const Case& c : cases) {
    EXPECT_EQ(flight::brake(c.dt, c.value, c.rate, c.target, c.distance), c.want)
        << c.value << " " << c.rate << " " << c.target << " " << c.distance;
  }
}

struct Flight : ::testing::Test {
  cr::Bench b{setup()};
  std::size_t j = 0;
  const records::maps::AirSkrellTables& tables() { return *b.world().data->map(b.world().map.name)->air_skrell; }
  void SetUp() override {
    j = b.spawn(SKRELL, 1, {96000, 0, 150000, 2048});
    b.step(2);
  }
};

TEST_F(Flight, ABlockedStepOfSevenHurtsTwoAndReboundsASeventhOfIt) {
  Character& s = slot(b, j);
  s.damage = 0;
  s.push = {0, 0, 0};
  const Point r = flight::bump(b.world(), j, {0, 0, -28672}, true);
  EXPECT_EQ(s.damage, 8192);
  // A seventh of 28672 is 4096, but the fixed-point result comes out one short; the push is four
  // fifths of it, 3276.
  EXPECT_EQ(r, (Point{0, 0, -4095}));
  EXPECT_EQ(s.push, (std::array<std::int32_t, 3>{0, 0, -3276}));
  // Not blocked, or no harder than 6.0: no rebound and no push.
  EXPECT_EQ(flight::bump(b.world(), j, {0, 0, -28672}, false), (Point{0, 0, 0}));
  s.push = {0, 0, 0};
  EXPECT_EQ(flight::bump(b.world(), j, {0, 0, -24576}, true), (Point{0, 0, 0}));
  // The first bump added 2.0, and the unblocked one and the one at 6.0 add only 1.0 between them.
  EXPECT_EQ(s.damage, 8192 + 4096);
  EXPECT_EQ(s.push, (std::array<std::int32_t, 3>{0, 0, 0}));
}

TEST_F(Flight, IntoTheWallTheMoveIsBlockedAndTheVelocityIsTheResolvedOne) {
  Character& s = slot(b, j);
  s.position = {96000, -4096, 82000};
  s.rotation[1] = s.heading = 2048;
  s.move_speed = 16384;
  const Point step{0, 0, -8192};
  const flight::Walls w = flight::hit_walls(b.world(), tables().moving_shapes, j, step);
  EXPECT_TRUE(w.blocked);
  EXPECT_GT(w.dz, step[2]);
  Point out{};
  // apply_move divides the resolved move by the time step to get a velocity, so the step must be
  // set and not zero. At 4096 the factor 0x1000000 / 4096 is 1.0, and the velocity equals dz.
  b.world().clock.delta_time = 4096;
  flight::apply_move(b.world(), j, w, {0, 0, -8192}, out);
  EXPECT_NE(fields(b, j).flags & (1u << 31), 0u);
  EXPECT_EQ(out[2], (w.dz * (0x1000000 / 4096)) >> 12);
  // A free step is not blocked, and clears the bit.
  s.position = {96000, -4096, 145000};
  const flight::Walls free = flight::hit_walls(b.world(), tables().moving_shapes, j, step);
  EXPECT_FALSE(free.blocked);
  flight::apply_move(b.world(), j, free, {0, 0, -8192}, out);
  EXPECT_EQ(fields(b, j).flags & (1u << 31), 0u);
  EXPECT_EQ(out[2], -8192);
}

TEST_F(Flight, GlidingItRollsIntoTheTurnAndHoldsWithinFiveSteps) {
  auto& w = b.world();
  Character& s = slot(b, j);
  s.position = {96000, -20000, 140000};
  s.shape.kind = 0;  // no floor contact: it keeps its height
  w.clock.delta_time = 136;
  // Stance, turn and speeds are put back on each pass, so what the step itself changes cannot
  // build up and only the roll carries over. It settles near 307, about 27 degrees.
  for (int i = 0; i < 400; ++i) {
    fields(b, j).flags = 1u << 20;  // the pure gliding stance
    fields(b, j).turn_speed[1] = 2048;
    w.chars.air_skrells.channels = {};
    w.chars.air_skrells.flags = 0;
    slot(b, j).fall_speed = 0;
    slot(b, j).move_speed = 0;
    flight::step(w, tables(), j);
  }
  EXPECT_NEAR(slot(b, j).rotation[2], 307, 5);
  EXPECT_EQ(fields(b, j).turn_speed[2], 0);
  EXPECT_EQ(slot(b, j).rotation[0], 0);  // level: no pitch
}

TEST_F(Flight, WithoutAPushThePushHeadingIsTheFacing) {
  auto& w = b.world();
  fields(b, j).push_speed = 0;
  // 77 is a marker unlike the facing, so the check fails if the step leaves the heading untouched.
  fields(b, j).push_heading = 77;
  slot(b, j).push = {0, 0, 0};
  w.chars.air_skrells.channels = {};
  flight::step(w, tables(), j);
  EXPECT_EQ(fields(b, j).push_heading, slot(b, j).rotation[1]);
  EXPECT_EQ(fields(b, j).push_speed, 0);
}

TEST_F(Flight, UnderTheCeilingBoxItsHeadStaysBelowTheBoxsCeiling) {
  auto& w = b.world();
  b.put_corve({90000, 0, 50000, 0});
  b.step(2);
  Character& s = slot(b, j);
  s.position = {90000, -60000, 24000};
  const std::int32_t ceiling = ground::ceiling_at(w, 90000, 24000);
  ASSERT_GT(ceiling, -0x10000);
  w.chars.air_skrells.channels = {};
  w.chars.air_skrells.flags = 0;
  fields(b, j).flags = 1u << 19;
  s.shape.kind = 0;
  flight::step(w, tables(), j);
  // values[0] is the top of the shape measured from the position: with a top of -2000 under a
  // ceiling at -20000 the position is -18000.
  EXPECT_EQ(slot(b, j).position[1], ceiling - slot(b, j).shape.values[0]);
}

TEST_F(Flight, TheSteeringRoutinesLoadTheirEntries) {
  auto& w = b.world();
  const auto& m = tables().moves;
  Fields& f = fields(b, j);
  f.target = {96000, 0, 100000};  // straight ahead, level
  f.waypoint = f.target;
  flight::hover_toward_target(w, m, j);
  // Channel 0 holds an on mark, a rate and a target. Each routine overwrites the same channel, so
  // it is read right after each call.
  EXPECT_EQ(w.chars.air_skrells.channels[0], (std::array<std::int32_t, 4>{1, m[7].rate, m[7].target, 0}));
  flight::glide_toward_target(w, m, j);
  EXPECT_EQ(w.chars.air_skrells.channels[0][1], m[6].rate);
  EXPECT_EQ(w.chars.air_skrells.channels[0][2], m[6].target);
  flight::fly_to_waypoint(w, m, j);
  EXPECT_EQ(w.chars.air_skrells.channels[0][2], m[5].target);  // ahead and far: the fast entry
  flight::glance_at_target(w, m, j);
  // The target lies straight ahead and level, so this channel has nothing to turn toward and its
  // target is 0.
  EXPECT_EQ(w.chars.air_skrells.channels[3][2], 0);
  EXPECT_EQ(w.chars.air_skrells.channels[3][1], m[35].rate);
}

}  // namespace
}  // namespace game::chars::air_skrell::flight_test
