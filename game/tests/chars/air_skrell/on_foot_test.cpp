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

// Resting, on a frame of an odd status, unseen and not drawn, it leaves the
// rest for the alert watch (7) once the player's noise passes 40960 (160 of
// his noise byte).
TEST(OnFoot, ANoisePast40960EndsTheRest) {
  for (const auto& [noise, leaves] : {std::pair{160, false}, std::pair{161, true}, std::pair{100, false}}) {
    cr::Bench b(setup());
    const std::size_t j = b.spawn(SKRELL, 8, {96000, 0, 150000, 2048});
    b.step(2);
    b.put_corve({96000, 0, 170000, 0});  // behind it, 20000 off
    auto& w = b.world();
    slot(b, j).position = {96000, 0, 150000};
    slot(b, j).rotation[1] = 2048;
    slot(b, j).control_state = 9;
    slot(b, j).state_step = 7;
    fields(b, j).timer = 0x38000;
    fields(b, j).intent = 3;
    pose(b, j, 29);
    w.corve.noise = static_cast<std::uint8_t>(noise);
    b.step(2);
    EXPECT_EQ(w.chars.air_skrells.corve_noise, noise * 256);
    EXPECT_EQ(slot(b, j).control_state, leaves ? 7 : 9) << noise;
  }
}

// Evading on foot (its take-off not under way), with its target reached, it
// turns to go for the player when it sees him nearer than 61440, or, unseen,
// when the point it attends to is nearer than 16384.
TEST(OnFoot, EvadingItGoesForThePlayerWithin61440WhenSeen) {
  struct Case {
    std::int32_t distance;
    bool seen;
    bool goes;
  };
  for (const Case c : {Case{61440, true, false}, Case{61300, true, true}, Case{16320, false, true},
                       Case{16384, false, false}, Case{30000, false, false}}) {
    cr::Setup set = setup();
    set.data = [](data::GameData& d) {
      skrell_data(d);
      for (auto& row : d.maps.maps[0].air_skrell->sight) row = {0xFFFF, 682};
    };
    cr::Bench b(set);
    const std::size_t j = b.spawn(SKRELL, 1, {96000, 0, 150000, 2048});
    b.step(2);
    auto& w = b.world();
    w.corve.noise = 0;
    slot(b, j).position = {96000, 0, 150000};
    slot(b, j).rotation[1] = c.seen ? 2048 : 0;  // facing him, or away
    if (c.seen) {
      b.put_corve({96000, 0, 150000 - c.distance, 0});
    } else {
      b.put_corve({96000, 0, 150000 - 100000, 0});  // far behind
      fields(b, j).head_target = {96000, 0, 150000 - c.distance};
    }
    slot(b, j).control_state = 14;
    slot(b, j).state_step = 2;
    fields(b, j).target = slot(b, j).position;
    pose(b, j, 29);
    b.step(2);
    EXPECT_EQ((w.chars.air_skrells.sensed & 4) != 0, c.seen) << c.distance;
    EXPECT_EQ(slot(b, j).control_state, c.goes ? 10 : 14) << c.distance << " " << c.seen << " d "
                                                          << w.chars.air_skrells.corve_distance;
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
