/*
 * Checks the making of the 3D pictures from the bottom up: palette sums, blurring, colouring and
 * wave layers on small hand-made blocks, then the named effects, then the whole set with its
 * index. The later tests build a disc from a list of files, run the conversion into its output
 * folder and read the records back, often comparing them with the results of the lower functions
 * tested first. Fault cases swap or drop one file and expect an exact message. Order matters
 * throughout: entries are compared in the order written, and the row numbers of the character
 * table depend on the order of the disc's files.
 */
#include "convert/src/pictures3d.hpp"

#include <gtest/gtest.h>

#include <set>

#include "convert/tests/picture_disc.hpp"
#include "convert/tests/png_out.hpp"
#include "convert/tests/tim_maker.hpp"
#include "engine/core/src/assets.hpp"

namespace convert::pictures3d {
namespace {

using Texel = std::array<std::uint8_t, 4>;

// Reads one 4-bit texel. The width is in words of four texels, and the lowest four bits are the
// leftmost texel: with width 2, texel (3, 2) is the top four bits of word 4.
int nibble(const std::vector<std::uint16_t>& words, std::uint32_t width, std::uint32_t x, std::uint32_t y) {
  return (words[y * width + x / 4] >> (4 * (x % 4))) & 15;
}

// Gives the four bytes of one texel, row by row from the top. Nothing is checked, so x and y must
// lie inside the picture.
Texel at(const Picture& p, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = (std::size_t{y} * p.width + x) * 4;
  return {p.texels[i], p.texels[i + 1], p.texels[i + 2], p.texels[i + 3]};
}

TEST(pictures3d, dirt_palettes_lighten_above_and_darken_below_the_reference) {
  std::array<std::uint16_t, 16> row{};
  for (int i = 0; i < 16; ++i) row[i] = 0x0421;
  // Entry 7 is the reference the others are measured against: entries above it can only fill add,
  // entries below it only subtract.
  row[7] = 0x0421;                          // (1, 1, 1)
  row[12] = 0x0C63;                         // (3, 3, 3)
  row[3] = 0x0000;                          // transparent stays so
  row[2] = 0x0401 | (5 << 5);               // (1, 5, 1): brighter green than c7
  row[1] = 0x0000 | (0 << 0);
  row[0] = 0x8000;                          // black, not transparent
  const Dirt dirt = dirt_colours(row);
  // (3, 3, 3) - (1, 1, 1) = (2, 2, 2), which is 0x0842, and the top bit is set on every colour
  // that is not transparent: 0x8842.
  EXPECT_EQ(dirt.add[12], 0x8842);
  EXPECT_EQ(dirt.add[3], 0);
  EXPECT_EQ(dirt.subtract[3], 0);
  EXPECT_EQ(dirt.subtract[1], 0);
  // The reference differs from itself by nothing, yet it gives black with the top bit set, not the
  // transparent 0.
  EXPECT_EQ(dirt.add[7], 0x8000);
  EXPECT_EQ(dirt.subtract[7], 0);
  // c7 - c2 = (0, -4, 0): green clamps to 0.
  EXPECT_EQ(dirt.subtract[2], 0x8000);
  // c7 - c0 = (1, 1, 1).
  EXPECT_EQ(dirt.subtract[0], 0x8421);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(dirt.add[i], 0) << i;
  for (int i = 7; i < 16; ++i) EXPECT_EQ(dirt.subtract[i], 0) << i;

  // Here the reference itself is transparent. It still counts as black in the differences, so
  // entry 9 keeps its full (1, 1, 1), but its own entry stays 0.
  std::array<std::uint16_t, 16> no_reference{};
  no_reference[9] = 0x0421;
  EXPECT_EQ(dirt_colours(no_reference).add[7], 0);
  EXPECT_EQ(dirt_colours(no_reference).add[9], 0x8421);
}

TEST(pictures3d, a_lone_texel_blurs_into_its_neighbours) {
  // 8 x 5 texels, one of value 15 at (3, 2).
  std::vector<std::uint16_t> words(2 * 5, 0);
  // Row 2 starts at word 4, and the top four bits of that word are the texel at x = 3.
  words[2 * 2 + 0] = 0xf000;
  const auto out = blurred(2, words);
  for (std::uint32_t y = 0; y < 5; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      // A texel becomes the sum of its eight neighbours plus 7, divided by 8. Beside the lone 15
      // that is (15 + 7) / 8 = 2; the lone texel itself falls to 7 / 8 = 0, because its own value
      // is not in the sum.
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
      // Neighbours outside the block count as 0. A corner has three inside, (45 + 7) / 8 = 6; an
      // edge has five, 82 / 8 = 10; an inner texel has all eight, 127 / 8 = 15.
      const int expected = edge_x && edge_y ? 6 : (edge_x || edge_y ? (5 * 15 + 7) / 8 : 15);
      EXPECT_EQ(nibble(out, 2, x, y), expected) << x << "," << y;
    }
  }
  // Each blur works on the last one's result.
  const auto twice = blurred(2, out);
  // The corner's neighbours are now two edge texels of 10 and one inner texel of 15, so it becomes
  // 42 / 8 = 5.
  EXPECT_EQ(nibble(twice, 2, 0, 0), (10 + 10 + 15 + 7) / 8);
}

TEST(pictures3d, through_colours_reads_four_texels_a_word) {
  std::array<std::uint16_t, 16> palette{};
  for (int i = 0; i < 16; ++i) palette[i] = static_cast<std::uint16_t>(i * 2);
  // Index 1 gets black with the top bit set, to tell it from index 0: both are black, but this one
  // comes out with alpha 128 and the other with alpha 0.
  palette[1] = 0x8000;
  // The word 0x3210 holds the indices 0, 1, 2, 3 from left to right. The height is not passed but
  // follows from two words at a width of one.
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
  // The words serve both as texels and as palette. Since each differs from the others, a palette
  // taken from the wrong place shows up as a wrong colour.
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<std::uint16_t>(0x0400 + i);
  auto p = through_row(2, words, 1);
  ASSERT_TRUE(p) << p.error();
  // Texel 0 of row 0 is index 0 of word 0x0400: palette entry 0 = word 2.
  EXPECT_EQ(at(*p, 0, 0), pictures::rgba(words[2]));
  // Texel 2 of the word 0x0400 is index 4, so its colour is four words after the palette's start
  // at word 2. A palette of 16 words runs on into the pixel rows that follow when the picture is
  // narrower than 16 words.
  EXPECT_EQ(at(*p, 2, 0), pictures::rgba(words[2 + 4]));
  EXPECT_TRUE(through_row(2, words, 2));  // words 4 to 19: just fits
  EXPECT_EQ(through_row(2, words, 3).error(), "TIM/BG_ETC.TIM: no pixel row 3 of 16 words");
}

// Makes a picture with the same texel everywhere, so what a window reads does not depend on where
// it stands.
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
    // Transparent texels draw nothing, so a layer stays empty all over, the bottom 32 rows
    // included.
    EXPECT_EQ(layer.texels, std::vector<std::uint8_t>(32 * 256 * 4, 0));
  }
  // Every texel half see-through: A sets (10, 20, 30) and B then adds
  // (10, 20, 30) over it, clamped at 31.
  auto half = wave_layers(filled(64, 64, {80, 160, 240, 128}));
  ASSERT_TRUE(half) << half.error();
  for (const Picture& layer : *half) {
    // Row 223 is the last one above the drawn rows 224 to 255 and has to stay empty.
    EXPECT_EQ(at(layer, 0, 223), (Texel{0, 0, 0, 0}));
    // The byte 80 is 10 in five bits; twice that is 20, which widens to 20 << 3 | 20 >> 2 = 165.
    // Green and blue pass 31, are held there and widen to 255.
    EXPECT_EQ(at(layer, 5, 224), (Texel{165, 255, 255, 128}));
    EXPECT_EQ(at(layer, 31, 255), (Texel{165, 255, 255, 128}));
  }
  // Opaque texels: B replaces what A set.
  auto opaque = wave_layers(filled(64, 64, {80, 160, 240, 255}));
  ASSERT_TRUE(opaque);
  // The same widening without a sum: 10, 20 and 30 give 82, 165 and 247.
  EXPECT_EQ(at(opaque->front(), 3, 230), (Texel{82, 165, 247, 255}));
}

