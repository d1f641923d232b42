#include "engine/gpu/src/renderer/scene.hpp"
#include "engine/gpu/src/renderer/output.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace gpu::renderer;

TEST(SceneWrites, ConsoleDotEqualsItsTable) {
  const int table[4][4] = {{-4, 0, -3, 1}, {2, -2, 3, -1}, {-3, 1, -4, 0}, {3, -1, 2, -2}};
  for (std::uint32_t y = 0; y < 8; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) EXPECT_EQ(console_dot(x, y), table[y & 3][x & 3]) << x << "," << y;
  }
}

TEST(SceneWrites, TheWriteRule) {
  struct Row {
    float v;
    bool dithered;
    int want;
  };
  const int white_lit = lit_texel(texel_5bit(255), 128);  // a texel of 31 steps unchanged
  const Row rows[] = {
      {static_cast<float>(white_lit), false, 248}, {static_cast<float>(white_lit), true, 244},
      {2, true, 0},  {4, true, 0},   {5, true, 1},      {255, false, 248}, {255, true, 248},
      {252, true, 248}, {251, true, 247}, {7.9f, false, 0}, {8, false, 8},   {15.99f, false, 8},
  };
  EXPECT_EQ(white_lit, 248);
  for (const auto& r : rows) EXPECT_EQ(laid(std::floor(r.v), r.dithered), static_cast<float>(r.want)) << r.v << " " << r.dithered;
}

TEST(SceneWrites, AddAQuarter) {
  const std::pair<int, int> rows[] = {{248, 59}, {12, 0}, {11, 0}, {16, 1}, {15, 0}, {0, 0}};
  for (const auto& [value, want] : rows) EXPECT_EQ(quarter_of(value), want) << value;
}

TEST(SceneWrites, ConsoleDitherAndTexels) {
  EXPECT_EQ(console_dither(3, 0, 0), 0);    // 3 − 4 is below 0
  EXPECT_EQ(console_dither(13, 2, 1), 16);  // 13 + 3
  EXPECT_EQ(console_dither(252, 2, 1), 248);
  EXPECT_EQ(console_dither(8, 0, 0), 0);
  EXPECT_EQ(console_dither(8, 1, 0), 8);
  EXPECT_EQ(texel_5bit(7), 0);
  EXPECT_EQ(texel_5bit(8), 8);
  EXPECT_EQ(lit_texel(248, 255), 255);
  EXPECT_EQ(lit_texel(100, 64), 50);
}

}  // namespace
