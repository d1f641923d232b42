/*
 * Checks how the renderer turns finished draws and scenes into the bytes or light of the output.
 * The Output tests compare the number functions with rows worked out by hand. The OutputTest tests
 * build a renderer, draw a canvas with draw_as into an offscreen target, read the pixels back and
 * compare them with a CPU calculation, an earlier picture or a stored PNG. Many of those
 * calculations end in final_pixel, so they rest on the literal values the first group holds it to.
 * Values before final_pixel run from 0 to 248 in the console's scale, not to 255.
 */
#include "engine/gpu/src/renderer/output.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/gpu/src/renderer.hpp"
#include "engine/gpu/src/renderer/frame.hpp"
#include "engine/gpu/src/renderer/hdr.hpp"
#include "convert/tests/png_out.hpp"
#include "engine/gpu/tests/built.hpp"

namespace engine_gpu_renderer_output_test {
namespace {

using namespace gpu::renderer;
using engine::draw2d::Blend;
using engine::draw2d::Canvas;
using engine::draw2d::Draw;
using engine::draw2d::Kind;
using engine::scene::Frame;
using gpu_backend::TextureFormat;

// ---- numbers ---------------------------------------------------------------------

TEST(Output, TheScreensLine) {
  // The scale is not a plain factor: 24 stays 24 and 32 becomes 33, so 28 lies halfway at 28.5 and
  // rounds up to 29. Input outside 0 to 248 is held at the ends, as 300 and -5 show.
  const std::pair<float, int> rows[] = {{0, 0}, {24, 24}, {28, 29}, {32, 33}, {248, 255}, {300, 255}, {-5, 0}};
  for (const auto& [whole, byte] : rows) EXPECT_EQ(std::floor(on_line(whole) + 0.5f), byte) << whole;
  // The console's step v shows as 8v + v/4, and the byte goes back to 8v.
  for (int v = 0; v < 32; ++v) {
    EXPECT_EQ(std::floor(on_line(8.0f * v) + 0.5f), 8 * v + v / 4) << v;
    // off_line undoes the widening exactly at these 32 bytes. Step 31 shows as 248 + 7 = 255 and
    // has to come back as 248, not as something near it, because the picture reference below
    // relies on it for its texels.
    EXPECT_FLOAT_EQ(off_line(static_cast<float>(8 * v + v / 4)), 8.0f * v) << v;
  }
}

TEST(Output, ColourDefaultsByStep) {
  // The defaults do not rise evenly, since step 4 is one lower than step 3, so they cannot be
  // replaced by a straight formula. A step past the last, such as 9, takes the value of step 7.
  const std::pair<int, int> rows[] = {{0, 20}, {1, 37}, {2, 43}, {3, 50}, {4, 49}, {5, 52}, {6, 57}, {7, 63}, {9, 63}};
  for (const auto& [step, colour] : rows) EXPECT_EQ(colour_default(static_cast<std::uint8_t>(step), false), colour);
  // With the second argument true the step no longer matters, and each of the eight steps gives
  // 37.
  for (int step = 0; step < 8; ++step) EXPECT_EQ(colour_default(static_cast<std::uint8_t>(step), true), 37);
}

TEST(Output, BlackLevelNumbers) {
  engine::black_level::BlackLevel settings;
  BlackLevelKept kept;
  Frame f;
  // No grey: only COLOR.
  auto n = black_level_numbers(settings, f, false, false, kept);
  // The four parts of how are used throughout as: Black Level on, the grey taken, COLOR, and the
  // share of the fog left. With no grey and step 0 this is 1, 0, 20, 0, the set many of the card
  // tests below use for their expected pixels.
  EXPECT_EQ(n.how, (std::array<float, 4>{1, 0, 20, 0}));
  settings.colour[3] = -12;
  f.brightness_step = 3;
  // A stored COLOR for the frame's step wins over the default, negative values included. The
  // optional decides this, not the number, so after the reset the default of 37 comes back; step 3
  // would give 50 if the third argument were false.
  EXPECT_EQ(black_level_numbers(settings, f, true, false, kept).how[2], -12.0f);
  settings.colour[3].reset();
  EXPECT_EQ(black_level_numbers(settings, f, true, false, kept).how[2], 37.0f);
  // The grey with lit places: at and above 8L + 4 no fog is left.
  f.grey = true;
  f.lit_places = true;
  f.brightness_step = 2;  // 8L + 4 = 20
  struct Row {
    float level;  // g = level × 255
    float fog_left;
  };
  for (const Row row : {Row{19.0f / 255, 1.0f - 19.0f / 20.0f}, Row{20.0f / 255, 0.0f}, Row{21.0f / 255, 0.0f}}) {
    // This call still has the level of the row before and leaves its result in kept. The next call
    // must follow the frame's new level and not the kept one, as this frame is not held.
    n = black_level_numbers(settings, f, false, false, kept);
    f.grey_level = row.level;
    n = black_level_numbers(settings, f, false, false, kept);
    EXPECT_NEAR(n.how[3], row.fog_left, 1e-6) << row.level;
    const float g = std::round(row.level * 255.0f);
    // The grey taken is the shown byte of g - 4, plus up to 6 for the fog left. For g 19 at step 2
    // the fog left is 1 - 19 / 20 = 0.05, so 15 + 0.3 = 15.3 is taken; for g 20 it is a plain 16.
    EXPECT_NEAR(n.how[1], shown_byte(std::max(g - 4.0f, 0.0f)) + row.fog_left * 6.0f, 1e-4);
  }
  // A frame that holds the last picture keeps the last grey.
  const auto last = n;
  Frame held;
  held.blur = true;
  // The held frame has no grey of its own, so the value can come only from kept. The fourth
  // argument says whether the last picture is held: when it is false, the same frame gives 0 in
  // spite of its blur.
  EXPECT_EQ(black_level_numbers(settings, held, false, true, kept).how[1], last.how[1]);
  EXPECT_EQ(black_level_numbers(settings, held, false, false, kept).how[1], 0.0f);
  // The fog's bytes.
  Frame fog;
  fog.environment.fog = 1;
  fog.environment.fog_intensity = 0.5f;
  fog.environment.fog_colour = {1.0f, 0.5f, 0.0f};
  // The intensity does not scale the colour: at 0.5 a full channel is still 255, and 0.5 × 255 =
  // 127.5 rounds up to 128. An intensity of 0 clears the bytes, although the colour is still set.
  EXPECT_EQ(black_level_numbers(settings, fog, false, false, kept).fog, (std::array<float, 4>{255, 128, 0, 0}));
  fog.environment.fog_intensity = 0;
  EXPECT_EQ(black_level_numbers(settings, fog, false, false, kept).fog, (std::array<float, 4>{0, 0, 0, 0}));
}

// The byte the screen shows for a whole value: of every 32 the last 8 rise 9.
TEST(Output, TheShownByteOfAWholeValue) {
  // The rise of 9 over 8 shows between the steps: 28 is 24 + 4 × 9 / 8 = 28.5, shown as 29, and 60
  // is 57 + 4.5 = 61.5, shown as 62. Halves round up.
  const std::pair<float, float> rows[] = {{0, 0},   {24, 24}, {27, 27}, {28, 29},  {31, 32},
                                          {32, 33}, {59, 60}, {60, 62}, {248, 255}};
  for (const auto& [v, byte] : rows) EXPECT_EQ(shown_byte(v), byte) << v;
}

// Black Level with a grey taken: the pixel less its fog share is stretched
// back over 255 - t; with part of the fog left, the result with the fog's
// share and the one without are mixed by it.
TEST(Output, TheGreyTakenStretchesAndTwoLevelsMix) {
  using Px = std::array<float, 3>;
  // One pixel for final_pixel: whole is its colour on the 0 to 248 scale, share is how much of it
  // is fog, fog is the fog's byte for all three channels, and want is the resulting byte.
  struct Row {
    Px whole;
    float share;
    std::array<float, 4> how;
    float fog;
    Px want;
  };
  // In the third row 200, 120 and 40 first become the bytes 206, 123 and 41. The pixel is strongly
  // coloured, so t is only about 8 of the 40, and (206 - 8) × 255 / 247 gives 204. The grey rows
  // of 59 lose the full 40: (60 - 40) × 255 / 215 = 23.7, shown as 24.
  const Row rows[] = {
      {{240, 240, 240}, 0, {1, 40, 0, 0}, 0, {246, 246, 246}},   // 247: 207 × 255 / 215 = 245.5
      {{232, 232, 232}, 0, {1, 40, 0, 0}, 0, {236, 236, 236}},
      {{200, 120, 40}, 0, {1, 40, 0, 0}, 0, {204, 119, 34}},     // t = 40 × (1 - colourful)
      {{200, 120, 40}, 0, {1, 0, 50, 0}, 0, {213, 121, 31}},     // COLOR alone
      {{59, 59, 59}, 0, {1, 40, 0, 0.25f}, 56, {24, 24, 24}},    // no fog in the pixel
      {{59, 59, 59}, 1, {1, 40, 0, 1}, 56, {53, 53, 53}},        // all the fog kept: 53 of 60
      {{59, 59, 59}, 1, {1, 40, 0, 0.25f}, 56, {31, 31, 31}},    // a quarter: 24 + 29 / 4
      {{59, 59, 59}, 1, {1, 40, 0, 0.75f}, 56, {46, 46, 46}},
  };
  for (const Row& r : rows) {
    const BlackLevelNumbers black{r.how, {r.fog, r.fog, r.fog, 0}};
    const auto got = final_pixel(r.whole, r.share, black, false);
    // The result runs from 0 to 1, but it is already rounded to a whole byte when the last
    // argument of final_pixel is false. That is why 255 times it must equal a whole number here.
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(got[k] * 255.0f, r.want[k]) << r.whole[0] << " " << r.how[3] << " " << k;
  }
}

TEST(Output, GreyZeroChangesOnlyColourAndAGreyPixelNeverChanges) {
  // COLOR is 50 in both sets and only the first part differs, so any change between the two
  // results comes from switching Black Level on. COLOR spreads the channels apart, raising the
  // strong one and lowering the weak ones, which leaves equal channels where they were.
  BlackLevelNumbers on{{1, 0, 50, 0}, {}};
  BlackLevelNumbers off{{0, 0, 50, 0}, {}};
  for (float v : {0.0f, 64.0f, 128.0f, 248.0f}) {
    const auto a = final_pixel({v, v, v}, 0, on, false);
    const auto b = final_pixel({v, v, v}, 0, off, false);
    EXPECT_EQ(a, b) << v;
  }
  const auto coloured = final_pixel({200, 40, 40}, 0, on, false);
  const auto plain = final_pixel({200, 40, 40}, 0, off, false);
  EXPECT_GT(coloured[0], plain[0]);
  EXPECT_LT(coloured[1], plain[1]);
}

TEST(Output, TheDaylightsLitArea) {
  engine::hdr::Look look;
  // The lit areas are stored by the kind of light, so the index has to belong to the kind_name the
  // frame's light carries below. Edge and fade are percentages.
  look.lit[4] = {2.0f, 25.0f, 40.0f};  // "daylight": strength, edge, fade
  Frame f;
  engine::scene::Light light;
  light.kind_name = engine::scene::Name("daylight");
  f.lights.push_back(light);
  f.grey = true;
  f.grey_level = 0.5f;
  f.environment.brightest = 2.0f;           // top 255
  f.environment.ambient = 55.0f / 128.0f;   // base 55: a range of 200
  const auto a = lit_area(look, f);
  EXPECT_FLOAT_EQ(a[0], 2.0f);
  EXPECT_NEAR(a[1], 116.4f, 1e-3);
  // The fade is a share of what lies between the edge and the top of the range, not of the whole
  // range: 40 % of 200 - 116.4 = 83.6 is 33.44. Without a grey the whole area is zero, as the next
  // check shows.
  EXPECT_NEAR(a[2], (200.0f - 116.4f) * 0.4f, 1e-3);
  EXPECT_EQ(a[3], 0.0f);
  f.grey = false;
  EXPECT_EQ(lit_area(look, f), (std::array<float, 4>{}));
  f.grey = true;
  f.lights[0].kind_name = engine::scene::Name("candle");
  EXPECT_EQ(lit_area(look, f), (std::array<float, 4>{}));
  // The place's glow is no source of the lit area; without a light there is none.
  f.light_source_kind = engine::scene::Name("daylight");
  EXPECT_EQ(lit_area(look, f), (std::array<float, 4>{}));
  f.lights.clear();
  EXPECT_EQ(lit_area(look, f), (std::array<float, 4>{}));
}

TEST(Output, GlowInstances) {
  // The strength travels as an unsigned count of thousandths, rounded, so 0.0005 still counts as
  // 1. A negative strength must be held at 0 before the conversion, as it has no unsigned value.
  EXPECT_EQ(glow_instance(2.5f), 2500u);
  EXPECT_EQ(glow_instance(0.0005f), 1u);
  EXPECT_EQ(glow_instance(-1.0f), 0u);
  EXPECT_EQ(glow_instance(0.0f), 0u);
}

// ---- pictures on the card --------------------------------------------------------

using gpu::testing::half_value;

// The console's widened 5-bit byte.
std::uint8_t widened(int c) { return static_cast<std::uint8_t>(c << 3 | c >> 2); }

// What the CPU painter keeps for a pixel: the colour on the 0 to 248 scale, before Black Level and
// the line to bytes, and the share of fog in it. Both go to final_pixel when the painting is done.
struct Pixel {
  std::array<float, 3> rgb{0, 0, 0};
  float share = 0;
};

// A CPU painter of axis-aligned draws on whole pixels, following the
// painting's rules.
struct Reference {
  std::uint32_t w, h;
  std::vector<Pixel> px;
  Reference(std::uint32_t w_, std::uint32_t h_) : w(w_), h(h_), px(std::size_t{w_} * h_) {}

