#pragma once
// The game's two text fonts as records: the large font cut out of the
// 16-pixel font picture with its glyph widths from the main program file,
// and the small 8-pixel font whose colours lie inside its own picture.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "convert/src/pictures.hpp"
#include "engine/core/src/named.hpp"
#include "engine/core/src/result.hpp"

namespace convert::font {

// The large font (record "font/font"): glyph g lies at column
// (g mod per_row) x glyph_width and row (g / per_row) x glyph_height.
struct Font {
  static constexpr std::string_view type_name = "convert::font::Font";
  pictures::Picture atlas;
  std::uint32_t per_row = 0;
  std::uint32_t glyph_width = 0;
  std::uint32_t glyph_height = 0;
  std::uint8_t first = 0;            // the character code of glyph 0
  std::vector<std::uint8_t> widths;  // one advance width a glyph
  std::uint8_t exclamation = 0;      // the glyph drawn for '!'
  std::uint8_t ampersand = 0;        // the glyph drawn for '&'

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Font&, const Font&) = default;
};

// The small font (record "font/small"): the same without the two marks.
struct SmallFont {
  static constexpr std::string_view type_name = "convert::font::SmallFont";
  pictures::Picture atlas;
  std::uint32_t per_row = 0;
  std::uint32_t glyph_width = 0;
  std::uint32_t glyph_height = 0;
  std::uint8_t first = 0;
  std::vector<std::uint8_t> widths;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const SmallFont&, const SmallFont&) = default;
};

inline constexpr std::string_view PROGRAM = "1ST/BODYPROG.BIN";
inline constexpr std::string_view LARGE_FILE = "1ST/FONT16.TIM";
inline constexpr std::string_view SMALL_FILE = "1ST/FONT8NOC.TIM";
// Where the main program file keeps the large font's 84 glyph widths.
inline constexpr std::size_t WIDTHS_AT = 4620;
inline constexpr std::uint32_t GLYPHS = 84;

// The large font from the main program file and the 16-pixel font file: 84
// glyphs of 12 x 16 in a 252 x 64 atlas, cut from four 256-column slices of
// the picture's top 16 rows (the last 4 columns of each slice are not used).
engine::Result<Font> large(std::span<const std::uint8_t> program, std::span<const std::uint8_t> file);

// The small font from the 8-pixel font file: 4-bit texels, no colour table,
// its 16 colours taken from its own pixel row 15, words 32 to 47.
engine::Result<SmallFont> small(std::span<const std::uint8_t> file);

// The font step: "font/font", then "font/small". Stops at the first failure;
// "font/font" stays written when only the small font fails.
engine::Status convert(const Disc& disc, const std::filesystem::path& folder);

}  // namespace convert::font
