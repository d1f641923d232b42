/*
 * Checks the decoding of TIM pictures into four-byte texels and the step that writes those
 * pictures as records. The decoder tests build bytes with Tim or by hand, pass them to from_tim,
 * and compare either the resulting pictures, one for each whole palette, or the exact error text.
 * The step tests lay small pictures out on a made disc through step_files, run convert into a
 * folder, then read back the record names, the records and the disc's list of sources. PNG files
 * put in pictures_look are for the eye and are not compared with anything.
 */
#include "convert/src/pictures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <map>
#include <string>

#include "convert/src/convert.hpp"
#include "convert/src/font.hpp"
#include "convert/tests/oracle.hpp"
#include "convert/tests/picture_disc.hpp"
#include "convert/tests/png_out.hpp"
#include "convert/tests/tim_maker.hpp"
#include "engine/core/src/files.hpp"

namespace convert::pictures {
namespace {

using tests::Tim;
using Texel = std::array<std::uint8_t, 4>;

// Texels lie row after row, four bytes each: with a width of 8, texel (1, 1) starts at byte (1 * 8
// + 1) * 4 = 36. The sum is done in size_t so that a large picture does not wrap at 32 bits.
// Neither coordinate is checked, so callers assert the picture's size first.
Texel at(const Picture& p, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = (std::size_t{y} * p.width + x) * 4;
  return {p.texels[i], p.texels[i + 1], p.texels[i + 2], p.texels[i + 3]};
}

// Each hand-made picture is also written as a PNG beside the tests, for a look.
void look(std::string_view name, const std::vector<Picture>& pictures) {
  for (std::size_t k = 0; k < pictures.size(); ++k) {
    tests::write_png(std::filesystem::path("pictures_look") / fmt::format("made_{}.{}.png", name, k), pictures[k].width,
                     pictures[k].height, pictures[k].texels);
  }
}

// A successful decode comes back as a text that is no error message, so a file that should have
// been refused shows up as a plain text mismatch instead of asking a good result for its error.
std::string error_of(const std::vector<std::uint8_t>& bytes) {
  auto pictures = from_tim(bytes);
  return pictures ? std::string("(decoded)") : pictures.error();
}

TEST(pictures, colour_words_become_texels_by_the_colour_rule) {
  // Red sits in the low five bits, green in the next five, blue in the next, and the top bit gives
  // alpha 128. Five bits widen to eight by repeating their high bits: 0x10 becomes 0x80 + 4 = 132,
  // 1 becomes 8 and 0x1f becomes 255. The word 0 alone is fully transparent; 0x8000 is black at
  // alpha 128.
  const std::pair<std::uint16_t, Texel> cases[] = {
      {0x0000, {0, 0, 0, 0}},       {0x8000, {0, 0, 0, 128}},     {0x7fff, {255, 255, 255, 255}},
      {0x0001, {8, 0, 0, 255}},     {0x001f, {255, 0, 0, 255}},   {0x03e0, {0, 255, 0, 255}},
      {0x7c00, {0, 0, 255, 255}},   {0xffff, {255, 255, 255, 128}}, {0x0421, {8, 8, 8, 255}},
      {0x8010, {132, 0, 0, 128}},
  };
  for (const auto& [word, texel] : cases) EXPECT_EQ(rgba(word), texel) << std::hex << word;
}

TEST(pictures, four_bit_texels_take_the_lowest_nibble_first_one_picture_a_palette) {
  Tim tim;
  tim.depth = 0;
  for (int k = 0; k < 2; ++k) {
    // Palette 0 is a ramp of reds without the top bit, palette 1 a ramp of blues with it, so a
    // picture decoded with the wrong palette differs at every index.
    for (int i = 0; i < 16; ++i) tim.table.push_back(static_cast<std::uint16_t>(k == 0 ? i : 0x8000 | (i << 10)));
  }
  tim.table_width = 16;
  tim.width = 2;  // 8 texels a row
  tim.height = 2;
  // The lowest nibble is the leftmost texel, so 0x3210 gives the indices 0, 1, 2, 3. The four
  // words together count from 0 to 15 over the two rows, which is why the expected index below is
  // simply y * 8 + x.
  tim.words = {0x3210, 0x7654, 0xba98, 0xfedc};
  auto pictures = from_tim(tim.bytes());
  ASSERT_TRUE(pictures) << pictures.error();
  look("four_bit", *pictures);
  ASSERT_EQ(pictures->size(), 2u);
  for (std::uint32_t k = 0; k < 2; ++k) {
    const Picture& p = (*pictures)[k];
    ASSERT_EQ(p.width, 8u);
    ASSERT_EQ(p.height, 2u);
    ASSERT_EQ(p.texels.size(), 8u * 2 * 4);
    for (std::uint32_t y = 0; y < 2; ++y) {
      for (std::uint32_t x = 0; x < 8; ++x) {
        const std::uint16_t index = static_cast<std::uint16_t>(y * 8 + x);
        // Both palettes share one flat table, so palette k starts at entry k * 16.
        EXPECT_EQ(at(p, x, y), rgba(tim.table[k * 16 + index])) << k << " " << x << "," << y;
      }
    }
  }
  // Index 0 of the first palette is the word 0: transparent.
  EXPECT_EQ(at((*pictures)[0], 0, 0), (Texel{0, 0, 0, 0}));
  // Index 0 of the second is 0x8000: black at half alpha.
  EXPECT_EQ(at((*pictures)[1], 0, 0), (Texel{0, 0, 0, 128}));
}

TEST(pictures, eight_bit_texels_take_the_low_byte_first) {
  Tim tim;
  tim.depth = 1;
  // The largest entry is 255 * 97 + 1 = 24736, below 0x8000, so all 256 words differ, none is 0
  // and none has the top bit. Any wrong index therefore gives a wrong colour.
  for (int i = 0; i < 256; ++i) tim.table.push_back(static_cast<std::uint16_t>(i * 97 + 1));
  tim.table_width = 256;
  tim.width = 2;  // 4 texels a row
  tim.height = 3;
  tim.words = {0x0100, 0x0302, 0xff10, 0x7f80, 0x0504, 0x0000};
  auto pictures = from_tim(tim.bytes());
  ASSERT_TRUE(pictures) << pictures.error();
  look("eight_bit", *pictures);
  ASSERT_EQ(pictures->size(), 1u);
  const Picture& p = pictures->front();
  ASSERT_EQ(p.width, 4u);
  ASSERT_EQ(p.height, 3u);
  // The same words taken apart by hand: 0xff10 gives 0x10 and then 0xff, 0x7f80 gives 0x80 and
  // then 0x7f. Bytes above 0x7f are included so that an index read as signed would be noticed.
  const std::uint8_t indices[3][4] = {{0, 1, 2, 3}, {0x10, 0xff, 0x80, 0x7f}, {4, 5, 0, 0}};
  for (std::uint32_t y = 0; y < 3; ++y) {
    for (std::uint32_t x = 0; x < 4; ++x) EXPECT_EQ(at(p, x, y), rgba(tim.table[indices[y][x]])) << x << "," << y;
  }
}

TEST(pictures, sixteen_bit_texels_are_colour_words) {
  Tim tim;
  tim.depth = 2;
  tim.width = 3;
  tim.height = 2;
  // Without a palette each word is a texel by the same colour rule: 0xfc00 is full blue with the
  // top bit set, hence alpha 128, while 0x0000 stays transparent.
  tim.words = {0x0000, 0x8000, 0x7fff, 0x0001, 0x03e0, 0xfc00};
  auto pictures = from_tim(tim.bytes());
  ASSERT_TRUE(pictures) << pictures.error();
  look("sixteen_bit", *pictures);
  ASSERT_EQ(pictures->size(), 1u);
  const Picture& p = pictures->front();
  ASSERT_EQ(p.width, 3u);
  ASSERT_EQ(p.height, 2u);
  const Texel expected[6] = {{0, 0, 0, 0},   {0, 0, 0, 128}, {255, 255, 255, 255},
                             {8, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 128}};
  for (std::uint32_t i = 0; i < 6; ++i) EXPECT_EQ(at(p, i % 3, i / 3), expected[i]) << i;
}

TEST(pictures, twenty_four_bit_rows_drop_their_spare_byte) {
  Tim tim;
  tim.depth = 3;
  tim.width = 3;  // 6 bytes a row: 2 texels and one spare byte
  tim.height = 2;
  // Row 0 bytes 01 02 03 04 05 06, row 1 bytes 00 00 00 fe ff 99.
  tim.words = {0x0201, 0x0403, 0x0605, 0x0000, 0xfe00, 0x99ff};
  auto pictures = from_tim(tim.bytes());
  ASSERT_TRUE(pictures) << pictures.error();
  look("twenty_four_bit", *pictures);
  const Picture& p = pictures->front();
  ASSERT_EQ(p.width, 2u);
  ASSERT_EQ(p.height, 2u);
  EXPECT_EQ(at(p, 0, 0), (Texel{1, 2, 3, 255}));
  EXPECT_EQ(at(p, 1, 0), (Texel{4, 5, 6, 255}));
  EXPECT_EQ(at(p, 0, 1), (Texel{0, 0, 0, 255}));  // never transparent
  EXPECT_EQ(at(p, 1, 1), (Texel{0xfe, 0xff, 0x99, 255}));
}

// A row without bytes is no error: the picture keeps its height of 4, has a width of 0 and holds
// no texels.
TEST(pictures, a_twenty_four_bit_block_of_width_zero_is_an_empty_picture) {
  Tim tim;
  tim.depth = 3;
  tim.width = 0;
  tim.height = 4;
  auto pictures = from_tim(tim.bytes());
  ASSERT_TRUE(pictures) << pictures.error();
  EXPECT_EQ(pictures->front().width, 0u);
  EXPECT_EQ(pictures->front().height, 4u);
  EXPECT_TRUE(pictures->front().texels.empty());
}

TEST(pictures, twenty_four_bit_widths_round_down_to_whole_texels) {
  // A row of w words is 2w bytes: floor(2w / 3) texels of three bytes.
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2},
                                                           {4, 2}, {5, 3}, {6, 4}, {7, 4}};
  // Five words are 10 bytes, so 3 texels and one byte left over; a single word is 2 bytes and
  // gives no texel at all. The size check makes sure that left-over bytes do not end up as part of
  // a texel.
  for (const auto& [words, texels] : cases) {
    Tim tim;
    tim.depth = 3;
    tim.width = words;
    tim.height = 1;
    tim.words.assign(words, 0x0102);
    auto pictures = from_tim(tim.bytes());
    ASSERT_TRUE(pictures) << words << ": " << pictures.error();
    EXPECT_EQ(pictures->front().width, texels) << words;
    EXPECT_EQ(pictures->front().texels.size(), std::size_t{texels} * 4) << words;
  }
}

