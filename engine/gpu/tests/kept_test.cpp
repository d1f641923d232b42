/*
 * Checks a picture that is kept in one step and laid over the scene in a later one. The first two
 * tests cover the plain sums: the share as a fraction, and the scale and offset between two
 * rectangles. The tests on the card then run both steps through Kept::step, refill the scene
 * between them, and compare the pixels with those sums. The keeping step has to be submitted
 * before the refill, or the later picture would be the one kept.
 */
#include "engine/gpu/src/kept.hpp"

#include <gtest/gtest.h>

#include "engine/gpu/tests/held.hpp"

namespace engine_gpu_kept_test {
namespace {

using namespace gpu_backend;
using gpu::testing::FloatPicture;
using gpu::testing::Texel;

TEST(Kept, ShareOf128) {
  // The share is counted in 128ths and held at 1, so 64 gives 0.5 and everything from 128 to 255
  // gives 1. These fractions are exact in a float, which allows the equality check.
  const struct {
    std::uint8_t share;
    float value;
  } cases[] = {{0, 0}, {64, 0.5f}, {127, 127.0f / 128}, {128, 1}, {129, 1}, {200, 1}, {255, 1}};
  for (const auto& c : cases) EXPECT_EQ(gpu::kept::share_of(c.share), c.value) << int(c.share);
}

TEST(Kept, PlacingFollowsThePictureRectangle) {
  const auto same = gpu::kept::placing_of({10, 20, 300, 200}, {10, 20, 300, 200});
  EXPECT_EQ(same.scale, (std::array<float, 2>{1, 1}));
  EXPECT_EQ(same.offset, (std::array<float, 2>{0, 0}));
  // The kept rectangle comes first and the present one second. Scale is kept size over present
  // size, 300 / 600 = 0.5, and offset is the kept corner less the present corner times scale, 10 -
  // 0 × 0.5 = 10.
  const auto moved = gpu::kept::placing_of({10, 20, 300, 200}, {0, 0, 600, 400});
  EXPECT_EQ(moved.scale, (std::array<float, 2>{0.5f, 0.5f}));
  EXPECT_EQ(moved.offset, (std::array<float, 2>{10, 20}));
  // A present side of 0 counts as 1, which avoids dividing by zero: scale 8 / 1 = 8, offset 0 - 4
  // × 8 = -32.
  const auto empty = gpu::kept::placing_of({0, 0, 8, 8}, {4, 4, 0, 0});
  EXPECT_EQ(empty.scale, (std::array<float, 2>{8, 8}));
  EXPECT_EQ(empty.offset, (std::array<float, 2>{-32, -32}));
}

class KeptOnCard : public gpu::testing::GpuTest {};

TEST_F(KeptOnCard, KeptThenLaidAtItsShare) {
  constexpr std::uint32_t W = 4, H = 2;
  std::vector<Texel> first, later;
  for (std::uint32_t i = 0; i < W * H; ++i) {
    first.push_back({i / 8.0f, 1.0f - i / 8.0f, 0.25f, 0.5f});
    later.push_back({0.75f, i / 16.0f, 0.0f, 1.0f});
  }
  const std::array<float, 4> rect{0, 0, W, H};
  for (const std::uint8_t share : {std::uint8_t{200}, std::uint8_t{64}, std::uint8_t{0}}) {
    FloatPicture scene = FloatPicture::make(gpu(), W, H, first);
    // Made anew for each share, so that the first step below really has nothing kept.
    auto kept = gpu::kept::Kept::make(gpu().device);
    // Laying before anything was kept draws nothing.
    CommandEncoder e0 = gpu().device.create_command_encoder("test");
    EXPECT_FALSE(kept.step(gpu().device, gpu().queue, e0, scene.texture, scene.view, W, H, rect, {1, share}));
    // This step keeps the scene and lays nothing, so it too returns false.
    EXPECT_FALSE(kept.step(gpu().device, gpu().queue, e0, scene.texture, scene.view, W, H, rect, {0, 0}));
    gpu().queue.submit({e0.finish()});
    scene.fill(gpu(), later);
    CommandEncoder e1 = gpu().device.create_command_encoder("test");
    // Laying returns true even at share 0, where the scene's colours stay as they were.
    EXPECT_TRUE(kept.step(gpu().device, gpu().queue, e1, scene.texture, scene.view, W, H, rect, {1, share}));
    gpu().queue.submit({e1.finish()});
    const auto got = scene.read(gpu());
    const float s = gpu::kept::share_of(share);
    for (std::uint32_t i = 0; i < W * H; ++i) {
      const Texel a = gpu::testing::as_held(first[i]), b = gpu::testing::as_held(later[i]);
      // At share 64 the first texel's red is 0 × 0.5 + 0.75 × 0.5 = 0.375.
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[i][k], a[k] * s + b[k] * (1 - s), 1.0f / 512) << i << " " << int(share);
      EXPECT_EQ(got[i][3], b[3]);  // the step's alpha kept
    }
  }
}

// A kept picture read through a moved rectangle: the scale and offset pick its texels.
TEST_F(KeptOnCard, AMovedRectangleReadsThroughThePlacing) {
  constexpr std::uint32_t W = 4, H = 4;
  std::vector<Texel> first, later(W * H, Texel{0, 0, 0, 1});
  for (std::uint32_t i = 0; i < W * H; ++i) first.push_back({i / 16.0f, 0, 0, 1});
  FloatPicture scene = FloatPicture::make(gpu(), W, H, first);
  auto kept = gpu::kept::Kept::make(gpu().device);
  CommandEncoder e0 = gpu().device.create_command_encoder("test");
  kept.step(gpu().device, gpu().queue, e0, scene.texture, scene.view, W, H, {2, 2, 2, 2}, {0, 0});
  gpu().queue.submit({e0.finish()});
  scene.fill(gpu(), later);
  CommandEncoder e1 = gpu().device.create_command_encoder("test");
  // Share 128 lays the kept picture at full strength, so none of the black refill may remain in
  // the red channel.
  kept.step(gpu().device, gpu().queue, e1, scene.texture, scene.view, W, H, {0, 0, 4, 4}, {1, 128});
  gpu().queue.submit({e1.finish()});
  const auto got = scene.read(gpu());
  for (std::uint32_t y = 0; y < H; ++y)
    for (std::uint32_t x = 0; x < W; ++x) {
      // scale ½, offset (2, 2): pixel centre x + ½ reads ⌊(x + ½)/2 + 2⌋.
      const std::uint32_t kx = std::min<std::uint32_t>((2 * x + 1) / 4 + 2, W - 1);
      const std::uint32_t ky = std::min<std::uint32_t>((2 * y + 1) / 4 + 2, H - 1);
      EXPECT_NEAR(got[y * W + x][0], gpu::testing::as_held(first[ky * W + kx])[0], 1e-6) << x << "," << y;
    }
}

}  // namespace
}  // namespace engine_gpu_kept_test
