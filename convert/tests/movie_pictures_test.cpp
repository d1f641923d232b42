#include "convert/src/movie_pictures.hpp"

#include <cmath>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "convert/tests/movie_bits.hpp"

namespace convert::movie_pictures {
namespace {

using tests::BitWriter;

TEST(MoviePictures, BitOrder) {
  // Bit 0 is the top bit of the second byte.
  const std::vector<std::uint8_t> data = {0x01, 0x80, 0xFF};
  Bits bits{data};
  EXPECT_EQ(bits.peek(1), 1u);
  EXPECT_EQ(bits.peek(16), 0x8001u);
  bits.skip(15);
  EXPECT_EQ(bits.take(1), 1u);
  // The odd last byte is no whole word: it reads as zeros.
  EXPECT_EQ(bits.peek(17), 0u);
  const std::vector<std::uint8_t> words = {0x34, 0x12, 0x78, 0x56};
  Bits across{words, 12};
  EXPECT_EQ(across.peek(8), 0x45u);
  BitWriter w;
  w.bits(0x200, 10);
  w.bits(0x1FF, 10);
  w.bits(0x3FF, 10);
  Bits values{w.bytes};
  EXPECT_EQ(values.signed_value(), -512);
  EXPECT_EQ(values.signed_value(), 511);
  EXPECT_EQ(values.signed_value(), -1);
  EXPECT_EQ(values.position, 30u);
}

TEST(MoviePictures, CodeTable) {
  const auto& table = codes();
  std::map<int, std::size_t> kinds;
  std::set<std::pair<int, int>> pairs;
  std::size_t covered = 0;  // entries the run/level codes should fill
  for (const Code& c : table) {
    ++kinds[c.kind];
    if (c.kind == Code::RunLevel) pairs.insert({c.run, c.level});
  }
  for (const auto& [run, level] : pairs) {
    const Code* any = nullptr;
    for (const Code& c : table) {
      if (c.kind == Code::RunLevel && c.run == run && c.level == level) {
        any = &c;
        break;
      }
    }
    covered += std::size_t{1} << (17 - any->length);
  }
  EXPECT_EQ(pairs.size(), 2u * 111);  // each code with both signs
  EXPECT_EQ(kinds[Code::EndOfBlock], 0x8000u);
  EXPECT_EQ(kinds[Code::Escape], 0x800u);
  // No two codes overlap: each fills exactly its own entries.
  EXPECT_EQ(kinds[Code::RunLevel], covered);
  // Runs hold 40, 18, 5, 4, 3, 3, 3 codes, then 2 each to run 16, then 1.
  std::map<int, int> per_run;
  for (const auto& [run, level] : pairs) {
    if (level > 0) ++per_run[run];
  }
  const int expected[32] = {40, 18, 5, 4, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  for (int run = 0; run < 32; ++run) EXPECT_EQ(per_run[run], expected[run]) << run;

  auto at = [&](std::string_view bits, unsigned sign) {
    std::uint32_t index = 0;
    for (char b : bits) index = index << 1 | static_cast<std::uint32_t>(b == '1');
    index = index << 1 | sign;
    return table[index << (16 - bits.size())];
  };
  const Code l2 = at("0100", 0);
  EXPECT_EQ(std::tuple(l2.kind, l2.run, l2.level, l2.length), std::tuple(Code::RunLevel, 0, 2, 5));
  const Code r1 = at("011", 1);
  EXPECT_EQ(std::tuple(r1.run, r1.level, r1.length), std::tuple(1, -1, 4));
  const Code r31 = at("0000000000011011", 0);
  EXPECT_EQ(std::tuple(r31.run, r31.level, r31.length), std::tuple(31, 1, 17));
  const Code r0 = at("11", 1);
  EXPECT_EQ(std::tuple(r0.run, r0.level, r0.length), std::tuple(0, -1, 3));
  EXPECT_EQ(table[0].kind, Code::None);
}

TEST(MoviePictures, WeightsAndMatrix) {
  const Weights& w = weights();
  EXPECT_EQ(w[5][0], 0.35355339f);
  EXPECT_EQ(w[2][3], static_cast<float>(0.5 * std::cos(5 * 3 * std::acos(-1.0) / 16)));
  EXPECT_EQ(QUANT[0], 2);
  EXPECT_EQ(QUANT[1], 16);
  EXPECT_EQ(QUANT[7], 34);
  EXPECT_EQ(QUANT[56], 27);
  EXPECT_EQ(QUANT[63], 83);
  EXPECT_EQ(ZIGZAG[2], 8);
  EXPECT_EQ(ZIGZAG[63], 63);
  std::set<int> all(ZIGZAG.begin(), ZIGZAG.end());
  EXPECT_EQ(all.size(), 64u);
}

TEST(MoviePictures, Blocks) {
  // DC only: every sample is d / 4.
  BitWriter dc;
  dc.dc(-100);
  dc.end_of_block();
  Bits bits{dc.bytes};
  auto flat = block(bits, 1);
  ASSERT_TRUE(flat) << flat.error();
  for (float s : *flat) EXPECT_NEAR(s, -25.0f, 1e-4f);

  // Run 1 level -1 lands at scan position 2 (natural 8, v 1): (-1 * 5 * 16) / 8;
  // an escape of run 0 level 3 at position 3 (natural 16, v 2): (3 * 5 * 19) / 8
  // rounded toward zero.
  BitWriter ac;
  ac.dc(0);
  ac.text("011");  // run 1 level 1 ...
  ac.bit(1);        // ... negative
  ac.escape(0, 3);
  ac.end_of_block();
  Bits acbits{ac.bytes};
  auto one = block(acbits, 5);
  ASSERT_TRUE(one) << one.error();
  const Weights& w = weights();
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const float expected = w[y][1] * w[x][0] * -10.0f + w[y][2] * w[x][0] * 35.0f;
      EXPECT_NEAR((*one)[8 * y + x], expected, 1e-4f);
    }
  }

