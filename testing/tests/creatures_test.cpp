/*
 * Checks the Bench, which holds a game world that tests can steer: draws forced, the player
 * walked, creatures spawned and hit. A test that needs a world makes its own Bench, so nothing
 * carries over. Within a test the order of calls matters, as step() and next() both move that
 * world on.
 */
#include "testing/src/creatures.hpp"

#include <tuple>

#include <gtest/gtest.h>

#include "game/src/maths.hpp"
#include "game/src/world.hpp"

namespace testing::creatures {
namespace {

TEST(Bench, ForcingTheNextDrawInvertsTheGeneratorsMultiplier) {
  // The product wraps at 32 bits, so 1 means the constant is the multiplier's inverse, by which a
  // wanted draw can be traced back to the state before it.
  EXPECT_EQ(0xFEE058C5u * game::maths::Random::MULTIPLIER, 1u);
  Bench b;
  ASSERT_EQ(b.failed(), "");
  for (const std::uint32_t want : {0u, 1u, 0x12345678u, 0xFFFFFFFFu}) {
    b.force_next(want);
    EXPECT_EQ(b.world().random.next(), want);
  }
  // One condition for each draw in turn. Both look at bits 17 to 19, the first wanting 3 and the
  // second 0, so no single draw could meet both.
  b.force({[](std::uint32_t r) { return (r >> 17) % 8 == 3; }, [](std::uint32_t r) { return (r & 0xE0000) == 0; }});
  const std::uint32_t r1 = b.world().random.next(), r2 = b.world().random.next();
  EXPECT_EQ((r1 >> 17) % 8, 3u);
  EXPECT_EQ(r2 & 0xE0000, 0u);
}

TEST(Bench, DrawsBetweenCountsSteps) {
  std::uint32_t x = 77;
  for (std::uint32_t n = 0; n < 40; ++n) {
    EXPECT_EQ(Bench::draws_between(77, x), n);
    x = game::maths::step_random(x);
  }
  EXPECT_EQ(Bench::draws_between(0, 0), 0u);
}

TEST(Bench, ThePlayerWalksItsPathAStepAtATimeAndKeepsTheLastPlace) {
  Bench b;
  b.walk({{1000, 0, 2000, 10}, {1100, 0, 2100, 20}});
  b.step();
  EXPECT_EQ(std::make_tuple(b.world().corve.x, b.world().corve.z, b.world().corve.angles[1]),
            std::make_tuple(1000, 2000, std::int16_t{10}));
  b.step();
  // The second step used up the path, so this one has no new place and must leave the player where
  // he is.
  b.step();
  EXPECT_EQ(std::make_tuple(b.world().corve.x, b.world().corve.z, b.world().corve.angles[1]),
            std::make_tuple(1100, 2100, std::int16_t{20}));
}

TEST(Bench, SpawnsByKindAndStepOnTheFloorAndHitsAsCombatLeavesThem) {
  Bench b;
  const std::size_t j = b.spawn(7, 5, {90000, 0, 100000, 1024});
  const std::size_t k = b.spawn(7, 5, {91000, 0, 100000, 0});
  ASSERT_EQ(b.world().chars.slots.size(), 2u);
  const auto& s = b.world().chars.slots[j];
  EXPECT_EQ(s.kind, 7);
  EXPECT_EQ(s.state_step, 5);
  EXPECT_EQ(s.position, (std::array<std::int32_t, 3>{90000, 0, 100000}));
  EXPECT_EQ(s.rotation[1], 1024);
  EXPECT_EQ(s.spawn_point, 0);
  EXPECT_EQ(b.world().chars.slots[k].spawn_point, 1);
  b.hit(j, 1000, {1, 2, 3}, 33);
  // Damage and push add up over the hits, 1000 + 500 and {1, 2, 3} + {1, 0, 0}, while
  // attack_received keeps only the latest, 34.
  b.hit(j, 500, {1, 0, 0}, 34);
  EXPECT_EQ(s.damage, 1500);
  EXPECT_EQ(s.push, (std::array<std::int32_t, 3>{2, 2, 3}));
  EXPECT_EQ(s.attack_received, 34);
  b.clear();
  EXPECT_TRUE(b.world().chars.slots.empty());
  EXPECT_EQ(b.world().chars.slots[b.spawn(7, 5, {90000, 0, 100000, 0})].spawn_point, 0);
}

TEST(Bench, TheRecordsTellTheirListsAndRows) {
  for (const auto& [list, row] : {std::pair{0, 0}, std::pair{17, 30}, std::pair{120, 7}}) {
    EXPECT_EQ(list_of(shape_row(list, row)), list);
    EXPECT_EQ(row_of(shape_row(list, row)), row);
  }
  const auto rows = varrow_rows();
  // A table of another size stops the test here, before rows are read by index.
  ASSERT_EQ(rows.size(), 48u);
  // An even status blends from where it is into the odd one's first keyframe.
  EXPECT_EQ(rows[34].playback, 2);
  EXPECT_EQ(rows[34].start_keyframe, -1);
  EXPECT_EQ(rows[34].end_keyframe, rows[35].start_keyframe);
  EXPECT_EQ(rows[34].link_status, 35);
  // The chains: a leap into the run, a recoil into the idle, a death into its lying.
  EXPECT_EQ(rows[21].link_status, 32);
  EXPECT_EQ(rows[5].link_status, 18);
  EXPECT_EQ(rows[3].link_status, 36);
}

TEST(Bench, AStepTakesTheCreaturesSoundsFromTheLog) {
  Bench b;
  b.spawn(4, 3, {96000, 0, 150000, 2048});
  b.step();
  EXPECT_FALSE(b.sounds().empty());  // its first footstep
  EXPECT_TRUE(b.draws().has_value());
}

}  // namespace
}  // namespace testing::creatures
