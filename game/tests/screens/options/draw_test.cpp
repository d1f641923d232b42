/*
 * Checks how the options pages turn their state into draws. Shapes are collected in a Links list
 * in coordinates that count from the middle of the screen, and a flush moves them to canvas
 * coordinates and appends them in reverse, after the texts. The first tests read that list
 * directly for bars, highlight and bullets; the later ones run whole steps and sort the canvas by
 * tag. The last one shows that the pause menu draws its rows with the same code.
 */
#include "game/src/screens/options/draw.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "game/src/play/pause.hpp"
#include "game/src/screens/options.hpp"
#include "game/tests/screens/menu_fixture.hpp"

namespace game_screens_options_draw_test {
namespace {

namespace options = game::screens::options;
using engine::draw2d::Blend;
using engine::draw2d::Draw;
using engine::draw2d::Kind;
using engine::draw2d::Point;
using engine::scene::Rgb;
using game::GameState;
using game::testing::Menu;

Rgb grey(std::uint8_t g) { return Rgb{g, g, g}; }

Draw rect(std::int32_t x, std::int32_t y) {
  Draw d;
  d.kind = Kind::Rectangle;
  d.rect = {x, y, 4, 4};
  return d;
}

// The move is half the canvas, 160 and 112, so (−160, −112) lands on (0, 0) and (1, 2) on (161,
// 114). The list is empty afterwards, so a second flush would not add the same shapes again.
TEST(OptionsDraw, FlushAppendsLastPushedFirstMovedToTheCanvas) {
  options::Links links;
  links.push(rect(1, 2));
  links.push(rect(-160, -112));
  engine::draw2d::Canvas canvas;
  canvas.width = 320;
  canvas.height = 224;
  links.flush(canvas);
  ASSERT_EQ(canvas.draws.size(), 2u);
  EXPECT_EQ(canvas.draws[0].rect, (engine::draw2d::Rect{0, 0, 4, 4}));
  EXPECT_EQ(canvas.draws[1].rect, (engine::draw2d::Rect{161, 114, 4, 4}));
  EXPECT_TRUE(links.draws.empty());
}

TEST(OptionsDraw, MovedTouchesThePointsOfItsKind) {
  Draw tri;
  tri.kind = Kind::Shaded;
  tri.corners = {Point{1, 1}, Point{2, 2}, Point{3, 3}, Point{4, 4}};
  const Draw t = options::moved(tri, 10, 20);
  EXPECT_EQ(t.corners[2], (Point{13, 23}));
  EXPECT_EQ(t.corners[3], (Point{4, 4}));  // a triangle's fourth corner stays
  tri.quad = true;
  EXPECT_EQ(options::moved(tri, 10, 20).corners[3], (Point{14, 24}));
  // The copy still has its quad flag set, yet only the two ends of a line move: the kind is looked
  // at before the flag. A free picture is not moved at all.
  Draw line = tri;
  line.kind = Kind::Line;
  const Draw l = options::moved(line, -1, -1);
  EXPECT_EQ(l.corners[1], (Point{1, 1}));
  EXPECT_EQ(l.corners[2], (Point{3, 3}));
  Draw free = tri;
  free.kind = Kind::FreePicture;
  EXPECT_EQ(options::moved(free, 5, 5), free);
}

TEST(OptionsDraw, VolumeBars) {
  struct Case {
    std::int32_t volume;
    std::int32_t segment;
    std::uint8_t colour, back;
  };
  // A bar has 16 segments of 8 volume units, and each unit adds 12 to both greys. Volume 12 fills
  // segment 0, which reaches 128 + 8 × 12 = 224, and leaves 4 units for segment 1: 128 + 48 = 176
  // in front and 64 + 48 = 112 behind.
  const Case cases[] = {{0, 0, 128, 64},  {0, 15, 128, 64},  {12, 0, 224, 160}, {12, 1, 176, 112},
                        {12, 2, 128, 64}, {128, 15, 224, 160}, {127, 15, 212, 148}, {8, 1, 128, 64}};
  for (const auto& c : cases) {
    options::Links links;
    options::draw_volume_bar(links, 1, c.volume);
    ASSERT_EQ(links.draws.size(), 32u);
    // Each segment pushes its front and then its back. Since a flush reverses the list, the back
    // comes first on the canvas.
    const Draw& s = links.draws[static_cast<std::size_t>(2 * c.segment)];
    const Draw& b = links.draws[static_cast<std::size_t>(2 * c.segment + 1)];
    EXPECT_EQ(s.colour, grey(c.colour)) << c.volume << " " << c.segment;
    EXPECT_EQ(b.colour, grey(c.back)) << c.volume << " " << c.segment;
    // Segments are 6 apart, and the back is one pixel larger than the front on each side.
    const float d = static_cast<float>(29 + 6 * c.segment);
    EXPECT_EQ(s.corners[0], (Point{d - 4, 57}));
    EXPECT_EQ(s.corners[3], (Point{d - 1, 68}));
    EXPECT_EQ(b.corners[0], (Point{d - 5, 56}));
    EXPECT_EQ(b.corners[3], (Point{d, 69}));
    EXPECT_EQ(s.kind, Kind::Shape);
    EXPECT_EQ(s.tag, 23);
    EXPECT_EQ(s.order, 6);
    EXPECT_EQ(s.dither, 0);
  }
}

TEST(OptionsDraw, HighlightBandAndLine) {
  options::Links links;
  options::draw_highlight(links, -121, -10, 53, -10);
  ASSERT_EQ(links.draws.size(), 2u);
  const Draw& band = links.draws[0];
  // The band is 16 high and stands on the given line, fading from black at the top to 96 at the
  // bottom. Added to the picture, black changes nothing, so its upper edge is not visible. The
  // line below is one pixel wider than the band.
  EXPECT_EQ(band.corners, (std::array<Point, 4>{Point{-121, -26}, Point{-121, -10}, Point{53, -26}, Point{53, -10}}));
  EXPECT_EQ(band.colours, (std::array<Rgb, 4>{grey(0), grey(96), grey(0), grey(96)}));
  EXPECT_EQ(band.blend, Blend::Add);
  EXPECT_EQ(band.tag, 20);
  EXPECT_EQ(band.order, 9);
  const Draw& line = links.draws[1];
  EXPECT_EQ(line.corners, (std::array<Point, 4>{Point{-121, -10}, Point{54, -10}, Point{-121, -9}, Point{54, -9}}));
  EXPECT_EQ(line.colours[0], grey(176));
  EXPECT_EQ(line.colours[1], (Rgb{160, 128, 64}));
  EXPECT_EQ(line.blend, Blend::Opaque);
  // Drawn right to left, the line takes the right end's height and swaps its colours.
  options::Links back;
  options::draw_highlight(back, 40, 10, -20, 30);
  EXPECT_EQ(back.draws[1].corners[0], (Point{-20, 30}));
  EXPECT_EQ(back.draws[1].colours[0], (Rgb{160, 128, 64}));
}

// The highlight band of the main page after `counter` steps of a glide
// from row `from` to row `to`.
Draw main_band(std::int32_t from, std::int32_t to, std::int32_t counter) {
  Menu m;
  auto& s = m.world.options_screen;
  s.main_previous = from;
  m.world.steps[options::MAIN_ROW] = to;
  s.highlight = 0;
  options::Links links;
  // The first pass, at counter 0, is run for whatever it leaves in the world, as a real glide also
  // begins there. Its shapes are cleared so that the band returned is from the second pass.
  options::draw_highlight_and_bullets(m.world, links, options::Page::Main);
  s.highlight = counter;
  links.draws.clear();
  options::draw_highlight_and_bullets(m.world, links, options::Page::Main);
  return links.draws.at(0);
}

TEST(OptionsDraw, TheHighlightGlidesAlongAQuarterSine) {
  // At rest: from x −121 to the row's end − 121, from y −58 + 16 × row, 16 high.
  const Draw rest = main_band(1, 2, 8);
  EXPECT_EQ(rest.corners[0], (Point{-121, -58 + 32}));
  EXPECT_EQ(rest.corners[3], (Point{174 - 121, -58 + 32 + 16}));
  // Just moved: still at the previous row.
  const Draw start = main_band(1, 2, 0);
  EXPECT_EQ(start.corners[3], (Point{169 - 121, -58 + 16 + 16}));
  // Half way: sin 45° of the way.
  const Draw half = main_band(0, 4, 4);
  // The glide lasts 8 steps and uses a sine scaled to 4096, rounded down after multiplying. At
  // step 4 the sine is 2896: x has gone 31 of its 45 and y 45 of its 64, so the corner is at (−31,
  // 3). Floating-point arithmetic would land between pixels.
  const std::int64_t s = std::lround(std::sin(3.14159265358979 / 4) * 4096);
  const auto x = static_cast<float>(59 - 121 + ((s * (104 - 59)) >> 12));
  const auto y = static_cast<float>(-58 + ((s * 64) >> 12) + 16);
  EXPECT_EQ(half.corners[3], (Point{x, y}));
}

TEST(OptionsDraw, BulletsDimAllButTheHighlightedRow) {
  Menu m;
  m.world.steps[options::MAIN_ROW] = 2;
  // A counter of 8 puts the highlight at rest on its row, so the result does not depend on where
  // it came from.
  m.world.options_screen.highlight = 8;
  options::Links links;
  options::draw_highlight_and_bullets(m.world, links, options::Page::Main);
  ASSERT_EQ(links.draws.size(), 2u + 9u * 4u);
  for (std::size_t i = 0; i < 9; ++i) {
    // The highlight's two shapes come first, then four triangles per row with the front bullet
    // starting at the third. For row 2 that is index 2 + 8 + 2 = 12.
    const Draw& front = links.draws[2 + 4 * i + 2];
    const float y = static_cast<float>(-58 + 16 + 16 * static_cast<std::int32_t>(i));
    EXPECT_EQ(front.corners[0], (Point{-121, y - 14}));
    EXPECT_EQ(front.colours[0], i == 2 ? grey(255) : grey(128)) << i;
    EXPECT_EQ(front.tag, 21);
    EXPECT_EQ(front.order, 6);
  }
}

// The draws of a page, keyed by (order, kind).
std::map<std::pair<int, int>, int> census(const std::vector<Draw>& draws) {
  std::map<std::pair<int, int>, int> out;
  // The first half of the key is the draw's tag, which tells what part of the page it belongs to;
  // the second is the kind as a number.
  for (const auto& d : draws) ++out[{d.tag, static_cast<int>(d.kind)}];
  return out;
}

TEST(OptionsDraw, MainAndExtraPages) {
  Menu m(GameState::Options, GameState::InGame);
  m.options_step();  // set up, main page drawn
  ASSERT_EQ(m.world.steps[0], options::MAIN_OPTIONS);
  const auto main = census(m.canvas.draws);
  // Texts: the heading, eight entries, "Graphics_&_Music" and two values.
  EXPECT_GT(main.at({2, 1}), 0);
  EXPECT_EQ(main.at({20, 3}), 2);       // the highlight
  EXPECT_EQ(main.at({21, 3}), 9 * 4);   // nine rows' bullets
  EXPECT_EQ(main.at({23, 2}), 2 * 32);  // two volume bars
  EXPECT_EQ(main.at({24, 3}), 2);       // the shading bands
  // Absence is asked with count, because at() throws for a key that is not in the map.
  EXPECT_EQ(main.count({22, 3}), 0u);   // no arrows on the exit row
  // Texts come first, the flushed shapes after them in reverse: the last
  // shape pushed (the effects bar's last back) leads them.
  const auto first_shape = std::find_if(m.canvas.draws.begin(), m.canvas.draws.end(),
                                        [](const Draw& d) { return d.tag != 2; });
  ASSERT_NE(first_shape, m.canvas.draws.end());
  EXPECT_EQ(first_shape->tag, 23);
  EXPECT_EQ(first_shape->corners[3], (Point{29 + 90 + 160, 53 + 16 + 112}));

  // Ten arrow pairs, each triangle at its own height.
  auto& arrows = m.data->tables.arrows;
  arrows.main.clear();
  // Triangle i starts at height i, so the heights on the canvas tell which entries were used.
  // Entries 6 and 7 form the pair for the music row, and 6 − 16 + 112 = 102 is where the first one
  // begins. The flush puts that one last, hence shown[1].
  for (std::int16_t i = 0; i < 10; ++i) arrows.main.push_back({{{0, i}, {4, i}, {0, static_cast<std::int16_t>(i + 4)}}});
  arrows.extra = arrows.main;
  m.world.steps[options::MAIN_ROW] = 6;
  m.options_step();
  std::vector<Draw> shown;
  for (const auto& d : m.canvas.draws)
    if (d.tag == 22) shown.push_back(d);
  ASSERT_EQ(shown.size(), 2u);  // the music row's pair is the game data's fourth, 16 higher
  EXPECT_EQ(shown[1].corners[0].y, 6 - 16 + 112);
  EXPECT_EQ(shown[0].corners[0].y, 7 - 16 + 112);
  EXPECT_EQ(shown[0].order, 10);

  m.world.steps[0] = options::EXTRA_OPTIONS;
  m.world.steps[options::EXTRA_ROW] = 1;
  m.options_step();
  const auto extra = census(m.canvas.draws);
  EXPECT_EQ(extra.at({21, 3}), 6 * 4);  // six rows with nothing unlocked
  EXPECT_EQ(extra.at({22, 3}), 2);  // the blood colour row's arrows
  EXPECT_EQ(extra.count({23, 2}), 0u);
}

TEST(OptionsDraw, ShowingTheGameLeavesOneRowInAStrip) {
  Menu m(GameState::Options, GameState::InGame);
  m.world.show_game.emplace();
  m.world.show_game->frame.emplace();
  m.options_step();
  m.world.steps[options::MAIN_ROW] = 2;
  // The first step set the page up; this one draws the single-row form. The next test leaves the
  // token alone and gets the whole page.
  m.world.options_screen.token = 0;
  m.options_step();
  int shade = 0, moved = 0;
  for (const auto& d : m.canvas.draws) {
    if (d.tag == 33) {
      ++shade;
      EXPECT_EQ(d.rect, (engine::draw2d::Rect{-136 + 160, 72 + 112, 272, 40}));
      EXPECT_EQ(d.blend, Blend::Subtract);
      continue;
    }
    // The hint and the count share one text line at y 206, so they are left out here, and the
    // count is looked at separately below.
    if (d.kind == Kind::Picture && d.rect.y == 94 + 112) continue;  // the hint and the count
    ++moved;
    EXPECT_TRUE(d.tag == 2 || d.tag == 22 || d.tag == 23) << d.tag;
    EXPECT_GE(d.rect.y, 188 - 4) << d.tag;
  }
  EXPECT_EQ(shade, 2);
  // The Controller row has neither arrows nor a bar, so its ten letters are all that remains.
  EXPECT_EQ(moved, static_cast<int>(std::string_view("Controller").size()));
  // The count "3/9" ends at x 132.
  std::vector<Draw> count;
  for (const auto& d : m.canvas.draws)
    if (d.kind == Kind::Picture && d.rect.y == 94 + 112 && d.rect.x > 200) count.push_back(d);
  ASSERT_EQ(count.size(), 3u);
  EXPECT_EQ(count.back().rect.x + 10, 132 + 160);
}

TEST(OptionsDraw, FromPlayTheMainPageMovesUpForTheHint) {
  Menu m(GameState::Options, GameState::InGame);
  m.world.show_game.emplace();
  m.world.show_game->frame.emplace();
  m.options_step();
  const auto band = std::find_if(m.canvas.draws.begin(), m.canvas.draws.end(),
                                 [](const Draw& d) { return d.tag == 24; });
  ASSERT_NE(band, m.canvas.draws.end());
  EXPECT_EQ(band->corners[0].y, 72 + 112);  // the bands stay
  const auto bar = std::find_if(m.canvas.draws.begin(), m.canvas.draws.end(),
                                [](const Draw& d) { return d.tag == 23; });
  ASSERT_NE(bar, m.canvas.draws.end());
  // Without a game behind it, this corner is at 53 + 16 + 112 = 181, as in the main page test;
  // here it is at 165.
  EXPECT_EQ(bar->corners[3].y, 53 + 16 + 112 - 16);  // the bars go up 16
}

}  // namespace

namespace {

TEST(OptionsDraw, ThePauseMenuUsesTheRowDrawing) {
  game::testing::Play p;
  p.world.play_state = game::PlayState::Paused;
  // The pause menu is run directly for a single step, with no options page set up, so these draws
  // can come only from its own call.
  game::play::pause::run(p.world, p.io);
  const auto drawn = census(p.canvas.draws);
  EXPECT_EQ(drawn.at({20, 3}), 2);      // the highlight
  EXPECT_EQ(drawn.at({21, 3}), 4 * 4);  // each row's bullet pair
  // The chosen first row's front bullet is lit, 14 below its text's cursor.
  const auto lit = std::find_if(p.canvas.draws.begin(), p.canvas.draws.end(), [](const Draw& d) {
    // Only the chosen row's bullet has the full 255, so the colour is enough to find it among the
    // four rows.
    return d.tag == 21 && d.colours[0] == grey(255);
  });
  ASSERT_NE(lit, p.canvas.draws.end());
  EXPECT_EQ(lit->corners[0], (Point{-82 + 160, 22 + 14 - 14 + 112}));
}

}  // namespace
}  // namespace game_screens_options_draw_test