TEST(pictures3d, half_see_through_wave_texels_add_up_over_the_steps) {
  // Only columns 32 to 62 of rows 8 to 39 are drawn: A's window (columns 0
  // to 31) never sees them, B's sees them once b + j reaches 32. Each sight
  // adds 1 to each channel of the cell, from empty.
  Picture p = filled(64, 64, {0, 0, 0, 0});
  for (std::uint32_t y = 8; y < 40; ++y) {
    // Column 62 is the last one B can reach, with both b and j at 31, so column 63 stays empty.
    for (std::uint32_t x = 32; x < 63; ++x) {
      std::uint8_t* t = p.texels.data() + (y * 64 + x) * 4;
      t[0] = 8, t[1] = 8, t[2] = 8, t[3] = 128;
    }
  }
  auto layers = wave_layers(p);
  ASSERT_TRUE(layers) << layers.error();
  for (std::uint32_t k = 0; k < 128; ++k) {
    // Layers are taken from the second round of 128 steps: layer 1 after 129 steps, layer 127
    // after 255, and layer 0 after all 256. The sums of the first round are therefore part of
    // every layer.
    const std::uint32_t last = k == 0 ? 256 : 128 + k;
    for (std::uint32_t j = 0; j < 32; ++j) {
      std::uint32_t seen = 0;
      // Counts the steps in which B sees a drawn column; b = ((c + 1) / 4) % 32 moves on once in
      // four steps. Column 1 needs b = 31, which holds in steps 123 to 126 and 251 to 254: it is
      // seen 4 times in layer 1 and 8 times in layer 0. Column 0 would need 32 and stays empty.
      for (std::uint32_t c = 1; c <= last; ++c) seen += ((c + 1) / 4) % 32 + j >= 32 ? 1 : 0;
      const std::uint8_t v = static_cast<std::uint8_t>(std::min<std::uint32_t>(seen, 31));
      // A cell never seen is transparent, not black with alpha 128. Seen 4 times it is 4 << 3 | 4
      // >> 2 = 33, and 8 times 66.
      const Texel expected = seen == 0 ? Texel{0, 0, 0, 0}
                                       : Texel{std::uint8_t(v << 3 | v >> 2), std::uint8_t(v << 3 | v >> 2),
                                               std::uint8_t(v << 3 | v >> 2), 128};
      // Stops at the first difference, since one wrong step would otherwise be reported for
      // thousands of cells.
      ASSERT_EQ(at((*layers)[k], j, 224 + 7), expected) << "layer " << k << " column " << j;
    }
  }
  // Writes out every sixteenth layer for a person to look at; nothing here depends on these
  // pictures.
  for (std::uint32_t k = 0; k < 128; k += 16) {
    tests::write_png(fmt::format("pictures3d_look/wave.{}.png", k), 32, 256, (*layers)[k].texels);
  }
}