TEST(pictures, whole_palettes_only_words_past_the_last_are_ignored) {
  Tim tim;
  tim.depth = 0;
  // 40 colours are two palettes of 16 and 8 words more. The rest is too short for a third palette
  // and is dropped without an error, unlike a table that lacks even one whole palette.
  tim.table.assign(40, 0x7fff);
  tim.width = 1;
  tim.height = 1;
  tim.words = {0};
  auto pictures = from_tim(tim.bytes());
  ASSERT_TRUE(pictures) << pictures.error();
  EXPECT_EQ(pictures->size(), 2u);
}

// Writes the magic and the flags, then cuts or pads with zeros to the size asked: 6 leaves half of
// the flags, 8 is a whole header with no block behind it.
std::vector<std::uint8_t> with_flags(std::uint32_t flags, std::size_t size = 8) {
  std::vector<std::uint8_t> out;
  tests::put32(out, 0x10);
  tests::put32(out, flags);
  out.resize(size);
  return out;
}

TEST(pictures, each_fault_gives_its_own_message) {
  // Makes a file whose blocks are well formed, so that the fault under test is the pairing of
  // depth and table size. A table of 0 colours stands for a file without a table.
  auto tim_of = [](std::uint32_t depth, std::size_t table, std::uint32_t width, std::uint32_t height) {
    Tim tim;
    tim.depth = depth;
    tim.table.assign(table, 1);
    tim.width = width;
    tim.height = height;
    tim.words.assign(std::size_t{width} * height, 1);
    return tim.bytes();
  };
  auto long_block = [] {
    std::vector<std::uint8_t> out = with_flags(2);
    // A block's stated length counts its own 12-byte header, so one word makes 14 bytes and a
    // claim of 16 contradicts the width and height.
    tests::put_block(out, 1, 1, {1, 2}, 16);  // says 16 bytes for 1x1 words
    return out;
  };
  auto short_body = [] {
    std::vector<std::uint8_t> out = with_flags(2);
    // Two by two words need 12 + 8 = 20 bytes, but only 18 are there, so the block ends beyond the
    // file.
    tests::put_block(out, 2, 2, {1, 2, 3});  // one word missing
    return out;
  };
  auto table_past_the_file = [] {
    std::vector<std::uint8_t> out = with_flags(8);
    // Leaves 7 bytes after the file header, too few for the 12-byte header of the table block that
    // flag 8 announces.
    out.resize(15);
    return out;
  };
  // The texts are compared whole, so rewording a message means changing it here too. A file too
  // short for its flags reports them as 0xffffffff. Flags above 0xf are refused as flags, whereas
  // depth 7 with a table gets past that check and is refused for its depth.
  const std::pair<std::vector<std::uint8_t>, std::string> cases[] = {
      {{}, "not a TIM picture"},
      {{0x10, 0, 0}, "not a TIM picture"},
      {with_flags(2, 6), "a TIM picture's flags are 0xffffffff"},
      {with_flags(0x1f), "a TIM picture's flags are 0x1f"},
      {with_flags(0x10), "a TIM picture's flags are 0x10"},
      {[] { auto b = with_flags(2); b[0] = 0x11; return b; }(), "not a TIM picture"},
      {with_flags(2), "a picture's block at byte 8 runs past the file"},
      {table_past_the_file(), "a picture's block at byte 8 runs past the file"},
      {long_block(), "a picture's block of 1x1 words says it is 16 bytes"},
      {short_body(), "a picture's block at byte 8 runs past the file"},
      {tim_of(1, 255, 1, 1), "a colour table of 255 colours for 256-colour pixels"},
      {tim_of(0, 15, 1, 1), "a colour table of 15 colours for 16-colour pixels"},
      {tim_of(2, 16, 1, 1), "a TIM picture of depth 2 with a colour table"},
      {tim_of(3, 16, 1, 1), "a TIM picture of depth 3 with a colour table"},
      {tim_of(0, 0, 1, 1), "a TIM picture of depth 0 without a colour table"},
      {tim_of(1, 0, 1, 1), "a TIM picture of depth 1 without a colour table"},
      {tim_of(4, 0, 1, 1), "a TIM picture of depth 4 without a colour table"},
      {tim_of(7, 16, 1, 1), "a TIM picture of depth 7 with a colour table"},
  };
  for (const auto& [bytes, message] : cases) EXPECT_EQ(error_of(bytes), message);
}

