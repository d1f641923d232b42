#include "convert/src/pictures3d.hpp"

#include <gtest/gtest.h>

#include "convert/tests/png_out.hpp"

namespace convert::pictures3d {
namespace {

using Texel = std::array<std::uint8_t, 4>;

int nibble(const std::vector<std::uint16_t>& words, std::uint32_t width, std::uint32_t x, std::uint32_t y) {
  return (words[y * width + x / 4] >> (4 * (x % 4))) & 15;
}

Texel at(const Picture& p, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = (std::size_t{y} * p.width + x) * 4;
  return {p.texels[i], p.texels[i + 1], p.texels[i + 2], p.texels[i + 3]};
}

TEST(pictures3d, dirt_palettes_lighten_above_and_darken_below_the_reference) {
  std::array<std::uint16_t, 16> row{};
  for (int i = 0; i < 16; ++i) row[i] = 0x0421;
  row[7] = 0x0421;                          // (1, 1, 1)
  row[12] = 0x0C63;                         // (3, 3, 3)
  row[3] = 0x0000;                          // transparent stays so
  row[2] = 0x0401 | (5 << 5);               // (1, 5, 1): brighter green than c7
  row[1] = 0x0000 | (0 << 0);
  row[0] = 0x8000;                          // black, not transparent
  const Dirt dirt = dirt_colours(row);
  EXPECT_EQ(dirt.add[12], 0x8842);
  EXPECT_EQ(dirt.add[3], 0);
  EXPECT_EQ(dirt.subtract[3], 0);
  EXPECT_EQ(dirt.subtract[1], 0);
  EXPECT_EQ(dirt.add[7], 0x8000);
  EXPECT_EQ(dirt.subtract[7], 0);
  // c7 - c2 = (0, -4, 0): green clamps to 0.
  EXPECT_EQ(dirt.subtract[2], 0x8000);
  // c7 - c0 = (1, 1, 1).
  EXPECT_EQ(dirt.subtract[0], 0x8421);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(dirt.add[i], 0) << i;
  for (int i = 7; i < 16; ++i) EXPECT_EQ(dirt.subtract[i], 0) << i;

  std::array<std::uint16_t, 16> no_reference{};
  no_reference[9] = 0x0421;
  EXPECT_EQ(dirt_colours(no_reference).add[7], 0);
  EXPECT_EQ(dirt_colours(no_reference).add[9], 0x8421);
}

TEST(pictures3d, a_lone_texel_blurs_into_its_neighbours) {
  // 8 x 5 texels, one of value 15 at (3, 2).
  std::vector<std::uint16_t> words(2 * 5, 0);
  words[2 * 2 + 0] = 0xf000;
  const auto out = blurred(2, words);
  for (std::uint32_t y = 0; y < 5; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      const bool near = x >= 2 && x <= 4 && y >= 1 && y <= 3 && !(x == 3 && y == 2);
      EXPECT_EQ(nibble(out, 2, x, y), near ? 2 : 0) << x << "," << y;
    }
  }
}

TEST(pictures3d, a_full_block_blurs_only_at_its_edges) {
  std::vector<std::uint16_t> words(2 * 4, 0xffff);  // 8 x 4, all 15
  const auto out = blurred(2, words);
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      const bool edge_x = x == 0 || x == 7, edge_y = y == 0 || y == 3;
      const int expected = edge_x && edge_y ? 6 : (edge_x || edge_y ? (5 * 15 + 7) / 8 : 15);
      EXPECT_EQ(nibble(out, 2, x, y), expected) << x << "," << y;
    }
  }
  // Each blur works on the last one's result.
  const auto twice = blurred(2, out);
  EXPECT_EQ(nibble(twice, 2, 0, 0), (10 + 10 + 15 + 7) / 8);
}

TEST(pictures3d, through_colours_reads_four_texels_a_word) {
  std::array<std::uint16_t, 16> palette{};
  for (int i = 0; i < 16; ++i) palette[i] = static_cast<std::uint16_t>(i * 2);
  palette[1] = 0x8000;
  const Picture p = through_colours(1, std::vector<std::uint16_t>{0x3210, 0x0001}, palette);
  ASSERT_EQ(p.width, 4u);
  ASSERT_EQ(p.height, 2u);
  EXPECT_EQ(at(p, 0, 0), (Texel{0, 0, 0, 0}));
  EXPECT_EQ(at(p, 1, 0), (Texel{0, 0, 0, 128}));
  EXPECT_EQ(at(p, 2, 0), pictures::rgba(4));
  EXPECT_EQ(at(p, 3, 0), pictures::rgba(6));
  EXPECT_EQ(at(p, 0, 1), (Texel{0, 0, 0, 128}));
}

