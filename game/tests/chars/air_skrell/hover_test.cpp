#include <gtest/gtest.h>

#include "game/src/chars/air_skrell/mod.hpp"
#include "game/src/map.hpp"
#include "game/tests/chars/air_skrell/skrell_bench.hpp"

namespace game::chars::air_skrell::hover_test {
namespace {

using namespace testing;

constexpr std::int32_t UNIT = 4096;

void pose(cr::Bench& b, std::size_t j, std::uint8_t status) {
  Character& c = slot(b, j);
  c.anim.status = status;
  c.anim.keyframe = static_cast<std::int16_t>(8 * status);
  c.anim.time = c.anim.keyframe * 4096;
}

// A Skrell hovering in the open in `state` on `step` with its timer at
// `timer`, facing the player (seen) or away from him, strayed from its
// ground or not, in a status with no stance to land or glide from (and not
// the steady hover); the player makes no noise.
std::size_t hovering(cr::Bench& b, std::uint8_t state, std::uint8_t step, bool seen, bool strayed,
                     std::uint32_t timer = 0x4000) {
  const std::size_t j = b.spawn(SKRELL, 3, {96000, -16000, 150000, 2048});
  b.step(2);
  b.world().corve.noise = 0;
  // Its spawn point has no entry: its ground's middle is the origin, which
  // lies farther than 0x28000 from it.
  slot(b, j).position = {96000, -16000, 150000};
  slot(b, j).rotation[1] = seen ? 2048 : 0;  // facing the player, or away
  fields(b, j).variant = strayed ? 1 : 0;
  b.put_corve({96000, 0, seen ? 120000 : 50000, 0});
  slot(b, j).control_state = state;
  slot(b, j).state_step = step;
  fields(b, j).timer = timer;
  fields(b, j).target = slot(b, j).position;
  pose(b, j, 29);
  return j;
}

TEST(Hover, HitsAreRoutedByStateAndAnswer) {
  struct Case {
    std::uint8_t state, status;  // a status that keeps the state's reaction running
    std::int32_t health, hit;
    std::uint8_t want;
  };
  const Case cases[] = {
      {29, 15, 300 * UNIT, 40 * UNIT, 29},  // a strong hit (1): the recoil goes on
      {29, 15, 125 * UNIT, 10 * UNIT, 32},  // down (4)
      {30, 19, 300 * UNIT, 40 * UNIT, 30},
      {30, 19, 125 * UNIT, 10 * UNIT, 32},
      {31, 39, 300 * UNIT, 40 * UNIT, 31},  // only the struck sound
      {31, 39, 125 * UNIT, 10 * UNIT, 32},
  };
  for (const Case& c : cases) {
    cr::Bench b(setup());
    b.put_corve({96000, 0, 10000, 0});
    const std::size_t j = b.spawn(SKRELL, 3, {96000, -16000, 150000, 2048});
    b.step(2);
    slot(b, j).control_state = c.state;
    slot(b, j).state_step = 1;
    fields(b, j).timer = 0x8000;
    fields(b, j).target = {96000, -16000, 100000};
    pose(b, j, c.status);
    slot(b, j).health = c.health;
    slot(b, j).damage = c.hit;
    fields(b, j).flags = 1u << 19;
    b.step(2);
    EXPECT_EQ(slot(b, j).control_state, c.want) << int{c.state} << " " << c.hit;
  }
}

// Going for the player in the air, the landing itself (step 3) goes on
// whatever it senses; the flight's waits for the stance to land or glide
// from (steps 2 and 4) give up like the flight: strayed from its ground it
// goes back (27), the player out of sight it searches (26), else it stays.
TEST(Hover, GoingForThePlayerOnlyTheLandingItselfHoldsOn) {
  struct Case {
    std::uint8_t step;
    bool seen, strayed;
    std::uint8_t want;
  };
  const Case cases[] = {{2, true, false, 23}, {2, false, false, 26}, {2, true, true, 27}, {4, true, false, 23},
                        {4, false, false, 26}, {4, true, true, 27},  {3, false, false, 23}, {3, true, true, 23}};
  for (const Case& c : cases) {
    cr::Bench b(open_sight_setup());
    const std::size_t j = hovering(b, 23, c.step, c.seen, c.strayed);
    auto& w = b.world();
    b.step(2);
    EXPECT_EQ((w.chars.air_skrells.sensed & 4) != 0, c.seen) << int{c.step};
    EXPECT_EQ(slot(b, j).control_state, c.want) << int{c.step} << " " << c.seen << " " << c.strayed;
  }
}

// Searching from the air, a Skrell waiting on step 3 for the steady hover
// to land from still gives up as the flight does: strayed from its ground
// it goes back (27), the player seen it goes for him (23), the timer run
// out and the player out of reach a coin that comes up clear calms it to
// the alert watch (21); else it stays.
TEST(Hover, TheSearchWaitingToLandStillSensesAndGivesUp) {
  enum Coin { NONE, CLEAR, SET };
  struct Case {
    bool seen, strayed;
    std::uint32_t timer;
    Coin coin;
    std::uint8_t want;
  };
  const Case cases[] = {{true, false, 0x4000, NONE, 23}, {false, true, 0x4000, NONE, 27},
                        {true, true, 0x4000, NONE, 27},  {false, false, 0x4000, NONE, 26},
                        {false, false, 0, CLEAR, 21},    {false, false, 0, SET, 26}};
  for (const Case& c : cases) {
    cr::Bench b(open_sight_setup());
    const std::size_t j = hovering(b, 26, 3, c.seen, c.strayed, c.timer);
    auto& w = b.world();
    // The coin: bit 14 of ((r >> 17) ^ (r >> 16)) of its draw.
    const bool clear = c.coin == CLEAR;
    if (c.coin != NONE) b.force({[clear](std::uint32_t r) { return ((((r >> 17) ^ (r >> 16)) >> 14) & 1) == !clear; }});
    b.step(2);
    EXPECT_EQ((w.chars.air_skrells.sensed & 4) != 0, c.seen);
    if (c.coin != NONE) {
      EXPECT_EQ(w.chars.air_skrells.sensed & 2, 0u) << "the player beyond its reach";
      EXPECT_EQ(b.draws(), 1u) << "the coin, the step's one draw";
    }
    EXPECT_EQ(slot(b, j).control_state, c.want) << c.seen << " " << c.strayed << " " << c.timer << " " << c.coin;
  }
}

TEST(Hover, ALandingSetsStatus46OnlyWithinAFifthOfAUnit) {
  struct Case {
    std::int32_t y;
    std::uint8_t status;
  };
  for (const Case c : {Case{-818, 46}, Case{-1200, 39}}) {
    cr::Bench b(setup());
    b.put_corve({96000, 0, 10000, 0});
    const std::size_t j = b.spawn(SKRELL, 3, {96000, -16000, 150000, 2048});
    b.step(2);
    slot(b, j).control_state = 18;
    slot(b, j).state_step = 4;
    slot(b, j).position[1] = c.y;
    pose(b, j, 39);
    b.world().clock.delta_time = 0;
    update(b.world(), nullptr, j);
    EXPECT_EQ(slot(b, j).anim.status, c.status) << c.y;
  }
}

}  // namespace
}  // namespace game::chars::air_skrell::hover_test
