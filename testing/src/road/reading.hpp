#pragma once
// Test support: the text a screen wrote, read back off a picture of it. Each
// glyph is told by the font's own glyph pictures: at every place along a row
// the glyph whose dots the picture shows best, where one shows them well.
// The screen's canvas covers the whole picture, scaled on each axis.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace testing::road::reading {

// A picture's pixels: RGB or RGBA rows, the top row first.
struct Pixels {
  std::uint32_t width = 0, height = 0, channels = 0;
  std::span<const std::uint8_t> bytes;
};

// A glyph of a font: the character it draws, its cell in the font's picture
// and how far the text goes on after it (canvas units, a texel each).
struct Glyph {
  char c = 0;
  std::int32_t u = 0, v = 0, width = 0, height = 0, advance = 0;
};

struct Font {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> texels;  // RGBA
  std::vector<Glyph> glyphs;
};

// The canvas the screen draws on, in its units.
struct Canvas {
  std::uint32_t width = 0, height = 0;
};

// One row of text: the canvas y of its cells' tops and what it reads.
struct Row {
  std::int32_t y = 0;
  std::string text;
};

// The rows of text between canvas columns `from` and `to`, top to bottom:
// the picture's bands of lit rows, each read as glyphs side by side, a
// space where a gap is wider than a glyph. A band none of whose places shows
// a glyph well is left out.
std::vector<Row> rows(const Pixels& pixels, Canvas canvas, const Font& font, std::int32_t from, std::int32_t to);

// The text with its spaces taken out.
std::string packed(std::string_view text);

}  // namespace testing::road::reading
