/*
 * Checks the Skrell's flight planning, targeting, chances, calling of others, appearing and ground
 * tests by calling the functions directly on a prepared slot. The fixture spawns one Skrell and
 * runs one bench step before each of its tests; the test then overwrites the position, intent or
 * player it needs and reads the result from the return value, the slot or the world. Two flag
 * words are in play: the one shared in the world's air_skrells, where bit 27 reports a blocked
 * route, and each Skrell's own in its fields, where bit 27 has another use.
 */
#include <gtest/gtest.h>

#include "game/src/chars/air_skrell/mod.hpp"
#include "game/src/map.hpp"
#include "game/tests/chars/air_skrell/skrell_bench.hpp"

namespace game::chars::air_skrell::route_test {
namespace {

using namespace testing;

struct Route : ::testing::Test {
  cr::Bench b{setup()};
  std::size_t j = 0;
  void SetUp() override {
    j = b.spawn(SKRELL, 1, {96000, 0, 150000, 2048});
    b.step(2);
    // The step may have planned a route already; clearing the shared word makes a bit 27 seen
    // later the work of the test's own call.
    b.world().chars.air_skrells.flags = 0;
  }
  world::World& w() { return b.world(); }
};

TEST_F(Route, FlyingHeightBlendsTowardTheGroundsBetweenFourAndTwelveUnits) {
  Character& s = slot(b, j);
  s.position[1] = -8000;
  fields(b, j).ground_height = 0;
  fields(b, j).waypoint = {96000, 0, 130000};  // over a real floor
  struct Case {
    std::int32_t distance, want;
  };
  // d = min(-8000, 0 - 6963) = -8000; b = -10000.
  for (const Case c : {Case{0, -10000}, Case{0x4000, -10000}, Case{0x8000, -9000}, Case{0xC000, -8000},
                       Case{0xC001, -8000}, Case{0x20000, -8000}}) {
    // Up to 0x4000 the height asked for counts, from 0xC000 the ground's, with a straight blend
    // between. 0x8000 is halfway, so -10000 and -8000 give -9000.
    EXPECT_EQ(route::flying_height(w(), j, -10000, c.distance), c.want) << c.distance;
  }
  // The altitude cap: never higher than 2.0 above the player or -3.0.
  EXPECT_EQ(route::flying_height(w(), j, -100000, 0), -12288);
}

TEST_F(Route, AStraightClearWayIsTheWaypointAndLeavesBit27) {
  fields(b, j).target = {96000, -4096, 130000};
  route::plan_route(w(), j);
  EXPECT_EQ(w().chars.air_skrells.flags & (1 << 27), 0);
  // Only x and z are compared; the waypoint's height need not be the target's.
  EXPECT_EQ(fields(b, j).waypoint[0], 96000);
  EXPECT_EQ(fields(b, j).waypoint[2], 130000);
}

TEST_F(Route, ABlockedWaySetsBit27AndDetours) {
  Character& s = slot(b, j);
  s.position = {60000, -4096, 90000};
  s.rotation[1] = 0;  // facing +z, the target behind the wall on the far side
  fields(b, j).target = {60000, -4096, 60000};
  route::plan_route(w(), j);
  EXPECT_NE(w().chars.air_skrells.flags & (1 << 27), 0);
  EXPECT_NE(fields(b, j).waypoint, fields(b, j).target);
}

TEST_F(Route, AFlatPathTestWhileOnFoot) {
  fields(b, j).flags = 1u << 18;  // on foot
  // The target's height of -400000 is ignored on foot: the path keeps the Skrell's own y.
  const route::Path p = route::clear_path(w(), j, {96000, -400000, 130000}, false);
  EXPECT_TRUE(p.clear);
  EXPECT_EQ(p.y, slot(b, j).position[1]);
}

TEST_F(Route, InterceptWithThePlayerBehindAimsAtHim) {
  Character& s = slot(b, j);
  s.rotation[1] = 0;  // facing +z, the player at -z
  w().corve.speed = 0;
  // 40960 is 10.0, not the distance to the player, who stands about 30000 away.
  EXPECT_EQ(targets::target_intercept(w(), j), 40960);
  EXPECT_EQ(fields(b, j).target[0], w().corve.x);
  EXPECT_EQ(fields(b, j).target[2], w().corve.z);
}

TEST_F(Route, InterceptNeverWritesThePlayersMotion) {
  w().corve.speed = 20000;
  w().corve.move_heading = 1024;
  const std::int32_t speed = w().corve.speed;
  targets::target_intercept(w(), j);
  // The player's motion is shared by the whole world; a changed speed or heading left behind here
  // would reach everything that reads it later.
  EXPECT_EQ(w().corve.speed, speed);
  EXPECT_EQ(w().corve.move_heading, 1024);
}

TEST_F(Route, ChanceOfGoingAtByIntentChoiceAndDistance) {
  b.put_corve({96000, 0, 0, 0});  // far off, not aiming: the attention measure is 2048
  struct Case {
    std::uint8_t intent, choice;
    std::int32_t distance, want;
  };
  // The measure of 2048 is half of 4096, so this is -256 and lowers every row: intent 1 close by
  // gives 1638 + 640 - 256 = 2022. Intent 6 is left with -256 alone, so the result is not held at
  // zero.
  const std::int32_t draw = (2048 - 4096) / 8;
  const Case cases[] = {
      {0, 0, 0, 1638 + draw},         {0, 1, 0, 1638 + 818 + draw},  {1, 0, 0, 1638 + 640 + draw},
      {4, 0, 40960, 1638 + draw},     {1, 0, 50000, 1638 + draw},    {2, 0, 0, 2867 + draw},
      {3, 1, 0, 4096 + draw},         {5, 1, 0, 819 + 1636 + draw},  {6, 0, 0, draw},
  };
  for (const Case& c : cases) {
    fields(b, j).intent = c.intent;
    fields(b, j).choice = c.choice;
    EXPECT_EQ(ground::chance_of_going_at(w(), j, c.distance), c.want) << int{c.intent} << " " << c.distance;
  }
}

TEST_F(Route, AttentionMeasure) {
  b.put_corve({96000, 0, 0, 0});
  EXPECT_EQ(senses::corve_draw(w(), j), 2048);
  w().corve.aiming = 1;
  w().corve.aim.aim_timer = 10000;
  w().corve.target = {1, slot(b, j).id};
  // Aiming gives 8192, and being the very target adds 4096; with another id as the target only the
  // 8192 remain.
  EXPECT_EQ(senses::corve_draw(w(), j), 8192 + 4096);
  w().corve.target = {1, slot(b, j).id + 1};
  EXPECT_EQ(senses::corve_draw(w(), j), 8192);
}

TEST_F(Route, AfterARecoilAtFullHealthIntentFiveTurnsThree) {
  // Repeated so that the outcome has to hold for different random draws. The inputs are set anew
  // each round because the call itself turns intent 5 into 3.
  for (int i = 0; i < 8; ++i) {
    slot(b, j).health = 1556480;  // 380.0: g = 4096
    fields(b, j).intent = 5;
    fields(b, j).variant = 0;
    // Four states packed one to a byte, lowest first; 14 from the low byte is the one taken here.
    steps::after_recoil(w(), j, false, 14u | 10u << 8 | 13u << 16 | 7u << 24);
    EXPECT_EQ(fields(b, j).intent, 3);
    EXPECT_EQ(slot(b, j).control_state, 14);
  }
}

TEST_F(Route, GoForCorveChances) {
  fields(b, j).variant = 0;
  slot(b, j).control_state = 8;
  steps::go_for_corve(w(), j, 0, 4096, 10, 14);  // A never, B always
  EXPECT_EQ(slot(b, j).control_state, 14);
  EXPECT_NE(fields(b, j).flags & 0x10, 0u);
  slot(b, j).control_state = 8;
  // The first call left state 14 and bit 4 (0x10) behind, so both are reset to show that a failed
  // chance touches neither.
  fields(b, j).flags = 0;
  steps::go_for_corve(w(), j, 0, 0, 10, 14);
  EXPECT_EQ(slot(b, j).control_state, 8);
  EXPECT_EQ(fields(b, j).flags & 0x10, 0u);
}

TEST(CallAnother, ByTheWeightOfTheLiveSkrellsAndTheFramesTicks) {
  struct Case {
    int live;
    std::int32_t ticks;
    bool spawns;
  };
  // At 3 each, weights of 9 and 12 still let another in on a frame of 2 ticks and 15 does not; at
  // 4 ticks even 9 is too much.
  for (const Case c : {Case{3, 2, true}, Case{4, 2, true}, Case{5, 2, false}, Case{3, 4, false}}) {
    cr::Bench b(setup());
    std::vector<std::size_t> slots;
    for (int i = 0; i < c.live; ++i) slots.push_back(b.spawn(SKRELL, 4, {60000 + 8000 * i, 0, 150000, 2048}));
    b.step(2);
    auto& w = b.world();
    // Set after the step, which could have moved them on to states of another weight.
    for (std::size_t k : slots) w.chars.slots[k].control_state = 4;  // weigh 3 each
    w.clock.uncapped_frames = c.ticks;
    const std::size_t before = std::count_if(w.chars.slots.begin(), w.chars.slots.end(),
                                             [](const Character& s) { return s.used == 1 && s.kind == SKRELL; });
    appear::call_another(w, slots[0], 7, 4096);
    const std::size_t after = std::count_if(w.chars.slots.begin(), w.chars.slots.end(),
                                            [](const Character& s) { return s.used == 1 && s.kind == SKRELL; });
    EXPECT_EQ(after, c.spawns ? before + 1 : before) << c.live << " " << c.ticks;
    if (c.spawns) {
      const auto it = std::find_if(w.chars.slots.begin(), w.chars.slots.end(),
                                   [](const Character& s) { return s.used == 1 && s.spawn_point == 7; });
      // Has to be an ASSERT: going on with the end iterator would dereference past the slots.
      ASSERT_NE(it, w.chars.slots.end());
      EXPECT_EQ(it->position[0], w.corve.x + 81920);
      EXPECT_EQ(it->position[2], w.corve.z);
      // The newcomer gets start step 10, the one that begins with a quarter less health.
      EXPECT_EQ(it->state_step, 10);
    }
  }
}

TEST_F(Route, AppearingWhereTheFloorLiesTooFarBelowThePlayerFails) {
  w().corve.y = -20000;  // 5.0 above the floor: the floor 20 units off lies too far below him
  const Point before = slot(b, j).position;
  EXPECT_FALSE(appear::appear_at(w(), j, 2048));
  // A refused appearance must leave the slot where it was.
  EXPECT_EQ(slot(b, j).position, before);
  w().corve.y = 0;
  const std::uint32_t r = w().random.state;
  appear::appear_at(w(), j, 2048);
  EXPECT_NE(w().random.state, r);  // accepted: the facing's jitter was drawn
  // 2.0 above the floor, which lies at 0.
  EXPECT_EQ(slot(b, j).position[1], -8192);
}

TEST_F(Route, GroundTests) {
  Character& s = slot(b, j);
  // Not a take-off status: never leaving the ground, however high.
  s.anim.status = 39;
  s.position[1] = -100000;
  EXPECT_EQ(ground::leaves_ground(w(), j), 0);
  // On soft ground there is no land ground.
  EXPECT_FALSE(ground::land_at(w(), 20000, 140000));  // the hole
  EXPECT_TRUE(ground::land_at(w(), 96000, 140000));
  // Landed within 0.2 of the ground while hovering and not rising.
  s.anim.status = 39;
  s.fall_speed = 0;
  // 0.2 of 4096 is about 819, so 818 above the ground counts as landed and 820 does not.
  s.position[1] = -818;
  EXPECT_TRUE(ground::has_landed(w(), j));
  s.position[1] = -820;
  EXPECT_FALSE(ground::has_landed(w(), j));
  // The light rule closes the way ahead for the weaker kind.
  w().map.light_on = 1;
  EXPECT_FALSE(ground::way_ahead_clear(w(), j));
  w().map.light_on = 0;
}

}  // namespace
}  // namespace game::chars::air_skrell::route_test