TEST(pictures, every_cut_or_bent_file_gives_pictures_or_a_message) {
  Tim tim;
  tim.depth = 1;
  for (int i = 0; i < 512; ++i) tim.table.push_back(static_cast<std::uint16_t>(i * 7));
  tim.table_width = 256;
  tim.width = 3;
  tim.height = 3;
  tim.words.assign(9, 0xa5c3);
  const auto whole = tim.bytes();
  // Every shorter prefix must be refused by from_tim. The two raw readers are called without
  // looking at their answer, since a cut may leave the block they want intact; what counts is that
  // they return.
  for (std::size_t size = 0; size < whole.size(); ++size) {
    const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + size);
    EXPECT_FALSE(from_tim(cut)) << size;
    (void)tim_words(cut);
    (void)tim_colours(cut);
  }
  // A fixed start value makes the 2000 damaged files the same on each run, so a failure can be
  // repeated. The unsigned multiplication wraps at 32 bits on purpose, and the higher bits are
  // used because the low bits of such a generator repeat quickly.
  std::uint32_t x = 5;
  for (int round = 0; round < 2000; ++round) {
    auto bent = whole;
    for (int k = 0; k < 3; ++k) {
      x = x * 1664525u + 1013904223u;
      // Bytes 0 to 39 cover the file header, the 12-byte header of the table block and its first
      // ten colours. The modulus must stay below the file's size, as the index is not checked.
      bent[(x >> 8) % 40] = static_cast<std::uint8_t>(x >> 24);  // the headers
    }
    auto pictures = from_tim(bent);
    if (pictures) {
      // A damaged file may still decode, so no particular result is expected, but the number of
      // texel bytes must agree with the size the picture states.
      for (const Picture& p : *pictures) EXPECT_EQ(p.texels.size(), std::size_t{p.width} * p.height * 4);
    }
    (void)tim_words(bent);
    (void)tim_colours(bent);
  }
}