TEST(pictures3d, a_wave_picture_too_small_for_its_windows_is_refused) {
  // What counts is the number of texels, not the shape: 32 x 63 = 2016 are enough, though the
  // picture is narrower than B's window reaches, while 32 x 62 = 1984 are not.
  EXPECT_TRUE(wave_layers(filled(32, 63, {})));  // read as one run of texels, it reaches
  EXPECT_EQ(wave_layers(filled(32, 62, {})).error(),
            "a wave picture of 32x62 is too small for the texels its windows read");
  EXPECT_FALSE(wave_layers(filled(0, 0, {})));
}

// ---- the named effect pictures and the whole set --------------------------

using Files = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;

using tests::effect_files;
using tests::four_bit;

// The order is part of what is checked: the effects must be written in just this order, and a
// fault case below names the last one written before its error. A new effect has to be added at
// its place in this list.
const std::vector<std::string_view> EFFECT_NAMES = {
    "flies", "bugs", "glow", "switch_glow", "snow_near", "snow_band_2", "snow_band_3", "snow_band_4", "snow_band_5",
    "snow_band_6", "snow_band_7", "snow_far", "rain_far", "rain_band_1", "rain_band_2", "rain_band_3", "rain_band_4",
    "rain_band_5", "rain_band_6", "rain_band_7", "flame", "glass", "boss_bolts_0", "boss_bolts_1", "boss_pieces_0",
    "boss_pieces_1", "boss_flash_0", "boss_flash_1", "ending_sprites", "ending_streaks", "blood_0", "blood_4",
    "blood_5", "blood_6", "blood_7", "blood_9", "blood_shape", "slime", "gunfire", "shimmer_water", "strands",
    "dirt_add", "dirt_subtract", "dirt_rubble", "screens_1", "screens_2", "screens_3", "acid_add", "acid_subtract",
    "water_drops", "water_sheet", "fire_flakes", "fire_smoke", "shine", "wave_reflection", "DWAVE",
    "ground_cracks", "beam"};

// Gives a copy of the list with one file's bytes replaced and its place kept, so row numbers do
// not move. A name that is not in the list changes nothing and gives no error.
Files with(Files files, const std::string& name, std::vector<std::uint8_t> bytes) {
  for (auto& [n, b] : files) {
    if (n == name) b = std::move(bytes);
  }
  return files;
}

// Takes a file out of the list altogether, which moves every later file up by one row.
Files without(Files files, const std::string& name) {
  std::erase_if(files, [&](const auto& f) { return f.first == name; });
  return files;
}

std::vector<std::string> names_of(const std::vector<Entry>& entries) {
  std::vector<std::string> names;
  for (const Entry& e : entries) names.push_back(e.name);
  return names;
}

// Reads a written picture back. If that fails, it records a test failure and returns an empty
// picture, so the calling test goes on to its other checks.
engine::assets::Picture record(const std::filesystem::path& folder, std::string_view name) {
  auto read = engine::named::read_record<engine::assets::Picture>(folder, fmt::format("pictures3d/{}", name));
  EXPECT_TRUE(read) << read.error();
  return read ? *read : engine::assets::Picture{};
}

