/*
 * Checks the graphics options page at two levels. The GraphicsPage tests call the page's plain
 * functions on pictures built by hand: one step of a row, then the value text, help line or grey
 * state that results. The GraphicsFlow tests go through the menu fixture, where a press is set on
 * the pad, one options step runs, and the page's state, the sounds and the world's step number are
 * read back. Rows appear as bare numbers from 0 to 16, so moving or inserting a row on the page
 * means renumbering the tables here.
 */
#include "game/src/screens/options/graphics_page.hpp"

#include <gtest/gtest.h>

#include <set>

#include "game/src/screens/options.hpp"
#include "game/tests/screens/menu_fixture.hpp"

namespace game_screens_options_graphics_page_test {
namespace {

namespace options = game::screens::options;
namespace page = game::screens::options::graphics_page;
using engine::looks::GroundWay;
using engine::looks::LightWay;
using engine::picture::Effects;
using engine::picture::Picture;
using engine::picture::Resolution;
using engine::picture::Scale;
using engine::picture::Steady;
using game::GameState;
using game::testing::CANCEL;
using game::testing::DOWN;
using game::testing::LEFT;
using game::testing::Menu;
using game::testing::OPTION;
using game::testing::RIGHT;
using game::testing::UP;

// Leaves the other fields at their defaults, so that what a test sees comes from the multiple
// alone.
Picture times(std::uint8_t n) {
  Picture p;
  p.resolution = Resolution::times(n);
  return p;
}

// The resolution label of a picture, as the row shows it.
std::string label(const Picture& p) {
  // The factor is passed for a Native picture too. The label ignores it then, which matters
  // because a picture keeps its last factor after it has gone to Native.
  return page::resolution_label(p.resolution.tag == Resolution::Tag::Times, p.resolution.factor);
}

// The labels met stepping `row` right `n` times from `p`.
std::vector<std::string> cycle(Picture p, int row, int n, std::uint32_t height, int d = 1) {
  // The picture is carried from one step to the next and the start itself is not recorded, so a
  // whole round of a cycle ends with the label it began from. A `d` of -1 steps left.
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) {
    p = page::step_picture(p, row, d, height);
    // Just the picture goes into `g`. The height is handed to step_picture directly, so value_text
    // reads a `g` whose display height is the default.
    options::Graphics g;
    g.picture = p;
    out.push_back(row == 4 ? label(p) : page::value_text(g, row));
  }
  return out;
}

// The default picture is Native, which sits after the largest multiple: right from it wraps to
// Original, left from it lands on that multiple.
TEST(GraphicsPage, ResolutionCyclesByTheDisplayHeight) {
  using V = std::vector<std::string>;
  // 1080 lines: (1080 − 1) / 224 = 4.
  EXPECT_EQ(cycle(Picture{}, 4, 6, 1080), (V{"Original", "2x_448", "3x_672", "4x_896", "Native", "Original"}));
  EXPECT_EQ(cycle(Picture{}, 4, 2, 1080, -1), (V{"4x_896", "3x_672"}));
  // A stored 6 extends the cycle until it is left.
  EXPECT_EQ(cycle(times(6), 4, 3, 1080), (V{"Native", "Original", "2x_448"}));
  // With 4 as the display's largest multiple, 5x is still offered on the way down, because the
  // factor in use lies beyond the limit. From 5 the next step left gives 4x, and from there the
  // normal cycle holds again.
  EXPECT_EQ(cycle(times(6), 4, 2, 1080, -1), (V{"5x_1080p", "4x_896"}));
  // Height 0: Native, 1 … 8.
  EXPECT_EQ(cycle(Picture{}, 4, 9, 0),
            (V{"Original", "2x_448", "3x_672", "4x_896", "5x_1080p", "6x_1344", "7x_1440p", "8x_1792", "Native"}));
  // Thresholds: 1120 lines give 4 ((1120 − 1) / 224), 1121 give 5.
  EXPECT_EQ(cycle(times(4), 4, 1, 1120), (V{"Native"}));
  EXPECT_EQ(cycle(times(4), 4, 1, 1121), (V{"5x_1080p"}));
  // A display under 225 lines offers native only.
  EXPECT_EQ(cycle(Picture{}, 4, 1, 224), (V{"Native"}));
}

// The number after the underscore is usually the factor times 224, as in 3 × 224 = 672 and 20 ×
// 224 = 4480. Factors 5, 7, 9 and 12 have fixed names instead: 5 × 224 is 1120, yet the label says
// 1080p.
TEST(GraphicsPage, ResolutionLabels) {
  struct Case {
    bool multiple;
    std::uint32_t n;
    const char* text;
  };
  for (const Case c : {Case{false, 3, "Native"}, Case{true, 1, "Original"}, Case{true, 3, "3x_672"},
                       Case{true, 5, "5x_1080p"}, Case{true, 7, "7x_1440p"}, Case{true, 9, "9x_4K"},
                       Case{true, 12, "12x_5K"}, Case{true, 20, "20x_4480"}}) {
    EXPECT_EQ(page::resolution_label(c.multiple, c.n), c.text) << c.n;
  }
}

// Rows 2 and 3 step while factor × 224 is below the display height. For 4x that is 896, so 896
// lines refuse the step and 897 allow it. Native refuses it, and so does height 0, even at 1x.
TEST(GraphicsPage, ScaleAndSizeOnlyWhileThePictureFitsSmaller) {
  struct Case {
    Picture p;
    std::uint32_t height;
    bool steps;
  };
  const Picture native{};
  for (const Case c : {Case{native, 1080, false}, Case{times(4), 896, false}, Case{times(4), 897, true},
                       Case{times(1), 0, false}}) {
    const Picture scaled = page::step_picture(c.p, 2, 1, c.height);
    const Picture sized = page::step_picture(c.p, 3, 1, c.height);
    // Comparing the change itself with `steps` tests both directions: a refused step must leave
    // the field alone, and an allowed one must alter it.
    EXPECT_EQ(scaled.scale != c.p.scale, c.steps) << c.height;
    EXPECT_EQ(sized.size != c.p.size, c.steps) << c.height;
    options::Graphics g;
    g.picture = c.p;
    // greyed() takes the height from the Graphics, not as an argument, so it has to be set to the
    // same value as the steps used. Otherwise the grey state and the steps would be judged for
    // different displays.
    g.display_height = c.height;
    EXPECT_EQ(page::greyed(g, 2), !c.steps);
    EXPECT_EQ(page::greyed(g, 3), !c.steps);
  }
  using V = std::vector<std::string>;
  // The fourth step returns to the default, Original, which shows that the row has four values and
  // no hidden fifth.
  EXPECT_EQ(cycle(times(1), 2, 4, 1080), (V{"Sharpest", "Fill", "Fill_Hard", "Original"}));
  EXPECT_EQ(cycle(times(1), 2, 1, 1080, -1), (V{"Fill_Hard"}));
  // Size: 1080 / 224 = 4 gives Auto, 1x … 4x; 447 lines give 1; a stored 6 extends it.
  EXPECT_EQ(cycle(times(1), 3, 5, 1080), (V{"1x", "2x", "3x", "4x", "Auto"}));
  EXPECT_EQ(cycle(times(1), 3, 2, 447), (V{"1x", "Auto"}));
  // Sizes divide the height as it is, without the 1 that the resolution row takes off: 448 / 224 =
  // 2, so a size that fills the height exactly is offered.
  EXPECT_EQ(cycle(times(1), 3, 2, 448), (V{"1x", "2x"}));
  Picture six = times(1);
  six.size = 6;
  // Size 6 is the end of its own extended cycle, so right wraps to Auto. The next step then
  // follows the display's limit again.
  EXPECT_EQ(cycle(six, 3, 2, 1080), (V{"Auto", "1x"}));
}

// look() gives 0 for the original's look, 1 for the native one and 2 for a picture that matches
// neither. Row 0 writes a whole set of fields at once, unlike the rows that step one value.
TEST(GraphicsPage, TheTwoLooks) {
  const Picture original = page::step_picture(Picture{}, 0, 1, 1080);  // the default is the native look
  EXPECT_EQ(original.look(), 0);
  EXPECT_EQ(page::step_picture(original, 0, 1, 1080).look(), 1);
  // With two looks, left and right from either of them come to the same place.
  EXPECT_EQ(page::step_picture(original, 0, -1, 1080).look(), 1);
  EXPECT_EQ(page::step_picture(Picture{}, 0, -1, 1080).look(), 0);
  Picture custom;
  custom.clear_maps = false;
  custom.effects = Effects::Full;
  custom.steady = Steady::Moving;
  custom.scale = Scale::Fill;
  custom.resolution = Resolution::times(3);
  // Must hold before the steps below mean anything. From a picture that is neither look the
  // direction decides, right giving the original and left the native look, whereas from a known
  // look both directions would agree.
  ASSERT_EQ(custom.look(), 2);
  EXPECT_EQ(page::step_picture(custom, 0, 1, 1080).look(), 0);
  const Picture native = page::step_picture(custom, 0, -1, 1080);
  EXPECT_EQ(native.look(), 1);
  EXPECT_EQ(native.steady, Steady::Moving);  // steady and scale stay
  EXPECT_EQ(native.scale, Scale::Fill);
  EXPECT_FALSE(native.original_dither);
  EXPECT_EQ(native.resolution.tag, Resolution::Tag::Native);
  EXPECT_EQ(native.resolution.factor, 3);  // kept for a later step back
}

// Takes one step from a given start and reads the row's text afterwards, so each case covers both
// the stepping and the wording.
TEST(GraphicsPage, RowsOfTheirOwnValues) {
  struct Case {
    int row;
    // A plain function pointer: the lambdas below convert to it because they capture nothing. One
    // with a capture would not compile here.
    Picture (*start)();
    int d;
    std::string want;
  };
  // Today can be stepped out of but not into. Right from an unlit picture goes straight to
  // Soft_edges, and left gives Real_lamp.
  const auto lit_today = [] {
    Picture p;
    p.light_way = LightWay::Today;
    return p;
  };
  // Large steps like the default effects: right from either gives Full_Color.
  const auto large = [] {
    Picture p;
    p.effects = Effects::Large;
    return p;
  };
  // With the original dither alone, the smoothing row still reads On after a step, while the same
  // step from the default turns it Off. The corner and texture rows behave alike: with Steady 3D
  // off a step leaves them On, and with it on they change.
  const auto dither_only = [] {
    Picture p;
    p.jitter.on = false;
    p.original_dither = true;
    return p;
  };
  // This is the untouched default picture, and it also serves as the start for the colour,
  // effects, light and ground rows.
  const auto steady_off = [] { return Picture{}; };
  const auto steady_on = [] {
    Picture p;
    p.steady = Steady::On;
    return p;
  };
  // Used for the ground row too, where it still steps to Contact: grounding does not depend on the
  // lighting being on.
  const auto unlit = [] {
    Picture p;
    p.lighting = false;
    return p;
  };
  const auto grounded_contact = [] {
    Picture p;
    p.ground_way = GroundWay::Contact;
    return p;
  };
  for (const Case& c : std::vector<Case>{
           {13, lit_today, 1, "Soft_edges"},   {13, lit_today, -1, "Original"},
           {13, unlit, 1, "Soft_edges"},       {13, unlit, -1, "Real_lamp"},
           {13, steady_off, 1, "Original"},    {7, large, 1, "Full_Color"},
           {7, large, -1, "Original_Dither"},  {7, steady_off, 1, "Full_Color"},
           {5, steady_off, 1, "Original_Dither"}, {5, steady_off, -1, "Full_Color"},
           {5, dither_only, 1, "Full_Color"},  {6, dither_only, 1, "On"},
           {6, steady_off, 1, "Off"},          {8, steady_off, -1, "Moving_Only"},
           {8, steady_off, 1, "On"},           {9, steady_off, 1, "On"},
           {9, steady_on, 1, "Off"},           {10, steady_off, 1, "On"},
           {10, steady_on, -1, "Off"},         {12, steady_off, 1, "Off"},
           {14, steady_off, 1, "Contact"},     {14, steady_off, -1, "Off"},
           {14, grounded_contact, 1, "Off"},   {14, unlit, 1, "Contact"}}) {
    options::Graphics g;
    g.picture = page::step_picture(c.start(), c.row, c.d, 1080);
    EXPECT_EQ(page::value_text(g, c.row), c.want) << c.row << " " << c.d;
  }
  // The page's own rows leave the picture alone.
  for (int row : {1, 11, 15, 16, 17}) EXPECT_EQ(page::step_picture(large(), row, 1, 1080), large());
}

// The help line of every row and state, first matching state first.
TEST(GraphicsPage, HelpLines) {
  struct Case {
    int row;
    // Changes a Graphics that is otherwise at its defaults, so a case names just the fields its
    // help line depends on.
    void (*set)(options::Graphics&);
    const char* want;
  };
  using G = options::Graphics;
  // Some lines turn on comparisons. At 1080 lines a factor of 4 (896) is below Native and 5 (1120)
  // is not. A chosen rate of 240 names the screen's limit when the screen is known to do 120, but
  // not when its rate is 0 or when the two are equal. For rows 15 and 16 the lack of room counts
  // once a readout is chosen, so with the readout off the other line wins.
  const std::vector<Case> cases = {
      {0, [](G& g) { g.picture = page::step_picture(g.picture, 0, 1, 1080); }, "The original's look"},
      {0, [](G&) {}, "Native resolution, your look"},
      {0, [](G& g) { g.picture.effects = Effects::Full; }, "Left/Right: Original or Native"},
      {1, [](G& g) { g.rate_chosen = true, g.rate = 240, g.screen_rate = 120; }, "This screen shows up to 120"},
      {1, [](G& g) { g.rate_chosen = true, g.rate = 240, g.screen_rate = 0; }, "At most 240 pictures a second"},
      {1, [](G& g) { g.rate_chosen = true, g.rate = 120, g.screen_rate = 120; }, "At most 120 pictures a second"},
      {1, [](G& g) { g.screen_rate = 144; }, "The screen's own rate: 144"},
      {1, [](G&) {}, "The screen's own rate"},
      {2, [](G&) {}, "At a Resolution below Native"},
      {2, [](G& g) { g.picture.resolution = Resolution::times(2); }, "(Nearest Neighbor) TV look"},
      {2, [](G& g) { g.picture.resolution = Resolution::times(2), g.picture.scale = Scale::Sharpest; },
       "(Pixel Perfect) Square pixels"},
      {2, [](G& g) { g.picture.resolution = Resolution::times(2), g.picture.scale = Scale::Fill; },
       "(Sharp Bilinear) Fills the screen"},
      {2, [](G& g) { g.picture.resolution = Resolution::times(2), g.picture.scale = Scale::FillHard; },
       "(Nearest Neighbor) Fills screen"},
      {3, [](G& g) { g.picture.resolution = Resolution::times(5); }, "At a Resolution below Native"},
      {3, [](G& g) { g.picture.resolution = Resolution::times(2); }, "As large as fits"},
      {3, [](G& g) { g.picture.resolution = Resolution::times(2), g.picture.size = 3; }, "Each pixel 3 times larger"},
      {4, [](G&) {}, "The screen's own pixels"},
      {4, [](G& g) { g.picture.resolution = Resolution::times(5); }, "As the screen's pixels: Native"},
      {4, [](G& g) { g.picture.resolution = Resolution::times(1); }, "The original's own detail"},
      {4, [](G& g) { g.picture.resolution = Resolution::times(4); }, "Finer 3D, scaled to the screen"},
      {5, [](G&) {}, "Full color with your jitter"},
      {5, [](G& g) { g.picture.jitter.on = false, g.picture.original_dither = true; }, "The original's colors and dither"},
      {5, [](G& g) { g.picture.jitter.on = false; }, "Full color, no dither"},
      {6, [](G& g) { g.picture.jitter.on = false, g.picture.original_dither = true; }, "With Full Color or Jitter above"},
      {6, [](G&) {}, "Full color without its steps"},
      {6, [](G& g) { g.picture.smooth = false; }, "Full color in the game's steps"},
      {7, [](G&) {}, "The original's dots and red edge"},
      {7, [](G& g) { g.picture.effects = Effects::Large; }, "The original's dots and red edge"},
      {7, [](G& g) { g.picture.effects = Effects::Dither; }, "Lights in the original's dots"},
      {7, [](G& g) { g.picture.effects = Effects::Full; }, "Lights in full color, no dither"},
      {8, [](G& g) { g.picture.resolution = Resolution::times(2); }, "At Resolution Original only"},
      {8, [](G& g) { g.picture.resolution = Resolution::times(1), g.display_height = 224; },
       "At Resolution Original only"},
      {8, [](G& g) { g.picture.resolution = Resolution::times(1); }, "The console's jumpy 3D"},
      {8, [](G& g) { g.picture.resolution = Resolution::times(1), g.picture.steady = Steady::On; },
       "Steady 3D everywhere"},
      {8, [](G& g) { g.picture.resolution = Resolution::times(1), g.picture.steady = Steady::Moving; },
       "Steady characters only"},
      {9, [](G&) {}, "With On or Moving Only above"},
      {9, [](G& g) { g.picture.steady = Steady::On; }, "Exact corners, no jumps"},
      {9, [](G& g) { g.picture.steady = Steady::On, g.picture.steady_corners = false; }, "Corners snap to whole pixels"},
      {10, [](G&) {}, "With On or Moving Only above"},
      {10, [](G& g) { g.picture.steady = Steady::Moving; }, "Textures placed by depth"},
      {10, [](G& g) { g.picture.steady = Steady::On, g.picture.steady_textures = false; },
       "Textures flat, as the console"},
      {11, [](G& g) { g.full_screen = true; }, "Cmd F or Alt Enter: window"},
      {11, [](G&) {}, "Cmd F or Alt Enter: full screen"},
      {12, [](G&) {}, "Maps from clearer pictures"},
      {12, [](G& g) { g.picture.clear_maps = false; }, "The game's own maps"},
      {13, [](G& g) { g.picture.lighting = false; }, "The original's light"},
      {13, [](G& g) { g.picture.light_way = LightWay::Today; }, "Per pixel, a hard line"},
      {13, [](G& g) { g.picture.light_way = LightWay::Soft; }, "Per pixel, the sides fading"},
      {13, [](G&) {}, "Per pixel, as a hand lamp"},
      {14, [](G& g) { g.picture.grounding = false; }, "No shade where things meet"},
      {14, [](G&) {}, "Shade where things meet"},
      {14, [](G& g) { g.picture.ground_way = GroundWay::Contact; }, "The same, rooms kept brighter"},
      {15, [](G& g) { g.no_room = true; }, "No numbers on the screen"},
      {15, [](G& g) { g.readout = 2, g.no_room = true; }, "No room beside the picture here"},
      {15, [](G& g) { g.readout = 2; }, "Processor and graphics load"},
      {15, [](G& g) { g.readout = 7; }, "Processor and graphics load"},
      {15, [](G& g) { g.readout = 1; }, "Pictures a second, at the top"},
      {16, [](G& g) { g.no_room = true; }, "With Frame Rate or Full above"},
      {16, [](G& g) { g.readout = 1, g.no_room = true; }, "No room beside the picture here"},
      {16, [](G& g) { g.readout = 1, g.side = 1; }, "In the bar left of the picture"},
      {16, [](G& g) { g.readout = 1, g.side = 2; }, "In the bar right of the picture"},
  };
  for (const Case& c : cases) {
    G g;
    // Comes before the case's own changes so that a case can replace it, as the one for row 8 does
    // with 224 lines, where even 1x is no longer below Native.
    g.display_height = 1080;
    c.set(g);
    EXPECT_EQ(page::help_text(g, c.row), c.want) << "row " << c.row;
  }
  EXPECT_EQ(std::string("Processor and graphics load").size(), 27u);
}

// round_row steps a row right until it is back where it began and adds each new picture, named by
// the row and the number of steps. Steady 3D has three values, so from the default it adds On at
// +1 and Moving at +2. The start itself is not added.
TEST(GraphicsPage, RoundRowLabels) {
  std::vector<page::Reached> list;
  page::round_row(list, 8, std::nullopt, Picture{}, 1080);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "Steady_3D +1");
  EXPECT_EQ(list[0].reached.steady, Steady::On);
  EXPECT_EQ(list[1].name, "Steady_3D +2");
  // A picture the list holds already is passed over; a prefix goes first.
  page::round_row(list, 9, std::string("Steady_3D +1"), list[0].reached, 1080);
  ASSERT_EQ(list.size(), 3u);
  // Corners has two values. One step turns them off and the second is back at the start, which the
  // list already holds, so one entry is added.
  EXPECT_EQ(list[2].name, "Steady_3D +1, Corners +1");
  page::round_row(list, 8, std::nullopt, list[1].reached, 1080);
  EXPECT_EQ(list.size(), 4u);  // only back to Off is new
  // Duplicates are judged by the picture, not by the name: this entry has the same name as the
  // first but holds another picture. From Moving, +1 is Off, missing so far because the first call
  // left out its own start, and +2 is On, which is there already.
  EXPECT_EQ(list[3].name, "Steady_3D +1");
  EXPECT_EQ(list[3].reached.steady, Steady::Off);
}

