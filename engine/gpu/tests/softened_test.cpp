/*
 * Checks the four-neighbour average, first the distance it reaches for a given picture width and
 * then its result on the card. The card test runs one step on a 5 × 3 picture, reads it back and
 * compares each texel with the same average worked out on the CPU.
 */
#include "engine/gpu/src/softened.hpp"

#include <gtest/gtest.h>

#include "engine/gpu/tests/held.hpp"

namespace engine_gpu_softened_test {
namespace {

using namespace gpu_backend;
using gpu::testing::FloatPicture;
using gpu::testing::Texel;

TEST(Softened, OneGamePixelByThePictureWidth) {
  const struct {
    float width;
    // The pairs 800 and 799, and 480 and 479, stand on both sides of a change. The results fit
    // width / 320 rounded to the nearest whole number, at least 1: 800 / 320 is 2.5 and gives 3.
    std::int32_t pixel;
  } cases[] = {{1280, 4}, {960, 3}, {800, 3}, {799, 2}, {480, 2}, {479, 1}, {320, 1}, {100, 1}, {0, 1}};
  for (const auto& c : cases) EXPECT_EQ(gpu::softened::pixel_of(c.width), c.pixel) << c.width;
}

class SoftenedOnCard : public gpu::testing::GpuTest {};

// The four texels a pixel away, each held to the picture, averaged; alpha kept.
TEST_F(SoftenedOnCard, TheAverageOfTheFourNeighboursHeldToThePicture) {
  constexpr std::uint32_t W = 5, H = 3;
  std::vector<Texel> texels;
  for (std::uint32_t i = 0; i < W * H; ++i)
    texels.push_back({static_cast<float>(i) / 16.0f, static_cast<float>(i % 3) / 4.0f, 0.5f, 0.25f * (i % 4)});
  for (const float picture_width : {640.0f, 320.0f}) {
    const std::int32_t p = gpu::softened::pixel_of(picture_width);
    // The step writes its result into this same picture, so each width needs a fresh one.
    FloatPicture scene = FloatPicture::make(gpu(), W, H, texels);
    auto s = gpu::softened::Softened::make(gpu().device);
    CommandEncoder e = gpu().device.create_command_encoder("test");
    s.step(gpu().device, gpu().queue, e, scene.texture, scene.view, W, H, picture_width);
    gpu().queue.submit({e.finish()});
    const auto got = scene.read(gpu());
    const auto at = [&](int x, int y) {
      x = std::clamp(x, 0, static_cast<int>(W) - 1);
      y = std::clamp(y, 0, static_cast<int>(H) - 1);
      return gpu::testing::as_held(texels[y * W + x]);
    };
    for (int y = 0; y < static_cast<int>(H); ++y)
      for (int x = 0; x < static_cast<int>(W); ++x) {
        for (int k = 0; k < 3; ++k) {
          // For x 0, y 0 and p 1 the left and upper neighbours are held to texel 0, the others are
          // texels 1 and 5: red is (0 + 1/16 + 0 + 5/16) / 4 = 0.09375.
          const float want = (at(x - p, y)[k] + at(x + p, y)[k] + at(x, y - p)[k] + at(x, y + p)[k]) / 4.0f;
          EXPECT_NEAR(got[y * W + x][k], want, 1.0f / 1024) << x << "," << y << " p " << p;
        }
        EXPECT_EQ(got[y * W + x][3], at(x, y)[3]);
      }
  }
}

}  // namespace
}  // namespace engine_gpu_softened_test
