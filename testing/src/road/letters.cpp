/*
 * Draws characters from a table of dot patterns into two pictures of four bytes a texel, and lists
 * the glyphs with their cells and advances beside them. text_font and roll_font each hand atlas a
 * drawing callback; atlas hands that callback a texel writer, which each_texel calls for the
 * texels a dot covers. The cell functions serve both the drawing and the glyph list, which keeps
 * the two in step. A character without a pattern leaves its cell blank but is still listed.
 */
#include "testing/src/road/letters.hpp"

#include <optional>

#include "convert/src/font.hpp"

namespace testing::road::letters {
namespace {

// A row's highest of three bits is its left dot.
struct Letter {
  char c;
  std::array<std::uint8_t, 5> rows;
};
constexpr Letter LETTERS[] = {
    {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}}, {'C', {3, 4, 4, 4, 3}}, {'D', {6, 5, 5, 5, 6}},
    {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}}, {'G', {3, 4, 5, 5, 3}}, {'H', {5, 5, 7, 5, 5}},
    {'I', {7, 2, 2, 2, 7}}, {'J', {1, 1, 1, 5, 2}}, {'K', {5, 5, 6, 5, 5}}, {'L', {4, 4, 4, 4, 7}},
    {'M', {5, 7, 7, 5, 5}}, {'N', {6, 5, 5, 5, 5}}, {'O', {7, 5, 5, 5, 7}}, {'P', {6, 5, 6, 4, 4}},
    {'Q', {2, 5, 5, 6, 3}}, {'R', {6, 5, 6, 5, 5}}, {'S', {3, 4, 2, 1, 6}}, {'T', {7, 2, 2, 2, 2}},
    {'U', {5, 5, 5, 5, 7}}, {'V', {5, 5, 5, 5, 2}}, {'W', {5, 5, 7, 7, 5}}, {'X', {5, 5, 2, 5, 5}},
    {'Y', {5, 5, 2, 2, 2}}, {'Z', {7, 1, 2, 4, 7}}, {'0', {2, 5, 5, 5, 2}}, {'1', {2, 6, 2, 2, 7}},
    {'2', {6, 1, 2, 4, 7}}, {'3', {6, 1, 2, 1, 6}}, {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 6, 1, 6}},
    {'6', {3, 4, 6, 5, 2}}, {'7', {7, 1, 2, 2, 2}}, {'8', {2, 5, 2, 5, 2}}, {'9', {2, 5, 3, 1, 6}},
    {':', {0, 2, 0, 2, 0}}, {'.', {0, 0, 0, 0, 2}}, {'-', {0, 0, 7, 0, 0}}, {'/', {1, 1, 2, 4, 4}},
};

// The dots of a character (a small letter as its capital), or none.
std::optional<std::array<std::uint8_t, 5>> dots_of(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // The match is exact and the table has no blank, so a space or an unlisted mark falls through to
  // none.
  for (const Letter& l : LETTERS)
    if (l.c == c) return l.rows;
  return std::nullopt;
}

// Each texel the character's dots cover, each dot `w` x `h` texels, from (left, top).
void each_texel(char c, std::uint32_t w, std::uint32_t h, std::uint32_t left, std::uint32_t top, const Texel& texel) {
  const auto rows = dots_of(c);
  if (!rows) return;
  // Column 0 reads bit 2: a row of 6 (binary 110) gives dots in columns 0 and 1 and none in column
  // 2.
  for (std::uint32_t r = 0; r < 5; ++r)
    for (std::uint32_t col = 0; col < 3; ++col)
      if ((*rows)[r] >> (2 - col) & 1)
        for (std::uint32_t y = 0; y < h; ++y)
          for (std::uint32_t x = 0; x < w; ++x) texel(left + col * w + x, top + r * h + y);
}

// A font of `width` x `height` texels, opaque white where `draw` puts a texel.
reading::Font atlas(std::uint32_t width, std::uint32_t height, const std::function<void(const Texel&)>& draw) {
  reading::Font font;
  font.width = width;
  font.height = height;
  font.texels.assign(std::size_t{width} * height * 4, 0);
  draw([&](std::uint32_t x, std::uint32_t y) {
    // Texels outside the picture are dropped, since the write below goes straight to memory with
    // no check of its own.
    if (x >= width || y >= height) return;
    std::uint8_t* t = font.texels.data() + (std::size_t{y} * width + x) * 4;
    t[0] = t[1] = t[2] = t[3] = 255;
  });
  return font;
}

}  // namespace

char text_char(std::uint32_t g) { return g == 53 ? '!' : g == 55 ? '&' : static_cast<char>(39 + g); }

// 21 cells fill 252 of a slice's 256 texels, so no glyph straddles two slices: glyph 20 starts at
// 240, glyph 21 at 256 rather than 252.
std::uint32_t text_left(std::uint32_t g) { return 256 * (g / 21) + TEXT_CELL_WIDTH * (g % 21); }

void each_text_texel(std::uint32_t g, const Texel& texel) { each_texel(text_char(g), 3, 3, text_left(g), 0, texel); }

// Code 43 is ten past the first, so it opens the second row at (0, 24). A code below ROLL_FIRST
// would wrap round, as the subtraction is unsigned.
std::array<std::uint32_t, 2> roll_cell(std::uint32_t code) {
  return {(code - ROLL_FIRST) % 10 * ROLL_CELL, (code - ROLL_FIRST) / 10 * ROLL_CELL};
}

void each_roll_texel(std::uint32_t code, const Texel& texel) {
  const auto [u, v] = roll_cell(code);
  // The dots take 18 x 20 texels of the 24 x 24 cell; starting two rows down leaves two blank rows
  // above and two below.
  each_texel(static_cast<char>(code), 6, 4, u, v + 2, texel);
}

reading::Font text_font() {
  reading::Font font = atlas(TEXT_WIDTH, TEXT_HEIGHT, [](const Texel& texel) {
    for (std::uint32_t g = 0; g < convert::font::GLYPHS; ++g) each_text_texel(g, texel);
  });
  for (std::uint32_t g = 0; g < convert::font::GLYPHS; ++g) {
    font.glyphs.push_back({text_char(g), static_cast<std::int32_t>(text_left(g)), 0, static_cast<std::int32_t>(TEXT_CELL_WIDTH),
                           static_cast<std::int32_t>(TEXT_HEIGHT), TEXT_ADVANCE});
  }
  return font;
}

reading::Font roll_font(std::span<const std::uint16_t> widths) {
  reading::Font font = atlas(ROLL_SIDE, ROLL_SIDE, [](const Texel& texel) {
    for (std::uint32_t code = ROLL_FIRST; code <= ROLL_LAST; ++code) each_roll_texel(code, texel);
  });
  // The codes a credit line prints, 33 to 126.
  for (std::uint32_t code = ROLL_FIRST; code <= 126; ++code) {
    const auto [u, v] = roll_cell(code);
    // The widths are indexed by the code itself, not by its distance from ROLL_FIRST, and read as
    // signed: 0xFFFF is an advance of -1. A code past the end of the list advances by 0.
    const std::int32_t advance = code < widths.size() ? static_cast<std::int16_t>(widths[code]) : 0;
    font.glyphs.push_back({static_cast<char>(code), static_cast<std::int32_t>(u), static_cast<std::int32_t>(v),
                           static_cast<std::int32_t>(ROLL_CELL), static_cast<std::int32_t>(ROLL_CELL), advance});
  }
  return font;
}

}  // namespace testing::road::letters
