/*
 * Checks the conversion of the two fonts, from made-up picture and program bytes to atlases, glyph
 * widths and records. The helpers build inputs whose texels and widths follow formulas, so a test
 * can work out the expected value for a position. The font tests call large and small directly,
 * while the font_step tests run convert over a synthetic disc and look at the records. One of
 * these relies on the large font being written before the small one is read.
 */
#include "convert/src/font.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "convert/tests/picture_disc.hpp"
#include "convert/tests/png_out.hpp"
#include "convert/tests/tim_maker.hpp"

namespace convert::font {
namespace {

using tests::Tim;

// A direct-colour picture whose every texel says where it is.
std::uint16_t word_at(std::uint32_t x, std::uint32_t y) {
  // The low ten bits hold x and the next four hold y, so positions within 1024 by 16 give
  // different words; (256, 1) gives 0x4500. Bit 14 keeps the word at (0, 0) from being zero.
  return static_cast<std::uint16_t>((x & 31) | ((x >> 5 & 31) << 5) | ((y & 15) << 10) | 0x4000);
}

std::vector<std::uint8_t> large_file(std::uint32_t width, std::uint32_t height) {
  Tim tim;
  tim.depth = 2;
  tim.width = width;
  tim.height = height;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) tim.words.push_back(word_at(x, y));
  }
  return tim.bytes();
}

std::vector<std::uint8_t> program(std::size_t size = 4704) {
  std::vector<std::uint8_t> bytes(size);
  // As 7 is odd, 256 different values pass before the bytes repeat, so widths taken from a
  // slightly wrong offset show up. The first width, at 4620, is 84.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  return bytes;
}

// A 4-bit font file of 256 texels a row; texel (x, y) has index (x + y) & 15
// except that pixel row 15, words 32 to 47, holds the colours.
Tim small_tim(std::uint32_t height, const std::array<std::uint16_t, 16>& colours) {
  Tim tim;
  tim.depth = 0;
  tim.width = 64;
  tim.height = height;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t w = 0; w < 64; ++w) {
      std::uint16_t word = 0;
      // The leftmost texel sits in the lowest four bits: word 0 of row 0 is 0x3210.
      for (std::uint32_t k = 0; k < 4; ++k) word |= static_cast<std::uint16_t>(((4 * w + k + y) & 15) << (4 * k));
      tim.words.push_back(word);
    }
  }
  // Fifteen rows hold 960 words and the colours start at word 992, so a shorter picture must skip
  // this write.
  if (height > 15) {
    for (int i = 0; i < 16; ++i) tim.words[15 * 64 + 32 + i] = colours[i];
  }
  return tim;
}

std::array<std::uint16_t, 16> some_colours() {
  std::array<std::uint16_t, 16> colours;
  // 0x0842 adds 2 to each of the three 5-bit channels: entry 1 is 0x0843 and entry 15 is 0x7BDF.
  // Entry 0 stays zero, the transparent case.
  for (int i = 0; i < 16; ++i) colours[i] = static_cast<std::uint16_t>(i == 0 ? 0 : (i * 0x0842) | 0x0001);
  return colours;
}