TEST(pictures, a_block_is_read_where_it_is_asked) {
  // Five bytes of filler put the block at an odd offset, so reading it cannot depend on alignment
  // or on the block following a file header.
  std::vector<std::uint8_t> file(5, 0xee);
  tests::put_block(file, 2, 1, {0x1234, 0xabcd});
  // One byte more after the block, so that next is seen to come from the block's length, 5 + 16 =
  // 21, and not from the file's size of 22.
  file.push_back(0);
  auto read = block(file, 5);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->words, (std::vector<std::uint16_t>{0x1234, 0xabcd}));
  EXPECT_EQ(read->width, 2u);
  EXPECT_EQ(read->height, 1u);
  EXPECT_EQ(read->next, 5u + 16);
  // From byte 11 there are 11 bytes left, one fewer than a block header needs. An offset beyond
  // the end gets the same message.
  EXPECT_EQ(block(file, 11).error(), "a picture's block at byte 11 runs past the file");
  EXPECT_EQ(block(file, 100).error(), "a picture's block at byte 100 runs past the file");
}

TEST(pictures, raw_words_skip_the_colour_table_and_ignore_the_magic) {
  Tim tim;
  tim.depth = 0;
  tim.table.assign(16, 5);
  tim.width = 2;
  tim.height = 2;
  tim.words = {1, 2, 3, 4};
  auto bytes = tim.bytes();
  // from_tim would refuse this file, but tim_words and tim_colours go by the flags and the blocks
  // alone.
  bytes[0] = 0x42;  // not the magic
  auto words = tim_words(bytes);
  ASSERT_TRUE(words) << words.error();
  EXPECT_EQ(words->width, 2u);
  EXPECT_EQ(words->words, tim.words);
  auto colours = tim_colours(bytes);
  ASSERT_TRUE(colours) << colours.error();
  EXPECT_EQ(colours->words, tim.table);
  EXPECT_EQ(colours->width, 16u);
  EXPECT_EQ(colours->height, 1u);

  // Depth does not matter either.
  Tim plain;
  plain.depth = 6;
  plain.width = 1;
  plain.height = 1;
  plain.words = {9};
  EXPECT_EQ(tim_words(plain.bytes())->words, plain.words);
  EXPECT_EQ(tim_colours(plain.bytes()).error(), "a TIM picture without a colour table");
  // Below 8 bytes both raw readers answer that this is no TIM picture, whatever part of the header
  // is there; from 8 bytes on, the missing block is what they report.
  EXPECT_EQ(tim_words(with_flags(0, 7)).error(), "not a TIM picture");
  EXPECT_EQ(tim_colours(with_flags(8, 7)).error(), "not a TIM picture");
  EXPECT_EQ(tim_words(with_flags(0)).error(), "a picture's block at byte 8 runs past the file");
}