// Turns a picture into text that can go into a std::set. Two pictures count as the same when all
// their keys and values agree, so a field missing from keys() would make different pictures look
// like duplicates.
std::string key(const Picture& p) {
  std::string out;
  for (const auto& [k, v] : p.keys()) out += k + "=" + v + ";";
  return out;
}

// Closed means that a step from any picture in the list, in either direction, gives a picture that
// is also in it. The start differs from the default in resolution and steadiness, to show that the
// search begins at the given picture.
TEST(GraphicsPage, EveryReachableIsClosedUnderSteppingFromTheStartFirst) {
  Picture start;
  start.resolution = Resolution::times(2);
  start.steady = Steady::On;
  const auto all = page::every_reachable(start, 0);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.front(), start);
  std::set<std::string> unique;
  for (const auto& p : all) unique.insert(key(p));
  EXPECT_EQ(unique.size(), all.size()) << "no picture twice";
  // Tries one picture in 37, but on those every row in both directions, which keeps the number of
  // steps bearable.
  for (std::size_t i = 0; i < all.size(); i += 37) {
    for (int row = 0; row < page::COUNT; ++row) {
      // The height has to be the 0 that every_reachable was given. Another height offers other
      // multiples and lets scale and size step, which would lead out of the list.
      for (int d : {1, -1}) EXPECT_TRUE(unique.count(key(page::step_picture(all[i], row, d, 0)))) << i << " " << row;
    }
  }
  // Without Large at the start, no step brings it in.
  for (const auto& p : all) EXPECT_NE(p.effects, Effects::Large);
  // A start stored with effects Large keeps it only on the pictures no
  // effects step has touched.
  Picture large = start;
  large.effects = Effects::Large;
  const auto from_large = page::every_reachable(large, 0);
  EXPECT_EQ(from_large.front(), large);
  for (const auto& p : from_large) {
    // Look 0 has an effects value of its own, so a picture that still holds Large cannot count as
    // that look.
    if (p.effects == Effects::Large) { EXPECT_NE(p.look(), 0); }
  }
}