  struct Case {
    std::function<void(BitWriter&)> write;
    std::size_t bytes;  // the data's length, 0 for the written length
    std::string message;
  };
  const Case cases[] = {
      {[](BitWriter& b) { b.dc(5); }, 0, "no coefficient code at bit 10"},
      {[](BitWriter& b) { b.dc(5), b.text("0101"), b.bit(0), b.bit(1); }, 2, "the frame's data ends inside a block"},
      {[](BitWriter& b) { b.dc(5), b.escape(63, 1); }, 0, "a coefficient past the block's end at bit 32"},
      {[](BitWriter& b) {
         b.dc(0);
         for (int i = 0; i < 63; ++i) b.text("110");
         b.text("110");
       },
       0, "a coefficient past the block's end at bit 202"},
  };
  for (const Case& c : cases) {
    BitWriter b;
    c.write(b);
    std::vector<std::uint8_t> data = b.bytes;
    if (c.bytes) data.resize(c.bytes);
    Bits in{data};
    auto result = block(in, 1);
    ASSERT_FALSE(result) << c.message;
    EXPECT_EQ(result.error(), c.message);
  }
  // An end of block in the data's last two bits is accepted.
  BitWriter last;
  last.dc(5);
  last.text("011");
  last.bit(0);
  last.end_of_block();
  ASSERT_EQ(last.count, 16u);
  Bits exact{last.bytes};
  EXPECT_TRUE(block(exact, 1));
  EXPECT_EQ(exact.position, 16u);
}

std::vector<std::uint8_t> pixel(const std::vector<std::uint8_t>& rgb, std::size_t width, std::size_t x, std::size_t y) {
  const std::size_t at = (y * width + x) * 3;
  return {rgb[at], rgb[at + 1], rgb[at + 2]};
}

TEST(MoviePictures, HandCodedFramesGiveExactColours) {
  using P = std::vector<std::uint8_t>;
  struct Case {
    int cr, cb, y1, y2, y3, y4;
    P top_left, top_right, bottom_left, bottom_right;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0, {128, 128, 128}, {128, 128, 128}, {128, 128, 128}, {128, 128, 128}},
      {0, 0, 64, 64, 64, 64, {144, 144, 144}, {144, 144, 144}, {144, 144, 144}, {144, 144, 144}},
      // Luma by quarter: -512 clamps to 0, 511 to 255.
      {0, 0, -512, 511, 40, -40, {0, 0, 0}, {255, 255, 255}, {138, 138, 138}, {118, 118, 118}},
      // Cr 10, Cb -20: R 128 + 14.02, G 128 + 6.88272 - 7.14136, B 128 - 35.44.
      {40, -80, 0, 0, 0, 0, {142, 128, 93}, {142, 128, 93}, {142, 128, 93}, {142, 128, 93}},
      // Cr 2: R 128 + 2.804, G 128 - 1.428272.
      {8, 0, 0, 0, 0, 0, {131, 127, 128}, {131, 127, 128}, {131, 127, 128}, {131, 127, 128}},
      // The factors to their last digit: Cr 75.25 gives R 128 + 105.5005 (a
      // factor under 1.40199 would round down), Cr 70.25 R 128 + 98.4905
      // (one over 1.40214 would round up); Cb 28.5 gives B 128 + 50.502, Cb
      // 48.25 B 128 + 85.499.
      {301, 0, 0, 0, 0, 0, {234, 74, 128}, {234, 74, 128}, {234, 74, 128}, {234, 74, 128}},
      {281, 0, 0, 0, 0, 0, {226, 78, 128}, {226, 78, 128}, {226, 78, 128}, {226, 78, 128}},
      {0, 114, 0, 0, 0, 0, {128, 118, 179}, {128, 118, 179}, {128, 118, 179}, {128, 118, 179}},
      {0, 193, 0, 0, 0, 0, {128, 111, 213}, {128, 111, 213}, {128, 111, 213}, {128, 111, 213}},
  };
  for (const Case& c : cases) {
    BitWriter w;
    tests::dc_macroblock(w, c.cr, c.cb, c.y1, c.y2, c.y3, c.y4);
    auto rgb = decode(tests::frame_data(w), 16, 16);
    ASSERT_TRUE(rgb) << rgb.error();
    ASSERT_EQ(rgb->size(), 16u * 16 * 3);
    EXPECT_EQ(pixel(*rgb, 16, 0, 0), c.top_left);
    EXPECT_EQ(pixel(*rgb, 16, 15, 7), c.top_right);
    EXPECT_EQ(pixel(*rgb, 16, 7, 8), c.bottom_left);
    EXPECT_EQ(pixel(*rgb, 16, 8, 15), c.bottom_right);
  }
}

