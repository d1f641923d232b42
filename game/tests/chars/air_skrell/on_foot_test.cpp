#include <gtest/gtest.h>

#include "game/src/chars/air_skrell/mod.hpp"
#include "game/src/map.hpp"
#include "game/tests/chars/air_skrell/skrell_bench.hpp"

namespace game::chars::air_skrell {
namespace {

using namespace testing;

void pose(cr::Bench& b, std::size_t j, std::uint8_t status) {
  Character& c = slot(b, j);
  c.anim.status = status;
  c.anim.keyframe = static_cast<std::int16_t>(8 * status);
  c.anim.time = c.anim.keyframe * 4096;
}

TEST(OnFoot, ATakeOffRepeatsUntilTheStanceChanges) {
  cr::Bench b(setup());
  b.put_corve({96000, 0, 10000, 0});  // far behind it: nothing sensed
  const std::size_t j = b.spawn(SKRELL, 1, {96000, 0, 150000, 2048});
  b.step(2);
  for (int i = 0; i < 5; ++i) {
    slot(b, j).control_state = 4;
    slot(b, j).state_step = 4;
    pose(b, j, 47);
    b.step(2);
    EXPECT_EQ(slot(b, j).control_state, 4) << i;
    EXPECT_EQ(slot(b, j).state_step, 4) << i;
  }
  pose(b, j, 39);  // the hover's stance
  b.step(2);
  EXPECT_TRUE(slot(b, j).control_state == 18 || slot(b, j).control_state == 20) << int{slot(b, j).control_state};
}

TEST(OnFoot, AStrikeWhileThePlayerIsEngagedSprings) {
  struct Case {
    bool engaged;
    std::uint8_t want;
  };
  for (const Case c : {Case{true, 11}, Case{false, 12}}) {
    cr::Bench b(setup());
    const std::size_t j = b.spawn(SKRELL, 1, {96000, 0, 150000, 2048});
    b.step(2);
    auto& w = b.world();
    slot(b, j).position = {96000, 0, w.corve.z + w.corve.shape.values[4] + 1500};
    slot(b, j).rotation[1] = 2048;
    slot(b, j).control_state = 10;
    slot(b, j).state_step = 1;
    fields(b, j).timer = 0x4000;
    pose(b, j, 47);
    w.corve.pending_attack = c.engaged ? 5 : -1;
    b.step(2);
    EXPECT_EQ(slot(b, j).control_state, c.want) << c.engaged;
  }
}

TEST(OnFoot, RestNeverLeavesOnAnEvenStatus) {
  cr::Bench b(setup());
  const std::size_t j = b.spawn(SKRELL, 8, {96000, 0, 150000, 2048});  // resting, facing the player
  b.step(2);
  for (int i = 0; i < 4; ++i) {
    slot(b, j).control_state = 9;
    slot(b, j).state_step = 7;
    fields(b, j).timer = 0x30000;
    fields(b, j).intent = 3;
    pose(b, j, 26);
    b.step(2);
    EXPECT_EQ(slot(b, j).control_state, 9);
  }
}

TEST(OnFoot, BolderChance) {
  cr::Bench b(setup());
  const std::size_t j = b.spawn(SKRELL, 1, {96000, 0, 150000, 2048});
  b.step(2);
  auto& w = b.world();
  w.chars.air_skrells.corve_distance = 0;
  w.chars.air_skrells.corve_draw = 4096;
  fields(b, j).intent = 5;
  fields(b, j).choice = 0;
  fields(b, j).variant = 2;
  slot(b, j).health = 300 * 4096;
  EXPECT_EQ(on_foot::bolder_chance(w, j), 320 + 819);
  slot(b, j).health = 300 * 4096 + 1;
  EXPECT_EQ(on_foot::bolder_chance(w, j), (320 + 819) / 2);
  fields(b, j).variant = 3;
  EXPECT_EQ(on_foot::bolder_chance(w, j), 0);
  fields(b, j).intent = 1;
  fields(b, j).variant = 2;
  EXPECT_EQ(on_foot::bolder_chance(w, j), 0);
}

}  // namespace
}  // namespace game::chars::air_skrell