TEST(pictures3d_effects, every_named_picture_is_written_in_order) {
  tests::PictureDisc made(effect_files());
  ASSERT_TRUE(made.disc);
  std::vector<Entry> entries;
  auto done = named_effects(*made.disc, made.out(), entries);
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(names_of(entries), std::vector<std::string>(EFFECT_NAMES.begin(), EFFECT_NAMES.end()));
  for (const Entry& e : entries) {
    EXPECT_EQ(e.material, e.name == "DWAVE" ? "DWAVE" : "") << e.name;
    EXPECT_EQ(e.palettes, 1u) << e.name;
    // These effects have more than one layer; each of the others has one. With a single palette
    // per effect, the record's layer count must equal the entry's rows.
    const std::uint32_t rows = e.name == "DWAVE" ? 128 : e.name == "beam" ? 8 : e.name == "screens_3" ? 3 : e.name == "ground_cracks" ? 4 : e.name == "screens_2" ? 2 : 1;
    EXPECT_EQ(e.rows, rows) << e.name;
    EXPECT_EQ(record(made.out(), e.name).layers, rows) << e.name;
  }
  // A palette row of a disc picture, as decoded.
  const auto bld = *pictures::from_tim(four_bit(11, 4, 8));
  EXPECT_EQ(record(made.out(), "blood_9").texels, bld[9].texels);
  EXPECT_EQ(record(made.out(), "slime").texels, bld[1].texels);
  // The snow bands read their palettes from pixel rows of the picture.
  const auto etc = *pictures::tim_words(four_bit(7, 16, 112));
  EXPECT_EQ(record(made.out(), "snow_far").texels, through_row(16, etc.words, 103)->texels);
  EXPECT_EQ(record(made.out(), "snow_band_7").texels, through_row(16, etc.words, 103)->texels);
  EXPECT_EQ(record(made.out(), "rain_band_1").texels, through_row(16, etc.words, 105)->texels);
  // Rubble: index 1 is black half see-through, index 0 transparent.
  const auto rubble = record(made.out(), "dirt_rubble");
  // This file is made without a colour table; the colours come from the fixed RUBBLE palette
  // instead. The first 16 texels are one pixel row of four words.
  const auto warm = *pictures::tim_words(four_bit(0, 4, 8));
  for (std::size_t i = 0; i < 16; ++i) {
    const int index = (warm.words[i / 4] >> (4 * (i % 4))) & 15;
    const Texel texel{rubble.texels[4 * i], rubble.texels[4 * i + 1], rubble.texels[4 * i + 2], rubble.texels[4 * i + 3]};
    EXPECT_EQ(texel, pictures::rgba(RUBBLE[index])) << i;
  }
  EXPECT_EQ(pictures::rgba(RUBBLE[1]), (Texel{0, 0, 0, 128}));
  EXPECT_EQ(pictures::rgba(RUBBLE[0]), (Texel{0, 0, 0, 0}));
  // The beam's layers are blurred 0 to 7 times.
  const auto beam = record(made.out(), "beam");
  const auto lh = *pictures::tim_words(four_bit(1, 8, 8));
  const auto lh_colours = *pictures::tim_colours(four_bit(1, 8, 8));
  std::array<std::uint16_t, 16> palette;
  std::copy_n(lh_colours.words.begin(), 16, palette.begin());
  std::vector<std::uint16_t> block = lh.words;
  // Compares before blurring, so layer 0 is the block as it stands on the disc and layer k has
  // been blurred k times. The layers lie one after the other in the record, hence the step of k
  // times one layer's size.
  for (int k = 0; k < 8; ++k) {
    const auto layer = through_colours(8, block, palette);
    EXPECT_TRUE(std::equal(layer.texels.begin(), layer.texels.end(), beam.texels.begin() + k * layer.texels.size())) << k;
    block = blurred(8, block);
  }
  // The dirt palettes come from colour row 1.
  const auto spum = *pictures::tim_colours(four_bit(2, 4, 8));
  std::array<std::uint16_t, 16> row;
  // A colour row is 16 words, so row 1 starts at word 16.
  std::copy_n(spum.words.begin() + 16, 16, row.begin());
  EXPECT_EQ(record(made.out(), "dirt_add").texels,
            through_colours(4, pictures::tim_words(four_bit(2, 4, 8))->words, dirt_colours(row).add).texels);
  const auto wave = record(made.out(), "DWAVE");
  EXPECT_EQ(wave.width, 32u);
  EXPECT_EQ(wave.height, 256u);
  EXPECT_EQ(wave.texels.size(), 32u * 256 * 4 * 128);
}

