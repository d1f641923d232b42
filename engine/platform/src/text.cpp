/*
 * Turns UTF-8 into code points and back, and measures, wraps and draws text with FreeType faces.
 * Text given to a font passes through decode first, so a malformed byte is measured and drawn as
 * U+FFFD. Each point then goes through glyph, which renders it once and keeps it in the shared
 * Face. Measuring and drawing add up the same advances, so a line takes the room that wrapping
 * counted for it. These methods follow face_ unchecked and need a Font that open has answered.
 */
#include "engine/platform/src/text.hpp"
#include "engine/core/src/utf8.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace platform::text {

std::vector<char32_t> decode(std::string_view text) {
  std::vector<char32_t> points;
  // A point takes at least one byte, so the byte count is an upper bound and the vector never
  // grows in the loop.
  points.reserve(text.size());
  // A byte that starts no whole character is shown as the replacement mark.
  for (std::size_t i = 0; i < text.size();) {
    if (auto c = engine::utf8::at(text, i)) {
      points.push_back(c->value);
      i = c->next;
    } else {
      points.push_back(U'\uFFFD');
      ++i;
    }
  }
  return points;
}

namespace {

// Picks the length from the point's size, then puts six bits in each continuation byte. U+20AC is
// below 0x10000 and gives E2 82 AC. The point is not checked: a surrogate or a value past U+10FFFF
// would come out as malformed UTF-8.
void append_utf8(std::string& out, char32_t point) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | point >> 6);
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | point >> 12);
    out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | point >> 18);
    out += static_cast<char>(0x80 | (point >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

}  // namespace

bool is_utf8(std::string_view text) { return engine::utf8::valid(text); }

// The result can be longer than the input, since one bad byte becomes the three bytes of U+FFFD.
std::string shown(std::string_view text) {
  const std::vector<char32_t> points = decode(text);
  return encode(std::u32string_view(points.data(), points.size()));
}

std::string encode(std::u32string_view points) {
  std::string out;
  out.reserve(points.size());
  for (char32_t point : points) append_utf8(out, point);
  return out;
}

// Owns the FreeType handles and the glyphs rendered so far. Copies of a Font share one Face, and
// so one cache.
struct Font::Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::map<char32_t, Glyph> glyphs;
  int ascent = 0, descent = 0;
  // The face goes before its library, because closing the library also frees its faces. The null
  // checks serve a Face that open gave up on halfway.
  ~Face() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

// The Face is made first, so every early return frees what was opened up to then.
engine::Result<Font> Font::open(std::string_view path, int pixels) {
  auto face = std::make_shared<Face>();
  if (FT_Init_FreeType(&face->library) != 0) return engine::fail("FreeType does not start");
  // FreeType wants a string that ends in a null byte, which a string_view does not promise.
  std::string name(path);
  if (FT_New_Face(face->library, name.c_str(), 0, &face->face) != 0) return engine::fail("no font at {}", name);
  if (FT_Set_Pixel_Sizes(face->face, 0, static_cast<FT_UInt>(pixels)) != 0) {
    return engine::fail("the font {} has no size {}", name, pixels);
  }
  // The face's own line gap ("height") can be less than ascent and descent
  // together at small sizes: the box is made of the two.
  face->ascent = static_cast<int>((face->face->size->metrics.ascender + 63) >> 6);
  // FreeType measures in 64ths of a pixel, with the descender negative below the baseline. Adding
  // 63 rounds up: -302 becomes 365 >> 6 = 5 pixels.
  face->descent = static_cast<int>((-face->face->size->metrics.descender + 63) >> 6);
  Font font;
  font.face_ = std::move(face);
  return font;
}

// Fills the cache from a const method and without a lock, so fonts that share a Face belong on one
// thread at a time. The reference stays valid as more glyphs are added, since a map does not move
// its entries. A point that fails to load is kept as an empty glyph with no advance and is not
// tried again.
const Font::Glyph& Font::glyph(char32_t point) const {
  auto found = face_->glyphs.find(point);
  if (found != face_->glyphs.end()) return found->second;
  Glyph made;
  if (FT_Load_Char(face_->face, point, FT_LOAD_RENDER) == 0) {
    FT_GlyphSlot slot = face_->face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    made.width = static_cast<int>(bitmap.width);
    made.height = static_cast<int>(bitmap.rows);
    made.left = slot->bitmap_left;
    made.top = slot->bitmap_top;
    // Rounds 64ths to the nearest pixel: 614 becomes 646 >> 6 = 10.
    made.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    made.alpha.resize(static_cast<std::size_t>(made.width) * static_cast<std::size_t>(made.height));
    for (int y = 0; y < made.height; ++y) {
      // FreeType's rows can be padded, so they are stepped by pitch and packed here to exactly
      // width bytes each.
      const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
      std::copy(row, row + made.width, made.alpha.begin() + static_cast<std::ptrdiff_t>(y) * made.width);
    }
  }
  return face_->glyphs.emplace(point, std::move(made)).first->second;
}

int Font::width(std::string_view text) const {
  int total = 0;
  for (char32_t point : decode(text)) total += glyph(point).advance;
  return total;
}

int Font::ascent() const { return face_->ascent; }
int Font::descent() const { return face_->descent; }
int Font::line_height() const { return face_->ascent + face_->descent; }

// Fills each line greedily, word by word. Empty text gives one empty line, and a line break at the
// end gives an empty last line, because the loop also runs when start equals the size. Spaces at
// the start or end of a paragraph are dropped.
std::vector<std::string> Font::wrap(std::string_view text, int width) const {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view paragraph = text.substr(start, end - start);
    std::string line;
    std::size_t at = 0;
    while (at < paragraph.size()) {
      std::size_t space = paragraph.find(' ', at);
      if (space == std::string_view::npos) space = paragraph.size();
      std::string word(paragraph.substr(at, space - at));
      std::string joined = line.empty() ? word : line + " " + word;
      // An empty line takes the word even when it is too wide; the cutting loop below then deals
      // with it.
      if (this->width(joined) <= width || line.empty()) {
        line = std::move(joined);
      } else {
        lines.push_back(std::move(line));
        line = std::move(word);
      }
      // A word wider than the line is cut between letters.
      while (this->width(line) > width) {
        std::vector<char32_t> points = decode(line);
        std::string head;
        std::size_t taken = 0;
        for (; taken < points.size(); ++taken) {
          std::string next = head;
          append_utf8(next, points[taken]);
          // The first point is taken whatever its width, so each cut shortens the rest and the
          // loop ends. With 10-pixel letters and a width of 50, "abcdefg" gives "abcde", and "fg"
          // stays open for the next word.
          if (this->width(next) > width && taken > 0) break;
          head = std::move(next);
        }
        std::string rest;
        for (std::size_t k = taken; k < points.size(); ++k) append_utf8(rest, points[k]);
        lines.push_back(std::move(head));
        line = std::move(rest);
      }
      at = space + 1;
    }
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

void Font::draw(SDL_Renderer* renderer, int x, int y, std::string_view text, SDL_Color colour,
                const SDL_Rect& clip) const {
  // Empty text measures 0, and a surface or texture needs at least one pixel each way.
  int width = std::max(1, this->width(text));
  int height = std::max(1, line_height());
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return;
  SDL_FillRect(surface, nullptr, 0);
  auto* pixels = static_cast<std::uint32_t*>(surface->pixels);
  // The pitch is in bytes, while the pixels are indexed as 32-bit values.
  const int stride = surface->pitch / 4;
  const std::uint32_t rgb = static_cast<std::uint32_t>(colour.r) << 16 | static_cast<std::uint32_t>(colour.g) << 8 |
                            colour.b;
  int pen = 0;
  for (char32_t point : decode(text)) {
    const Glyph& g = glyph(point);
    for (int row = 0; row < g.height; ++row) {
      // The baseline lies ascent rows down and top counts upwards from it: with an ascent of 15
      // and a top of 11 the glyph starts at row 4. Pixels outside the line box are skipped, which
      // keeps the writes inside the surface.
      int py = ascent() - g.top + row;
      if (py < 0 || py >= height) continue;
      for (int col = 0; col < g.width; ++col) {
        int px = pen + g.left + col;
        if (px < 0 || px >= width) continue;
        std::uint32_t a = g.alpha[static_cast<std::size_t>(row) * static_cast<std::size_t>(g.width) +
                                  static_cast<std::size_t>(col)];
        std::uint32_t& out = pixels[py * stride + px];
        // Overlapping glyphs keep the stronger coverage.
        if (a > out >> 24) out = a * colour.a / 255 << 24 | rgb;
      }
    }
    pen += g.advance;
  }
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
  SDL_FreeSurface(surface);
  if (!texture) return;
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_Rect to{x, y, width, height};
  // The clip is cleared after the copy, not put back, so a caller's own clip rectangle does not
  // survive this call.
  SDL_RenderSetClipRect(renderer, &clip);
  SDL_RenderCopy(renderer, texture, nullptr, &to);
  SDL_RenderSetClipRect(renderer, nullptr);
  SDL_DestroyTexture(texture);
}

}  // namespace platform::text