TEST(font, the_large_atlas_takes_252_columns_of_each_256_column_slice) {
  auto font = large(program(), large_file(1024, 16));
  ASSERT_TRUE(font) << font.error();
  ASSERT_EQ(font->atlas.width, 252u);
  ASSERT_EQ(font->atlas.height, 64u);
  for (std::uint32_t k = 0; k < 4; ++k) {
    for (std::uint32_t r = 0; r < 16; ++r) {
      for (std::uint32_t c = 0; c < 252; ++c) {
        // The slices lie below one another in the atlas: slice 1 starts at atlas row 16, though in
        // the file it starts at column 256 of row 0.
        const std::size_t i = (std::size_t{16 * k + r} * 252 + c) * 4;
        const auto expected = pictures::rgba(word_at(256 * k + c, r));
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), font->atlas.texels.begin() + i))
            << "slice " << k << " row " << r << " column " << c;
      }
    }
  }
  // The last four columns of a slice never reach the atlas.
  for (std::uint32_t k = 0; k < 4; ++k) {
    for (std::uint32_t c = 252; c < 256; ++c) {
      const auto hidden = pictures::rgba(word_at(256 * k + c, 0));
      // The whole atlas is searched, since a hidden column could also turn up in another slice.
      for (std::size_t i = 0; i < font->atlas.texels.size(); i += 4) {
        ASSERT_FALSE(std::equal(hidden.begin(), hidden.end(), font->atlas.texels.begin() + i)) << k << " " << c;
      }
    }
  }
  EXPECT_EQ(font->per_row, 21u);
  EXPECT_EQ(font->glyph_width, 12u);
  EXPECT_EQ(font->glyph_height, 16u);
  EXPECT_EQ(font->first, 39);
  EXPECT_EQ(font->exclamation, 53);
  EXPECT_EQ(font->ampersand, 55);
  const auto bytes = program();
  // Four slices of 21 glyphs make 84, with one width byte apiece from 4620 to the end of the
  // program.
  EXPECT_EQ(font->widths, std::vector<std::uint8_t>(bytes.begin() + 4620, bytes.begin() + 4704));
}

TEST(font, large_font_faults_give_their_messages) {
  const std::tuple<std::vector<std::uint8_t>, std::vector<std::uint8_t>, std::string> cases[] = {
      {program(), large_file(1023, 16), "the font file is 1023x16, too small for 84 glyphs"},
      {program(), large_file(1024, 15), "the font file is 1024x15, too small for 84 glyphs"},
      {program(4703), large_file(1024, 16), "BODYPROG is too short for the glyph widths"},
      {program(), {1, 2, 3, 4}, "not a TIM picture"},
  };
  for (const auto& [prog, file, message] : cases) {
    auto font = large(prog, file);
    ASSERT_FALSE(font);
    EXPECT_EQ(font.error(), message);
  }
  // Surplus columns and rows are accepted, so the size check is a minimum; the cases above miss it
  // by one.
  EXPECT_TRUE(large(program(), large_file(1030, 17)));
}

TEST(font, the_small_font_reads_its_colours_from_its_own_picture) {
  const auto colours = some_colours();
  auto font = small(small_tim(24, colours).bytes());
  ASSERT_TRUE(font) << font.error();
  ASSERT_EQ(font->atlas.width, 256u);
  ASSERT_EQ(font->atlas.height, 24u);
  // 24 rows hold three lines of 32 glyphs, hence 96 widths.
  EXPECT_EQ(font->widths, std::vector<std::uint8_t>(96, 8));
  EXPECT_EQ(font->per_row, 32u);
  EXPECT_EQ(font->glyph_width, 8u);
  EXPECT_EQ(font->glyph_height, 8u);
  EXPECT_EQ(font->first, 42);
  const Tim tim = small_tim(24, colours);
  for (std::uint32_t y = 0; y < 24; ++y) {
    for (std::uint32_t x = 0; x < 256; ++x) {
      const unsigned index = (tim.words[y * 64 + x / 4] >> (4 * (x % 4))) & 15;
      const auto expected = pictures::rgba(colours[index]);
      const std::size_t i = (std::size_t{y} * 256 + x) * 4;
      ASSERT_TRUE(std::equal(expected.begin(), expected.end(), font->atlas.texels.begin() + i)) << x << "," << y;
    }
  }
  // Index 0 is colour word 0: transparent; the colour row stays as texels.
  EXPECT_EQ(font->atlas.texels[3], 0);
  tests::write_png("font_look/small.png", font->atlas.width, font->atlas.height, font->atlas.texels);
}