TEST(pictures3d_effects, faults_give_their_messages) {
  struct Case {
    Files files;
    std::string message;
    std::string last_written;
  };
  // Each message is tied to the last effect finished before it. With only 10 colour rows BLD.TIM
  // serves the blood pictures and gunfire, then stops at row 10. DR_WAVE.TIM appears twice because
  // it is used twice: a wrong number of colour rows already stops it after shine, while a picture
  // of 4 words, 16 texels, by 62 gets through wave_reflection and fails at DWAVE.
  const Case cases[] = {
      {with(effect_files(), "TIM/BLD.TIM", four_bit(10, 4, 8)), "TIM/BLD.TIM: no colour row 10", "gunfire"},
      {with(effect_files(), "TIM/BLOOD.TIM", four_bit(3, 4, 8)), "TIM/BLOOD.TIM: 3 colour rows, not two", "screens_3"},
      {with(effect_files(), "TIM/FLAME.TIM", four_bit(2, 4, 8)), "TIM/FLAME.TIM: 2 colour rows, not one", "rain_band_7"},
      {with(effect_files(), "TIM/EF1.TIM", four_bit(1, 4, 8)), "TIM/EF1.TIM: 1 colour rows, not 2", "boss_bolts_1"},
      {with(effect_files(), "TIM/DR_WAVE.TIM", four_bit(1, 16, 64)), "TIM/DR_WAVE.TIM: 1 colour rows, not two", "shine"},
      {with(effect_files(), "TIM/BG_ETC.TIM", four_bit(7, 16, 111)), "TIM/BG_ETC.TIM: no pixel row 111 of 16 words",
       "rain_band_6"},
      {with(effect_files(), "TIM/BG_ETC.TIM", four_bit(6, 16, 112)), "TIM/BG_ETC.TIM: no colour row 6", "glow"},
      {with(effect_files(), "TIM/WATER.TIM", four_bit(1, 4, 8)), "TIM/WATER.TIM: no colour row 1", "water_drops"},
      {with(effect_files(), "BG/SPUM602F.TIM", four_bit(1, 4, 8)), "BG/SPUM602F.TIM: no colour row 1", "strands"},
      {with(effect_files(), "TIM/LHEFFECT.TIM", four_bit(0, 8, 8)),
       "TIM/LHEFFECT.TIM: a TIM picture without a colour table", "ground_cracks"},
      {with(effect_files(), "TEST/WARMTEST.TIM", four_bit(0, 0, 8)), "TEST/WARMTEST.TIM: a texel block of width 0",
       "dirt_subtract"},
      {with(effect_files(), "TIM/DR_WAVE.TIM", four_bit(2, 4, 62)),
       "TIM/DR_WAVE.TIM: a wave picture of 16x62 is too small for the texels its windows read", "wave_reflection"},
      {with(effect_files(), "TIM/TV2.TIM", {1, 2}), "TIM/TV2.TIM: not a TIM picture", "screens_1"},
      {without(effect_files(), "TIM/GROUND.TIM"), "the disc has no TIM/GROUND.TIM", "DWAVE"},
  };
  for (const Case& c : cases) {
    tests::PictureDisc made(c.files);
    ASSERT_TRUE(made.disc);
    std::vector<Entry> entries;
    // A failure does not empty the list: the entries finished before it stay in, which is what the
    // check of the last name relies on.
    auto done = named_effects(*made.disc, made.out(), entries);
    ASSERT_FALSE(done) << c.message;
    EXPECT_EQ(done.error(), c.message);
    // Has to stop the test here, because back() on an empty list is undefined.
    ASSERT_FALSE(entries.empty()) << c.message;
    EXPECT_EQ(entries.back().name, c.last_written) << c.message;
  }
  // Extra rows of the boss files are ignored.
  tests::PictureDisc made(with(effect_files(), "TIM/ELAST3.TIM", four_bit(5, 4, 8)));
  std::vector<Entry> entries;
  EXPECT_TRUE(named_effects(*made.disc, made.out(), entries));
}

// A main program file with the two picture places: PLACE1's part starts at
// (8, 16) of its file's picture, PLACE2's at (0, 0).
std::vector<std::uint8_t> program_with_places(std::array<std::uint8_t, 8> place1 = {0, 5, 10, 20, 9, 9, 9, 9}) {
  // Just long enough for both places; the last one written ends at byte 545644. All that is not
  // set below stays 0.
  std::vector<std::uint8_t> bytes(545700, 0);
  std::memcpy(bytes.data() + 2504, "PLACE1\0\0", 8);
  std::memcpy(bytes.data() + 2512, "PLACE2", 6);
  std::memcpy(bytes.data() + 2518, "\xff\x00", 2);
  // The third and fourth bytes are a position. PLACE1 lies at (10, 20) and its file's page at (8,
  // 4): across, 2 words of four texels make 8 texels, and down, 20 - 4 = 16 rows, which gives the
  // corner (8, 16).
  const std::uint8_t page1[8] = {0, 5, 8, 4, 1, 2, 3, 4};
  const std::uint8_t place2[8] = {0, 7, 3, 3};
  std::memcpy(bytes.data() + 545628, place1.data(), 8);
  std::memcpy(bytes.data() + 541964, page1, 8);
  // The same bytes serve as place and as page, so the difference is zero and PLACE2 starts at its
  // picture's corner.
  std::memcpy(bytes.data() + 545636, place2, 8);
  std::memcpy(bytes.data() + 545620, place2, 8);
  return bytes;
}

std::vector<std::uint8_t> text(std::string_view lines) { return {lines.begin(), lines.end()}; }