TEST(pictures, record_names_come_from_disc_names) {
  // Slashes become dashes, the name is cut at its first dot (X/Y.Z.W gives X-Y), and the palette
  // number is added after a dot unless it is 0. The first palette's record thus has the same name
  // whether or not others follow.
  const std::tuple<std::string_view, std::uint32_t, std::string_view> cases[] = {
      {"TIM/BLD.TIM", 0, "TIM-BLD"},           {"TIM/LAST_A.TIM", 2, "TIM-LAST_A.2"},
      {"TIM/BG_ETC.TIM", 0, "TIM-BG_ETC"},     {"TIM/BG_ETC.TIM", 1, "TIM-BG_ETC.1"},
      {"1ST/FONT16.TIM", 0, "1ST-FONT16"},     {"A/B/C", 3, "A-B-C.3"},
      {"X/Y.Z.W", 0, "X-Y"},
  };
  for (const auto& [disc, number, record] : cases) EXPECT_EQ(record_name(disc, number), record);
}

std::filesystem::path fixtures() { return oracle::fixtures() / "tim"; }

// Each byte is mixed in by xor and then a multiplication that wraps at 64 bits, so the order of
// the bytes matters. Every fourth byte, the alpha, is skipped. Width and height are not part of
// the digest and have to be compared separately.
std::uint64_t rgb_digest(const Picture& p) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::size_t i = 0; i < p.texels.size(); ++i) {
    if (i % 4 == 3) continue;
    h = (h ^ p.texels[i]) * 0x100000001b3ull;
  }
  return h;
}

// Real files made by the console's own tools, decoded by an independent
// decoder: its size and the FNV-1a digest of its R, G, B
// bytes (it does not give the console's transparency, so alpha is left to
// the hand-made cases). Every file decodes to the same colours here.
TEST(pictures, real_files_decode_to_the_colours_an_independent_decoder_gives) {
  struct Case {
    std::string_view file;
    std::uint32_t width, height;
    std::uint64_t digest;
  };
  const Case cases[] = {
      {"ball16c", 16, 16, 0xb9d2cab3d82eea84ull},
      {"demos_n00bdemo_data_bungirl", 128, 128, 0x8be675b482c57e63ull},
      {"demos_n00bdemo_data_celmapi", 32, 32, 0xf197c6bd7ec8aee5ull},
      {"demos_n00bdemo_data_clktower", 48, 32, 0x4fe5142b6c97c51cull},
      {"demos_n00bdemo_data_font", 256, 96, 0x3cbed579dd9ba89cull},
      {"demos_n00bdemo_data_hatkid", 32, 32, 0x3a3cc369f5b92d87ull},
      {"demos_n00bdemo_data_lamelotl16c", 192, 256, 0x6ec715acac527fc0ull},
      {"demos_n00bdemo_data_n00blogo-pixel", 128, 52, 0xd7ab3a282c5daf56ull},
      {"demos_n00bdemo_data_petscum16c", 160, 64, 0x350b22792cc92d7full},
      {"demos_n00bdemo_data_riftbld1", 64, 32, 0xc4adc5489f85fba2ull},
      {"demos_n00bdemo_data_riftbld2", 64, 32, 0x55daa1e0e3d81ff7ull},
      {"graphics_billboard_texture64", 64, 64, 0x733ad0ac747f1999ull},
      {"graphics_gte_texture", 128, 128, 0x518814669d241e06ull},
      {"graphics_render2tex_blendpattern-16c", 64, 64, 0xc62a6ef6f4901315ull},
      {"graphics_rgb24_bunpattern", 640, 480, 0x1e6351e3b71685edull},
      {"graphics_tilesasm_tiles_256", 256, 256, 0x94cbca2303d16682ull},
      {"libpsn00b_psxgpu_dbugfont", 128, 32, 0x2dde3a8e921a6e4bull},
  };
  // Three of the files break the format's own rules, which the decoder
  // holds to: two texel blocks state a wrong length, one file has bits set
  // above its flags. Their refusals are checked, then the fault is mended
  // in a copy and the colours compared like the rest.
  const std::map<std::string_view, std::string_view> refused = {
      {"graphics_gte_texture", "a picture's block of 64x128 words says it is 268 bytes"},
      {"libpsn00b_psxgpu_dbugfont", "a picture's block of 32x32 words says it is 28 bytes"},
      {"graphics_tilesasm_tiles_256", "a TIM picture's flags are 0x28f609"},
  };
  ASSERT_TRUE(oracle::fixtures_in("tim"));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file));
    auto read = engine::files::read_whole(fixtures() / (std::string(c.file) + ".tim"), std::uint64_t{1} << 30);
    ASSERT_TRUE(read) << read.error();
    std::vector<std::uint8_t> bytes = *read;
    if (auto it = refused.find(c.file); it != refused.end()) {
      EXPECT_EQ(error_of(bytes), it->second);
      // Clears the flag bits above the lowest byte: 0x28f609 becomes 0x09, depth 1 with a colour
      // table.
      bytes[5] = bytes[6] = bytes[7] = 0;
      std::size_t at = 8;
      // The texel block follows the 8-byte header directly, or follows the table block if flag 8
      // is set. A block's length includes its own header, so adding it lands on the next block.
      if (bytes[4] & 8) at += bytes[8] | (bytes[9] << 8) | (bytes[10] << 16);
      // The length that the block's width and height call for: 64x128 words give 64 * 128 * 2 + 12
      // = 16396. All three refused files pass through here, and a length that was already right is
      // written back unchanged.
      const std::uint32_t length = (bytes[at + 8] | (bytes[at + 9] << 8)) * (bytes[at + 10] | (bytes[at + 11] << 8)) * 2 + 12;
      for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    auto pictures = from_tim(bytes);
    ASSERT_TRUE(pictures) << pictures.error();
    // The digest belongs to the first palette's picture; pictures of further palettes are written
    // out below for viewing but not compared.
    const Picture& p = pictures->front();
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    EXPECT_EQ(rgb_digest(p), c.digest);
    for (std::size_t k = 0; k < pictures->size(); ++k) {
      const Picture& each = (*pictures)[k];
      tests::write_png(std::filesystem::path("pictures_look") / fmt::format("{}.{}.png", c.file, k), each.width,
                       each.height, each.texels);
    }
  }
}