  // Writes each pixel of the box whose test passes with `value`.
  void write(int x0, int y0, int x1, int y1, std::uint8_t code,
             const std::function<std::optional<std::array<float, 3>>(int, int)>& value) {
    // The box is half open, so x1 and y1 are not painted, and it is not clipped: a caller has to
    // keep it inside the w × h picture. An empty value from the callback leaves colour and share
    // as they were.
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const auto v = value(x, y);
        if (!v) continue;
        Pixel& p = px[static_cast<std::size_t>(y) * w + x];
        for (int k = 0; k < 3; ++k) {
          const float s = (*v)[k];
          // The code is the one blend_code gives for a Blend. The adding ways stop at 248 and not
          // at 255, as these values are not bytes yet. The average takes 4 off the sum and rounds
          // down: 101 under 120 gives 217 / 2 = 108. The quarter takes 12 off first, so 16 adds 1
          // and anything below 16 adds nothing.
          switch (code) {
            case 0: p.rgb[k] = s; break;
            case 1: p.rgb[k] = std::min(p.rgb[k] + s, 248.0f); break;
            case 2: p.rgb[k] = std::max(p.rgb[k] - s, 0.0f); break;
            case 3: p.rgb[k] = std::min(std::floor(std::max(std::clamp(p.rgb[k], 0.0f, 248.0f) + s - 4.0f, 0.0f) / 2.0f), 248.0f); break;
            case 4: p.rgb[k] = std::min(p.rgb[k] + std::floor(std::max(s - 12.0f, 0.0f) / 4.0f), 248.0f); break;
          }
        }
        // The fog's share follows the colour: a pixel painted over has no fog left, and one
        // averaged with a draw keeps half. The other blends leave the share alone.
        if (code == 0) p.share = 0;
        if (code == 3) p.share *= 0.5f;
      }
  }
};

std::array<float, 3> laid3(std::array<float, 3> v, bool dithered) {
  for (float& c : v) c = laid(c, dithered);
  return v;
}

class OutputTest : public gpu::testing::BuiltRenderer {
 protected:
  DrawingTarget target_of(const gpu::device::Offscreen& o) { return {o.view, o.format, o.width, o.height}; }
  std::vector<std::uint8_t> read(const gpu::device::Offscreen& o) {
    auto back = gpu::device::read_texture(gpu(), o.texture, o.format, o.width, o.height);
    // A fatal assertion is not possible in a function that returns a value, so a failed read is
    // recorded and whatever bytes there are go back. Callers index them as rows without padding.
    EXPECT_TRUE(back.came_back);
    return back.bytes;
  }

