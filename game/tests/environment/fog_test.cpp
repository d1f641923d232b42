#include "game/src/environment/fog.hpp"

#include <gtest/gtest.h>

namespace game_environment_fog_test {
namespace {

using game::environment::fog::Fog;

// A straight curve: 16 per point, 0 at the eye to 256 at the fog distance.
std::array<std::int32_t, 17> straight() {
  std::array<std::int32_t, 17> c{};
  for (std::size_t i = 0; i < c.size(); ++i) c[i] = static_cast<std::int32_t>(16 * i);
  return c;
}

TEST(environment_fog, a_fog_distance_below_16_is_full_fog_past_the_first_entry) {
  for (const std::int32_t distance : {15, 0, -100}) {
    Fog f;
    auto curve = straight();
    curve[0] = 300;
    f.make(distance, curve);
    EXPECT_EQ(f.table[0], 255) << distance;
    for (std::size_t i = 1; i < f.table.size(); ++i) ASSERT_EQ(f.table[i], 255) << distance << " " << i;
  }
  Fog f;
  auto curve = straight();
  curve[0] = 40;
  f.make(15, curve);
  EXPECT_EQ(f.table[0], 40);
  EXPECT_EQ(f.shift, 0);
  // At 16 the table is the curve over one unit.
  f.make(16, curve);
  EXPECT_EQ(f.distance, 1);
  EXPECT_EQ(f.table[0], 40);
  EXPECT_EQ(f.table[127], 254);  // x = 4064: 240 + 16·224/256
}

TEST(environment_fog, the_table_follows_the_curve_points_and_the_near_pieces) {
  Fog f;
  f.make(4096 * 16, straight());
  EXPECT_EQ(f.distance, 4096);
  EXPECT_EQ(f.distance_beyond, 4096 + 256);
  EXPECT_EQ(f.shift, 12);
  // Step 32 per entry: x = 0, 32, 64, 96 follow the first piece toward
  // curve[1], 128 .. 224 the second (from curve[0] = 0), then the points.
  const std::uint8_t want[] = {0, 4, 8, 12, 0, 0, 0, 0, 16, 18, 20, 22, 24};
  for (std::size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(f.table[i], want[i]) << i;
  EXPECT_EQ(f.table[127], 254);
  EXPECT_EQ(f.table[120], (16 * 15) + 0);
}

TEST(environment_fog, a_table_shorter_than_128_entries_ends_in_full_fog) {
  Fog f;
  f.make(3000 * 16, straight());
  EXPECT_EQ(f.shift, 12);
  // Step 131072 / 3000 = 43: entry 95 is x = 4085, entry 96 reaches 4096.
  EXPECT_EQ(f.table[95], 255);
  EXPECT_EQ(f.table[94], std::min(255, 16 * (94 * 43 >> 8) + ((16 * ((94 * 43) & 255)) >> 8)));
  EXPECT_EQ(f.table[96], 255);
}

TEST(environment_fog, the_fog_at_the_reach_reads_the_table_between_entries) {
  Fog f;
  f.make(4096 * 16, straight());  // 32 depth units per entry
  struct Case {
    std::int32_t reach, at;
  };
  const Case cases[] = {{0, 4096},           {256 * 16, 4096 - 256},      {264 * 16, 4096 - 256 - 8},
                        {-100 * 16, 4096},   {128 * 32 * 16, 0},          {127 * 32 * 16, 4096 - 16 * 254}};
  for (const Case& c : cases) {
    f.measure_reach(c.reach);
    EXPECT_EQ(f.at_reach, c.at) << c.reach;
  }
  Fog small;
  small.make(100, straight());  // 2^shift below 128: no depth per entry
  small.measure_reach(50);
  EXPECT_EQ(small.at_reach, 4096);
}

TEST(environment_fog, colours_fade_into_the_fog_by_depth) {
  Fog f;
  f.shift = 12;
  f.table.fill(0);
  f.table[64] = 128;
  f.colour = {200, 100, 50};
  struct Case {
    std::int32_t depth, reach;
    std::uint64_t want;
  };
  const Case cases[] = {
      {0, 0, 0xFF8000000000ull},           // clear: the colour, no fog
      {-50000, 0, 0xFF8000000000ull},      // behind the eye: the nearest entry
      {0, 4096, 0xFF8000C86432ull},        // the fog's own colour where the light ends
      {32768, 0, 0x7F4000643219ull},       // half fog
      {65536, 0, 0x000000C76331ull},       // past the table: full fog
  };
  for (const Case& c : cases) {
    f.at_reach = c.reach;
    EXPECT_EQ(f.colours(128, c.depth, 0xFF8000), c.want) << std::hex << c.depth;
  }
}

}  // namespace
}  // namespace game_environment_fog_test
