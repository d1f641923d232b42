#include <gtest/gtest.h>

#include "game/src/chars/air_skrell/mod.hpp"
#include "game/src/map.hpp"
#include "game/tests/chars/air_skrell/skrell_bench.hpp"

namespace game::chars::air_skrell::senses_test {
namespace {

using namespace testing;

struct Senses : ::testing::Test {
  cr::Bench b{setup()};
  std::size_t j = 0;
  const records::maps::AirSkrellTables& tables() { return *b.world().data->map(b.world().map.name)->air_skrell; }
  void SetUp() override {
    j = b.spawn(SKRELL, 1, {96000, 0, 150000, 2048});  // facing the player, 30000 away
    b.step(2);
  }
  std::uint32_t sense_at(std::int32_t z) {
    slot(b, j).position = {96000, 0, z};
    b.world().corve.noise = 0;
    senses::sense(b.world(), tables(), j);
    return b.world().chars.air_skrells.sensed;
  }
};

TEST_F(Senses, TheLightByteChoosesTheSightRow) {
  // Row 3 reaches 0x4000, row 2 0x6000: the player 20480 ahead.
  struct Case {
    std::uint8_t light;
    bool seen;
  };
  for (const Case c : {Case{2, false}, Case{3, true}}) {
    b.world().map.light_on = c.light;
    EXPECT_EQ(sense_at(120000 + 20480) & 4, c.seen ? 4u : 0u) << int{c.light};
  }
}

TEST_F(Senses, SightReachesExactlyItsRangeAndArc) {
  b.world().map.light_on = 0;
  fields(b, j).flags = 1u << 18;  // on foot: row 0, 0xA000 and 682
  EXPECT_EQ(sense_at(120000 + 0xA000 - 64) & 4, 4u);
  EXPECT_EQ(sense_at(120000 + 0xA000 + 4096) & 4, 0u);
  // Turned away beyond its half arc.
  slot(b, j).rotation[1] = 2048 + 700;
  slot(b, j).position = {96000, 0, 130000};
  senses::sense(b.world(), tables(), j);
  EXPECT_EQ(b.world().chars.air_skrells.sensed & 4, 0u);
}

TEST_F(Senses, NoNoiseIsNeverHeard) {
  b.world().map.light_on = 0;
  sense_at(125000);
  EXPECT_EQ(b.world().chars.air_skrells.sensed & 1, 0u);
  EXPECT_EQ(b.world().chars.air_skrells.corve_noise, 0);
}

TEST_F(Senses, AllThreeAndTheHeadTargetIsThePlayersHead) {
  auto& w = b.world();
  w.map.light_on = 0;
  slot(b, j).position = {96000, 0, 128192};
  fields(b, j).flags = 1u << 18;
  w.corve.noise = 255;
  w.corve.angles[1] = 0;  // facing the Skrell
  senses::sense(w, tables(), j);
  EXPECT_EQ(w.chars.air_skrells.sensed, 7u);
  EXPECT_EQ(fields(b, j).head_target, (Point{w.corve.x, w.corve.y + w.corve.shape.values[0], w.corve.z}));
  EXPECT_EQ(w.chars.air_skrells.corve_noise, 255 * 256);
}

// Hearing: the reach is (radius + 0, 2048 or 4096 by the difficulty) times
// the noise, about the drawing's centre (here 2048 before it); the row is 2
// in the stances of flag bits 19 and 20, 0 in statuses 26 to 29, else 1
// (the bench's radii 8192, 12288 and 16384). A noise of 64 makes the reach
// (radius + bonus) × 4.
TEST(Hearing, TheReachByDifficultyStanceAndStatus) {
  struct Case {
    std::int32_t difficulty;
    std::uint8_t status;
    bool stance_19;
    std::int32_t from_centre;
    bool heard;
  };
  const Case cases[] = {
      {1, 25, false, 65536, true},  {1, 25, false, 65537, false}, {0, 25, false, 57344, true},
      {0, 25, false, 57345, false}, {-1, 25, false, 49152, true}, {-1, 25, false, 49153, false},
      {1, 26, false, 49152, true},  {1, 26, false, 49153, false}, {1, 29, false, 49153, false},
      {1, 29, false, 49152, true},  {1, 30, false, 65536, true},  {1, 30, false, 65537, false},
      {1, 25, true, 81920, true},   {1, 25, true, 81921, false},
  };
  for (const Case& c : cases) {
    cr::Bench b{setup(c.difficulty)};
    const std::size_t j = b.spawn(SKRELL, 1, {96000, 0, 150000, 2048});
    b.step(2);
    auto& w = b.world();
    auto& sl = slot(b, j);
    sl.position = {96000, 0, 150000};
    sl.rotation[1] = 2048;  // facing -z: the centre lies `ahead` toward -z
    sl.anim.status = c.status;
    fields(b, j).flags = c.stance_19 ? 1u << 19 : 0u;
    constexpr std::int32_t ahead = 2048;  // choice 0, intent 0: drawing row 1
    w.corve.x = 96000;
    w.corve.z = 150000 - ahead - c.from_centre;
    w.corve.noise = 64;
    senses::sense(w, *w.data->map(w.map.name)->air_skrell, j);
    EXPECT_EQ(w.chars.air_skrells.sensed & 1, c.heard ? 1u : 0u)
        << c.difficulty << " " << int{c.status} << " " << c.stance_19 << " " << c.from_centre;
  }
}

}  // namespace
}  // namespace game::chars::air_skrell::senses_test
