#include "engine/platform/src/text.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace platform::text