std::vector<std::string> lines_of(std::span<const std::uint8_t> bytes) {
  std::vector<std::string> out;
  std::string line;
  for (std::uint8_t b : bytes) {
    if (b == '\n') {
      out.push_back(line);
      line.clear();
    } else {
      line.push_back(static_cast<char>(b));
    }
  }
  // Keeps a last line that has no newline after it; empty input gives no lines at all.
  if (!line.empty()) out.push_back(line);
  return out;
}

// A set of 3D readers over a made disc: libraries are lines of picture
// names; a library starting with "!" does not parse.
struct Scene {
  std::vector<std::uint16_t> characters;
  std::vector<std::string> libraries = {"CHARA/MONST.PLM", "BG/ROOM.ILM"};
  std::vector<std::vector<std::string>> chunks = {{"WALL", "PLACE2", "DWAVE", "LOST"}};
  std::vector<std::string> items = {"ITEM/TIM00.TIM", "ITEM/TIM07.TIM"};

  // Three of the readers and the item list look into this Scene through its address each time they
  // are called, so the Scene must outlive them, and a change made before the run is seen by it.
  // Only library_pictures needs nothing but its input.
  Readers readers() const {
    Readers r;
    r.character_textures = [this](const Disc&) -> engine::Result<std::vector<std::uint16_t>> { return characters; };
    r.model_files = [this](const Disc&) { return libraries; };
    r.library_pictures = [](std::span<const std::uint8_t> bytes) -> engine::Result<std::vector<std::string>> {
      if (!bytes.empty() && bytes[0] == '!') return engine::fail("a material past the library's end");
      return lines_of(bytes);
    };
    r.chunk_pictures = [this](const Disc&) -> engine::Result<std::vector<std::vector<std::string>>> { return chunks; };
    r.item_picture_files = [this] { return items; };
    return r;
  }
};

// HERO.TIM and MONST.TIM must stay first, since the character table of SceneDisc refers to them by
// row. The libraries name the same pictures more than once, and some that no file provides, to try
// out repeats and missing names.
Files scene_files() {
  Files files = {
      {"CHARA/HERO.TIM", four_bit(3, 4, 8)},
      {"CHARA/MONST.TIM", four_bit(32, 4, 8)},
      {"CHARA/MONST.PLM", text("MONST\nHERO\nWALL\nNOFILE\n")},
      {"BG/ROOM.ILM", text("WALL\nPLACE1\nGONE\nHERO\nTIM07\n")},
      {"BG/WALL.TIM", four_bit(1, 4, 8)},
      {"TIM/PLACE1.TIM", four_bit(2, 8, 32)},
      {"TIM/PLACE2.TIM", four_bit(1, 4, 8)},
      {"ITEM/TIM00.TIM", four_bit(2, 4, 8)},
      {"ITEM/TIM07.TIM", four_bit(1, 4, 8)},
  };
  for (auto& f : effect_files()) files.push_back(f);
  return files;
}

struct SceneDisc {
  tests::PictureDisc made;
  Scene scene;
  explicit SceneDisc(Files files = scene_files(), std::vector<std::uint8_t> program = program_with_places())
      : made(files, std::move(program)) {
    // Rows: 0 the program, then the files in order: HERO is row 1.
    scene.characters = {1, 0x8000 | 2, 9999};
  }
  // The readers are made anew for the call and point into the scene member, which lives as long as
  // this object.
  engine::Result<Converted> run() { return convert_all(*made.disc, made.out(), scene.readers()); }
};

