/*
 * Checks the row pitch of an overlay strip as plain arithmetic, then makes strips and draws the
 * overlay on a real device. The drawing test uploads a small sprite, draws it over a cleared
 * output in three formats, reads the pixels back and compares each with a blend computed here in
 * doubles. The device comes from the fixture, and the drawing, read-back and sRGB helpers from the
 * shared presenting header.
 */
#include "engine/gpu/src/overlay.hpp"

#include <gtest/gtest.h>

#include "engine/gpu/tests/present.hpp"

namespace engine_gpu_overlay_test {
namespace {

using namespace gpu::overlay;
using namespace gpu::testing;
using gpu_backend::TextureFormat;

TEST(Strip, Pitch) {
  // A row takes four bytes per pixel, rounded up to a multiple of 256. 64 pixels fill 256 bytes
  // exactly, while 65 need 260 and so take 512.
  const std::pair<std::uint32_t, std::uint32_t> table[] = {{1, 256}, {63, 256}, {64, 256}, {65, 512}, {128, 512}, {129, 768}};
  for (const auto& [width, pitch] : table) EXPECT_EQ(pitch_of(width), pitch) << width;
}

class OverlayTest : public GpuTest {};

TEST_F(OverlayTest, StripsCheckTheirPixelsNumberThemselvesAndReuseATexture) {
  const std::vector<std::uint8_t> pixels(65 * 4 * 3, 9);
  EXPECT_FALSE(Strip::make(gpu().device, 1, 65, 3, std::span(pixels).first(pixels.size() - 1)));
  // For a width or height of 0, no pixels is the matching byte count, so a check of the length
  // alone would accept it; the empty size has to be refused for itself.
  EXPECT_FALSE(Strip::make(gpu().device, 1, 0, 3, {}));
  EXPECT_FALSE(Strip::make(gpu().device, 1, 65, 0, {}));
  auto first = Strip::make(gpu().device, 7, 65, 3, pixels);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->pitch, 512u);
  EXPECT_EQ(first->buffer.size(), 3u * 512u);
  EXPECT_EQ(first->buffer.label(), "readout");
  EXPECT_EQ(first->texture.label(), "overlay");
  // Given the previous strip, a new one counts on from its number and takes over its texture if
  // the size is the same. The 64-pixel strip below differs in width and gets its own.
  auto second = Strip::make(gpu().device, 7, 65, 3, pixels, &*first);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->number, first->number + 1);
  EXPECT_EQ(second->texture, first->texture);
  auto other = Strip::make(gpu().device, 7, 64, 3, std::span(pixels).first(64 * 4 * 3), &*first);
  ASSERT_TRUE(other);
  EXPECT_FALSE(other->texture == first->texture);
  // The rows lie at their pitch.
  const auto staged = read_buffer(gpu(), first->buffer, first->buffer.size());
  ASSERT_EQ(staged.size(), 3u * 512u);
  // In the second row 65 pixels fill bytes 0 to 259, so 259 is the last one copied and 260 is the
  // first byte of padding.
  EXPECT_EQ(staged[512 + 259], std::byte{9});
  EXPECT_EQ(staged[512 + 260], std::byte{0});
}

// The note laid over an output against a reference worked out here.
TEST_F(OverlayTest, TheOverlayIsPremultipliedOverInEachFormat) {
  constexpr std::uint32_t W = 8, H = 6, S = 4;
  // Premultiplied texels: clear, opaque, half, a quarter, and one whose
  // colour exceeds its opacity (held to 1 when divided).
  std::vector<std::uint8_t> sprite;
  for (std::uint32_t i = 0; i < S * S; ++i) {
    const std::uint8_t a = static_cast<std::uint8_t>(std::array{0, 255, 128, 64, 100}[i % 5]);
    // Red, green and blue stay at or below the opacity, as premultiplied colour must, except for
    // blue in the fifth texel of each group.
    sprite.insert(sprite.end(), {static_cast<std::uint8_t>(std::min<int>(a, i * 13)), static_cast<std::uint8_t>(a / 2),
                                 static_cast<std::uint8_t>(i % 5 == 4 ? 200 : a / 3), a});
  }
  const auto texture = picture_of(gpu(), S, S, sprite);
  const float rect[4] = {2, 1, S, S};
  for (const TextureFormat format : {TextureFormat::rgba8unorm, TextureFormat::bgra8unorm, TextureFormat::bgra8unorm_srgb}) {
    SCOPED_TRACE(gpu_backend::format_name(format));
    const bool srgb = format == TextureFormat::bgra8unorm_srgb;
    const bool bgra = format != TextureFormat::rgba8unorm;
    Overlays o = Overlays::make_parts(gpu().device);
    o.make(gpu(), format);
    // Asking again for the same format must not add a second pipeline, as the count below
    // confirms.
    o.make(gpu(), format);
    EXPECT_EQ(o.over.size(), 1u);
    const auto place = floats_buffer(gpu(), {rect[0], rect[1], rect[2], rect[3], W, H, 0, 0});
    const auto group = gpu().device.create_bind_group(
        {"test overlay", o.layout, {{0, texture.create_view()}, {1, gpu_backend::BufferBinding{place}}}});
    const gpu_backend::Color clear{0.2, 0.4, 0.6, 1.0};  // light for an sRGB output
    const auto out = draw_onto(gpu(), format, W, H, clear, o.over.at(format), group, 6);
    for (std::uint32_t y = 0; y < H; ++y) {
      for (std::uint32_t x = 0; x < W; ++x) {
        const double under[3] = {clear.r, clear.g, clear.b};
        double result[4] = {under[0], under[1], under[2], 1.0};
        const bool inside = x >= 2 && x < 2 + S && y >= 1 && y < 1 + S;
        if (inside) {
          const std::uint8_t* t = &sprite[((y - 1) * S + (x - 2)) * 4];
          const double a = t[3] / 255.0;
          for (int c = 0; c < 3; ++c) {
            // The reference divides the opacity out first, because the sRGB curve applies to the
            // plain colour, then multiplies it back in. Blue 200 at opacity 100 would be 2 and is
            // held to 1. A clear texel skips the division by zero.
            double shown = a > 0 ? std::clamp(t[c] / 255.0 / a, 0.0, 1.0) : 0.0;
            double src = (srgb ? to_light(shown) : shown) * a;
            result[c] = src + under[c] * (1 - a);
          }
          result[3] = a + 1.0 * (1 - a);
        }
        const std::uint8_t* got = &out[(y * W + x) * 4];
        for (int c = 0; c < 3; ++c) {
          const int expected = byte_of(srgb ? to_shown(result[c]) : result[c]);
          // In the bgra formats the stored red and blue change places, hence 2 - c. One step of
          // difference is allowed for rounding.
          EXPECT_NEAR(got[bgra ? 2 - c : c], expected, 1) << x << "," << y << " channel " << c;
        }
        EXPECT_NEAR(got[3], byte_of(result[3]), 1);
      }
    }
  }
}

}  // namespace
}  // namespace engine_gpu_overlay_test