TEST(pictures, a_picture_record_round_trips) {
  // Two texels in one row need 2 * 1 * 4 = 8 bytes; all of them differ, so a swapped or lost byte
  // would break the comparison.
  Picture picture{{1, 2, 3, 4, 5, 6, 7, 8}, 2, 1};
  auto bytes = engine::named::encode(picture);
  ASSERT_TRUE(bytes);
  auto back = engine::named::decode<Picture>(*bytes);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, picture);
}

// The smallest four-bit picture: one word, so 4 texels, all of index 1. Its palettes are all
// alike, which suits tests that count records and not those that must tell palettes apart.
std::vector<std::uint8_t> tiny(std::size_t palettes, std::uint16_t colour = 0x7fff) {
  Tim tim;
  tim.depth = 0;
  tim.table.assign(16 * palettes, colour);
  tim.table_width = 16;
  tim.width = 1;
  tim.height = 1;
  tim.words = {0x1111};
  return tim.bytes();
}

// A picture whose palettes differ: palette k is `colour` + k.
std::vector<std::uint8_t> tiny_distinct(std::size_t palettes, std::uint16_t colour) {
  Tim tim;
  tim.depth = 0;
  // With colour 0x001f the palettes are filled with 0x001f, 0x0020 and 0x0021, so the three
  // pictures are flat areas of different colours.
  for (std::size_t k = 0; k < palettes; ++k) tim.table.insert(tim.table.end(), 16, static_cast<std::uint16_t>(colour + k));
  tim.table_width = 16;
  tim.width = 1;
  tim.height = 1;
  tim.words = {0x1111};
  return tim.bytes();
}

using Files = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;

// One file for each name in SETS, then the two that are converted by their first palette only.
// TIM/SKETCHBK.TIM gets two palettes to show that its second one is written as well.
// TIM/BG_ETC.TIM must stay last, because a test below removes it with pop_back.
Files step_files() {
  Files files;
  for (const auto& set : SETS) {
    for (std::string_view name : set) files.emplace_back(std::string(name), tiny(name == "TIM/SKETCHBK.TIM" ? 2 : 1));
  }
  files.emplace_back("TIM/BLD.TIM", tiny_distinct(3, 0x001f));
  files.emplace_back("TIM/BG_ETC.TIM", tiny(2, 0x03e0));
  return files;
}

