#include <gtest/gtest.h>

#include <cstdlib>

#include "game/src/effects/particles.hpp"
#include "game/src/effects/snow_maps.hpp"

namespace game_effects_snow_maps_test {
namespace {

namespace fx = game::effects;
namespace sm = game::effects::snow_maps;

TEST(snow_maps, snow_map_numbers_by_exact_name) {
  struct Case {
    const char* name;
    std::int32_t index;
  };
  const Case cases[] = {{"map0_s00", 0}, {"map1_s02", 4}, {"map5_s00", 16}, {"map7_s03", 21},
                        {"map7_s0", -1}, {"map7_s033", -1}, {"map9_s00", -1}, {"", -1}};
  for (const auto& c : cases) EXPECT_EQ(sm::SnowMap::of(c.name), c.index) << c.name;
  EXPECT_TRUE(sm::rain_only(16));
  EXPECT_FALSE(sm::rain_only(21));  // 21 is in no class: it has snow
  EXPECT_FALSE(sm::rain_map(21));
  EXPECT_TRUE(sm::rain_map(19) && !sm::rain_only(19));
  EXPECT_EQ(sm::pool_size(21), 450u);
  EXPECT_EQ(sm::pool_size(20), 300u);
}

TEST(snow_maps, the_keep_out_rule_mirrors_covered_flakes_and_the_roof_lowers_its_line) {
  fx::particles::Particles p;
  p.snow_map = 1;
  p.keep_out_kind = 1;
  p.keep_out[0] = {-0x4CC, 0, 0x113000};
  p.keep_out[1] = {-0x4CC, 0, 0x109000};
  p.keep_out[2] = {-1, 0, 0};
  p.centre_x = 0;
  p.centre_z = 0x10E000;
  struct Case {
    std::int32_t x, z, want_x;
  };
  // Segment x = -0x4CC from z 0x113000 down to 0x109000: the side of larger x is covered.
  const Case cases[] = {{0x100, 0, -0x4CC - (0x100 + 0x4CC)}, {-0x1000, 0, -0x1000}, {-0x4CC, 0, -0x4CC}};
  for (const auto& c : cases) {
    std::int32_t x = c.x, z = c.z;
    sm::SnowMap::keep_flake_out(p, 0, -0x1000, x, z);
    EXPECT_EQ(x, c.want_x) << c.x;
    EXPECT_EQ(z, c.z);
  }
  // The roof rule on snow map 0: at or below the roof height the line is
  // z = A.z + y / 4 + 5120 across the segment's x.
  p.snow_map = 0;
  p.keep_out[0] = {-0x5000, -0x4800, 0xD3000};
  p.keep_out[1] = {0xF000, -0x4800, 0xD3000};
  p.centre_z = 0xD3000;
  struct Roof {
    std::int32_t y, want_z;
  };
  // Above the roof height the plain segment (z = 0xD3000); at or below it the
  // line 0xD3000 + y / 4 + 5120 lies further out.
  const Roof roofs[] = {{-0x5000, -0x1000}, {-0x4801, -0x1000}, {-0x4800, -0xC00}, {0, 0x1000}};
  for (const auto& c : roofs) {
    std::int32_t x = 0, z = 0x1000;
    sm::SnowMap::keep_flake_out(p, 0, c.y, x, z);
    EXPECT_EQ(z, c.want_z) << c.y;
    EXPECT_EQ(x, 0);
  }
  // A point of x -1 stops the rule.
  p.keep_out[0].x = -1;
  std::int32_t x = 0, z = 0x1000;
  sm::SnowMap::keep_flake_out(p, 0, -0x5000, x, z);
  EXPECT_EQ(z, 0x1000);
}

}  // namespace
}  // namespace game_effects_snow_maps_test
