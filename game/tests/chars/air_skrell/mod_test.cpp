/*
 * Pins down how a Skrell's flag word, start values, sounds and ground lookups come out, by putting
 * exact values into a bench world and comparing exact results. Some tests call one function
 * directly, such as update_flags or ground_kind; others run whole steps through the bench and look
 * at what came of them. The slot and its fields are live state, so a case's values go in after the
 * spawn and before the call or step under test. y grows downward: a negative y is above the floor.
 * Health and lengths count 4096 to the unit.
 */
#include "game/src/chars/air_skrell/mod.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "game/src/map.hpp"
#include "game/tests/chars/air_skrell/skrell_bench.hpp"

namespace game::chars::air_skrell::mod_test {
namespace {

using namespace testing;
using cr::Place;

// Entry n of the sound table carries FIRST_SOUND + n and bit n of the flag word asks for it, so S3
// goes with bit 3 (0x8) and S6 with bit 6 (0x40).
constexpr std::uint16_t S0 = FIRST_SOUND, S1 = S0 + 1, S2 = S0 + 2, S3 = S0 + 3, S4 = S0 + 4, S5 = S0 + 5, S6 = S0 + 6;

bool played(const cr::Bench& b, std::uint16_t n) {
  return std::find(b.sounds().begin(), b.sounds().end(), n) != b.sounds().end();
}

// ---- the flag word -------------------------------------------------------------------

TEST(UpdateFlags, PoseAndGroundBitsFromTheKeyframeFlags) {
  struct Case {
    std::uint32_t k, old;
    std::int32_t y;  // the floor is at 0
    std::uint32_t want;
  };
  // Unsigned, so that B << 31 is 0x80000000 and fits the std::uint32_t members; a signed 1 would
  // give a negative value, which the braces refuse as narrowing.
  constexpr std::uint32_t B = 1;
  // Bits 7, 9 and 10 mark a change, so they depend on the old word. Keyframe flags 0x82 raise bit
  // 27 and, as it is new, bit 7; with bit 27 already in the old word, bit 7 stays out. Bit 10
  // follows bit 13 in the same way, and bit 9 follows bit 21 or 22, but only more than 409 above
  // the floor. The second last row shows bits 0 to 6 dropped, while 11, 12, 16, 29, 30 and 31
  // carry over.
  const Case cases[] = {
      {0x0, 0, 0, B << 18 | B << 21 | B << 23},
      {0x1, 0, 0, B << 10 | B << 13 | B << 17 | B << 18},
      {0x1, B << 13, 0, B << 13 | B << 17 | B << 18},
      {0x1, 0, -615, B << 17 | B << 18},  // just beyond "near the ground"
      {0x1, 0, -614, B << 10 | B << 13 | B << 17 | B << 18},
      {0x42, 0, -8192, B << 20},
      {0x4, 0, -8192, B << 9 | B << 18 | B << 22 | B << 23},
      {0x4, 0, -409, B << 18 | B << 22 | B << 23},  // not more than 409 above: not airborne
      {0x0, B << 22, -8192, B << 9 | B << 18 | B << 21 | B << 23},
      {0x4, B << 22 | B << 21, -8192, B << 18 | B << 22 | B << 23},
      {0x82, 0, 0, B << 7 | B << 19 | B << 27},
      {0x82, B << 27, 0, B << 19 | B << 27},
      {0xC2, 0, 0, B << 8 | B << 20 | B << 27},
      {0x38, 0, 0, B << 18 | B << 21 | B << 24 | 3u << 25},
      {0x0, 0x7F | B << 11 | B << 12 | B << 16 | B << 29 | B << 30 | B << 31, 0,
       B << 11 | B << 12 | B << 16 | B << 18 | B << 21 | B << 23 | B << 28 | B << 29 | B << 30 | B << 31},
      {0x0, B << 28, 0, B << 18 | B << 21 | B << 23 | B << 28},
  };
  cr::Bench b(setup());
  const std::size_t j = b.spawn(SKRELL, 4, {96000, 0, 150000, 0});
  // 640 entries take in keyframe 600, which the cases use, and end before the 700 tried after
  // them.
  std::vector<std::uint32_t> flags(640, 0);
  for (const Case& c : cases) {
    flags[600] = c.k;
    Character& s = slot(b, j);
    s.anim.keyframe = 600;
    s.position = {96000, c.y, 150000};
    fields(b, j).flags = c.old;
    update_flags(b.world(), flags, j);
    EXPECT_EQ(fields(b, j).flags, c.want) << std::hex << "k " << c.k << " old " << c.old << " y " << std::dec << c.y;
  }
  // A keyframe past the list reads 0.
  slot(b, j).anim.keyframe = 700;
  slot(b, j).position[1] = 0;
  fields(b, j).flags = 0;
  update_flags(b.world(), flags, j);
  // The same word as the table's first row: no keyframe flags, an empty old word, on the floor.
  EXPECT_EQ(fields(b, j).flags, B << 18 | B << 21 | B << 23);
}

// ---- the start -----------------------------------------------------------------------------

TEST(Start, ControlStateStepStatusAndVariantByStartStep) {
  struct Case {
    const char* map;
    std::int32_t save_map;
    std::uint8_t step;
    std::uint8_t state, state_step, status, variant;
    std::int32_t intent;  // -1: the spawn point's default
  };
  // Steps 12 and 200 on the first map end up exactly like step 1. Steps 12 and 13 come out
  // differently when the save's map is 1.
  const Case cases[] = {
      {"map0_s00", 0, 0, 5, 0, 51, 1, -1},   {"map0_s00", 0, 1, 3, 0, 47, 1, -1},
      {"map0_s00", 0, 2, 5, 0, 51, 1, -1},   {"map0_s00", 0, 3, 19, 0, 39, 1, -1},
      {"map0_s00", 0, 4, 4, 64, 51, 0, -1},  {"map0_s00", 0, 5, 18, 64, 39, 0, -1},
      {"map0_s00", 0, 6, 33, 64, 35, 0, 2},  {"map0_s00", 0, 7, 33, 66, 35, 0, 2},
      {"map0_s00", 0, 8, 9, 0, 29, 1, 4},    {"map0_s00", 0, 9, 19, 0, 39, 3, 2},
      {"map0_s00", 0, 10, 33, 67, 35, 0, 2}, {"map0_s00", 0, 11, 33, 65, 35, 0, 2},
      {"map0_s00", 0, 12, 3, 0, 47, 1, -1},  {"map0_s00", 0, 200, 3, 0, 47, 1, -1},
      {"map0_s01", 1, 13, 46, 0, 5, 2, 2},   {"map0_s01", 0, 13, 18, 0, 39, 2, -1},
      {"map0_s01", 1, 12, 1, 0, 0, 4, 3},
  };
  for (const Case& c : cases) {
    cr::Bench b(setup(0, c.map));
    // The save's map number is separate from the loaded map: both step 13 rows load map0_s01, yet
    // 1 leads to state 46 and 0 to state 18.
    b.world().save.map = c.save_map;
    const std::size_t j = b.spawn(SKRELL, c.step, {96000, 0, 150000, 0});
    const std::int32_t p = slot(b, j).spawn_point;
    // state_step is both input and output: it holds the start step going in and the first step of
    // the new state coming out, as with 6 turning into 64.
    slot(b, j).state_step = c.step;
    cafe::start(b.world(), j);
    const Character& s = slot(b, j);
    const std::string what = std::string(c.map) + " step " + std::to_string(c.step);
    EXPECT_EQ(s.control_state, c.state) << what;
    EXPECT_EQ(s.state_step, c.state_step) << what;
    // State 1 has no status to compare; the 0 in its row is only a filler.
    if (c.state != 1) {
      EXPECT_EQ(s.anim.status, c.status) << what;
    }
    EXPECT_EQ(fields(b, j).variant, c.variant) << what;
    const std::int32_t intent = c.intent >= 0 ? c.intent : p % 3 == 1 ? 1 : p % 3 == 2 ? 2 : 0;
    EXPECT_EQ(fields(b, j).intent, intent) << what;
    EXPECT_EQ(fields(b, j).flags, c.state == 1 ? 0x10000u : 0u) << what;
  }
}

TEST(Start, HealthByKindDifficultyAndStartStep) {
  struct Case {
    std::int32_t kind, difficulty;
    std::uint8_t step;
  };
  for (const Case c : {Case{2, 0, 4}, Case{3, 0, 4}, Case{2, -1, 4}, Case{2, 1, 4}, Case{2, 0, 9}, Case{3, 1, 10}}) {
    cr::Bench b(setup(c.difficulty));
    b.put_corve({96000, 0, 400000, 0});
    const std::size_t j = b.spawn(c.kind, c.step, {96000, 0, 150000, 0});
    // The generator's state is copied after the spawn and before update, and the copy alone is
    // advanced. The prediction therefore holds only while the health rolls are the first draws
    // update makes; a draw put in ahead of them shifts every expected value.
    std::uint32_t x = b.world().random.state;
    const auto next12 = [&] {
      x = maths::step_random(x);
      return static_cast<std::int32_t>(((x >> 20) ^ (x >> 19)) & 0xFFF);
    };
    // A roll of 0 to 4095 is scaled by kind and added to 0x17C000, which is 380.0. The second roll
    // is drawn only when the difficulty is not 0.
    std::int32_t h = next12() * (c.kind == 3 ? 300 : 100) + 0x17C000;
    if (c.difficulty < 0) h -= next12() * 100;
    if (c.difficulty > 0) h += next12() * 100;
    // The start step scales the total after both rolls. With rolls of 0, step 10 would turn
    // 1556480 into 1167360.
    if (c.step == 9) h *= 4;
    if (c.step == 10) h -= h / 4;
    update(b.world(), nullptr, j);
    EXPECT_EQ(slot(b, j).health, h) << c.kind << " " << c.difficulty << " " << int{c.step};
  }
}

TEST(Start, ChoiceAndIntentFollowTheSpawnPointsRemainders) {
  // C++ remainders keep the sign, so -1 leaves -1 for both 2 and 3, matches neither 1 nor 2, and
  // gets choice 1 and intent 0. Point 5 leaves 1 and 2: choice 0, intent 2.
  for (const std::int32_t p : {-1, 0, 1, 2, 4, 5}) {
    cr::Bench b(setup());
    b.put_corve({96000, 0, 400000, 0});
    const std::size_t j = b.spawn(SKRELL, 4, {96000, 0, 150000, 0});
    slot(b, j).spawn_point = p;
    cafe::start(b.world(), j);
    EXPECT_EQ(fields(b, j).choice, p % 2 == 1 ? 0 : 1) << p;
    EXPECT_EQ(fields(b, j).intent, p % 3 == 1 ? 1 : p % 3 == 2 ? 2 : 0) << p;
  }
}

// ---- sounds ---------------------------------------------------------------------------------

TEST(Sounds, DeathCryWinsAndQuietDropsTheCries) {
  struct Case {
    std::uint32_t flags;
    std::int32_t health;
    std::vector<std::uint16_t> want, not_want;
  };
  // 0x48 is bits 3 and 6, so both sounds are asked for and health decides between them. Bit 28
  // (0x10000000) is the quiet bit and bit 16 (0x10000) the scene's hold.
  const Case cases[] = {
      {0x48, 0, {S6}, {S3}},                  // killed: only the death sound
      {0x48, 4096, {S3}, {S6}},               // alive: only the struck sound
      {0x10000003u | 0x7C, 4096, {S0, S1}, {S2, S3, S4, S5, S6}},  // quiet
      {0x30, 4096, {S4, S5}, {}},
      {0x10000u | 0x30, 4096, {}, {S4, S5}},  // held by a scene: nothing
  };
  for (const Case& c : cases) {
    cr::Bench b(setup());
    const std::size_t j = b.spawn(SKRELL, 1, {96000, 0, 150000, 0});
    // Gets the start over with, since that sets flags and health itself and would wipe out the
    // case's values.
    b.step(2);
    fields(b, j).flags = c.flags;
    slot(b, j).health = c.health;
    b.step(2);
    for (auto n : c.want) EXPECT_TRUE(played(b, n)) << std::hex << c.flags << std::dec << " " << n;
    for (auto n : c.not_want) EXPECT_FALSE(played(b, n)) << std::hex << c.flags << std::dec << " " << n;
  }
}

TEST(Sounds, ATableLongerThanNineNeverSoundsThePoseBits) {
  cr::Setup s = setup();
  s.data = [](data::GameData& d) {
    // Assigning data replaces the filler that setup put there, so skrell_data has to run first to
    // supply the table extended here.
    skrell_data(d);
    auto& t = *d.maps.maps[0].air_skrell;
    // Gives all 32 flag bits an entry. Without a limit at nine, bit 18, for one, would play
    // FIRST_SOUND + 18.
    for (std::uint16_t i = 9; i < 32; ++i) t.sounds.push_back({static_cast<std::uint16_t>(FIRST_SOUND + i), 128});
  };
  cr::Bench b(s);
  b.put_corve({96000, 0, 400000, 0});
  b.spawn(SKRELL, 4, {96000, 0, 150000, 0});
  for (int i = 0; i < 6; ++i) {
    b.step(2);
    for (auto n : b.sounds()) EXPECT_LT(n, FIRST_SOUND + 9) << n;
  }
}

// ---- the ground cache ----------------------------------------------------------------------

TEST(Ground, OnePointCacheAndTheHollowMaps) {
  struct Case {
    std::int32_t save_map;
    std::int32_t x, z;
    std::int32_t kind, height;
  };
  const Case cases[] = {
      {0, 96000, 150000, -1, 0},            // a floor: its own kind at 0
      {0, 20000, 140000, 12, 0x8000},       // the hole
      {33, 20000, 140000, 7, 0x4000},
      {0, 5000000, 5000000, 0, 0x8000},     // no floor
      {33, 5000000, 5000000, 7, 0x4000},
      {30, 5000000, 0, 7, 0x4000},          // z below 1
      {30, 5000000, 5000000, 0, 0x8000},
  };
  for (const Case& c : cases) {
    cr::Bench b(setup());
    b.world().save.map = c.save_map;
    // Asked at the same point, the kind and the height share one probe in the world's map.
    const std::int32_t k = ground_kind(b.world(), c.x, c.z);
    const std::int32_t h = ground_height(b.world(), c.x, c.z);
    if (c.kind >= 0) {
      EXPECT_EQ(k, c.kind) << c.save_map << " " << c.x;
    } else {
      EXPECT_NE(k, 0);
    }
    EXPECT_EQ(h, c.height) << c.save_map << " " << c.x;
    EXPECT_EQ(b.world().map.probe.x, c.x);
    // A second question of the point is answered from the cache.
    b.world().map.probe.height = 12345;
    // 12345 is no height from the table, so it can only come from the probe.
    EXPECT_EQ(ground_height(b.world(), c.x, c.z), 12345);
  }
}

// ---- a map without the tables ----------------------------------------------------------

TEST(Tables, WithoutThemTheSlotIsUntouched) {
  cr::Setup s = setup();
  s.data = [](data::GameData& d) {
    skrell_data(d);
    d.maps.maps[0].air_skrell.reset();
  };
  cr::Bench b(s);
  const std::size_t j = b.spawn(SKRELL, 4, {96000, 0, 150000, 0});
  b.step(2);
  // A copy, not a reference, or the comparison below would hold the slot against itself.
  const Character before = slot(b, j);
  for (int i = 0; i < 5; ++i) b.step(2);
  EXPECT_EQ(slot(b, j), before);
}

TEST(Smoke, ThreeHundredStepsOfWatchingNeverStopTheGame) {
  cr::Bench b(setup());
  // 2048 is half of a 4096 turn, so it faces -z, toward the player.
  const std::size_t j = b.spawn(SKRELL, 1, {96000, 0, 150000, 2048});
  for (int i = 0; i < 300; ++i) b.step(2);
  EXPECT_FALSE(b.world().stopped);
  EXPECT_EQ(slot(b, j).control_state, 3);  // intent 0: it keeps watching what it sees
}

}  // namespace
}  // namespace game::chars::air_skrell::mod_test