  // The picture of 4 × 4 texels the 2D tests draw: console colours, solid,
  // see-through and clear texels.
  std::vector<std::uint8_t> texels() {
    std::vector<std::uint8_t> t;
    // Each colour byte is a widened 5-bit step, so off_line gives an exact multiple of 8 for it.
    // The alpha goes by column: 255, 255, 128, 0, which puts solid, see-through and clear texels
    // in each row.
    for (int i = 0; i < 16; ++i) {
      const std::uint8_t a = static_cast<std::uint8_t>(i % 4 == 3 ? 0 : (i % 4 == 2 ? 128 : 255));
      t.insert(t.end(), {widened((i * 5) % 32), widened((i * 11 + 3) % 32), widened((31 - i) % 32), a});
    }
    return t;
  }
  // That picture in the 2D table.
  engine::draw2d::TexId with_picture(Renderer& r) {
    // This table is gone when the function returns. The draws afterwards use only the id, so
    // sync_textures has to run here, while the texels still exist.
    engine::draw2d::Textures textures;
    const auto tex = textures.add(texels(), 4, 4);
    sync_textures(r, textures);
    return tex;
  }
};

// Every draw kind and blend into Rgba8Unorm, byte for byte against the rules
// worked out on the CPU.
TEST_F(OutputTest, EachDrawKindAndBlendMatchesTheReference) {
  Renderer r = build();
  constexpr std::uint32_t W = 160, H = 120;
  auto out = gpu::device::Offscreen::make(gpu().device, W, H, TextureFormat::rgba8unorm);
  const auto tex = with_picture(r);
  const auto texel = texels();
  const auto texel_at = [&](int x, int y) { return &texel[static_cast<std::size_t>((y * 4 + x) * 4)]; };
  // Sorts an alpha into clear (0), see-through (1) or solid (2). The test picture's 0, 128 and 255
  // each fall into a class of their own.
  const auto mark = [](std::uint8_t a) { return a < 64 ? 0 : (a < 192 ? 1 : 2); };

  Canvas canvas;
  canvas.width = W;  // one unit a pixel
  canvas.height = H;
  Reference ref(W, H);
  std::vector<Draw> draws;
  // Each helper adds a draw to the canvas and paints the same thing into ref at once. The blends
  // depend on what lies below, so the two must stay in the same order.
  const auto rect = [&](int x, int y, int w, int hh, engine::scene::Rgb c, Blend b) {
    Draw d;
    d.kind = Kind::Rectangle;
    d.rect = {x, y, w, hh};
    d.colour = c;
    d.blend = b;
    canvas.draws.push_back(d);
    const std::uint8_t code = gpu::canvas::blend_code(b);
    const std::array<float, 3> v = laid3({static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2])}, false);
    ref.write(x, y, x + w, y + hh, code, [&](int, int) { return v; });
  };
  // Pictures: 8 × 8 pixels over the 4 × 4 texels.
  const auto picture = [&](int x, int y, std::array<float, 3> tint, Blend b, bool free_corners) {
    Draw d;
    d.kind = free_corners ? Kind::FreePicture : Kind::Picture;
    d.texture = tex;
    d.rect = {x, y, 8, 8};
    d.source = {0, 0, 4, 4};
    // The corners go left to right and then down, top left, top right, bottom left, bottom right,
    // not round the edge. The places in the texture below follow the same order. Rect and source
    // describe the same square, so one expected result serves both kinds of picture.
    d.corners = {engine::draw2d::Point{float(x), float(y)}, {float(x + 8), float(y)}, {float(x), float(y + 8)},
                 {float(x + 8), float(y + 8)}};
    d.places = {engine::draw2d::Point{0, 0}, {4, 0}, {0, 4}, {4, 4}};
    d.tint = tint;
    d.blend = b;
    canvas.draws.push_back(d);
    std::array<float, 3> one;
    // The tint becomes a whole number with 128 as its neutral point: 0.5 gives 64, 1 gives 128 and
    // 1.5 gives 192.
    for (int k = 0; k < 3; ++k) one[k] = std::clamp(std::floor(tint[k] * 128.0f), 0.0f, 255.0f);
    const auto value = [&, one](int px, int py, int want) -> std::optional<std::array<float, 3>> {
      // Each texel covers 2 × 2 pixels, hence the halving. At a neutral tint the texel's byte goes
      // straight back through off_line; otherwise its 5-bit step is multiplied, so step 20 at tint
      // 64 gives 20 × 64 / 16 = 80, where the neutral 128 would give 160.
      const std::uint8_t* t = texel_at((px - x) / 2, (py - y) / 2);
      const int m = mark(t[3]);
      // A want of 0 takes every texel that is not clear. Any other want takes exactly that class,
      // which lets the caller paint solid and see-through texels by different rules.
      if (want == 0 ? m == 0 : m != want) return std::nullopt;
      std::array<float, 3> v;
      for (int k = 0; k < 3; ++k)
        v[k] = one == std::array<float, 3>{128, 128, 128} ? off_line(t[k]) : laid(std::floor((t[k] >> 3) * one[k] / 16.0f), false);
      return v;
    };
    const std::uint8_t code = gpu::canvas::blend_code(b);
    // An opaque picture writes its solid and see-through texels alike. With a blend only the
    // see-through texels are blended, while the solid ones still replace what is below. The two
    // writes touch different pixels, so their order does not matter.
    if (code == 0) {
      ref.write(x, y, x + 8, y + 8, 0, [&](int px, int py) { return value(px, py, 0); });
    } else {
      ref.write(x, y, x + 8, y + 8, 0, [&](int px, int py) { return value(px, py, 2); });
      ref.write(x, y, x + 8, y + 8, code, [&](int px, int py) { return value(px, py, 1); });
    }
  };
  rect(0, 0, 160, 120, {100, 90, 80}, Blend::Opaque);
  rect(10, 10, 30, 20, {200, 20, 60}, Blend::Add);
  rect(20, 15, 30, 20, {50, 120, 10}, Blend::Subtract);
  // The quarter's values are not whole steps: the average after it shows its rounding.
  rect(30, 50, 20, 20, {240, 16, 128}, Blend::AddQuarter);
  // Where this overlaps the quarter, that draw has added (240 - 12) / 4 = 57, 1 and 29, so the sum
  // may be odd: over 153 the average is (153 + 248 - 4) / 2 = 198.5, which rounds down to 198.
  rect(25, 40, 20, 20, {250, 250, 250}, Blend::Average);
  rect(60, 10, 20, 20, {255, 255, 255}, Blend::Add);  // held at white
  rect(60, 10, 10, 10, {90, 90, 90}, Blend::SubtractHeld);
  picture(90, 10, {1, 1, 1}, Blend::Opaque, false);
  picture(100, 10, {0.5f, 1, 1.5f}, Blend::Opaque, false);
  picture(110, 10, {1, 1, 1}, Blend::Add, true);
  picture(120, 10, {1, 1, 1}, Blend::Average, false);
  // A line of one row and a shape of one colour, added, and a dithered shade.
  {
    Draw line;
    line.kind = Kind::Line;
    line.corners[0] = {10, 80};
    line.corners[1] = {49, 80};
    line.colour = {64, 64, 64};
    line.blend = Blend::Opaque;
    canvas.draws.push_back(line);
    // A line includes both of its ends, so 10 to 49 covers 40 pixels and the half-open box has to
    // end at 50.
    ref.write(10, 80, 50, 81, 0, [](int, int) { return std::array<float, 3>{64, 64, 64}; });
    Draw shape;
    shape.kind = Kind::Shape;
    shape.quad = true;
    shape.corners = {engine::draw2d::Point{70, 70}, {90, 70}, {70, 90}, {90, 90}};
    shape.colour = {33, 66, 99};
    shape.blend = Blend::Add;
    canvas.draws.push_back(shape);
    ref.write(70, 70, 90, 90, 1, [](int, int) { return laid3({33, 66, 99}, false); });
    Draw shade;
    shade.kind = Kind::Shaded;
    shade.quad = true;
    shade.corners = {engine::draw2d::Point{100, 70}, {120, 70}, {100, 90}, {120, 90}};
    shade.colours = {engine::scene::Rgb{77, 150, 210}, {77, 150, 210}, {77, 150, 210}, {77, 150, 210}};
    shade.dither = 1;
    canvas.draws.push_back(shade);
    // With the jitter off, a dithered colour comes out flat, 4 below the colour it was given: 77
    // becomes 73. The dots' own pattern is not visible.
    ref.write(100, 70, 120, 90, 0, [](int, int) { return std::array<float, 3>{73, 146, 206}; });
  }
  Frame frame;
  draw_as(r, frame, canvas, target_of(out), 0, true);
  const auto bytes = read(out);
  ASSERT_EQ(bytes.size(), std::size_t{W} * H * 4);
  const BlackLevelNumbers black{{1, 0, 20, 0}, {}};
  int wrong = 0;
  // The loops stop once ten channels are wrong, so a broken rule gives a short list and not one
  // message for each of the 19200 pixels.
  for (std::uint32_t y = 0; y < H && wrong < 10; ++y)
    for (std::uint32_t x = 0; x < W && wrong < 10; ++x) {
      const Pixel& p = ref.px[y * W + x];
      const auto want = final_pixel(p.rgb, p.share, black, false);
      for (int k = 0; k < 3; ++k) {
        const int expected = static_cast<int>(std::lround(want[k] * 255.0f));
        const int got = bytes[(y * W + x) * 4 + k];
        if (got != expected) {
          ++wrong;
          ADD_FAILURE() << "pixel " << x << "," << y << " channel " << k << ": " << got << " not " << expected
                        << " (whole " << p.rgb[k] << ")";
        }
      }
    }
  EXPECT_EQ(wrong, 0);
}