// 3 × 2 × 3 × 3 × 2 × 2 × 2 × 4 × 4 = 6912. Height 0 has eight multiples and Native, 9
// resolutions. At 2160 lines, (2160 − 1) / 224 = 9 multiples and Native make 10, and 2160 / 224 =
// 9 sizes and Auto make 10 as well.
TEST(GraphicsPage, EveryReachableCounts) {
  struct Case {
    std::uint32_t height;
    std::size_t count;
  };
  // Per resolution: colour look 3 × smoothing 2, effects 3, steady 3 ×
  // corners 2 × textures 2, clear maps 2, lighting 4 and grounding 4 (off
  // keeps the way it had: Hard_edges is not reached from the default):
  // 6912; then the resolutions, and scale 4 × sizes where some multiple
  // fits smaller (none at height 0).
  for (const Case c : {Case{0, 9 * 6912}, Case{1080, 5 * 4 * 5 * 6912}, Case{2160, 10 * 4 * 10 * 6912}}) {
    // Scale and size survive a step to Native, where they cannot change, so their combinations
    // count there too. A new value on any picture row changes these totals.
    EXPECT_EQ(page::every_reachable(Picture{}, c.height).size(), c.count) << c.height;
  }
}

// The page, entered from the main page and faded in.
struct GraphicsOpen : Menu {
  // Row 8 of the main page leads here. The page opens once the fade is black, which the test
  // declares by setting status 5 instead of running the fade, and the next step then enters it.
  explicit GraphicsOpen(GameState from = GameState::MainMenu) : Menu(GameState::Options, from) {
    to_main_page();
    world.steps[options::MAIN_ROW] = 8;
    pad(game::testing::ENTER);
    options_step();
    world.fade.status = 5;
    options_step();
    settle();
  }
  // Eight steps outlast the wait that follows a move of the highlight. Reading the effects empties
  // their list, so that a test afterwards sees only the sounds it caused itself.
  void settle() {
    for (int i = 0; i < 8; ++i) options_step();
    effects();
  }
  options::Screen& s() { return world.options_screen; }
  options::Graphics& g() { return world.options_screen.graphics; }
  // `b` holds buttons newly pressed and `repeat` the pulses of a held direction. The scrolling
  // tests send up and down as pulses, and the value rows get left and right as presses.
  void press(engine::controller::Buttons b, engine::controller::Buttons repeat = 0) {
    pad(b, 0, repeat);
    options_step();
  }
};