TEST(pictures3d, through_row_takes_its_palette_from_the_pixel_row) {
  // 2 words wide: pixel row r starts at word 2r; 10 rows of words.
  std::vector<std::uint16_t> words(2 * 10);
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<std::uint16_t>(0x0400 + i);
  auto p = through_row(2, words, 1);
  ASSERT_TRUE(p) << p.error();
  // Texel 0 of row 0 is index 0 of word 0x0400: palette entry 0 = word 2.
  EXPECT_EQ(at(*p, 0, 0), pictures::rgba(words[2]));
  EXPECT_EQ(at(*p, 2, 0), pictures::rgba(words[2 + 4]));
  EXPECT_TRUE(through_row(2, words, 2));  // words 4 to 19: just fits
  EXPECT_EQ(through_row(2, words, 3).error(), "TIM/BG_ETC.TIM: no pixel row 3 of 16 words");
}

Picture filled(std::uint32_t width, std::uint32_t height, Texel texel) {
  Picture p;
  p.width = width;
  p.height = height;
  for (std::size_t i = 0; i < std::size_t{width} * height; ++i) p.texels.insert(p.texels.end(), texel.begin(), texel.end());
  return p;
}

TEST(pictures3d, wave_layers_are_128_of_32_by_256_drawn_at_the_bottom) {
  auto empty = wave_layers(filled(64, 64, {0, 0, 0, 0}));
  ASSERT_TRUE(empty) << empty.error();
  ASSERT_EQ(empty->size(), 128u);
  for (const Picture& layer : *empty) {
    ASSERT_EQ(layer.width, 32u);
    ASSERT_EQ(layer.height, 256u);
    EXPECT_EQ(layer.texels, std::vector<std::uint8_t>(32 * 256 * 4, 0));
  }
  // Every texel half see-through: A sets (10, 20, 30) and B then adds
  // (10, 20, 30) over it, clamped at 31.
  auto half = wave_layers(filled(64, 64, {80, 160, 240, 128}));
  ASSERT_TRUE(half) << half.error();
  for (const Picture& layer : *half) {
    EXPECT_EQ(at(layer, 0, 223), (Texel{0, 0, 0, 0}));
    EXPECT_EQ(at(layer, 5, 224), (Texel{165, 255, 255, 128}));
    EXPECT_EQ(at(layer, 31, 255), (Texel{165, 255, 255, 128}));
  }
  // Opaque texels: B replaces what A set.
  auto opaque = wave_layers(filled(64, 64, {80, 160, 240, 255}));
  ASSERT_TRUE(opaque);
  EXPECT_EQ(at(opaque->front(), 3, 230), (Texel{82, 165, 247, 255}));
}

TEST(pictures3d, half_see_through_wave_texels_add_up_over_the_steps) {
  // Only columns 32 to 62 of rows 8 to 39 are drawn: A's window (columns 0
  // to 31) never sees them, B's sees them once b + j reaches 32. Each sight
  // adds 1 to each channel of the cell, from empty.
  Picture p = filled(64, 64, {0, 0, 0, 0});
  for (std::uint32_t y = 8; y < 40; ++y) {
    for (std::uint32_t x = 32; x < 63; ++x) {
      std::uint8_t* t = p.texels.data() + (y * 64 + x) * 4;
      t[0] = 8, t[1] = 8, t[2] = 8, t[3] = 128;
    }
  }
  auto layers = wave_layers(p);
  ASSERT_TRUE(layers) << layers.error();
  for (std::uint32_t k = 0; k < 128; ++k) {
    const std::uint32_t last = k == 0 ? 256 : 128 + k;
    for (std::uint32_t j = 0; j < 32; ++j) {
      std::uint32_t seen = 0;
      for (std::uint32_t c = 1; c <= last; ++c) seen += ((c + 1) / 4) % 32 + j >= 32 ? 1 : 0;
      const std::uint8_t v = static_cast<std::uint8_t>(std::min<std::uint32_t>(seen, 31));
      const Texel expected = seen == 0 ? Texel{0, 0, 0, 0}
                                       : Texel{std::uint8_t(v << 3 | v >> 2), std::uint8_t(v << 3 | v >> 2),
                                               std::uint8_t(v << 3 | v >> 2), 128};
      ASSERT_EQ(at((*layers)[k], j, 224 + 7), expected) << "layer " << k << " column " << j;
    }
  }
  for (std::uint32_t k = 0; k < 128; k += 16) {
    tests::write_png(fmt::format("pictures3d_look/wave.{}.png", k), 32, 256, (*layers)[k].texels);
  }
}

TEST(pictures3d, a_wave_picture_too_small_for_its_windows_is_refused) {
  EXPECT_TRUE(wave_layers(filled(32, 63, {})));  // read as one run of texels, it reaches
  EXPECT_EQ(wave_layers(filled(32, 62, {})).error(),
            "a wave picture of 32x62 is too small for the texels its windows read");
  EXPECT_FALSE(wave_layers(filled(0, 0, {})));
}

}  // namespace
}  // namespace convert::pictures3d