// The console's 4 × 4 dot, -4 to 3.
float dot4(int gx, int gy) {
  // The bits of x ^ y and y are interleaved to number the 16 cells, and halving that number leaves
  // each of the eight values in two cells. Cell (0, 0) gives -4, (1, 0) gives 0, (0, 1) gives 2
  // and (1, 1) gives -2. The mask with 3 also repeats the pattern properly for negative positions.
  const int x = gx & 3, y = gy & 3, a = x ^ y;
  return static_cast<float>((((a & 1) << 3) | ((y & 1) << 2) | (a & 2) | ((y & 2) >> 1)) >> 1) - 4.0f;
}

// Dithered 2D with the picture's jitter on, against the write worked out here.
TEST_F(OutputTest, DitheredDrawsFollowThePicturesJitter) {
  Renderer r = build();
  r.picture_settings.jitter.on = true;
  constexpr std::uint32_t W = 160, H = 120;
  auto out = gpu::device::Offscreen::make(gpu().device, W, H, TextureFormat::rgba8unorm);
  Canvas canvas;
  canvas.width = W;
  canvas.height = H;
  Draw shade;
  shade.kind = Kind::Shaded;
  shade.quad = true;
  shade.corners = {engine::draw2d::Point{0, 0}, {64, 0}, {0, 64}, {64, 64}};
  const engine::scene::Rgb c{77, 150, 213};
  shade.colours = {c, c, c, c};
  shade.dither = 1;
  canvas.draws.push_back(shade);
  draw_as(r, Frame{}, canvas, target_of(out), 0, true);
  const Geometry g = geometry_of(r, canvas, W, H, 0);
  const LookNumbers look = look_numbers(r.picture_settings, g, W, H, std::nullopt);
  // Without this, a jitter that was not in force would make every expected value the plain one,
  // and the comparison would say nothing about the dots.
  ASSERT_GT(look.how[1], 0.0f);
  const auto bytes = read(out);
  const BlackLevelNumbers black{{1, 0, 20, 0}, {}};
  int wrong = 0, moved = 0;
  for (std::uint32_t y = 0; y < 64 && wrong < 10; ++y)
    for (std::uint32_t x = 0; x < 64 && wrong < 10; ++x) {
      // Finds the dot an output pixel belongs to. The pattern starts at dots_from and is scaled by
      // how[3], with one more factor across only, so a dot need not be one output pixel in size or
      // square.
      const int gx = static_cast<int>(std::floor((x - look.dots_from[0]) * look.how[3] * look.dots_from[2]));
      const int gy = static_cast<int>(std::floor((y - look.dots_from[1]) * look.how[3]));
      const float d4 = dot4(gx, gy);
      std::array<float, 3> full, d;
      for (int k = 0; k < 3; ++k) {
        full[k] = laid(c[k], true);
        // Here d is how far the dot moves the channel from its plain value. For 77, seven of the
        // eight dot values give 72 and one gives 80, whose mean is the plain 73, so the jitter
        // does not change the average brightness.
        d[k] = std::clamp(std::floor((c[k] + d4) / 8.0f), 0.0f, 31.0f) * 8.0f - full[k];
      }
      const float grey = 0.299f * d[0] + 0.587f * d[1] + 0.114f * d[2];
      std::array<float, 3> v;
      for (int k = 0; k < 3; ++k) {
        // how[1] is the strength of the jitter. how[2] sets how far each channel keeps its own
        // movement: at 1 it is the channel's own, at 0 all three move by the same grey amount and
        // no colour noise appears. The limits are those of the 0 to 248 scale.
        v[k] = std::clamp(std::nearbyint(full[k] + look.how[1] * (d[k] + (1 - look.how[2]) * (grey - d[k]))), 0.0f, 248.0f);
        if (v[k] != full[k]) ++moved;
      }
      const auto want = final_pixel(v, 0, black, false);
      for (int k = 0; k < 3; ++k) {
        const int got = bytes[(y * W + x) * 4 + k];
        if (got != std::lround(want[k] * 255.0f)) {
          ++wrong;
          ADD_FAILURE() << x << "," << y << "/" << k << ": " << got << " not " << want[k] * 255.0f;
        }
      }
    }
  EXPECT_GT(moved, 0);  // the jitter moved some writes off the plain value
}