TEST(font, small_font_faults_give_their_messages) {
  const auto colours = some_colours();
  Tim with_table = small_tim(24, colours);
  with_table.table.assign(16, 1);
  // 15 is no multiple of 8 either, yet the message is about the colours, so that check comes ahead
  // of the one that refuses 20 rows.
  Tim too_few = small_tim(15, colours);
  Tim eight_bit = small_tim(24, colours);
  eight_bit.depth = 1;
  Tim narrow = small_tim(24, colours);
  narrow.width = 63;
  // Trimming to 63 words a row keeps the data in step with the header, so the width itself is
  // refused: 63 * 4 = 252.
  narrow.words.resize(63 * 24);
  auto bad_magic = small_tim(24, colours).bytes();
  bad_magic[0] = 0x11;
  const std::pair<std::vector<std::uint8_t>, std::string> cases[] = {
      {small_tim(20, colours).bytes(), "the 8-pixel font file is 256x20"},
      {with_table.bytes(), "a TIM picture's flags are 0x8, not 4-bit pixels without a colour table"},
      {eight_bit.bytes(), "a TIM picture's flags are 0x1, not 4-bit pixels without a colour table"},
      {too_few.bytes(), "the 8-pixel font file is too small for its colours"},
      {narrow.bytes(), "the 8-pixel font file is 252x24"},
      {bad_magic, "not a TIM picture"},
      {{0x10, 0, 0, 0, 0, 0}, "not a TIM picture"},
  };
  for (const auto& [file, message] : cases) {
    auto font = small(file);
    ASSERT_FALSE(font) << message;
    EXPECT_EQ(font.error(), message);
  }
}

using Files = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;

Files font_files() {
  // 16 rows just contain colour row 15 and give two lines of 32 glyphs, the 64 widths expected
  // below.
  return {{"1ST/FONT16.TIM", large_file(1024, 16)}, {"1ST/FONT8NOC.TIM", small_tim(16, some_colours()).bytes()}};
}

TEST(font_step, writes_both_fonts_that_read_back) {
  tests::PictureDisc made(font_files(), program());
  ASSERT_TRUE(made.disc);
  auto done = font::convert(*made.disc, made.out());
  ASSERT_TRUE(done) << done.error();
  auto font = engine::named::read_record<Font>(made.out(), "font/font");
  ASSERT_TRUE(font) << font.error();
  EXPECT_EQ(*font, *large(program(), large_file(1024, 16)));
  auto small_font = engine::named::read_record<SmallFont>(made.out(), "font/small");
  ASSERT_TRUE(small_font) << small_font.error();
  EXPECT_EQ(*small_font, *small(small_tim(16, some_colours()).bytes()));
  EXPECT_EQ(small_font->widths.size(), 64u);
}

TEST(font_step, a_program_file_the_release_cannot_prove_stops_it_unchanged) {
  tests::PictureDisc made(font_files(), program(), false);
  ASSERT_TRUE(made.disc);
  auto done = font::convert(*made.disc, made.out());
  ASSERT_FALSE(done);
  // The expected text comes from the checker itself, so rewording its message does not break this
  // test.
  EXPECT_EQ(done.error(), convert::disc::check_program(*made.disc, "1ST/BODYPROG.BIN", program()).error());
  EXPECT_FALSE(std::filesystem::exists(made.out() / "font"));
}

TEST(font_step, a_failing_small_font_leaves_the_large_one_written) {
  // Leaving out the second file makes convert fail after the large record is saved, and it does
  // not undo that record.
  tests::PictureDisc made({font_files()[0]}, program());
  ASSERT_TRUE(made.disc);
  auto done = font::convert(*made.disc, made.out());
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), "the disc has no 1ST/FONT8NOC.TIM");
  EXPECT_TRUE(std::filesystem::exists(made.out() / "font" / "font.rec"));
  EXPECT_FALSE(std::filesystem::exists(made.out() / "font" / "small.rec"));
}

TEST(font_step, an_unwritable_folder_names_the_record) {
  tests::PictureDisc made(font_files(), program());
  ASSERT_TRUE(made.disc);
  std::filesystem::create_directories(made.out() / "font" / "font.rec");  // a folder where the file goes
  auto done = font::convert(*made.disc, made.out());
  ASSERT_FALSE(done);
  // Finding the prefix at position 0 means the message starts with the record name; the rest is
  // left open.
  EXPECT_EQ(done.error().rfind("font/font: ", 0), 0u) << done.error();
}

}  // namespace
}  // namespace convert::font
