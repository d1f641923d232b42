/*
 * Checks how text is measured and drawn, using the draws the fixture's canvas records. A glyph's
 * index is its character code less 39, and the font picture holds the glyphs in rows of 21 cells,
 * each 12 wide and 16 high. Most drawing tests first run with_font, because glyphs appear only
 * once the font has been loaded and taken in.
 */
#include "game/src/text.hpp"

#include <gtest/gtest.h>

#include "game/tests/boot_fixture.hpp"

namespace game_text_test {
namespace {

using game::testing::Host;

// The 84 entries cover codes 39 to 122. They cycle from 4 to 10, so neighbouring glyphs differ and
// an index off by one is noticed: 'A' is entry 26 and 9 wide, 'B' is entry 27 and 10 wide.
std::vector<std::uint8_t> widths() {
  std::vector<std::uint8_t> w(84);
  for (std::size_t i = 0; i < w.size(); ++i) w[i] = static_cast<std::uint8_t>(4 + i % 7);
  return w;
}

TEST(Text, WidthsOfGlyphsSpacesAndAmpersands) {
  const auto w = widths();
  const auto of = [&](char c) { return static_cast<std::uint32_t>(w[static_cast<std::size_t>(c - 39)]); };
  EXPECT_EQ(game::text::string_width(w, "A_B"), of('A') + 6 + of('B'));
  EXPECT_EQ(game::text::string_width(w, ""), 0u);
  // '&' and '!' have codes below 39 and borrow entries 55 and 53. The ampersand adds 6 to its
  // entry: 10 + 6 = 16 here.
  EXPECT_EQ(game::text::string_width(w, "&"), w[55] + 6u);
  EXPECT_EQ(game::text::string_width(w, "!"), w[53]);
  EXPECT_EQ(game::text::string_width(w, "A\x01~"), of('A'));  // codes outside 39 … 122 count 0
}

// A World whose font has come.
void with_font(Host& h) {
  // The first call only asks for the font, and a call after the load has settled takes it in, so
  // two rounds normally do.
  for (int i = 0; i < 3 && !h.world.text.loaded; ++i) {
    game::text::keep_font(h.world, h.loads, h.textures);
    h.loads.settle();
  }
}

TEST(Text, TheFontComesThroughTheLoaderOnce) {
  Host h;
  game::text::keep_font(h.world, h.loads, h.textures);
  EXPECT_FALSE(h.world.text.loaded);
  h.loads.settle();
  game::text::keep_font(h.world, h.loads, h.textures);
  ASSERT_TRUE(h.world.text.loaded);
  EXPECT_EQ(h.world.text.widths.size(), 84u);
  EXPECT_EQ(h.textures.pictures.at(h.world.text.texture).width, 252u);
}

TEST(Text, NumbersWithTheirSign) {
  Host h;
  with_font(h);
  ASSERT_TRUE(h.world.text.loaded);
  game::text::draw_number(h.world, h.canvas, -7);
  ASSERT_EQ(h.canvas.draws.size(), 2u);
  // '-' is index 6, at x 72 of the picture; '7' is index 16, at x 192 in the first row.
  const int minus = '-' - 39, seven = '7' - 39;
  EXPECT_EQ(h.canvas.draws[0].source.x, (minus % 21) * 12);
  EXPECT_EQ(h.canvas.draws[1].source.x, (seven % 21) * 12);
  EXPECT_EQ(h.canvas.draws[1].source.y, (seven / 21) * 16);
  h.canvas.draws.clear();
  game::text::draw_number(h.world, h.canvas, 0);
  EXPECT_EQ(h.canvas.draws.size(), 1u);
}

TEST(Text, ControlCodesMoveTheCursorAndSwitchColours) {
  Host h;
  with_font(h);
  auto& t = h.world.text;
  t.line_start = -50;
  t.x = 0;
  t.y = 0;
  // The literal is split so that B and D are not read as hex digits of the escapes before them.
  // The length 8 takes in the terminating zero, which draws nothing.
  game::text::draw_glyphs(h.world, h.canvas, std::string_view("A\x03" "B\nC\x0B" "D", 8), 100);
  ASSERT_EQ(h.canvas.draws.size(), 4u);
  EXPECT_EQ(t.colour, 3u);
  EXPECT_EQ(h.canvas.draws[2].rect.x, -50 + 160);  // the new line starts at the line start
  EXPECT_EQ(h.canvas.draws[2].rect.y, 16 + 112);
  EXPECT_EQ(h.canvas.draws[3].rect.x, -50 + 10 + 10 + 160);  // C's 10, then 11 moves 10
}

TEST(Text, NothingIsDrawnBeforeTheFontButTheCursorMoves) {
  Host h;
  // Widths are put in without a picture, so the cursor has something to advance by.
  h.world.text.widths = widths();
  game::text::draw_glyphs(h.world, h.canvas, "AB", 10);
  EXPECT_TRUE(h.canvas.draws.empty());
  EXPECT_GT(h.world.text.x, 0);
}

TEST(Text, AColourPastTheTableTakesTheDefault) {
  Host h;
  with_font(h);
  h.world.text.colours[0] = {128, 64, 32};
  // Colour 12 falls back to entry 0, where 128 is full tint: 128 gives 1.0 and 64 gives 0.5.
  game::text::draw_scaled(h.world, h.canvas, 0, 0, 1, 1, 12, "A");
  ASSERT_EQ(h.canvas.draws.size(), 1u);
  EXPECT_FLOAT_EQ(h.canvas.draws[0].tint[0], 1.0f);
  EXPECT_FLOAT_EQ(h.canvas.draws[0].tint[1], 0.5f);
}

// A fresh World's table: 0 amber, 7 the plain grey, and no colour black.
TEST(Text, TheColoursAreAmberAndGreyNeverBlack) {
  Host h;
  with_font(h);
  const auto tint_of = [&](char colour) {
    h.canvas.draws.clear();
    const std::string text{colour, 'A'};
    // The limit of 1 counts glyphs, not control codes, so the letter after the colour code is
    // still drawn.
    game::text::draw_glyphs(h.world, h.canvas, text, 1);
    return h.canvas.draws.at(0).tint;
  };
  h.world.text.colour = 0;
  game::text::draw_glyphs(h.world, h.canvas, "A", 1);
  EXPECT_EQ(h.canvas.draws.at(0).tint, (std::array<float, 3>{1.25f, 1.0f, 0.5f}));
  EXPECT_EQ(tint_of(7), (std::array<float, 3>{1.0f, 1.0f, 1.0f}));
  for (char c = 2; c <= 7; ++c) EXPECT_GT(tint_of(c)[0], 0.0f) << int{c};
}

TEST(Text, ScaledTextSkipsCharactersOutsideItsRange) {
  // '!' and '&' have glyphs of their own in other texts, but not here; the
  // '|' is the raised dot and '_' a space.
  Host h;
  with_font(h);
  game::text::draw_scaled(h.world, h.canvas, 0, 0, 1, 1, 0, "A!&B_|");
  ASSERT_EQ(h.canvas.draws.size(), 3u);
  EXPECT_EQ(h.canvas.draws[1].rect.x, 10);  // B right after A
  EXPECT_EQ(h.canvas.draws[2].rect.x, 26);  // the dot after B and the space
  // Integer division cuts towards zero, so the dot is raised by 5.
  EXPECT_EQ(h.canvas.draws[2].rect.y, -16 / 3);
}

TEST(Text, SmallCentredTextIsCentredOn158) {
  Host h;
  with_font(h);
  game::text::draw_small_centred(h.world, h.canvas, 8, 0, "AB");
  ASSERT_EQ(h.canvas.draws.size(), 2u);
  // Every width is 10 in the fixture's font: 20 units at three quarters.
  EXPECT_EQ(h.canvas.draws[0].rect.x, 158 - 20 * 3 / 8);
  // A cell 12 wide at three quarters is 9.
  EXPECT_EQ(h.canvas.draws[0].rect.width, 9);
}

}  // namespace
}  // namespace game_text_test
