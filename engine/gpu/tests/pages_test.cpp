#include "engine/gpu/src/pages.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/gpu/src/renderer/frame.hpp"
#include "engine/gpu/tests/built.hpp"

namespace gpu::pages {
namespace {

// A texel of a page: red, green, blue and alpha.
const std::uint8_t* texel(const std::vector<std::uint8_t>& page, std::uint32_t u, std::uint32_t v) {
  return &page[(static_cast<std::size_t>(v) * SIDE + u) * 4];
}

// Where the glow's pieces take each page's picture from, in texels: the
// corners of their texture places, each place's last texel included.
struct Square {
  std::uint32_t page, u0, v0, u1, v1;
};
constexpr Square SQUARES[] = {{5, 32, 64, 63, 95}, {6, 0, 0, 63, 63}, {7, 64, 0, 127, 63}};

TEST(Pages, EachKeptPageIsTheConsolesGreySeeThroughTexelsInsideTheSquareItsPiecesTake) {
  for (const Square& sq : SQUARES) {
    SCOPED_TRACE(sq.page);
    const auto page = texels_of(sq.page);
    ASSERT_EQ(page.size(), std::size_t{256} * 256 * 4);
    std::size_t drawn = 0;
    for (std::uint32_t v = 0; v < SIDE; ++v) {
      for (std::uint32_t u = 0; u < SIDE; ++u) {
        const std::uint8_t* t = texel(page, u, v);
        if (t[3] == 0) {
          EXPECT_EQ(t[0] + t[1] + t[2], 0) << u << "," << v;  // clear is black
          continue;
        }
        ++drawn;
        // Inside the square, grey, a widened 5-bit value and the see-through bit.
        EXPECT_TRUE(u >= sq.u0 && u <= sq.u1 && v >= sq.v0 && v <= sq.v1) << u << "," << v;
        EXPECT_EQ(t[3], 128);
        EXPECT_TRUE(t[0] == t[1] && t[1] == t[2]);
        const int c = t[0] >> 3;
        EXPECT_EQ(t[0], (c << 3) | (c >> 2)) << u << "," << v;
      }
    }
    EXPECT_GT(drawn, 0u);
  }
  EXPECT_TRUE(texels_of(4).empty());
  EXPECT_TRUE(texels_of(8).empty());
}

TEST(Pages, TheHaloIsBrightestInItsMiddleTheRaysAtTheFlareAndTheGhostsAtTheirRim) {
  const auto grey = [](std::uint32_t page, std::uint32_t u, std::uint32_t v) { return texel(texels_of(page), u, v)[0]; };
  // The halo: full in the middle, less half-way out, nothing in its corners.
  EXPECT_GE(grey(6, 32, 32), 240);
  EXPECT_EQ(grey(6, 31, 31), grey(6, 32, 32));
  EXPECT_LT(grey(6, 48, 32), grey(6, 40, 32));
  EXPECT_LT(grey(6, 40, 32), grey(6, 32, 32));
  EXPECT_EQ(grey(6, 0, 0), 0);
  EXPECT_EQ(grey(6, 63, 63), 0);
  // A ray runs from the square's first corner (the flare) to its last (the
  // tip) and fades along it; the other two corners, beside it, are dark.
  EXPECT_GT(grey(5, 33, 65), grey(5, 48, 80));
  EXPECT_GT(grey(5, 48, 80), grey(5, 60, 92));
  EXPECT_EQ(grey(5, 63, 64), 0);
  EXPECT_EQ(grey(5, 32, 95), 0);
  EXPECT_EQ(grey(5, 44, 84), 0);  // off its line
  // A ghost: a faint middle, a brighter rim, nothing past it.
  EXPECT_GT(grey(7, 96, 32), 0);
  EXPECT_GT(grey(7, 96 + 23, 32), grey(7, 96, 32));
  EXPECT_EQ(grey(7, 64, 0), 0);
}

// The renderer draws a draw that names a kept page from its own picture,
// the game's texture table empty; a page it keeps none of draws nothing.
class PagesDrawn : public gpu::testing::BuiltRenderer {};

TEST_F(PagesDrawn, ADrawNamingAKeptPageIsDrawnFromTheRenderersOwnPicture) {
  using engine::draw2d::Draw;
  using engine::draw2d::Kind;
  using engine::draw2d::Point;
  gpu::renderer::Renderer r = build();
  ASSERT_TRUE(r.resources.canvas.empty());
  constexpr std::uint32_t W = 64, H = 48;
  auto out = gpu::device::Offscreen::make(gpu().device, W, H, gpu_backend::TextureFormat::rgba8unorm);
  const auto drawn_with = [&](std::uint32_t page) {
    engine::draw2d::Canvas canvas;
    canvas.width = W;  // one unit a pixel
    canvas.height = H;
    Draw d;
    d.kind = Kind::FreePicture;
    d.texture = engine::draw2d::page_texture(page);
    d.corners = {Point{0, 0}, {64, 0}, {0, 48}, {64, 48}};
    d.places = {Point{0, 0}, {63, 0}, {0, 63}, {63, 63}};  // the halo's square of page 6
    d.blend = engine::draw2d::Blend::Add;
    canvas.draws.push_back(d);
    engine::scene::Frames frames;
    for (int i = 0; i < 2; ++i) {
      engine::scene::Frame spare;
      frames.hand_over(spare);
    }
    gpu::renderer::draw_frames_checked(r, frames, canvas, {out.view, out.format, W, H}, 0, 1.0f);
    auto back = gpu::device::read_texture(gpu(), out.texture, out.format, W, H);
    EXPECT_TRUE(back.came_back);
    return back.bytes;
  };
  const auto at = [&](const std::vector<std::uint8_t>& p, std::uint32_t x, std::uint32_t y) {
    return p[(static_cast<std::size_t>(y) * W + x) * 4];
  };
  const auto halo = drawn_with(6);
  const auto none = drawn_with(4);
  EXPECT_GT(at(halo, 32, 24), at(none, 32, 24) + 100);  // the middle, added
  EXPECT_EQ(at(halo, 0, 0), at(none, 0, 0));             // its clear corner
  EXPECT_EQ(none, drawn_with(0)) << "a page not kept draws as no picture";
}

}  // namespace
}  // namespace gpu::pages
