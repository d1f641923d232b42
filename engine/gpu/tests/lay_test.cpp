/*
 * Draws a small picture into a larger rectangle of a cleared target and checks every pixel inside
 * it against a nearest-texel and fade sum done on the CPU. It repeats this for three target
 * formats, each unfaded, faded toward white and faded toward black. The pipeline for a format has
 * to be made before the draw looks it up by that format.
 */
#include "engine/gpu/src/lay.hpp"

#include <gtest/gtest.h>

#include "engine/gpu/tests/present.hpp"

namespace engine_gpu_lay_test {
namespace {

using namespace gpu::lay;
using namespace gpu::testing;
using gpu_backend::TextureFormat;

class LayTest : public GpuTest {};

// A 3 × 2 picture laid onto a 6 × 4 rectangle, faded or not, against a
// reference worked out here.
TEST_F(LayTest, ThePictureIsLaidNearestAndFadedInShownValues) {
  constexpr std::uint32_t W = 8, H = 8, PW = 3, PH = 2;
  const std::vector<std::uint8_t> picture = {10, 200, 90, 255,  250, 40, 128, 255, 0, 255, 60, 255,
                                             30, 70, 220, 255,  128, 128, 5, 255,  240, 1, 99, 255};
  const auto texture = picture_of(gpu(), PW, PH, picture);
  struct Fade {
    float level;
    bool white;
  };
  for (const TextureFormat format : {TextureFormat::rgba8unorm, TextureFormat::bgra8unorm, TextureFormat::bgra8unorm_srgb}) {
    Lay lay = Lay::make_parts(gpu().device);
    lay.make(gpu(), format);
    // Asking again for the same format must add no second pipeline.
    lay.make(gpu(), format);
    EXPECT_EQ(lay.pipelines.size(), 1u);
    const bool srgb = format == TextureFormat::bgra8unorm_srgb;
    const bool bgra = format != TextureFormat::rgba8unorm;
    for (const Fade fade : {Fade{0.0f, false}, Fade{0.25f, true}, Fade{0.25f, false}}) {
      SCOPED_TRACE(std::string(gpu_backend::format_name(format)) + " " + std::to_string(fade.level) +
                   (fade.white ? " white" : " black"));
      // In order: the rectangle's corner and size, the target's size, the picture's size, then the
      // fade level and its white flag.
      const auto place = floats_buffer(gpu(), {1, 2, 6, 4, W, H, PW, PH, fade.level, fade.white ? 1.0f : 0.0f, 0, 0});
      const auto group = gpu().device.create_bind_group(
          {"test lay", lay.layout, {{0, texture.create_view()}, {1, gpu_backend::BufferBinding{place}}}});
      const auto out = draw_onto(gpu(), format, W, H, {0, 0, 0, 1}, lay.pipelines.at(format), group, 6);
      for (std::uint32_t y = 2; y < 6; ++y) {
        for (std::uint32_t x = 1; x < 7; ++x) {
          // The pixel centre picks the texel: x = 1 gives 0.5 × 3 / 6 = 0.25, texel 0, and x = 6
          // gives 2.75, texel 2. Each texel so covers 2 × 2 pixels.
          const std::uint32_t tx = static_cast<std::uint32_t>((x + 0.5 - 1) * PW / 6);
          const std::uint32_t ty = static_cast<std::uint32_t>((y + 0.5 - 2) * PH / 4);
          const std::uint8_t* t = &picture[(ty * PW + tx) * 4];
          const std::uint8_t* got = &out[(y * W + x) * 4];
          for (int c = 0; c < 3; ++c) {
            // The texel is light where the output takes light.
            double shown = srgb ? to_shown(t[c] / 255.0) : t[c] / 255.0;
            // The fade is added or taken after the sRGB step, in the values the target stores, and
            // is held within 0 to 1. On a target without sRGB, byte 10 at level 0.25 becomes about
            // 74 toward white and 0 toward black.
            if (fade.level > 0) {
              shown = fade.white ? std::max(shown, std::min(shown + fade.level, 1.0)) : std::max(shown - fade.level, 0.0);
            }
            // The bgra targets store blue first, so colour c is found at byte 2 - c.
            EXPECT_NEAR(got[bgra ? 2 - c : c], byte_of(shown), 1) << x << "," << y << " channel " << c;
          }
          EXPECT_EQ(got[3], 255);
        }
      }
      // Outside the rectangle nothing is drawn.
      EXPECT_EQ(out[0], 0);
      EXPECT_EQ(out[(7 * W + 7) * 4 + 1], 0);
    }
  }
}

}  // namespace
}  // namespace engine_gpu_lay_test
