/*
 * Compares the blur drawn on the card with the same rule worked out on the CPU. A frame first
 * records a step, which may take the source as the held picture together with a level, and then
 * draws the held picture into the scene inside a render pass. Because the held picture and its
 * level stay from frame to frame, the tests either start with a new Blur or rely on that state on
 * purpose. Texels with no colour to draw leave the scene as it was.
 */
#include "engine/gpu/src/blur.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/gpu/tests/held.hpp"

namespace engine_gpu_blur_test {
namespace {

using namespace gpu_backend;
using engine::scene::Frame;
using gpu::testing::FloatPicture;
using gpu::testing::Texel;

// The CPU `fs_blur`: the held texel over what the scene held there.
Texel blurred(const Texel& t, const Texel& under, float level, bool smooth) {
  // A fourth value above 2 carries an extra 4 that is taken off first: 5 counts as 1 and 4.5 as
  // 0.5.
  const float a = t[3] > 2 ? t[3] - 4 : t[3];
  const float fog = std::clamp(a, 0.0f, 1.0f) * level / 128;
  Texel out{0, 0, 0, fog};
  if (smooth) {
    float v[3];
    for (int k = 0; k < 3; ++k) v[k] = std::clamp(t[k], 0.0f, 248.0f);
    // The whole texel of the scene stays, fourth value included, so the fog worked out above is
    // dropped too.
    if (v[0] <= 0 && v[1] <= 0 && v[2] <= 0) return under;
    for (int k = 0; k < 3; ++k) {
      // The smooth rule lowers a colour by whole steps of 8 but keeps its fraction of a step. For
      // 12 at level 64, kk is 2, half of it is 1, one step is taken and 4 remains.
      const float kk = std::ceil(v[k] / 8);
      const float taken = (kk - std::floor(kk * level / 128)) * 8;
      out[k] = std::clamp(v[k] - taken, 0.0f, 248.0f) / 248;
    }
  } else {
    float own[3];
    // The stepped rule rounds to whole numbers first, so 7.6 becomes 8 and counts as a step, while
    // a texel with all three colours below 8 leaves the scene showing.
    for (int k = 0; k < 3; ++k) own[k] = std::clamp(std::floor(t[k] + 0.5f), 0.0f, 248.0f);
    if (std::floor(own[0] / 8) == 0 && std::floor(own[1] / 8) == 0 && std::floor(own[2] / 8) == 0) return under;
    for (int k = 0; k < 3; ++k) out[k] = std::floor(std::floor(own[k] * level / 128) / 8) * 8 / 248;
  }
  return out;
}

class BlurOnCard : public gpu::testing::GpuTest {
 protected:
  // One frame of the blur: the step from `source`, then the draw into `scene`.
  void draw(gpu::blur::Blur& b, const FloatPicture& source, FloatPicture& scene, const Frame& f, bool smooth,
            std::optional<std::uint8_t> pending = std::nullopt) {
    const Texture depth = gpu().device.create_texture({"test depth", {scene.width, scene.height, 1}, 1, 1,
                                                       TextureDimension::d2, TextureFormat::depth32float,
                                                       TextureUsage::RENDER_ATTACHMENT});
    CommandEncoder e = gpu().device.create_command_encoder("test");
    // The step is recorded before the pass begins, since copies cannot be recorded inside a render
    // pass.
    b.step(gpu().device, gpu().queue, e, source.texture, source.width, source.height, scene.width, scene.height,
           smooth, f, pending);
    RenderPassDescriptor d;
    d.label = "scene";
    // The scene is loaded, not cleared, because texels the blur skips must still show what was
    // there.
    d.color_attachments.push_back({scene.view, LoadOp::load, StoreOp::store, {}});
    // The blur is made for depth32float, so the pass needs an attachment of that format even
    // though its content is thrown away.
    d.depth_stencil_attachment = RenderPassDepthStencilAttachment{depth.create_view(), LoadOp::clear, StoreOp::discard, 0.0f};
    RenderPass pass = e.begin_render_pass(d);
    b.draw(pass, false, false, scene.width, scene.height, {0, 0, 1, 1});
    pass.end();
    gpu().queue.submit({e.finish()});
  }
};

std::vector<Texel> graded() {
  // Covers black, colours under one step such as 7 and 0.2, fractions, a value above 248, and
  // fourth values with and without the extra 4. The texel (7, 0, 0) separates the rules: the
  // smooth one draws it, the stepped one leaves the scene.
  return {{0, 0, 0, 1},     {8, 16, 248, 1},   {100.3f, 7.6f, 0.4f, 5}, {255, 3, 64, 0.5f},
          {7, 0, 0, 1},     {12, 200, 31, 4.5f}, {248, 248, 248, 1},    {0.2f, 0, 0, 1}};
}

TEST_F(BlurOnCard, LevelsAndBasesAgainstTheRule) {
  constexpr std::uint32_t W = 4, H = 2;
  const std::vector<Texel> under(W * H, Texel{0.25f, 0.5f, 0.75f, 1});
  for (const bool smooth : {false, true})
    for (const std::uint8_t level : {std::uint8_t{128}, std::uint8_t{127}, std::uint8_t{64}}) {
      FloatPicture source = FloatPicture::make(gpu(), W, H, graded());
      FloatPicture scene = FloatPicture::make(gpu(), W, H, under);
      // A new Blur for every combination, since the step number stays 3 and a Blur that already
      // held step 3 would not take the new source.
      auto b = gpu::blur::Blur::make(gpu(), TextureFormat::depth32float);
      Frame f;
      f.step = 3;
      f.blur = true;
      f.blur_level = level;
      draw(b, source, scene, f, smooth);
      const auto got = scene.read(gpu());
      for (std::size_t i = 0; i < got.size(); ++i) {
        const Texel want = blurred(gpu::testing::as_held(graded()[i]), gpu::testing::as_held(under[i]), level, smooth);
        for (int k = 0; k < 4; ++k)
          EXPECT_NEAR(got[i][k], want[k], 1.0f / 1024) << "smooth " << smooth << " level " << int(level) << " texel " << i;
      }
    }
}

// At level 128 a console step stays; at 127 one step is taken.
TEST(Blur, OneStepTakenBelow128) {
  const Texel t{64, 8, 248, 1};
  EXPECT_FLOAT_EQ(blurred(t, {}, 128, true)[0], 64.0f / 248);
  // 64 is 8 steps; 8 * 127 / 128 rounds down to 7, so one step goes and 56 is left.
  EXPECT_FLOAT_EQ(blurred(t, {}, 127, true)[0], 56.0f / 248);
  EXPECT_FLOAT_EQ(blurred(t, {}, 127, true)[1], 0.0f);
  // Stepped: 248 * 127 / 128 rounds down to 246, which holds 30 whole steps, so 240.
  EXPECT_FLOAT_EQ(blurred(t, {}, 127, false)[2], 240.0f / 248);
}

// The held picture is taken once a step, with the lesser pending level; a
// source of another size (the old "graded" after a resize) is read through
// the size ratio.
TEST_F(BlurOnCard, HeldOnceAStepAndReadAcrossASizeChange) {
  const std::vector<Texel> small{{80, 0, 0, 1}, {0, 160, 0, 1}, {0, 0, 240, 1}, {248, 248, 248, 1}};
  FloatPicture source = FloatPicture::make(gpu(), 2, 2, small);
  FloatPicture scene = FloatPicture::make(gpu(), 4, 4, std::vector<Texel>(16, Texel{0, 0, 0, 1}));
  auto b = gpu::blur::Blur::make(gpu(), TextureFormat::depth32float);
  Frame f;
  f.step = 9;
  f.blur = true;
  f.blur_level = 128;
  draw(b, source, scene, f, false, std::uint8_t{64});
  EXPECT_EQ(b.held->level, 64);
  // The held picture keeps the size of the source, not that of the scene.
  EXPECT_EQ(b.held->width, 2u);
  const auto got = scene.read(gpu());
  for (std::uint32_t y = 0; y < 4; ++y)
    for (std::uint32_t x = 0; x < 4; ++x) {
      // Each source texel covers two by two scene pixels. At level 64 the red 80 becomes 40, and
      // 248 becomes 124, which is cut to 120.
      const Texel want = blurred(small[(y / 2) * 2 + x / 2], {0, 0, 0, 1}, 64, false);
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[y * 4 + x][k], want[k], 1.0f / 1024) << x << "," << y;
    }
  // Another frame of the same step copies nothing and keeps the level.
  source.fill(gpu(), std::vector<Texel>(4, Texel{0, 0, 0, 1}));
  CommandEncoder e = gpu().device.create_command_encoder("test");
  EXPECT_FALSE(b.step(gpu().device, gpu().queue, e, source.texture, 2, 2, 4, 4, false, f, std::nullopt));
  gpu().queue.submit({e.finish()});
  EXPECT_EQ(b.held->level, 64);
}

}  // namespace
}  // namespace engine_gpu_blur_test