// Eight rows are in view: wrapping up to row 16 puts row 9 first, and wrapping down puts row 0
// first again.
TEST(GraphicsFlow, ScrollingWrapsAndKeepsTheHighlightInView) {
  GraphicsOpen o;
  ASSERT_EQ(o.world.steps[0], options::GRAPHICS_OPTIONS);
  o.press(0, UP);
  EXPECT_EQ(o.s().graphics_row, 16);
  EXPECT_EQ(o.s().graphics_first, 9);
  EXPECT_EQ(o.effects(), (std::vector<std::uint16_t>{1305}));
  o.settle();
  o.press(0, DOWN);
  EXPECT_EQ(o.s().graphics_row, 0);
  EXPECT_EQ(o.s().graphics_first, 0);
  // Row 7 is the last one in view while the list starts at 0, so the next move down has to scroll
  // by one.
  o.s().graphics_row = 7;
  o.settle();
  o.press(0, DOWN);
  EXPECT_EQ(o.s().graphics_row, 8);
  EXPECT_EQ(o.s().graphics_first, 1);
  // Both scroll arrows show: pulsing triangles of tag 22 at the list's ends.
  o.settle();
  o.options_step();
  int arrows = 0;
  for (const auto& d : o.canvas.draws) {
    // The two lower corners lie 8 to either side of 160, which tells the arrows from other draws
    // with the same tag. With row 1 first there are rows hidden above and below, so both arrows
    // are due.
    if (d.tag == 22 && d.corners[1].x == 160 - 8 && d.corners[2].x == 160 + 8) ++arrows;
  }
  EXPECT_EQ(arrows, 2);
  // Input waits for the highlight to settle.
  o.press(0, DOWN);
  o.press(0, DOWN);
  EXPECT_EQ(o.s().graphics_row, 9);
}