// A picture drawn at a multiple of the console's size is laid on its
// rectangle of the output by the nearest drawn pixel, black around it.
TEST_F(OutputTest, AScaledPictureIsLaidByItsNearestPixels) {
  Renderer r = build();
  r.picture_settings.resolution = engine::picture::Resolution::times(1);
  constexpr std::uint32_t W = 800, H = 600;
  Canvas canvas;  // 320 × 224
  Draw d;
  d.kind = Kind::Rectangle;
  d.rect = {0, 0, 320, 224};
  d.colour = {200, 0, 0};
  canvas.draws.push_back(d);
  // The green rectangle ends one unit past the middle in both directions, so a picture mirrored or
  // laid slightly off its place puts an edge on the wrong output pixels.
  d.rect = {0, 0, 161, 113};
  d.colour = {0, 200, 0};
  canvas.draws.push_back(d);
  const Geometry g = geometry_of(r, canvas, W, H, 0);
  // The picture must be drawn at a size of its own and laid on the output afterwards. If it were
  // drawn straight in output pixels, there would be no laying to check.
  ASSERT_FALSE(g.own_pixels);
  auto out = gpu::device::Offscreen::make(gpu().device, W, H, TextureFormat::rgba8unorm);
  draw_as(r, Frame{}, canvas, target_of(out), 0, true);
  const LookNumbers look = look_numbers(r.picture_settings, g, W, H, std::nullopt);
  ASSERT_GT(look.laid[2], 0.0f);
  const engine::picture::Area area = engine::picture::area_of(g.scene_width, g.scene_height);
  // Which rectangle covers a scene pixel's middle.
  const auto covered = [&](float px, float py, int w_units, int h_units) {
    // A canvas unit covers sx by sy scene pixels, counted from the corner of area. A scene pixel
    // belongs to a rectangle when its middle is inside, with the left and top edges included and
    // the right and bottom ones not.
    const float sx = static_cast<float>(area.width) / 320.0f, sy = static_cast<float>(area.height) / 224.0f;
    return px + 0.5f >= area.x && px + 0.5f < area.x + w_units * sx && py + 0.5f >= area.y &&
           py + 0.5f < area.y + h_units * sy;
  };
  const auto bytes = read(out);
  const BlackLevelNumbers black{{1, 0, 20, 0}, {}};
  const auto red = final_pixel({200, 0, 0}, 0, black, false), green = final_pixel({0, 200, 0}, 0, black, false);
  int wrong = 0, inside = 0;
  for (std::uint32_t y = 0; y < H && wrong < 10; y += 3)
    for (std::uint32_t x = 0; x < W && wrong < 10; x += 3) {
      const float px = x - look.laid[0], py = y - look.laid[1];
      std::array<float, 3> want{0, 0, 0};
      // Outside the laid rectangle the output is plain zero and does not pass through final_pixel.
      // Inside it, a drawn pixel that no rectangle covers is still graded, which the last branch
      // below handles.
      if (px >= 0 && py >= 0 && px < look.laid[2] && py < look.laid[3]) {
        ++inside;
        const float kx = look.laid[2] / look.drawn[2], ky = look.laid[3] / look.drawn[3];
        // kx is the number of output pixels to a drawn one. With kx 2, pixels 0 and 1 have their
        // middles at 0.25 and 0.75 and take drawn pixel 0, and pixel 2 takes drawn pixel 1. The
        // minimum keeps rounding at the far edge from reaching past the last drawn pixel.
        const float tx = look.drawn[0] + std::min(std::floor((px + 0.5f) / kx), look.drawn[2] - 1);
        const float ty = look.drawn[1] + std::min(std::floor((py + 0.5f) / ky), look.drawn[3] - 1);
        if (covered(tx, ty, 161, 113)) {
          want = green;
        } else if (covered(tx, ty, 320, 224)) {
          want = red;
        } else {
          want = final_pixel({0, 0, 0}, 0, black, false);
        }
      }
      for (int k = 0; k < 3; ++k) {
        const int got = bytes[(y * W + x) * 4 + k];
        if (got != std::lround(want[k] * 255.0f)) {
          ++wrong;
          ADD_FAILURE() << x << "," << y << "/" << k << ": " << got << " not " << want[k] * 255.0f;
        }
      }
    }
  EXPECT_GT(inside, 0);
}

// Filled, the picture is laid sharp bilinear: each output pixel mixes the
// drawn pixel its left edge lies on with the next by how far the edge crossed.
TEST_F(OutputTest, AFilledPictureIsLaidSharpBilinear) {
  Renderer r = build();
  r.picture_settings.resolution = engine::picture::Resolution::times(1);
  r.picture_settings.scale = engine::picture::Scale::Fill;
  constexpr std::uint32_t W = 700, H = 500;
  Canvas canvas;
  Draw d;
  d.kind = Kind::Rectangle;
  d.rect = {0, 0, 320, 224};
  d.colour = {200, 40, 0};
  canvas.draws.push_back(d);
  d.rect = {100, 50, 61, 57};
  d.colour = {0, 200, 120};
  canvas.draws.push_back(d);
  const Geometry g = geometry_of(r, canvas, W, H, 0);
  ASSERT_FALSE(g.own_pixels);
  auto out = gpu::device::Offscreen::make(gpu().device, W, H, TextureFormat::rgba8unorm);
  draw_as(r, Frame{}, canvas, target_of(out), 0, true);
  const LookNumbers look = look_numbers(r.picture_settings, g, W, H, std::nullopt);
  // how[0] is what chooses the sharp bilinear laying. The expected values below hold only for it,
  // so the test ends here if the setting did not arrive.
  ASSERT_EQ(look.how[0], 1.0f);
  ASSERT_GT(look.laid[2], 0.0f);
  const engine::picture::Area area = engine::picture::area_of(g.scene_width, g.scene_height);
  const float sx = static_cast<float>(area.width) / 320.0f, sy = static_cast<float>(area.height) / 224.0f;
  // The graded value of a drawn pixel.
  const auto graded = [&](float tx, float ty) -> std::array<float, 3> {
    const float cx = tx + 0.5f, cy = ty + 0.5f;
    if (cx >= area.x + 100 * sx && cx < area.x + 161 * sx && cy >= area.y + 50 * sy && cy < area.y + 107 * sy)
      return {0, 200, 120};
    if (cx >= area.x && cx < area.x + 320 * sx && cy >= area.y && cy < area.y + 224 * sy) return {200, 40, 0};
    return {0, 0, 0};
  };
  const auto bytes = read(out);
  const BlackLevelNumbers black{{1, 0, 20, 0}, {}};
  int off_by_one = 0, wrong = 0, mixed = 0;
  const float kx = look.laid[2] / look.drawn[2], ky = look.laid[3] / look.drawn[3];
  const float hx = look.drawn[0] + look.drawn[2] - 1, hy = look.drawn[1] + look.drawn[3] - 1;
  for (std::uint32_t y = 0; y < H && wrong < 10; y += 2)
    for (std::uint32_t x = 0; x < W && wrong < 10; x += 2) {
      const float px = x - look.laid[0], py = y - look.laid[1];
      if (px < 0 || py < 0 || px >= look.laid[2] || py >= look.laid[3]) continue;
      const float lx = std::floor(px / kx), ly = std::floor(py / ky);
      // The part of this output pixel that lies past the drawn pixel's right edge. With kx 2.5,
      // output pixel 1 ends at 2 and takes nothing from the next; pixel 2 reaches from 2 to 3 over
      // the edge at 2.5, so it is mixed half and half.
      const float fx = std::clamp(((px + 1) / kx - lx - 1) * kx, 0.0f, 1.0f);
      const float fy = std::clamp(((py + 1) / ky - ly - 1) * ky, 0.0f, 1.0f);
      const float ax = look.drawn[0] + lx, ay = look.drawn[1] + ly;
      // The last drawn column and row have no next one inside the picture, so they are mixed with
      // themselves and nothing from beyond the edge bleeds in.
      const float bx = std::min(ax + 1, hx), by = std::min(ay + 1, hy);
      std::array<float, 3> v;
      const auto a = graded(ax, ay), b = graded(bx, ay), c = graded(ax, by), e = graded(bx, by);
      for (int k = 0; k < 3; ++k) {
        const float top = a[k] * (1 - fx) + b[k] * fx, bottom = c[k] * (1 - fx) + e[k] * fx;
        v[k] = top * (1 - fy) + bottom * fy;
        if (v[k] != a[k]) ++mixed;
      }
      // A mixed value is shown smooth-free: its line rounded to a byte.
      const auto want = final_pixel(v, 0, black, false);
      for (int k = 0; k < 3; ++k) {
        // A mix can land close to the middle between two bytes, where float rounding picks the
        // side. A difference of one is therefore counted and limited below, and only a larger one
        // is an error.
        const int diff = std::abs(bytes[(y * W + x) * 4 + k] - static_cast<int>(std::lround(want[k] * 255.0f)));
        if (diff == 1) ++off_by_one;
        if (diff > 1) {
          ++wrong;
          ADD_FAILURE() << x << "," << y << "/" << k << ": " << int(bytes[(y * W + x) * 4 + k]) << " not " << want[k] * 255.0f;
        }
      }
    }
  EXPECT_GT(mixed, 0);
  // Float rounding between the card's mix and this one moves at most a few
  // values across a byte's middle.
  EXPECT_LT(off_by_one, 20);
}