TEST(pictures3d_set, converts_characters_world_items_and_effects_and_writes_the_index) {
  SceneDisc s;
  ASSERT_TRUE(s.made.disc);
  auto done = s.run();
  ASSERT_TRUE(done) << done.error();
  // Characters come first, then the pictures named by libraries and chunks in sorted order, then
  // the items left over, then the effects. A picture is written once: HERO is already there as
  // corve, TIM07 came in through ROOM.ILM and is not repeated as an item, and DWAVE waits for its
  // place among the effects.
  std::vector<std::string> expected = {"corve", "monst", "PLACE1_at_8_16", "PLACE1", "PLACE2", "TIM07", "WALL", "TIM00"};
  expected.insert(expected.end(), EFFECT_NAMES.begin(), EFFECT_NAMES.end());
  EXPECT_EQ(names_of(done->entries), expected);
  // Names without a file do not stop the run; they are gathered in sorted order, whether they came
  // from a library or a chunk.
  EXPECT_EQ(done->missing, (std::vector<std::string>{"GONE", "LOST", "NOFILE"}));

  const auto& e = done->entries;
  EXPECT_EQ(e[0], (Entry{"corve", "HERO", 3, 1}));
  // The 32 colour rows of MONST.TIM are two palettes of 16, so the entry has 16 rows and 2
  // palettes. HERO.TIM has 3 rows and stays one palette.
  EXPECT_EQ(e[1], (Entry{"monst", "MONST", 16, 2}));
  // The part from the corner on carries the material name PLACE1, and the entry for the whole
  // picture has none.
  EXPECT_EQ(e[2], (Entry{"PLACE1_at_8_16", "PLACE1", 2, 1}));
  EXPECT_EQ(e[3], (Entry{"PLACE1", "", 2, 1}));
  EXPECT_EQ(e[4], (Entry{"PLACE2", "PLACE2", 1, 1}));
  EXPECT_EQ(e[7], (Entry{"TIM00", "TIM00", 2, 1}));

  EXPECT_EQ(record(s.made.out(), "corve").layers, 3u);
  const auto monst = *pictures::from_tim(four_bit(32, 4, 8));
  // The second palette is a record of its own, named with .p1, and starts at colour row 16.
  const auto second = record(s.made.out(), "monst.p1");
  EXPECT_EQ(second.layers, 16u);
  EXPECT_TRUE(std::equal(monst[16].texels.begin(), monst[16].texels.end(), second.texels.begin()));
  const auto part = record(s.made.out(), "PLACE1_at_8_16");
  // The file's picture is 8 words, 32 texels, wide and 32 high; the part runs from (8, 16) to its
  // right and lower edges.
  EXPECT_EQ(part.width, 32u - 8);
  EXPECT_EQ(part.height, 32u - 16);
  const auto whole = *pictures::from_tim(four_bit(2, 8, 32));
  EXPECT_TRUE(std::equal(part.texels.begin(), part.texels.begin() + 4, whole[0].texels.begin() + (16 * 32 + 8) * 4));

  auto index = engine::named::read_record<game::records::pictures3d::Pictures3d>(s.made.out(), "pictures3d/index");
  ASSERT_TRUE(index) << index.error();
  EXPECT_EQ(index->pictures, done->entries);

  const auto sources = s.made.disc->sources();
  const auto row = [&](std::string_view name) { return *s.made.disc->row_of(name); };
  EXPECT_EQ(sources[0], (std::pair<std::string, std::uint32_t>{"pictures3d/corve", row("CHARA/HERO.TIM")}));
  // The second palette's record is listed with its own source, the same disc row as the first.
  EXPECT_EQ(sources[2], (std::pair<std::string, std::uint32_t>{"pictures3d/monst.p1", row("CHARA/MONST.TIM")}));
}

TEST(pictures3d_set, faults_give_their_messages) {
  struct Case {
    std::string what;
    Files files;
    std::vector<std::uint8_t> program;
    std::function<void(Scene&)> change;
    std::string message;
  };
  // Shared by the cases that do not concern the program; the last case cuts it at 545630, two
  // bytes into PLACE1's place, which ends at 545636.
  auto program = program_with_places();
  // Some cases show an order or a limit. With both ROOM.ILM and HERO.TIM spoiled, the character's
  // error comes first. The item WALL.TIM is refused because WALL already stands for the file in
  // BG. A picture of 2 words is 8 texels wide, so a corner at x = 8 is just outside. A place is
  // refused when its first byte is 1, or when its position 7 lies before the page's 8.
  const Case cases[] = {
      {"palettes not whole", with(scene_files(), "CHARA/MONST.TIM", four_bit(20, 4, 8)), program, {},
       "CHARA/MONST.TIM: 20 colour rows, not whole palettes of 16"},
      {"a character picture that does not decode", with(scene_files(), "CHARA/HERO.TIM", {9}), program, {},
       "CHARA/HERO.TIM: not a TIM picture"},
      {"a library that does not parse", with(scene_files(), "BG/ROOM.ILM", text("!")), program, {},
       "BG/ROOM.ILM: a material past the library's end"},
      {"a library missing", without(scene_files(), "BG/ROOM.ILM"), program, {}, "the disc has no BG/ROOM.ILM"},
      {"character pictures come before the other libraries",
       with(with(scene_files(), "BG/ROOM.ILM", text("!")), "CHARA/HERO.TIM", {9}), program, {},
       "CHARA/HERO.TIM: not a TIM picture"},
      {"names that differ in case", [] { Files f = scene_files(); f.emplace_back("BG/wall.TIM", four_bit(1, 4, 8)); return f; }(),
       program, [](Scene& s) { s.chunks[0].push_back("wall"); }, "two pictures named wall (small letters or capitals)"},
      {"an item named as another file", [] { Files f = scene_files(); f.emplace_back("ITEM/WALL.TIM", four_bit(1, 4, 8)); return f; }(),
       program, [](Scene& s) { s.items.push_back("ITEM/WALL.TIM"); }, "ITEM/WALL.TIM: the picture named WALL is another file's"},
      {"a place off its page", scene_files(), program_with_places({1, 5, 10, 20, 9, 9, 9, 9}), {},
       "1ST/BODYPROG.BIN: PLACE1's place [1, 5, 10, 20, 9, 9, 9, 9] is not 4-bit texels in its file's page at "
       "[0, 5, 8, 4, 1, 2, 3, 4]"},
      {"a place before its page", scene_files(), program_with_places({0, 5, 7, 20}), {},
       "1ST/BODYPROG.BIN: PLACE1's place [0, 5, 7, 20, 0, 0, 0, 0] is not 4-bit texels in its file's page at "
       "[0, 5, 8, 4, 1, 2, 3, 4]"},
      {"a corner outside", with(scene_files(), "TIM/PLACE1.TIM", four_bit(2, 2, 32)), program, {},
       "TIM/PLACE1.TIM: the corner (8, 16) is outside the 8 x 32 picture"},
      {"a short program file", scene_files(), std::vector<std::uint8_t>(program.begin(), program.begin() + 545630), {},
       "1ST/BODYPROG.BIN: ends before byte 545636"},
  };
  for (const Case& c : cases) {
    SceneDisc s(c.files, c.program);
    ASSERT_TRUE(s.made.disc) << c.what;
    // Most cases leave this empty, and calling an empty std::function throws. The change comes
    // after the SceneDisc is built, whose constructor sets the character table, and before the run
    // reads the scene.
    if (c.change) c.change(s.scene);
    auto done = s.run();
    ASSERT_FALSE(done) << c.what;
    EXPECT_EQ(done.error(), c.message) << c.what;
  }
}