// Value changes start no wait, so presses in consecutive steps all count here, unlike moves of the
// highlight.
TEST(GraphicsFlow, FrameRatePerformanceSideAndDisplay) {
  GraphicsOpen o;
  o.s().graphics_row = 1;
  o.press(RIGHT);
  EXPECT_TRUE(o.g().rate_chosen);
  EXPECT_EQ(o.g().rate, 240u);
  o.press(LEFT);
  o.press(LEFT);
  // The screen's own rate lies between 240 and 30 in the cycle. The first left returns to it from
  // 240, and the second goes on to 30.
  EXPECT_EQ(o.g().rate, 30u);
  EXPECT_EQ(o.effects(), (std::vector<std::uint16_t>{1305, 1305, 1305}));
  o.press(LEFT | RIGHT);  // both: one step right, one sound
  EXPECT_FALSE(o.g().rate_chosen);
  EXPECT_EQ(o.effects(), (std::vector<std::uint16_t>{1305}));
  o.s().graphics_row = 16;
  o.press(RIGHT);
  EXPECT_EQ(o.g().side, 0);  // nothing while the readout is off
  o.s().graphics_row = 15;
  o.press(LEFT);
  // Left from off wraps to the last of the three readouts, Full.
  EXPECT_EQ(o.g().readout, 2);
  o.g().readout = 9;  // stored out of its cycle: counts as Full
  o.press(RIGHT);
  EXPECT_EQ(o.g().readout, 0);
  o.press(RIGHT);
  o.s().graphics_row = 16;
  o.press(RIGHT);
  EXPECT_EQ(o.g().side, 1);
  o.s().graphics_row = 11;
  o.press(LEFT);
  EXPECT_TRUE(o.g().full_screen);
  // The page changes its own flag and also leaves the wanted state as a request, so both have to
  // agree.
  EXPECT_EQ(o.g().full_screen_ask, std::optional<bool>(true));
  o.s().graphics_row = 4;
  o.g().display_height = 1080;
  o.press(RIGHT);
  EXPECT_TRUE(o.g().picture.resolution.is_times(1));
}

