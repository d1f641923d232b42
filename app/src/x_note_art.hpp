#pragma once
// What the note badge is drawn from: the sixteen button icons cut from the
// converted picture of the buttons, and a font face the words are set with
// (FreeType, unhinted outlines at fractional sizes).

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "convert/src/pictures.hpp"
#include "engine/core/src/result.hpp"

namespace quellmoor_vantorel::x_note_art {

// One 12 × 12 icon: red, green, blue and an opaque mark per pixel, rows from the top.
struct Icon {
  static constexpr std::uint32_t SIDE = 12;
  std::array<std::array<std::uint8_t, 4>, SIDE * SIDE> pixels{};
};

// A parsed font face.
class Face {
 public:
  // The face in the file at `path`; a message when it does not parse.
  static engine::Result<Face> open(const std::filesystem::path& path);
  // Sets a variation axis ("wght") when the face has it; false otherwise.
  bool set_axis(std::string_view tag, double value);

  struct Inner;
  std::shared_ptr<Inner> inner;
};

// The first of the given files that holds a font; else the system's match
// for `family` (fontconfig); none when nothing is found.
std::optional<std::filesystem::path> find_font(const std::vector<std::filesystem::path>& files,
                                               std::string_view family);

// A word's coverage, one value 0 … 1 a pixel, rows from the top.
struct Word {
  std::vector<float> coverage;
  std::uint32_t width = 0, height = 0;
  float baseline = 0;  // from the top
  float capital = 0;   // the capital letters' height
};

// The word `text` (UTF-8) set in `face` with `pixel_size` from the
// descender to the ascender.
Word set_word(std::string_view text, const Face& face, float pixel_size);

// A face's heights in its own units, and a glyph's advance in them (0 when
// the face has no glyph for it).
struct Heights {
  double ascender = 0, descender = 0;
};
Heights heights(const Face& face);
double advance(const Face& face, char32_t point);

// One glyph's coverage (0 … 1 a pixel) and where its top-left pixel lies.
struct Glyph {
  std::vector<float> coverage;
  std::uint32_t width = 0, height = 0;
  std::int64_t left = 0, top = 0;
};
// The glyph of `point` with `pixel_size` from the descender to the
// ascender, its origin on the baseline at (x, y) pixels (y down).
Glyph glyph(const Face& face, char32_t point, float pixel_size, double x, double y);

struct Art {
  std::vector<Icon> icons;
  std::optional<Face> font;
};

// The sixteen icons of the buttons' picture: icon i from columns 116 … 127,
// 12 rows from row (16 i) XOR 128; a message when the picture is smaller
// than 128 × 256 or its pixels are short.
engine::Result<std::vector<Icon>> cut_icons(const convert::pictures::Picture& picture);

}  // namespace quellmoor_vantorel::x_note_art