// The scene's picture graded and laid in one pass or two gives the same bytes,
// the rules' bytes; in a float target, the same light within half-float
// rounding. Also with Black Level taking a grey (g 15 at step 2: 12.5 taken,
// a quarter of the fog left) and the fog's share in the pixels: the grey's
// stretch and the two levels' mix on the card.
TEST_F(OutputTest, ShownEqualsGradeAndFinal) {
  for (const bool greyed : {false, true}) {
    SCOPED_TRACE(greyed ? "a grey taken" : "no grey");
    Renderer r = build();
    constexpr std::uint32_t W = 64, H = 48;
    Frame frame;
    frame.camera.screen_width = 320;  // the frame draws 3D
    frame.camera.screen_height = 224;
    if (greyed) {
      frame.grey = true;
      frame.grey_level = 15.0f / 255.0f;
      frame.lit_places = true;
      frame.brightness_step = 2;
      frame.environment.fog = 1;
      frame.environment.fog_intensity = 0.5f;
      frame.environment.fog_colour = {0.5f, 0.25f, 0.75f};
    }
    BlackLevelKept kept;
    const BlackLevelNumbers black = black_level_numbers(engine::black_level::BlackLevel{}, frame, false, false, kept);
    if (greyed) {
      EXPECT_FLOAT_EQ(black.how[1], 12.5f);
      EXPECT_FLOAT_EQ(black.how[3], 0.25f);
    }
    // The scene's values: every whole value and some between; with the grey
    // the fog's share 0, 1/4 .. 1 in turn.
    std::vector<std::uint16_t> scene;
    std::vector<std::array<float, 3>> wanted;
    std::vector<float> shares;
    for (std::uint32_t i = 0; i < W * H; ++i) {
      const float v[3] = {static_cast<float>(i % 249), static_cast<float>((i * 7) % 249) + 0.25f,
                          static_cast<float>((i * 13) % 200)};
      std::array<float, 3> whole;
      for (int k = 0; k < 3; ++k) {
        const std::uint16_t h = gpu::testing::half(v[k] / 248.0f);
        scene.push_back(h);
        // Dividing by 248 and storing as a half float can leave a value just under its whole
        // number. Rounding to the nearest half step first repairs that: 72.999 becomes 146 halves
        // and so 73. The added 0.25 falls to 14 or 15 halves for 7.25, and both give 7.
        whole[k] = std::floor(std::floor(half_value(h) * 496.0f + 0.5f) / 2.0f);
      }
      const float share = greyed ? static_cast<float>(i % 5) / 4.0f : 0.0f;
      scene.push_back(gpu::testing::half(share));
      shares.push_back(share);
      wanted.push_back(whole);
    }
    // Lays the test's scene into the frame's "scene" picture.
    const auto fill_scene = [&] {
      using namespace gpu_backend;
      const Device& d = gpu().device;
      Texture source =
          d.create_texture({"test scene", {W, H, 1}, 1, 1, TextureDimension::d2, TextureFormat::rgba16float,
                            TextureUsage::COPY_DST | TextureUsage::TEXTURE_BINDING});
      // A pixel is four half floats, 8 bytes, which gives the row length of W * 8. The values were
      // pushed row by row in the same order as wanted and shares, so one index serves all three.
      gpu().queue.write_texture({source}, std::as_bytes(std::span(scene)), {0, W * 8, H}, {W, H, 1});
      const BindGroupLayout layout = d.create_bind_group_layout(
          {"test scene", {{0, ShaderStage::FRAGMENT, TextureBindingLayout{TextureSampleType::unfilterable_float}}}});
      RenderPipelineDescriptor p;
      p.layout = d.create_pipeline_layout({"test scene", {layout}});
      const ShaderModule m = d.create_shader_module({"test scene", R"(#version 450
#extension GL_EXT_samplerless_texture_functions : require
#ifdef VERTEX
void vs() { const vec2 c[3] = vec2[3](vec2(-1, -1), vec2(3, -1), vec2(-1, 3)); gl_Position = vec4(c[gl_VertexIndex], 0, 1); }
#endif
#ifdef FRAGMENT
layout(set = 0, binding = 0) uniform texture2D src;
layout(location = 0) out vec4 o;
void fs() { o = texelFetch(src, ivec2(gl_FragCoord.xy), 0); }
#endif
)"});
      p.vertex = {m, "vs", {}, {}};
      p.fragment = FragmentState{m, "fs", {}, {{TextureFormat::rgba16float, std::nullopt, ColorWrite::ALL}}};
      const RenderPipeline pipeline = d.create_render_pipeline(p);
      BindGroupDescriptor group_d{"test scene", layout, {}};
      group_d.entries.push_back({0, source.create_view()});
      const BindGroup group = d.create_bind_group(group_d);
      CommandEncoder e = d.create_command_encoder("test scene");
      RenderPassDescriptor pass_d;
      // The scene's view belongs to the renderer's targets, which exist only after a first draw_as
      // at this size. One triangle larger than the target covers every pixel, and texelFetch
      // copies the values without filtering.
      pass_d.color_attachments.push_back({r.targets->scene_view, LoadOp::clear, StoreOp::store, {}});
      RenderPass pass = e.begin_render_pass(pass_d);
      pass.set_pipeline(pipeline);
      pass.set_bind_group(0, group);
      pass.draw(3);
      pass.end();
      gpu().queue.submit({e.finish()});
    };
    // A canvas whose one draw covers nothing still needs "grade" and "final".
    Canvas forced;
    forced.draws.push_back(Draw{});
    r.frame_state.logging = true;
    for (const TextureFormat format : {TextureFormat::rgba8unorm, TextureFormat::rgba16float}) {
      SCOPED_TRACE(gpu_backend::format_name(format));
      auto shown = gpu::device::Offscreen::make(gpu().device, W, H, format);
      auto graded = gpu::device::Offscreen::make(gpu().device, W, H, format);
      draw_as(r, frame, Canvas{}, target_of(shown), 0, true);  // makes the targets; the scene left empty
      fill_scene();
      draw_as(r, frame, Canvas{}, target_of(shown), 0, true);
      // The list holds only the passes of the latest draw, as two draws have run by now. An empty
      // canvas lets grading and laying share the one pass "shown".
      EXPECT_EQ(r.frame_state.passes, (std::vector<std::string>{"shown"}));
      draw_as(r, frame, forced, target_of(graded), 0, true);
      EXPECT_EQ(r.frame_state.passes, (std::vector<std::string>{"grade", "final"}));
      const auto a = read(shown), b = read(graded);
      EXPECT_EQ(a, b);
      const bool in_light = format == TextureFormat::rgba16float;
      int wrong = 0;
      for (std::uint32_t i = 0; i < W * H && wrong < 10; ++i) {
        const auto want = final_pixel(wanted[i], shares[i], black, in_light);
        for (int k = 0; k < 3; ++k) {
          if (!in_light) {
            const int got = a[i * 4 + k];
            if (got != std::lround(want[k] * 255.0f)) {
              ++wrong;
              ADD_FAILURE() << i << "/" << k << ": " << got << " not " << want[k] * 255.0f;
            }
          } else {
            std::uint16_t h;
            // A pixel of the float target takes 8 bytes, 2 for each channel. memcpy reads the half
            // float without treating the byte buffer as another type.
            std::memcpy(&h, &a[i * 8 + k * 2], 2);
            const float got = half_value(h);
            // A half float rounds by at most 1 part in 2048 of a normal value, so 1 in 1024 allows
            // for one such rounding and as much again in the calculation. The small constant
            // covers values near zero.
            if (std::fabs(got - want[k]) > want[k] / 1024.0f + 1e-5f) {
              ++wrong;
              ADD_FAILURE() << i << "/" << k << ": " << got << " not " << want[k];
            }
          }
        }
      }
    }
  }
}

// HDR on a screen with no room above white gives today's light, and its
// 2D lights add into the layer plane in a pass of their own.
TEST_F(OutputTest, HdrWithARoomOfOneGivesTodaysLight) {
  Renderer r = build();
  constexpr std::uint32_t W = 96, H = 72;
  Canvas canvas;
  canvas.width = W;
  canvas.height = H;
  canvas.screen_kind = engine::draw2d::ScreenKind::NoRoomAboveWhite;
  Draw d;
  d.kind = Kind::Rectangle;
  d.rect = {0, 0, 96, 72};
  d.colour = {120, 60, 200};
  canvas.draws.push_back(d);
  d.rect = {10, 10, 30, 30};
  d.colour = {90, 90, 20};
  d.blend = Blend::Add;
  canvas.draws.push_back(d);
  d.rect = {30, 20, 40, 40};
  // Colour stays as set for the draw before, so the same colour is first added and then averaged.
  // The averaging draw comes last, over both of the others.
  d.blend = Blend::Average;
  canvas.draws.push_back(d);
  canvas.lights.push_back({1, engine::scene::Name("fire")});
  Frame frame;
  // A profile in force moves COLOR's default; a stored one holds for both.
  r.frame_state.black_level.colour[0] = 20;
  auto today = gpu::device::Offscreen::make(gpu().device, W, H, TextureFormat::rgba16float);
  draw_as(r, frame, canvas, target_of(today), 0, true);
  set_hdr(r, HdrOn{});
  // The screen offers room here, but the canvas is of the kind NoRoomAboveWhite. HDR therefore
  // runs, as its passes show, while its light must stay that of the picture drawn before set_hdr.
  r.frame_state.room = 2.0f;
  r.frame_state.logging = true;
  auto with_hdr = gpu::device::Offscreen::make(gpu().device, W, H, TextureFormat::rgba16float);
  draw_as(r, frame, canvas, target_of(with_hdr), 0, true);
  EXPECT_EQ(r.frame_state.passes, (std::vector<std::string>{"hdr layer cleared", "grade", "under", "grade", "2D lights", "final"}));
  EXPECT_EQ(read(today), read(with_hdr));
  // With no room the chain runs without HDR.
  r.frame_state.room = 1.0f;
  draw_as(r, frame, canvas, target_of(with_hdr), 0, true);
  EXPECT_EQ(r.frame_state.passes, (std::vector<std::string>{"grade", "under", "grade", "final"}));
  // The drawn-check sets never draw HDR, whatever the room.
  r.frame_state.room = 2.0f;
  for (std::uint8_t set : {1, 2}) {
    draw_as(r, frame, canvas, target_of(with_hdr), set, true);
    const auto& passes = r.frame_state.passes;
    EXPECT_EQ(std::count(passes.begin(), passes.end(), "hdr layer cleared"), 0) << int(set);
    EXPECT_EQ(std::count(passes.begin(), passes.end(), "2D lights"), 0) << int(set);
    EXPECT_EQ(std::count(passes.begin(), passes.end(), "final"), 1) << int(set);
  }
}

// A menu's bright 2D lifted above white by the look's picture lift, and
// fitted into the room.
TEST_F(OutputTest, HdrLiftsAMenusBrightPixelsIntoTheRoom) {
  Renderer r = build();
  constexpr std::uint32_t W = 48, H = 36;
  Canvas canvas;
  canvas.width = W;
  canvas.height = H;
  canvas.screen_kind = engine::draw2d::ScreenKind::Menu;
  // Six bars of 8 pixels fill the width of 48. Their strongest channel goes from 40 to 240, so
  // some bars stay below the start of the lift and others come well above it.
  for (int i = 0; i < 6; ++i) {
    Draw d;
    d.kind = Kind::Rectangle;
    d.rect = {i * 8, 0, 8, 36};
    const auto c = static_cast<std::uint8_t>(40 * i + 40);
    d.colour = {c, static_cast<std::uint8_t>(c / 2), static_cast<std::uint8_t>(c / 3)};
    canvas.draws.push_back(d);
  }
  r.frame_state.black_level.colour[0] = 20;
  Frame frame;
  auto today = gpu::device::Offscreen::make(gpu().device, W, H, TextureFormat::rgba16float);
  draw_as(r, frame, canvas, target_of(today), 0, true);
  HdrOn on;
  on.profile.look.lift[0][0] = {1.5f, 20.0f};  // the menu's picture: lift, start
  set_hdr(r, on);
  r.frame_state.room = 3.0f;
  auto lit = gpu::device::Offscreen::make(gpu().device, W, H, TextureFormat::rgba16float);
  draw_as(r, frame, canvas, target_of(lit), 0, true);
  ASSERT_TRUE(r.frame_state.hdr_look);
  // The lift is read back from the look the draw left in frame_state, not from the profile set
  // above, so the expected values follow what was in force. The start is a percentage, hence the
  // division.
  const float gain = r.frame_state.hdr_look->second.lift[0][0][0], start = r.frame_state.hdr_look->second.lift[0][0][1] / 100.0f;
  const auto a = read(today), b = read(lit);
  const auto value = [](const std::vector<std::uint8_t>& bytes, std::size_t i) {
    std::uint16_t h;
    std::memcpy(&h, &bytes[i * 2], 2);
    return half_value(h);
  };
  int wrong = 0, above = 0;
  for (std::uint32_t px = 0; px < W * H && wrong < 10; ++px) {
    std::array<float, 3> l{value(a, px * 4), value(a, px * 4 + 1), value(a, px * 4 + 2)};
    const float m = std::max({l[0], l[1], l[2]});
    // The strongest channel sets the lift and all three are scaled by the same ratio, which keeps
    // the hue. With gain 1.5 and start 0.2, a peak of 0.84 has t = 0.8 and rises to 0.84 + 1.5 ×
    // 0.64 = 1.8. The test of start against 1 keeps the division below from being by zero.
    if (gain > 0 && m > start && start < 1) {
      const float t = (m - start) / (1 - start);
      for (float& c : l) c = c * (m + gain * t * t) / m;
    }
    for (int k = 0; k < 3; ++k) {
      float want = l[k];
      if (want > 1) {
        const float x = want - 1;
        // Light up to white is untouched, and the excess is bent so that it approaches the room of
        // 3 without reaching it: 1.8 becomes 1 + 0.8 × 2 / 2.8, about 1.57. Near white the curve
        // starts with a slope of 1, so no step shows there.
        want = 1 + x * (3.0f - 1) / (x + 3.0f - 1);
        ++above;
      }
      const float got = value(b, px * 4 + k);
      if (std::fabs(got - want) > want / 512.0f + 1e-4f) {
        ++wrong;
        ADD_FAILURE() << px << "/" << k << ": " << got << " not " << want;
      }
    }
  }
  EXPECT_GT(above, 0);  // some light went past white
}

TEST(Output, HdrNumbersByScreenKind) {
  engine::hdr::Look look;
  look.bright_surfaces = 1.5f;
  look.text_in_play = {0.5f, 40.0f};
  look.lift[0] = {engine::hdr::LiftPair{0.25f, 10.0f}, engine::hdr::LiftPair{0.0f, 30.0f}};  // menu
  look.game_light = true;
  Frame f;
  f.grey = true;
  f.grey_level = 0.2f;
  auto n = hdr_numbers(look, f, engine::draw2d::ScreenKind::Play, 3.0f, 1.0f);
  // In play the text's pair fills the last two places of lift, with its 40 % as 0.4. The menu's
  // pair set above must not show, so the first place stays 0.
  EXPECT_EQ(n.a, (std::array<float, 4>{3.0f, 0.3f, 1.5f, 0}));
  EXPECT_EQ(n.lift, (std::array<float, 4>{0, 0.5f, 0.5f, 0.4f}));
  EXPECT_EQ(n.flags[0], GAME_LIGHT | QUAD | LIFTED);
  n = hdr_numbers(look, f, engine::draw2d::ScreenKind::Menu, 3.0f, 0.5f);
  // The last argument works as a power on the lifted factor: 1.25 to the power 0.5, less 1, is
  // about 0.118, where an argument of 1 would leave the full 0.25. The start of 10 % is not
  // changed by it.
  EXPECT_NEAR(n.lift[0], std::sqrt(1.25f) - 1.0f, 1e-6);
  EXPECT_FLOAT_EQ(n.lift[1], 0.1f);
  EXPECT_EQ(n.flags[0], GAME_LIGHT | LIFTED);
  n = hdr_numbers(look, f, engine::draw2d::ScreenKind::NoRoomAboveWhite, 3.0f, 1.0f);
  // The screen kind overrides the room passed in: 3 is given, and 1 is used.
  EXPECT_EQ(n.a[0], 1.0f);
}

// ---- the golden --------------------------------------------------------------

TEST_F(OutputTest, AGameScreenAtTwiceItsSizeMatchesItsGolden) {
  Renderer r = build();
  constexpr std::uint32_t W = 640, H = 448;
  auto out = gpu::device::Offscreen::make(gpu().device, W, H, TextureFormat::rgba8unorm);
  const auto tex = with_picture(r);
  Canvas canvas;  // 320 × 224
  canvas.background = {8, 8, 16, 0};
  const auto add = [&](Draw d) { canvas.draws.push_back(d); };
  Draw d;
  d.kind = Kind::Rectangle;
  d.rect = {20, 20, 280, 184};
  d.colour = {40, 56, 96};
  add(d);
  d.kind = Kind::Picture;
  d.texture = tex;
  d.rect = {40, 40, 64, 64};
  d.source = {0, 0, 4, 4};
  // The draw keeps its fields between calls, so the added picture after this one uses the same
  // texture and source. Before a different kind of draw d is made new, or blend, corners and
  // dither would carry over.
  add(d);
  d.blend = Blend::Add;
  d.rect = {90, 60, 64, 64};
  add(d);
  d = Draw{};
  d.kind = Kind::Shaded;
  d.quad = true;
  d.corners = {engine::draw2d::Point{200, 40}, {250, 50}, {190, 90}, {260, 100}};
  d.colours = {engine::scene::Rgb{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
  d.dither = 1;
  add(d);
  d = Draw{};
  d.kind = Kind::Line;
  d.corners[0] = {30, 200};
  d.corners[1] = {290, 170};
  d.colour = {248, 248, 248};
  add(d);
  d = Draw{};
  d.kind = Kind::Rectangle;
  d.rect = {60, 120, 200, 60};
  d.colour = {200, 200, 200};
  d.blend = Blend::Average;
  add(d);
  Frame frame;
  draw_as(r, frame, canvas, target_of(out), 0, true);
  const auto pixels = read(out);
  const char* source = std::getenv("QM_SOURCE_DIR");
  ASSERT_TRUE(source);
  const std::filesystem::path golden = std::filesystem::path(source) / "engine/gpu/tests/renderer/golden/game_screen.png";
  // With QM_UPDATE_GOLDEN set, the picture is written and the test is skipped rather than passed,
  // because nothing has been compared. A normal run is needed afterwards to check the new file.
  if (std::getenv("QM_UPDATE_GOLDEN")) {
    std::filesystem::create_directories(golden.parent_path());
    convert::tests::write_png(golden, W, H, pixels);
    GTEST_SKIP() << "golden written";
  }
  const std::filesystem::path folder = gpu::testing::fresh_folder("golden");
  // The comparison is between whole PNG files, so the new picture goes through the same writer as
  // the golden. A change in how that writer packs its data would also count as a difference, even
  // with equal pixels.
  convert::tests::write_png(folder / "screen.png", W, H, pixels);
  const std::string made = gpu::testing::slurp(folder / "screen.png");
  // The made file is already in memory, so the folder can go before the checks, and a failing one
  // leaves nothing behind.
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(std::filesystem::is_regular_file(golden)) << "no golden at " << golden;
  EXPECT_TRUE(gpu::testing::slurp(golden) == made) << "the screen differs from its golden; QM_UPDATE_GOLDEN=1 writes it again";
}

}  // namespace
}  // namespace engine_gpu_renderer_output_test