std::vector<std::string> records_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "pictures")) {
    names.push_back(entry.path().filename().string());
  }
  // A directory is listed in no particular order, and callers search the result with
  // binary_search, which needs it sorted.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(pictures_step, writes_one_record_a_palette_and_first_palettes_of_the_last_two) {
  tests::PictureDisc made(step_files());
  ASSERT_TRUE(made.disc);
  auto done = pictures::convert(*made.disc, made.out());
  ASSERT_TRUE(done) << done.error();
  std::size_t listed = 0;
  for (const auto& set : SETS) listed += set.size();
  EXPECT_EQ(listed, 8u + 1 + 16 + 19 + 15 + 0 + 1 + 102);
  const auto names = records_in(made.out());
  // The sets name 162 files with a record each; the second palette of TIM/SKETCHBK.TIM adds 1 and
  // the two last files add 1 each, 165 in all.
  EXPECT_EQ(names.size(), listed + 1 + 2);
  for (std::string_view name : {"1ST-FONT16.rec", "TIM-SKETCHBK.rec", "TIM-SKETCHBK.1.rec", "TIM-BLD.rec",
                                "TIM-BG_ETC.rec", "TIM-TIPS_E15.rec", "TIM-CLOCKATQ.rec", "ITEM-HEROPIC2.rec"}) {
    EXPECT_TRUE(std::binary_search(names.begin(), names.end(), std::string(name))) << name;
  }
  EXPECT_FALSE(std::binary_search(names.begin(), names.end(), std::string("TIM-BLD.1.rec")));
  auto bld = engine::named::read_record<Picture>(made.out(), "pictures/TIM-BLD");
  ASSERT_TRUE(bld) << bld.error();
  // Only the first of its three different pictures.
  const auto all = from_tim(tiny_distinct(3, 0x001f));
  ASSERT_TRUE(all);
  ASSERT_EQ(all->size(), 3u);
  // If the palettes decoded alike, the next comparison would hold even for the wrong palette, so
  // their difference is made certain first.
  EXPECT_NE(all->front(), all->back());
  EXPECT_EQ(*bld, all->front());
  const auto sources = made.disc->sources();
  ASSERT_EQ(sources.size(), names.size());
  const auto row = [&](std::string_view name) { return *made.disc->row_of(name); };
  // Sources are listed in the order of conversion, not by name: TIM-BG_ETC sorts before TIM-BLD
  // yet comes last. Each pairs the record's path with the disc row it was made from.
  EXPECT_EQ(sources.front(), (std::pair<std::string, std::uint32_t>{"pictures/1ST-2ZANKO_E", row("1ST/2ZANKO_E.TIM")}));
  EXPECT_EQ(sources[1], (std::pair<std::string, std::uint32_t>{"pictures/1ST-FONT16", row("1ST/FONT16.TIM")}));
  EXPECT_EQ(sources.back(), (std::pair<std::string, std::uint32_t>{"pictures/TIM-BG_ETC", row("TIM/BG_ETC.TIM")}));
}

TEST(pictures_step, stops_at_the_first_failure_with_its_message) {
  Files files = step_files();
  for (auto& [name, bytes] : files) {
    if (name == "TIM/OPTION.TIM") bytes = {1, 2, 3};
  }
  tests::PictureDisc broken(files);
  ASSERT_TRUE(broken.disc);
  auto done = pictures::convert(*broken.disc, broken.out());
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), "TIM/OPTION.TIM: not a TIM picture");
  EXPECT_FALSE(std::filesystem::exists(broken.out() / "pictures" / "TIM-OPTION2.rec"));

  files = step_files();
  // Relies on step_files adding this file last. Every other file is whole, so the run fails on the
  // missing name alone.
  files.pop_back();  // no TIM/BG_ETC.TIM
  tests::PictureDisc lacking(files);
  ASSERT_TRUE(lacking.disc);
  done = pictures::convert(*lacking.disc, lacking.out());
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), "the disc has no TIM/BG_ETC.TIM");
}

TEST(pictures_step, one_and_eight_threads_write_the_same_records_and_sources) {
  tests::PictureDisc made(step_files());
  ASSERT_TRUE(made.disc);
  std::map<std::string, std::vector<std::uint8_t>> written[2];
  std::vector<std::pair<std::string, std::uint32_t>> sources[2];
  const unsigned threads[2] = {1, 8};
  for (int k = 0; k < 2; ++k) {
    const auto out = made.folder.path / fmt::format("data{}", k);
    // Both runs use the same disc, so its list is cleared first and sources[k] holds what this run
    // recorded. The output folders differ for the same reason: no record of the first run can pass
    // for one of the second.
    made.disc->forget_sources();
    auto done = pictures::convert(*made.disc, out, threads[k]);
    ASSERT_TRUE(done) << done.error();
    for (const auto& e : std::filesystem::directory_iterator(out / "pictures")) {
      written[k][e.path().filename().string()] = *engine::files::read_whole(e.path(), 1u << 20);
    }
    sources[k] = made.disc->sources();
  }
  EXPECT_EQ(written[0].size(), records_in(made.folder.path / "data0").size());
  EXPECT_EQ(written[0], written[1]);
  EXPECT_EQ(sources[0], sources[1]);
}

