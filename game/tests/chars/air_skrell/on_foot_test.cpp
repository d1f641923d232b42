#include <gtest/gtest.h>

#include "game/src/chars/air_skrell/mod.hpp"
#include "game/src/map.hpp"
#include "game/tests/chars/air_skrell/skrell_bench.hpp"

namespace game::chars::air_skrell::on_foot_test {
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

// Going for the player, the take-offs themselves (steps 3 and 5) go on
// whatever it senses; the walk's waits for a stride to take off from (steps
// 2 and 4) give up like the walk: strayed from its ground it goes back (14),
// the player out of sight it searches (13), else it stays.
TEST(OnFoot, GoingForThePlayerOnlyTheTakeOffsThemselvesHoldOn) {
  struct Case {
    std::uint8_t step;
    bool seen, strayed;
    std::uint8_t want;
  };
  const Case cases[] = {{2, true, false, 10}, {2, false, false, 13}, {2, true, true, 14}, {4, true, false, 10},
                        {4, false, false, 13}, {4, true, true, 14},  {3, false, false, 10}, {3, true, true, 10},
                        {5, false, false, 10}, {5, true, true, 10}};
  for (const Case& c : cases) {
    cr::Bench b(open_sight_setup());
    const std::size_t j = b.spawn(SKRELL, 1, {96000, 0, 150000, 2048});
    b.step(2);
    auto& w = b.world();
    w.corve.noise = 0;
    // Its spawn point has no entry: its ground's middle is the origin, which
    // lies farther than 0x28000 from it.
    slot(b, j).position = {96000, 0, 150000};
    slot(b, j).rotation[1] = 2048;  // facing the player's side
    fields(b, j).variant = c.strayed ? 1 : 0;
    b.put_corve({96000, 0, c.seen ? 120000 : 50000, 0});
    if (!c.seen) slot(b, j).rotation[1] = 0;
    slot(b, j).control_state = 10;
    slot(b, j).state_step = c.step;
    fields(b, j).target = slot(b, j).position;
    pose(b, j, 29);  // no stride to take off from, no stance to leave the ground in
    b.step(2);
    EXPECT_EQ((w.chars.air_skrells.sensed & 4) != 0, c.seen) << int{c.step};
    EXPECT_EQ(slot(b, j).control_state, c.want) << int{c.step} << " " << c.seen << " " << c.strayed;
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

// Evading on foot, hovering or gliding (its take-off, landing or pull-up
// not under way), with its target reached, it turns to go for the player
// when it sees him nearer than 61440, or, unseen, when the point it attends
// to is nearer than 16384. Its distance is a root of eight significant bits:
// next to 61440 it reads 61296 or 61576, next to 16384 16350, nothing
// between.
TEST(OnFoot, EvadingItGoesForThePlayerWithin61440WhenSeen) {
  struct Machine {
    const char* name;
    std::uint8_t spawn_step;
    std::int32_t y;
    std::uint8_t state, step, status;
    bool boxed;
    std::uint8_t goes;  // the state it goes for him in
  };
  // Hovering in step 2 (its landing not begun: status 39 would begin it).
  // Gliding it takes a new evasive target in each of its steps: standing in
  // a trigger box whose top lies below it, every way out it tries ends where
  // it is, so the new target is its own place.
  const Machine machines[] = {{"on foot", 1, 0, 14, 2, 29, false, 10},
                              {"hovering", 3, -16000, 27, 2, 38, false, 23},
                              {"gliding", 6, -16000, 42, 0, 33, true, 38}};
  struct Case {
    std::int32_t offset;    // of the player, or of the point attended to
    std::int32_t distance;  // as the Skrell reads it
    bool seen;
    bool goes;
  };
  for (const Machine& m : machines) {
    for (const Case c : {Case{61440, 61440, true, false}, Case{61439, 61296, true, true},
                         Case{61300, 61160, true, true}, Case{61600, 61576, true, false},
                         Case{16320, 16318, false, true}, Case{16352, 16350, false, true},
                         Case{16384, 16384, false, false}, Case{30000, 29956, false, false}}) {
      cr::Setup set = setup();
      set.data = [boxed = m.boxed](data::GameData& d) {
        skrell_data(d);
        for (auto& row : d.maps.maps[0].air_skrell->sight) row = {0xFFFF, 682};
        // x 81920..114688, z 36864..172032: about the Skrell and the player.
        if (boxed) d.maps.maps[0].triggers.push_back({20, 9, 8, 33, 0});
      };
      cr::Bench b(set);
      const std::size_t j = b.spawn(SKRELL, m.spawn_step, {96000, m.y, 150000, 2048});
      b.step(2);
      auto& w = b.world();
      w.corve.noise = 0;
      slot(b, j).position = {96000, m.y, 150000};
      slot(b, j).rotation[1] = c.seen ? 2048 : 0;  // facing him, or away
      if (c.seen) {
        b.put_corve({96000, 0, 150000 - c.offset, 0});
      } else {
        b.put_corve({96000, 0, 150000 - 100000, 0});  // far behind
        fields(b, j).head_target = {96000, 0, 150000 - c.offset};
      }
      slot(b, j).control_state = m.state;
      slot(b, j).state_step = m.step;
      fields(b, j).target = slot(b, j).position;
      pose(b, j, m.status);
      b.step(2);
      SCOPED_TRACE(m.name);
      EXPECT_EQ((w.chars.air_skrells.sensed & 4) != 0, c.seen) << c.offset;
      EXPECT_EQ(w.chars.air_skrells.corve_distance, c.distance) << c.offset;
      EXPECT_EQ(slot(b, j).control_state, c.goes ? m.goes : m.state) << c.offset << " " << c.seen;
    }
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
}  // namespace game::chars::air_skrell::on_foot_test
