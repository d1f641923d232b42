#pragma once
// Text for the windows the shell draws itself (the application menu's pop-up
// and the panel): UTF-8 decoding, and FreeType fonts that measure, wrap and
// draw lines with SDL's 2D renderer.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <SDL.h>

#include "engine/core/src/result.hpp"

namespace platform::text {

// The fonts the shell draws with (fonts-dejavu-core).
inline constexpr std::string_view REGULAR_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr std::string_view BOLD_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The code points of `text`; every byte that does not start a well-formed
// sequence (overlong forms, surrogates and points past U+10FFFF included)
// becomes U+FFFD.
std::vector<char32_t> decode(std::string_view text);
// Whether `text` is well-formed UTF-8.
bool is_utf8(std::string_view text);
// `text` with every malformed byte replaced by U+FFFD, as UTF-8.
std::string shown(std::string_view text);
// Code points as UTF-8.
std::string encode(std::u32string_view points);

class Font {
 public:
  // The face at `path` drawn `pixels` high (its em size).
  static engine::Result<Font> open(std::string_view path, int pixels);

  // The advance of `text` in pixels.
  int width(std::string_view text) const;
  int ascent() const;
  // How far the face reaches below the baseline, in whole pixels.
  int descent() const;
  // A line's box: ascent plus descent, so that descenders and the
  // underscore, which sit at the face's lowest, are never cut.
  int line_height() const;
  // `text` broken at spaces (and at explicit line breaks) into lines no wider
  // than `width`; a word wider than the width is broken between letters.
  std::vector<std::string> wrap(std::string_view text, int width) const;
  // Draws one line with the top of its line box at (x, y), clipped to `clip`.
  void draw(SDL_Renderer* renderer, int x, int y, std::string_view text, SDL_Color colour, const SDL_Rect& clip) const;

 private:
  struct Glyph {
    int width = 0, height = 0, left = 0, top = 0, advance = 0;
    std::vector<std::uint8_t> alpha;
  };
  struct Face;
  const Glyph& glyph(char32_t point) const;

  std::shared_ptr<Face> face_;
};

}  // namespace platform::text