TEST(pictures_step, the_first_failing_file_in_order_is_answered_on_any_thread_count) {
  Files files = step_files();
  // Three files are broken, and with several threads a later one may fail first. The error starts
  // with the file's name, so the text shows which failure was answered.
  for (auto& [name, bytes] : files) {
    if (name == "TIM/TIPS_E03.TIM") bytes = {1, 2, 3};
    if (name == "TIM/TIPS_E04.TIM" || name == "TIM/CLOCKATQ.TIM") bytes = {0x10, 0, 0, 0};
  }
  // Then with nine files of a megabyte before them, so that the files are
  // taken in more than one batch.
  Files large = files;
  Tim megabyte;
  megabyte.depth = 2;
  megabyte.width = 512;
  megabyte.height = 1024;
  megabyte.words.assign(512 * 1024, 0x1234);
  for (std::size_t i = 0; i < 9; ++i) large[i].second = megabyte.bytes();
  tests::PictureDisc broken(files);
  tests::PictureDisc broken_large(large);
  ASSERT_TRUE(broken.disc && broken_large.disc);
  // The single-threaded run sets the answer that the others must match. The output folder is named
  // by thread count alone, which does not clash for the two runs with 8 threads because each disc
  // has its own folder.
  for (auto [disc, threads] : {std::pair{&broken, 1u}, {&broken, 3u}, {&broken, 8u}, {&broken_large, 8u}}) {
    const auto out = disc->folder.path / fmt::format("data{}", threads);
    auto done = pictures::convert(*disc->disc, out, threads);
    ASSERT_FALSE(done) << threads;
    EXPECT_EQ(done.error(), "TIM/TIPS_E03.TIM: not a TIM picture") << threads;
    EXPECT_TRUE(std::filesystem::exists(out / "pictures" / "1ST-2ZANKO_E.rec")) << threads;
    EXPECT_TRUE(std::filesystem::exists(out / "pictures" / "TIM-TIPS_E02.rec")) << threads;
    EXPECT_FALSE(std::filesystem::exists(out / "pictures" / "TIM-TIPS_E04.rec")) << threads;
    // TIM/TIPS_E05.TIM is a good file, yet it must leave no record: nothing after the first
    // failure in order is written, even if another thread had already decoded it.
    EXPECT_FALSE(std::filesystem::exists(out / "pictures" / "TIM-TIPS_E05.rec")) << threads;
  }
}

TEST(pictures_step, a_record_that_cannot_be_written_is_named) {
  tests::PictureDisc made(step_files());
  ASSERT_TRUE(made.disc);
  std::filesystem::create_directories(made.out() / "pictures" / "1ST-2ZANKO_E.rec");  // a folder where the file goes
  auto done = pictures::convert(*made.disc, made.out());
  ASSERT_FALSE(done);
  // rfind with position 0 matches at the very start only, making this a prefix test. What follows
  // the record's name comes from the failed write and is not pinned down.
  EXPECT_EQ(done.error().rfind("pictures/1ST-2ZANKO_E: ", 0), 0u) << done.error();
}

TEST(pictures_step, the_picture_and_font_steps_run_through_the_driver) {
  Files files = step_files();
  const Files fonts = tests::font_files();
  for (auto& [name, bytes] : files) {
    // The font step needs a real font picture where step_files put a tiny one. It is replaced in
    // place, so the disc does not hold the name twice; the second font file is added after the
    // loop.
    if (name == fonts[0].first) bytes = fonts[0].second;
  }
  files.push_back(fonts[1]);
  tests::PictureDisc made(files);
  ASSERT_TRUE(made.disc);
  const std::array<Step, 2> steps = {{{"convert::pictures::convert", pictures::convert},
                                      {"convert::font::convert", font::convert}}};
  std::vector<std::uint64_t> told;
  // Returning an empty status lets the run go on. Two steps give three calls, with 0 before any
  // step is done and 2 once both are.
  auto done = convert_with(steps, *made.disc, made.out(), [&](std::uint64_t step, std::uint64_t of) -> engine::Status {
    told.push_back(step);
    return {};
  });
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(told, (std::vector<std::uint64_t>{0, 1, 2}));
  EXPECT_TRUE(is_current(made.out()));
  EXPECT_TRUE(engine::named::read_record<Picture>(made.out(), "pictures/1ST-FONT16"));
  EXPECT_TRUE(engine::named::read_record<font::Font>(made.out(), "font/font"));
  EXPECT_TRUE(engine::named::read_record<font::SmallFont>(made.out(), "font/small"));
}

}  // namespace
}  // namespace convert::pictures