TEST(MoviePictures, MacroblocksGoDownEachColumnFirst) {
  // 100 x 20: 7 columns of 2 macroblocks; macroblock k has luma DC 4k.
  BitWriter w;
  for (int k = 0; k < 14; ++k) tests::dc_macroblock(w, 0, 0, 4 * k, 4 * k, 4 * k, 4 * k);
  auto rgb = decode(tests::frame_data(w), 100, 20);
  ASSERT_TRUE(rgb) << rgb.error();
  ASSERT_EQ(rgb->size(), 100u * 20 * 3);
  EXPECT_EQ(pixel(*rgb, 100, 0, 0)[0], 128);       // column 0, row 0: k = 0
  EXPECT_EQ(pixel(*rgb, 100, 0, 16)[0], 129);      // column 0, row 1: k = 1
  EXPECT_EQ(pixel(*rgb, 100, 16, 0)[0], 130);      // column 1, row 0: k = 2
  EXPECT_EQ(pixel(*rgb, 100, 99, 19)[0], 128 + 13);  // the last column's 4 kept pixels
  // One macroblock too few fails at the stream's end.
  BitWriter short_w;
  for (int k = 0; k < 13; ++k) tests::dc_macroblock(short_w, 0, 0, 0, 0, 0, 0);
  auto cut = decode(tests::frame_data(short_w), 100, 20);
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error(), fmt::format("no coefficient code at bit {}", 13 * 72 + 10));
}

TEST(MoviePictures, FrameHeaders) {
  const std::vector<std::uint8_t> version3 = {0, 0, 0x00, 0x38, 1, 0, 3, 0};
  const std::vector<std::uint8_t> word12 = {0, 0, 0x12, 0x00, 1, 0, 2, 0};
  EXPECT_EQ(decode(version3, 16, 16).error(), "a frame of word 0x3800, version 3: this decoder reads 0x3800, version 2");
  EXPECT_EQ(decode(word12, 16, 16).error(), "a frame of word 0x0012, version 2: this decoder reads 0x3800, version 2");
  EXPECT_EQ(decode(std::vector<std::uint8_t>(7, 0), 16, 16).error(), "a frame shorter than its header");
  // A size the data cannot hold fails as the walk does, without room made
  // for 65535 x 65535 pixels.
  BitWriter one;
  tests::dc_macroblock(one, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(decode(tests::frame_data(one), 65535, 65535).error(), "no coefficient code at bit 82");
  EXPECT_EQ(planes(tests::frame_data(one), 65535, 65535).error(), "no coefficient code at bit 82");
  // No size: an empty picture, the stream unread.
  const std::vector<std::uint8_t> bare = {0, 0, 0x00, 0x38, 1, 0, 2, 0};
  auto empty = decode(bare, 0, 16);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

}  // namespace
}  // namespace convert::movie_pictures