// The page's step number changes at once, but the main page returns only when the fade is black,
// with its highlight still on the Graphics row. R1 leaves the same way with another sound.
TEST(GraphicsFlow, LeavingBackToTheMainPage) {
  GraphicsOpen o;
  o.press(CANCEL);
  EXPECT_EQ(o.world.steps[0], options::LEAVE_GRAPHICS);
  EXPECT_EQ(o.effects(), (std::vector<std::uint16_t>{1306}));
  EXPECT_EQ(o.world.fade.status, 2);
  o.world.fade.status = 5;
  o.options_step();
  EXPECT_EQ(o.world.steps[0], options::MAIN_OPTIONS);
  EXPECT_EQ(o.world.steps[options::MAIN_ROW], 8);
  GraphicsOpen shoulder;
  shoulder.press(engine::controller::R1);
  EXPECT_EQ(shoulder.world.steps[0], options::LEAVE_GRAPHICS);
  EXPECT_EQ(shoulder.effects(), (std::vector<std::uint16_t>{1307}));
}

TEST(GraphicsFlow, OptionFromPlayAndThePictureWait) {
  GraphicsOpen played(GameState::InGame);
  played.press(OPTION);
  // In options opened from play, this button leaves the whole screen instead of going back to the
  // main page.
  EXPECT_EQ(played.world.steps[0], options::LEAVE);
  EXPECT_EQ(played.effects(), (std::vector<std::uint16_t>{1306}));
  // Opened from the pause menu while the picture is being prepared: Cancel
  // holds in step 19 without a fade.
  Menu m(GameState::Options, GameState::InGame);
  // These two fields are what the pause menu sets to open one page directly. Row 2 stands for the
  // graphics page.
  m.world.events.pause.to_options = true;
  m.world.events.pause.options_row = 2;
  m.options_step();
  m.world.fade.status = 5;
  m.options_step();
  ASSERT_EQ(m.world.steps[0], options::GRAPHICS_OPTIONS);
  m.world.options_screen.picture_preparing = true;
  m.pad(CANCEL);
  m.options_step();
  EXPECT_EQ(m.world.steps[0], options::HOLD_GRAPHICS);
  // The hold has no time limit: 40 more steps change nothing but the waiting count. It ends in the
  // first step after the preparing flag drops, with no further press.
  for (int i = 0; i < 40; ++i) m.options_step();
  EXPECT_EQ(m.world.steps[0], options::HOLD_GRAPHICS);
  EXPECT_GE(m.world.options_screen.waiting, 31u);
  m.world.options_screen.picture_preparing = false;
  m.options_step();
  EXPECT_EQ(m.world.steps[0], options::LEAVE_GRAPHICS);
}

// Asks just that a step of the open page draws something, not what it draws.
TEST(GraphicsFlow, TheHelpLineAndTheRowsDraw) {
  GraphicsOpen o;
  o.g().display_height = 1080;
  o.options_step();
  EXPECT_FALSE(o.canvas.draws.empty());
}

}  // namespace
}  // namespace game_screens_options_graphics_page_test
