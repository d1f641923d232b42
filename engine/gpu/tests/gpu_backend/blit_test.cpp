/*
 * Checks texture blits by their bytes: a small half-float picture is blitted into targets of other
 * formats, sizes and origins, and the targets are read back. blitted() does the whole way from
 * encoder to read-back, so most checks only compare bytes. Blits that must be refused are checked
 * through an error scope instead, opened before the commands are recorded and popped after they
 * are submitted.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/gpu/src/device.hpp"
#include "engine/gpu/src/gpu_backend.hpp"
#include "engine/gpu/tests/support.hpp"

namespace gpu_backend::blit_test {
namespace {

using gpu::testing::bytes_of;
using gpu::testing::half;

class Blit : public gpu::testing::GpuTest {};

// A 4 × 2 half-float picture: the top row black, mid grey, white and an
// over-white red; the bottom row pure blue, green, red and a half-clear grey.
Texture half_float_picture(gpu::device::Gpu& g) {
  // COPY_DST is for the write below, COPY_SRC for the blits made from the picture. The label is
  // part of the error text that the refusal test compares, so the two change together.
  Texture t = g.device.create_texture({"half floats", {4, 2, 1}, 1, 1, TextureDimension::d2,
                                       TextureFormat::rgba16float,
                                       TextureUsage::COPY_SRC | TextureUsage::COPY_DST | TextureUsage::RENDER_ATTACHMENT});
  const float texels[8][4] = {{0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 1}, {1, 1, 1, 1}, {4, 0, 0, 1},
                              {0, 0, 1, 1}, {0, 1, 0, 1},          {1, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 0.5f}};
  std::vector<std::uint16_t> halves;
  for (const auto& texel : texels)
    for (float c : texel) halves.push_back(half(c));
  // A texel is four halves of 2 bytes, so a row of four texels takes 4 * 8 = 32 bytes, and there
  // are two rows.
  g.queue.write_texture({t, 0, {}, TextureAspect::all}, bytes_of(halves), {0, 4 * 8, 2}, {4, 2, 1});
  return t;
}

// The default usage lets a target receive a blit and be read back; the refusal test passes others
// to take one of the two away. The label is part of the expected error text here too.
Texture target(gpu::device::Gpu& g, TextureFormat format, std::uint32_t width, std::uint32_t height,
               std::uint32_t usage = TextureUsage::COPY_SRC | TextureUsage::COPY_DST) {
  return g.device.create_texture({"target", {width, height, 1}, 1, 1, TextureDimension::d2, format, usage});
}

// Blits the whole of `from`, which must be 4 × 2 as that extent is fixed here, over the whole of a
// new target. The bytes come back four to a texel with no padding between rows, and the callers'
// indexing relies on that.
std::vector<std::uint8_t> blitted(gpu::device::Gpu& g, const Texture& from, TextureFormat format,
                                  std::uint32_t width, std::uint32_t height) {
  Texture to = target(g, format, width, height);
  CommandEncoder e = g.device.create_command_encoder("blit");
  e.blit_texture_to_texture({from, 0, {}, TextureAspect::all}, {4, 2, 1}, {to, 0, {}, TextureAspect::all},
                            {width, height, 1});
  g.queue.submit({e.finish()});
  auto back = gpu::device::read_texture(g, to, format, width, height);
  EXPECT_TRUE(back.came_back);
  return back.bytes;
}

TEST_F(Blit, HalfFloatsBecomeEightBitTexelsClampedAndInTheTargetsOrder) {
  auto& g = gpu();
  const Texture picture = half_float_picture(g);
  // Plain 8 bits: the values as they are, over-white clamped, 0.5 rounded either way.
  const auto plain = blitted(g, picture, TextureFormat::rgba8unorm, 4, 2);
  const std::vector<std::uint8_t> top = {0, 0, 0, 255, 0, 0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 255};
  // Bytes 4 to 7 are the mid grey and are left out, so their zeros in `top` are not compared: 0.5
  // * 255 is 127.5, which the next line allows to round up or down.
  for (std::size_t i : {0, 1, 2, 3, 8, 9, 10, 11, 12, 13, 14, 15}) EXPECT_EQ(plain[i], top[i]) << i;
  for (std::size_t i : {4, 5, 6}) EXPECT_NEAR(plain[i], 128, 1) << i;
  // The second row starts at byte 4 * 4 = 16; its first three texels end before byte 28, and byte
  // 31 is the alpha of the last one.
  EXPECT_EQ(std::vector<std::uint8_t>(plain.begin() + 16, plain.begin() + 28),
            (std::vector<std::uint8_t>{0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255}));
  EXPECT_NEAR(plain[31], 128, 1);  // alpha is never encoded

  // Blue, green, red, alpha order: the channels swap places.
  const auto swapped = blitted(g, picture, TextureFormat::bgra8unorm, 4, 2);
  EXPECT_EQ(std::vector<std::uint8_t>(swapped.begin() + 16, swapped.begin() + 28),
            (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255}));

  // An sRGB target encodes linear values: 0.5 becomes 188, alpha stays linear.
  const auto encoded = blitted(g, picture, TextureFormat::bgra8unorm_srgb, 4, 2);
  // The sRGB curve takes 0.5 to 1.055 * 0.5^(1 / 2.4) - 0.055, about 0.735, and that times 255 is
  // about 187.5.
  for (std::size_t i : {4, 5, 6}) EXPECT_NEAR(encoded[i], 188, 1) << i;
  EXPECT_EQ(encoded[7], 255);
  // The half-clear alpha would also be near 188 if it went through the curve.
  EXPECT_NEAR(encoded[31], 128, 1);
  EXPECT_EQ(encoded[8], 255);
}

TEST_F(Blit, AnotherSizeIsScaledAndARegionLandsWhereAsked) {
  auto& g = gpu();
  const Texture picture = half_float_picture(g);
  // Twice the size: each texel covers two by two, the corners keep their colours.
  const auto twice = blitted(g, picture, TextureFormat::rgba8unorm, 8, 4);
  // Gives the texel at column x of row y in the 8-wide result: (7, 0) starts at byte 28 and (0, 3)
  // at byte 96.
  auto at = [&](std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (y * 8 + x) * 4;
    return std::vector<std::uint8_t>(twice.begin() + i, twice.begin() + i + 4);
  };
  EXPECT_EQ(at(0, 0), (std::vector<std::uint8_t>{0, 0, 0, 255}));
  // This corner lies in the block of the over-white red, the next one in that of the blue, so a
  // flipped or turned picture would fail.
  EXPECT_EQ(at(7, 0), (std::vector<std::uint8_t>{255, 0, 0, 255}));
  EXPECT_EQ(at(0, 3), (std::vector<std::uint8_t>{0, 0, 255, 255}));

  // One texel of the source into the middle of a cleared target; the rest stays.
  Texture to = target(g, TextureFormat::rgba8unorm, 3, 3);
  CommandEncoder e = g.device.create_command_encoder("one texel");
  // Texel (1, 1) of the source is the pure green. It lands on (1, 1) of the 3 × 3 target, which is
  // texel 1 * 3 + 1 = 4 in the loop below.
  e.blit_texture_to_texture({picture, 0, {1, 1, 0}, TextureAspect::all}, {1, 1, 1},
                            {to, 0, {1, 1, 0}, TextureAspect::all}, {1, 1, 1});
  g.queue.submit({e.finish()});
  auto back = gpu::device::read_texture(g, to, TextureFormat::rgba8unorm, 3, 3);
  ASSERT_TRUE(back.came_back);
  // Nothing wrote the other eight texels, so they must read as the zeros of a new texture.
  for (std::size_t texel = 0; texel < 9; ++texel) {
    const std::vector<std::uint8_t> got(back.bytes.begin() + texel * 4, back.bytes.begin() + texel * 4 + 4);
    EXPECT_EQ(got, texel == 4 ? (std::vector<std::uint8_t>{0, 255, 0, 255}) : (std::vector<std::uint8_t>{0, 0, 0, 0}))
        << texel;
  }
}

TEST_F(Blit, WhatCannotBeBlittedIsADeviceError) {
  auto& g = gpu();
  const Texture picture = half_float_picture(g);
  struct Case {
    Texture to;
    Origin3d origin;
    Extent3d size;
    const char* why;
  };
  // Each row breaks one condition. Origin 1 with width 4 ends at 5, past the 4 texels there are.
  // Origin 0xFFFFFFFF with width 4 would wrap to 3 if added in 32 bits and seem to lie inside, so
  // the sum has to be checked without wrapping. A width of zero counts as outside as well.
  const Case cases[] = {
      {target(g, TextureFormat::rgba8unorm, 4, 2, TextureUsage::COPY_SRC), {}, {4, 2, 1},
       "the destination is made without COPY_DST"},
      {target(g, TextureFormat::depth32float, 4, 2, TextureUsage::COPY_DST | TextureUsage::RENDER_ATTACHMENT), {},
       {4, 2, 1}, "the destination is not a colour texture"},
      {target(g, TextureFormat::rgba8unorm, 4, 2), {1, 0, 0}, {4, 2, 1}, "the destination is a region outside the texture"},
      {target(g, TextureFormat::rgba8unorm, 4, 2), {0xFFFFFFFFu, 0, 0}, {4, 2, 1},
       "the destination is a region outside the texture"},
      {target(g, TextureFormat::rgba8unorm, 4, 2), {}, {0, 2, 1}, "the destination is a region outside the texture"},
  };
  for (const Case& c : cases) {
    // The scope spans recording and submitting, so an error raised at either step is caught.
    g.device.push_error_scope();
    CommandEncoder e = g.device.create_command_encoder("refused");
    e.blit_texture_to_texture({picture, 0, {}, TextureAspect::all}, {4, 2, 1}, {c.to, 0, c.origin, TextureAspect::all},
                              c.size);
    g.queue.submit({e.finish()});
    auto error = g.device.pop_error_scope();
    // An ASSERT, because the next line reads the optional.
    ASSERT_TRUE(error.has_value()) << c.why;
    EXPECT_EQ(*error, std::string("a blit from \"half floats\" to \"target\": ") + c.why);
  }
  // A source without COPY_SRC.
  Texture shut = target(g, TextureFormat::rgba8unorm, 4, 2, TextureUsage::COPY_DST);
  // The destination of this blit is in order, so only the source can be what is refused.
  g.device.push_error_scope();
  CommandEncoder e = g.device.create_command_encoder("refused");
  e.blit_texture_to_texture({shut, 0, {}, TextureAspect::all}, {4, 2, 1},
                            {target(g, TextureFormat::rgba8unorm, 4, 2), 0, {}, TextureAspect::all}, {4, 2, 1});
  g.queue.submit({e.finish()});
  auto error = g.device.pop_error_scope();
  ASSERT_TRUE(error.has_value());
  EXPECT_THAT(*error, ::testing::HasSubstr("the source is made without COPY_SRC"));
}

}  // namespace
}  // namespace gpu_backend::blit_test
