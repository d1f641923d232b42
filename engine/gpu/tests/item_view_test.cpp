#include "engine/gpu/src/item_view.hpp"

#include <gtest/gtest.h>

namespace {

TEST(ItemView, TheLensOfAFourByThreeScreenAndAnother) {
  const auto four_three = gpu::item_view::lens(300, 320, 240, 640, 480);
  ASSERT_TRUE(four_three);
  EXPECT_FLOAT_EQ((*four_three)[1], 2 * 300.0f / 240);
  EXPECT_FLOAT_EQ((*four_three)[0], 0.75f * (*four_three)[1]);
  EXPECT_EQ((*four_three)[2], 0.05f);
  // 320 × 224: (224 << 14) / 320 = 11468, / 3 = 3822 whole.
  const auto wide = gpu::item_view::lens(300, 320, 224, 1000, 700);
  ASSERT_TRUE(wide);
  EXPECT_FLOAT_EQ((*wide)[1], 2 * 300.0f * (3822.0f / 4096) / 224);
  EXPECT_NEAR((*wide)[0], 0.75f * (*wide)[1], 1e-6);
}

TEST(ItemView, NoLensWithoutSizesAboveZero) {
  const struct {
    float d, w, h, sw, sh;
  } cases[] = {{0, 320, 240, 640, 480}, {300, 0, 240, 640, 480}, {300, 320, 0, 640, 480}, {300, 320, 240, 0, 480},
               {300, 320, 240, 640, 0}, {300, 0.5f, 240, 640, 480}, {300, 320, 0.9f, 640, 480}, {-1, 320, 240, 640, 480}};
  for (const auto& c : cases) EXPECT_FALSE(gpu::item_view::lens(c.d, c.w, c.h, c.sw, c.sh)) << c.d << " " << c.w << " " << c.h;
  EXPECT_TRUE(gpu::item_view::lens(300, 1, 1, 1, 1));
}

}  // namespace
