#pragma once
// The road's letters: a dot font of three columns and five rows, capitals,
// digits and a few marks, drawn into both of the disc's font pictures so
// that what the credits and the results page write reads off their
// pictures. The reader is given the same letters as the disc holds them, not
// the fonts the conversion made of them: a font the conversion spoils then
// reads amiss rather than the reader following it.

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "testing/src/road/reading.hpp"

namespace testing::road::letters {

// Every glyph of the text font goes on by this many units: the widths the
// body program holds.
inline constexpr std::uint8_t TEXT_ADVANCE = 10;
// The text font picture's size, and its glyphs' cells.
inline constexpr std::uint32_t TEXT_WIDTH = 1024, TEXT_HEIGHT = 16, TEXT_CELL_WIDTH = 12;
// The credits' font picture's side, its glyphs' cells' side and its codes.
inline constexpr std::uint32_t ROLL_SIDE = 256, ROLL_CELL = 24, ROLL_FIRST = 33, ROLL_LAST = 132;

// A texel of a font picture, from its top left.
using Texel = std::function<void(std::uint32_t x, std::uint32_t y)>;

// The character text glyph g draws: 39 + g, but for the two the game draws
// in their place ('!' and '&').
char text_char(std::uint32_t g);
// The left of text glyph g's cell: four slices of 21 glyphs of 12 x 16.
std::uint32_t text_left(std::uint32_t g);
// Each texel of text glyph g's dots, 3 x 3 texels a dot.
void each_text_texel(std::uint32_t g, const Texel& texel);

// The top left of the credits' cell of `code`: ten a row from code 33.
std::array<std::uint32_t, 2> roll_cell(std::uint32_t code);
// Each texel of the credits' glyph of `code`, 6 x 4 texels a dot from its
// cell's third row.
void each_roll_texel(std::uint32_t code, const Texel& texel);

// The letters as the reader tells them: the text font's, and the credits'
// with the credits' glyph widths.
reading::Font text_font();
reading::Font roll_font(std::span<const std::uint16_t> widths);

}  // namespace testing::road::letters
