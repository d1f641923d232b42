#include <gtest/gtest.h>

#include "game/src/chars/air_skrell/mod.hpp"
#include "game/src/map.hpp"
#include "game/tests/chars/air_skrell/skrell_bench.hpp"

namespace game::chars::air_skrell {
namespace {

using namespace testing;

constexpr std::int32_t UNIT = 4096;

void pose(cr::Bench& b, std::size_t j, std::uint8_t status) {
  Character& c = slot(b, j);
  c.anim.status = status;
  c.anim.keyframe = static_cast<std::int16_t>(8 * status);
  c.anim.time = c.anim.keyframe * 4096;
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
}  // namespace game::chars::air_skrell
