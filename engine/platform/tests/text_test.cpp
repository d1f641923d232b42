#include "engine/platform/src/text.hpp"

#include <gtest/gtest.h>

#include <SDL.h>

#include <utility>

namespace platform::text {
namespace {

TEST(Text, MalformedBytesBecomeReplacementMarks) {
  struct Case {
    std::string bytes;
    std::u32string points;
  };
  const Case cases[] = {
      {"a\xc3\xa9", U"a\u00e9"},
      {"\xe2\x82\xac", U"\u20ac"},
      {"\xf0\x9f\x8e\xae", U"\U0001F3AE"},
      {"\xff", U"\uFFFD"},
      {"\xc0\xaf", U"\uFFFD\uFFFD"},              // overlong "/"
      {"\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD"},    // a surrogate
      {"\xf4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"\xe2\x82", U"\uFFFD\uFFFD"},              // cut short
      {"\xc3(", U"\uFFFD("},
  };
  for (const Case& c : cases) {
    std::vector<char32_t> points = decode(c.bytes);
    EXPECT_EQ(std::u32string(points.begin(), points.end()), c.points);
    EXPECT_EQ(is_utf8(c.bytes), c.points.find(U'\uFFFD') == std::u32string::npos);
  }
  EXPECT_EQ(shown("a\xff"), "a\xef\xbf\xbd");
}

TEST(Text, LinesWrapAtSpacesWithinTheWidth) {
  auto font = Font::open(REGULAR_FONT, 13);
  ASSERT_TRUE(font.ok()) << font.error();
  const int space = font->width(" ");
  const int word = font->width("disc");
  EXPECT_GT(word, 0);
  // Two words fit exactly; one pixel less breaks them.
  EXPECT_EQ(font->wrap("disc disc", 2 * word + space), std::vector<std::string>{"disc disc"});
  EXPECT_EQ(font->wrap("disc disc", 2 * word + space - 1), (std::vector<std::string>{"disc", "disc"}));
  EXPECT_EQ(font->wrap("one\n\ntwo", 1000), (std::vector<std::string>{"one", "", "two"}));
  // A word wider than the line is cut between letters.
  for (const std::string& line : font->wrap("discdiscdisc", word)) EXPECT_LE(font->width(line), word);
  EXPECT_EQ(font->wrap("discdiscdisc", word).size(), 3u);
  EXPECT_FALSE(Font::open("/no/such/font.ttf", 13).ok());
}

// Where a line drawn at `y` lights pixels: the first and last lit row and
// whether the columns from `x0` to `x1` light below the baseline.
struct Lit {
  int top = -1, bottom = -1;
  bool low_between = false;
};
Lit lit_rows(const Font& font, std::string_view text, int y, int x0, int x1) {
  const int w = font.width(text) + 8, h = y + 3 * font.line_height();
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
  SDL_RenderClear(renderer);
  font.draw(renderer, 0, y, text, SDL_Color{0, 0, 0, 255}, SDL_Rect{0, 0, w, h});
  SDL_RenderPresent(renderer);
  Lit lit;
  const auto* pixels = static_cast<const std::uint32_t*>(surface->pixels);
  for (int row = 0; row < h; ++row) {
    for (int col = 0; col < w; ++col) {
      if ((pixels[row * surface->pitch / 4 + col] & 0xFFFFFF) == 0xFFFFFF) continue;
      if (lit.top < 0) lit.top = row;
      lit.bottom = row;
      if (col >= x0 && col < x1 && row >= y + font.ascent()) lit.low_between = true;
    }
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
  return lit;
}

// A refusal names the disc's file with its underscore and a path with its
// descenders: every lit pixel lies inside the line's box, in the panel's
// two faces and sizes, and the underscore itself is drawn.
TEST(Text, ALineKeepsItsDescendersAndUnderscoreInsideItsBox) {
  const std::string text = "QMUS_415.92 in ~/.config/quellmoor; gpy|";
  for (const auto& [path, pixels] : {std::pair{REGULAR_FONT, 13}, std::pair{BOLD_FONT, 15},
                                     std::pair{REGULAR_FONT, 11}, std::pair{REGULAR_FONT, 16}}) {
    auto font = Font::open(path, pixels);
    ASSERT_TRUE(font.ok()) << font.error();
    EXPECT_EQ(font->line_height(), font->ascent() + font->descent()) << pixels;
    const int y = 5;
    const int before = font->width("QMUS"), after = font->width("QMUS_");
    const Lit lit = lit_rows(*font, text, y, before, after);
    ASSERT_GE(lit.top, 0) << pixels << ": nothing drawn";
    EXPECT_GE(lit.top, y) << pixels;
    EXPECT_LT(lit.bottom, y + font->line_height()) << pixels;
    // The underscore's own columns light below the baseline.
    EXPECT_TRUE(lit.low_between) << pixels << ": no underscore";
    // And the lowest row lit is the descenders' and the underscore's, past the baseline.
    EXPECT_GE(lit.bottom, y + font->ascent() + 1) << pixels;
    // Alone, the underscore still lights.
    EXPECT_GE(lit_rows(*font, "_", y, 0, font->width("_")).top, y + font->ascent()) << pixels;
  }
}

}  // namespace
}  // namespace platform::text
