/*
 * Checks how the Skrell takes hits, falls, dies and meets the player, on both the open map and the
 * cafe map. A hit passes through two routines: take_damage lowers the health and answers with a
 * number from 0 to 4, and struck turns that number into a control state and a sound flag. The
 * other tests set a state by hand and let a bench step run it, or record a death in the save's
 * enemy bits.
 */
#include <gtest/gtest.h>

#include "game/src/chars/air_skrell/mod.hpp"
#include "game/src/map.hpp"
#include "game/tests/chars/air_skrell/skrell_bench.hpp"

namespace game::chars::air_skrell::cafe_test {
namespace {

using namespace testing;

constexpr std::int32_t UNIT = 4096;
constexpr std::int32_t STRONG_KIND = 60, FRONT_KIND = 61;  // attack records whose kinds are 1 and 2

cr::Setup with_attacks(const char* map = "map0_s00") {
  cr::Setup s = setup(0, map);
  s.data = [](data::GameData& d) {
    skrell_data(d);
    auto& kinds = d.tables.attack_kinds;
    // Grows the table only when it is too short, so the attack kinds already loaded keep their
    // entries.
    if (kinds.size() <= FRONT_KIND) kinds.resize(FRONT_KIND + 1);
    kinds[STRONG_KIND].hurt_kind = 1;
    kinds[FRONT_KIND].hurt_kind = 2;
  };
  return s;
}

TEST(TakeDamage, ResultsByHealthHitVariantKindAndMap) {
  struct Case {
    const char* map;
    std::int32_t health, hit, attack;
    std::uint8_t variant;
    std::int32_t scale;
    std::int16_t corve_facing;  // the Skrell faces 2048
    std::int32_t result, health_after;
  };
  // On map0_s00 the Skrell goes down once its health is 120.0 or less, with 4 for the hit of 10.0
  // and 3 for the hit of 5.0: 125 - 5 = 120 already counts. On map0_s01 115.0 left still answers
  // 0, and the case at no health answers 4. Variant 3 shrugs off the 30.0 that staggers variant 0.
  // For it attack 33 counts half, 60 to 30, and attack 4 half as much again, 40 to 60.
  const Case cases[] = {
      {"map0_s00", 200 * UNIT, 30 * UNIT, 0, 0, 4096, 2048, 1, 170 * UNIT},
      {"map0_s00", 200 * UNIT, 30 * UNIT, 0, 3, 4096, 2048, 0, 170 * UNIT},
      {"map0_s00", 200 * UNIT, 20 * UNIT, 0, 0, 4096, 2048, 0, 180 * UNIT},  // at the threshold: not above
      {"map0_s00", 125 * UNIT, 10 * UNIT, 0, 0, 4096, 2048, 4, 115 * UNIT},
      {"map0_s00", 125 * UNIT, 5 * UNIT, 0, 0, 4096, 2048, 3, 120 * UNIT},
      {"map0_s01", 125 * UNIT, 10 * UNIT, 0, 0, 4096, 2048, 0, 115 * UNIT},
      {"map0_s01", 10 * UNIT, 10 * UNIT, 0, 0, 4096, 2048, 4, 0},
      {"map0_s00", 200 * UNIT, UNIT, STRONG_KIND, 0, 4096, 2048, 1, 199 * UNIT},
      {"map0_s00", 200 * UNIT, UNIT, FRONT_KIND, 0, 4096, 0, 2, 199 * UNIT},    // face to face
      {"map0_s00", 200 * UNIT, UNIT, FRONT_KIND, 3, 4096, 0, 0, 199 * UNIT},    // never 2 for variant 3
      {"map0_s00", 200 * UNIT, UNIT, FRONT_KIND, 0, 4096, 2048, 0, 199 * UNIT}, // from behind
      {"map0_s00", 200 * UNIT, 30 * UNIT, 0, 0, 2048, 2048, 0, 185 * UNIT},     // half scale: 15.0
      {"map0_s00", 200 * UNIT, 0, 0, 0, 4096, 2048, 0, 200 * UNIT},
      {"map0_s00", 0, 10 * UNIT, 0, 0, 4096, 2048, 4, 0},                      // already down
      {"map0_s00", 0, 5 * UNIT, 0, 0, 4096, 2048, 3, 0},
      {"map0_s00", 200 * UNIT, 60 * UNIT, 33, 3, 4096, 2048, 0, 170 * UNIT},    // halved for variant 3
      {"map0_s00", 200 * UNIT, 40 * UNIT, 4, 3, 4096, 2048, 1, 140 * UNIT},     // raised by a half
  };
  for (const Case& c : cases) {
    cr::Bench b(with_attacks(c.map));
    const std::size_t j = b.spawn(SKRELL, 1, {96000, 0, 150000, 2048});
    b.step(2);
    Character& s = slot(b, j);
    s.health = c.health;
    s.damage = c.hit;
    s.attack_received = c.attack;
    s.anim.status = 47;
    fields(b, j).variant = c.variant;
    b.world().corve.angles[1] = c.corve_facing;
    const std::int32_t r = cafe::take_damage(b.world(), j, c.scale);
    const std::string what = std::string(c.map) + " " + std::to_string(c.health) + " " + std::to_string(c.hit);
    EXPECT_EQ(r, c.result) << what;
    EXPECT_EQ(slot(b, j).health, c.health_after) << what;
    // The pending damage is used up only while there is health to take it from; on a Skrell
    // already at 0 it stays as it was.
    EXPECT_EQ(slot(b, j).damage, c.health > 0 ? 0 : c.hit) << what;
  }
}

TEST(Struck, ResultsPickTheStateAndTheSound) {
  struct Case {
    std::int32_t result, health;
    std::uint8_t state;
    std::uint32_t sound;
  };
  for (const Case c : {Case{1, 4096, 16, 0x8}, Case{2, 4096, 15, 0x8}, Case{3, 4096, 17, 0x8}, Case{4, 0, 17, 0x40},
                       Case{0, 4096, 3, 0}}) {
    cr::Bench b(setup());
    const std::size_t j = b.spawn(SKRELL, 1, {96000, 0, 150000, 2048});
    b.step(2);
    slot(b, j).health = c.health;
    slot(b, j).control_state = 3;
    fields(b, j).flags = 0;
    // The three states passed in answer results 1, 2 and 3 in that order; result 4 shares the
    // third, and 0 leaves state 3 alone. The flags are compared whole, so no other bit may be set.
    cafe::struck(b.world(), j, c.result, 16, 15, 17);
    EXPECT_EQ(slot(b, j).control_state, c.state) << c.result;
    EXPECT_EQ(fields(b, j).flags, c.sound) << c.result;
  }
}

TEST(RecordDeath, KeepChancesByTheSpawnEntrysStartStep) {
  struct Case {
    std::int8_t start;
    std::int32_t draw;  // the 12 bits of the keep draw
    std::int32_t difficulty;
    bool cleared;
  };
  // Start step 10 keeps the bit even at the highest draw, while 1, 8 and 9 clear it even at 0.
  // Step 2 keeps it for draws below 1228, about 30 percent of 4096, and steps 4 and 20 below 2867,
  // about 70 percent.
  const Case cases[] = {
      {10, 4095, 0, false}, {1, 0, 0, true},     {8, 0, 0, true},     {9, 0, 0, true},
      {2, 1227, 0, false},  {2, 1228, 0, true},  {4, 2866, 0, false}, {4, 2867, 0, true},
      {20, 2866, 0, false}, {20, 2867, 0, true},
  };
  for (const Case& c : cases) {
    cr::Setup s = setup(c.difficulty);
    s.data = [&](data::GameData& d) {
      skrell_data(d);
      d.maps.maps[0].spawns.assign(4, {});
      d.maps.maps[0].spawns[3].flags = c.start;
    };
    cr::Bench b(s);
    const std::size_t j = b.spawn(SKRELL, 1, {96000, 0, 150000, 2048});
    b.step(2);
    slot(b, j).spawn_point = 3;
    auto& w = b.world();
    w.save.map = 0;
    w.save.enemy_states[0] = 0xFFFFFFFFu;
    // Forced after the bench step, so that the draw shaped here is left for record_death. The
    // expression folds the raw number to 12 bits, which must equal the case's draw.
    b.force({[&](std::uint32_t r) { return static_cast<std::int32_t>(((r >> 20) ^ (r >> 19)) & 0xFFF) == c.draw; }});
    cafe::record_death(w, j);
    EXPECT_EQ((w.save.enemy_states[0] >> 3) & 1, c.cleared ? 0u : 1u) << int{c.start} << " " << c.draw;
  }
}

TEST(Fallen, OverSoftGroundItSinksOnceAndIsPutFarAway) {
  cr::Bench b(setup());
  b.put_corve({160000, 0, 30000, 0});
  const std::size_t j = b.spawn(SKRELL, 1, {180000, 0, 20000, 0});
  b.step(2);
  b.step(2);
  auto& w = b.world();
  w.save.map = 0;
  Character& s = slot(b, j);
  s.control_state = 2;
  s.state_step = 0;
  s.health = 0;
  w.map.probe.ground = -1;  // asked before the chunk was held
  s.position = {180000, ground_height(w, 180000, 20000), 20000};
  // The test rests on this spot being ground of kind 7, so it stops here if the map data says
  // otherwise.
  ASSERT_EQ(ground_kind(w, 180000, 20000), 7);
  b.step(2);
  // 409600 is 100.0 units, added to the player's place on both axes.
  EXPECT_EQ(slot(b, j).position[0], w.corve.x + 409600);
  EXPECT_EQ(slot(b, j).position[2], w.corve.z + 409600);
}

TEST(Fallen, AliveAHardHitWhileDownStaggersIt) {
  cr::Bench b(setup());
  const std::size_t j = b.spawn(SKRELL, 1, {96000, 0, 150000, 2048});
  b.step(2);
  Character& s = slot(b, j);
  s.control_state = 2;
  s.state_step = 0;
  // 300.0 outlasts the hit of 250.0, so this is the living branch of the fallen state and not a
  // death.
  s.health = 300 * UNIT;
  s.damage = 250 * UNIT;
  b.step(2);
  EXPECT_EQ(slot(b, j).state_step, 2);
  EXPECT_NE(slot(b, j).flags & 0x2, 0);
}

TEST(Held, TheCafeSkrellStaysHeldAndTakesNoDamage) {
  cr::Bench b(setup(0, "map0_s01"));
  const std::size_t j = b.spawn(SKRELL, 12, {96000, -20000, 150000, 2048});
  for (int i = 0; i < 30; ++i) {
    slot(b, j).damage = 50 * UNIT;
    const std::int32_t before = slot(b, j).health;
    b.step(2);
    // The first step may still set up the health, so it is compared only from the second one on.
    if (i > 0) {
      EXPECT_EQ(slot(b, j).health, before);
    }
    EXPECT_EQ(slot(b, j).control_state, 1);
    EXPECT_EQ(slot(b, j).state_step, 1);
    EXPECT_EQ(slot(b, j).damage, 0);
  }
}

TEST(FirstMeeting, AimedAtItAttacksAtOnce) {
  cr::Bench b(setup(0, "map0_s01"));
  // Set before the first step, because the save's map decides the opening state: 46 with 1 here,
  // 18 with 0 in the next test.
  b.world().save.map = 1;
  const std::size_t j = b.spawn(SKRELL, 13, {96000, -20000, 140000, 2048});
  b.step(2);
  ASSERT_EQ(slot(b, j).control_state, 46);
  b.world().corve.target = {1, slot(b, j).id};
  // Leaves time on the timer, so that being aimed at, and not a timer run out, brings on state 47.
  fields(b, j).timer = 0x4000;
  b.step(2);
  EXPECT_EQ(slot(b, j).control_state, 47);
}

TEST(FirstMeeting, ElsewhereTheRestartedSkrellHoversAndInTheCafeStateEighteenRunsNothing) {
  cr::Bench b(setup(0, "map0_s01"));
  b.world().save.map = 0;
  const std::size_t j = b.spawn(SKRELL, 13, {96000, -20000, 140000, 2048});
  b.step(2);
  EXPECT_EQ(slot(b, j).control_state, 18);
  for (int i = 0; i < 10; ++i) b.step(2);
  EXPECT_EQ(slot(b, j).control_state, 18);
  EXPECT_EQ(slot(b, j).state_step, 0);
}

}  // namespace
}  // namespace game::chars::air_skrell::cafe_test