TEST(pictures3d_set, a_place_name_is_read_as_text_with_bad_bytes_replaced) {
  // PLACE2's name is "PLACE2", then the bytes ff 00: cut at the zero, the
  // ff replaced.
  std::vector<std::uint8_t> bad = program_with_places();
  // Sets the first byte of PLACE2's place to 1, which makes the place invalid, because the error
  // text is where the name as read can be seen. The page is left as it was.
  std::memcpy(bad.data() + 545636, "\x01\x07\x03\x03", 4);
  SceneDisc t(scene_files(), bad);
  auto done = t.run();
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(),
            "1ST/BODYPROG.BIN: PLACE2\xEF\xBF\xBD's place [1, 7, 3, 3, 0, 0, 0, 0] is not 4-bit texels in its file's "
            "page at [0, 7, 3, 3, 0, 0, 0, 0]");
}

TEST(pictures3d_set, tim_named_finds_the_first_picture_file_of_that_name) {
  const std::vector<files::Entry> list = {
      {"BG", "WALL", "VAB", "file", "files/BG-WALL"},
      {"TIM", "WALL", "TIM", "picture", "pictures/TIM-WALL"},
      {"BG", "WALL", "TIM", "picture", "pictures/BG-WALL"},
      {"BG", "wall", "TIM", "picture", "pictures/BG-wall"},
  };
  // The first entry has the right name but is no picture and is passed over; of the two that fit,
  // the earlier one in the list wins.
  EXPECT_EQ(tim_named(list, "WALL"), std::optional<std::string>("TIM/WALL.TIM"));
  // Names are compared whole and with their case: wall is not WALL, and WAL matches neither.
  EXPECT_EQ(tim_named(list, "wall"), std::optional<std::string>("BG/wall.TIM"));
  EXPECT_EQ(tim_named(list, "WAL"), std::nullopt);
}

TEST(pictures3d_set, write_wants_layers_of_one_size) {
  tests::PictureDisc made({{"TIM/A.TIM", four_bit(1, 4, 8)}});
  ASSERT_TRUE(made.disc);
  // The texel bytes must match the size: 2 x 2 x 4 = 16 here and 3 x 2 x 4 = 24 for the wide one.
  const Picture small{std::vector<std::uint8_t>(16, 1), 2, 2};
  const Picture wide{std::vector<std::uint8_t>(24, 1), 3, 2};
  EXPECT_EQ(write(*made.disc, made.out(), "TIM/A.TIM", "none", {}).error(), "a picture of no colour row");
  const Picture mixed[] = {small, wide};
  EXPECT_EQ(write(*made.disc, made.out(), "TIM/A.TIM", "mixed", mixed).error(), "colour rows of different sizes");
  const Picture two[] = {small, small};
  std::vector<Entry> entries;
  ASSERT_TRUE(write_rows(*made.disc, made.out(), "TIM/A.TIM", entries, "two", "TWO", two));
  // Two pictures written together are one entry with 2 rows and 1 palette, not two entries.
  EXPECT_EQ(entries, (std::vector<Entry>{{"two", "TWO", 2, 1}}));
  const auto layers = record(made.out(), "two");
  EXPECT_EQ(layers.layers, 2u);
  EXPECT_EQ(layers.width, 2u);
  // Both layers are in the one record, 16 bytes each, one after the other.
  EXPECT_EQ(layers.texels, std::vector<std::uint8_t>(32, 1));
  // A folder standing where the record file should go makes the write fail.
  std::filesystem::create_directories(made.out() / "pictures3d" / "taken.rec");
  // Only the start of the message is compared, the record's name; what follows is left open.
  EXPECT_EQ(write(*made.disc, made.out(), "TIM/A.TIM", "taken", two).error().rfind("pictures3d/taken: ", 0), 0u);
}

}  // namespace
}  // namespace convert::pictures3d
