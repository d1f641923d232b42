/*
 * Runs the brightness page of the options screen with scripted button presses and checks its rows,
 * values, sounds, previews and ways out. BrightnessOpen walks from the main page until the page
 * takes input, which is page step 2. A test then writes the state it wants straight into the page
 * or the options, runs single steps through press, and reads the state back. The sound list is
 * emptied by reading it, so a check covers only what was played since the last read. Leaving goes
 * through page step 3 and waits for the fade before the main page returns.
 */
#include "game/src/screens/options/brightness_page.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/log.hpp"
#include "game/src/screens/options.hpp"
#include "game/tests/screens/menu_fixture.hpp"

namespace game_screens_options_brightness_page_test {
namespace {

namespace options = game::screens::options;
namespace page = game::screens::options::brightness_page;
using engine::draw2d::Kind;
using engine::draw2d::View;
using game::GameState;
using game::testing::CANCEL;
using game::testing::DOWN;
using game::testing::ENTER;
using game::testing::LEFT;
using game::testing::Menu;
using game::testing::RIGHT;
using game::testing::UP;
using V = std::vector<std::uint16_t>;

constexpr std::uint32_t L1 = engine::controller::L1;

// The page, entered from the main page and running (page step 2).
struct BrightnessOpen : Menu {
  // Row 1 of the main page is the one that opens this page, and Enter on it starts the change of
  // screen.
  BrightnessOpen() : Menu(GameState::Options, GameState::MainMenu) {
    to_main_page();
    world.steps[options::MAIN_ROW] = 1;
    pad(ENTER);
    options_step();
    for (int i = 0; i < 20 && world.steps[0] != options::BRIGHTNESS; ++i) {
      // The fade status is set to 5 by hand and the loads are finished before each step, so the
      // waits on the way in pass at once. The limit of 20 steps ends the loop if the page is not
      // reached.
      world.fade.status = 5;
      loads.settle();
      options_step();
    }
    // Two more steps take the page from its entry to page step 2, where it reads the pad.
    options_step();
    options_step();
    // Throws away the sounds made on the way in, so that tests see only their own.
    effects();
  }
  options::Brightness& b() { return world.options_screen.brightness; }
  std::int32_t page_step() const { return world.steps[options::PAGE_STEP]; }
  // Runs exactly one step. The pad is let go afterwards, so a button that should stay down has to
  // be named as held in the next call too. A new press also counts as held and as repeating.
  void press(engine::controller::Buttons pressed, engine::controller::Buttons held = 0, engine::controller::Buttons repeat = 0) {
    pad(pressed, held, repeat);
    options_step();
  }
};

TEST(BrightnessPage, RowCounts) {
  struct Case {
    bool black, available;
    std::uint8_t mode;
    std::int32_t rows;
  };
  // With the black level off there are two rows, whatever the HDR state. With it on there are
  // four, a fifth for the mode when HDR is available, and two more when that mode is not OFF. The
  // second case has mode DARK but no HDR, so the mode is ignored.
  for (const Case c : {Case{false, true, engine::hdr::DARK, 2}, Case{true, false, engine::hdr::DARK, 4},
                       Case{true, true, engine::hdr::OFF, 5}, Case{true, true, engine::hdr::LIT, 7}}) {
    options::Brightness b;
    b.black_level.on = c.black;
    b.hdr_available = c.available;
    b.hdr.mode = c.mode;
    EXPECT_EQ(page::row_count(b), c.rows);
  }
}

TEST(BrightnessFlow, EntersAndRunsAtPageStepTwo) {
  BrightnessOpen o;
  EXPECT_EQ(o.world.steps[0], options::BRIGHTNESS);
  EXPECT_EQ(o.page_step(), 2);
  EXPECT_EQ(o.b().row, 0);
}

TEST(BrightnessFlow, TheLevelStepsWithinItsRange) {
  BrightnessOpen o;
  o.world.options.brightness = 6;
  o.press(0, 0, RIGHT);
  // The second press meets the upper limit of 7: the level stays and no sound is made, so only one
  // 1305 is recorded for the two presses.
  o.press(0, 0, RIGHT);
  EXPECT_EQ(o.world.options.brightness, 7);
  EXPECT_EQ(o.effects(), (V{1305}));
  o.world.options.brightness = 0;
  // At 0 the level must stay put; it is unsigned, so stepping below would wrap to a large number.
  o.press(0, 0, LEFT);
  EXPECT_EQ(o.world.options.brightness, 0);
  EXPECT_TRUE(o.effects().empty());
}

TEST(BrightnessFlow, TheBlackLevelRowChangesTheRows) {
  BrightnessOpen o;
  o.b().black_level.on = false;
  o.b().hdr_available = true;
  // The mode is already DARK while the black level is off. It adds no rows yet, but turning the
  // black level on then takes the page from two rows to seven in one go.
  o.b().hdr.mode = engine::hdr::DARK;
  o.press(0, 0, DOWN);
  EXPECT_EQ(o.b().row, 1);
  o.press(0, 0, DOWN);  // two rows: wraps to 0
  EXPECT_EQ(o.b().row, 0);
  o.press(0, 0, UP);
  EXPECT_EQ(o.b().row, 1);
  o.press(RIGHT);
  EXPECT_TRUE(o.b().black_level.on);
  EXPECT_EQ(o.b().row, 1);
  o.pad(0);
  o.options_step();
  // Seven rows now: up from 0 reaches the last.
  o.b().row = 0;
  o.press(0, 0, UP);
  EXPECT_EQ(o.b().row, 6);
  o.b().hdr.mode = engine::hdr::OFF;  // rows 5 and 6 not reachable
  // Five rows are left, 0 to 4, so going up from 0 lands on 4.
  o.b().row = 0;
  o.press(0, 0, UP);
  EXPECT_EQ(o.b().row, 4);
}

TEST(BrightnessFlow, AHeldLeftIsSwallowedUntilReleased) {
  BrightnessOpen o;
  o.world.options.brightness = 4;
  o.b().row = 1;
  // The press that flips a switch also marks left as used up. Without that, a button still down
  // while the highlight moves to row 0 would go on to lower the level, from 4 to 3, without a new
  // press.
  o.press(LEFT);  // the black level flips off; left swallowed
  EXPECT_FALSE(o.b().black_level.on);
  o.press(0, LEFT, UP);  // to row 0, left still held
  EXPECT_EQ(o.b().row, 0);
  o.press(0, LEFT, LEFT);
  EXPECT_EQ(o.world.options.brightness, 4);
  // A step with left up ends the swallowing, so the press after it counts and takes the level from
  // 4 to 3.
  o.press(0);  // let go
  o.press(LEFT);
  EXPECT_EQ(o.world.options.brightness, 3);
}

TEST(BrightnessFlow, ColourValuesAroundTheDefault) {
  BrightnessOpen o;
  o.world.options.brightness = 3;  // default 50
  o.b().black_level.on = true;
  o.b().row = 3;
  // No stored value means the default, so the first step to the right goes from 50 to 51 and
  // stores it.
  o.press(0, RIGHT, RIGHT);
  EXPECT_EQ(o.b().black_level.colour[3], std::optional<std::int16_t>(51));
  // Sixty more steps from 51 would give 111; the value stops at 100.
  for (int i = 0; i < 60; ++i) o.press(0, RIGHT, RIGHT);
  EXPECT_EQ(o.b().black_level.colour[3], std::optional<std::int16_t>(100));
  o.effects();
  o.press(0, RIGHT, RIGHT);
  EXPECT_TRUE(o.effects().empty());  // the limit: no change, no sound
  o.b().black_level.colour[3] = 51;
  o.press(0, LEFT, LEFT);
  // A value that returns to the default is removed and not stored as 50, so that it goes on
  // following the default.
  EXPECT_FALSE(o.b().black_level.colour[3].has_value());  // back at the default
  EXPECT_EQ(o.world.options.brightness, 3);  // the level stays: left was swallowed
  o.b().black_level.colour[3] = -50;
  // Left must be up for a step first. Otherwise the next press would be ignored as still held, and
  // the value would stay at -50 for the wrong reason.
  o.press(0);
  o.press(0, LEFT, LEFT);
  EXPECT_EQ(o.b().black_level.colour[3], std::optional<std::int16_t>(-50));
}

TEST(BrightnessFlow, PeakSteps) {
  struct Case {
    std::uint16_t from;
    engine::controller::Buttons press;
    std::uint16_t to;
  };
  // The peak moves to the next multiple of 80 in the chosen direction, between 240 and 4000. From
  // 1600 left gives 1520, but from 1601 left gives only 1600 and right gives 1680. From 3921, just
  // past 49 * 80 = 3920, right gives 4000. Left and right together cancel out.
  for (const Case c : {Case{1600, LEFT, 1520}, Case{1601, LEFT, 1600}, Case{1601, RIGHT, 1680},
                       Case{240, LEFT, 240}, Case{241, LEFT, 240}, Case{4000, RIGHT, 4000},
                       Case{3999, RIGHT, 4000}, Case{3921, RIGHT, 4000}, Case{1600, LEFT | RIGHT, 1600}}) {
    BrightnessOpen o;
    o.b().black_level.on = true;
    o.b().hdr_available = true;
    o.b().hdr.mode = engine::hdr::DARK;
    o.b().hdr.peak = c.from;
    // Starts above zero so that the check at the end can show that a changed peak clears it.
    o.b().adjusted = 30;
    o.b().row = 5;
    o.press(0, c.press, c.press);
    EXPECT_EQ(o.b().hdr.peak, c.to) << c.from;
    EXPECT_EQ(o.effects().size(), c.to != c.from ? 1u : 0u) << c.from;
    if (c.to != c.from) { EXPECT_EQ(o.b().adjusted, 0u); }
  }
}

TEST(BrightnessFlow, EnterOnRowSixAdjustsWithoutLeaving) {
  BrightnessOpen o;
  o.b().black_level.on = true;
  o.b().hdr_available = true;
  o.b().hdr.mode = engine::hdr::LIT;
  o.b().hdr.peak = 800;
  o.b().row = 6;
  // On row 6 Enter acts on the value instead of closing the page: the peak goes from 800 to 1600,
  // adjusted is set to 60, and the page step stays at 2.
  o.press(ENTER);
  EXPECT_EQ(o.b().hdr.peak, 1600);
  EXPECT_EQ(o.b().adjusted, 60u);
  EXPECT_EQ(o.page_step(), 2);
  EXPECT_EQ(o.effects(), (V{1305}));
  // Enter elsewhere leaves with 1307.
  o.press(0);
  o.b().row = 0;
  o.press(ENTER);
  EXPECT_EQ(o.page_step(), 3);
  EXPECT_EQ(o.effects(), (V{1307}));
  // Page step 3 waits for the fade, so its end is set by hand before the step that leaves.
  o.world.fade.status = 5;
  o.options_step();
  EXPECT_EQ(o.world.steps[0], options::LEAVE_BRIGHTNESS);
}

TEST(BrightnessFlow, HdrModeCycles) {
  BrightnessOpen o;
  o.b().black_level.on = true;
  o.b().hdr_available = true;
  o.b().row = 4;
  // Right goes from OFF to DARK to LIT and back to OFF; left goes the other way round, so from OFF
  // it reaches LIT.
  o.press(RIGHT);
  EXPECT_EQ(o.b().hdr.mode, engine::hdr::DARK);
  o.press(RIGHT);
  EXPECT_EQ(o.b().hdr.mode, engine::hdr::LIT);
  o.press(RIGHT);
  EXPECT_EQ(o.b().hdr.mode, engine::hdr::OFF);
  o.press(LEFT);
  EXPECT_EQ(o.b().hdr.mode, engine::hdr::LIT);
}

TEST(BrightnessFlow, DefaultSlidesTheLevelToThree) {
  BrightnessOpen o;
  o.b().default_black_level.on = false;
  o.b().default_hdr.peak = 1000;
  o.b().black_level.colour[2] = 9;
  o.world.options.brightness = 6;
  // The black level, the HDR values and the colours take their defaults in this step, while the
  // game's own level moves to 3 gradually over the following steps.
  o.press(L1);
  EXPECT_FALSE(o.b().black_level.on);
  EXPECT_EQ(o.b().hdr.peak, 1000);
  EXPECT_FALSE(o.b().black_level.colour[2].has_value());
  std::vector<std::uint8_t> levels;
  for (int i = 0; i < 12; ++i) {
    o.press(0, UP | LEFT);  // held buttons do nothing while it slides
    levels.push_back(o.world.options.brightness);
  }
  // The level drops on the second, fifth and eighth step, so one level takes three steps, and it
  // rests at 3 afterwards. The sounds checked next match the three drops.
  EXPECT_EQ(levels, (std::vector<std::uint8_t>{6, 5, 5, 5, 4, 4, 4, 3, 3, 3, 3, 3}));
  EXPECT_EQ(o.effects(), (V{1305, 1305, 1305}));
  EXPECT_EQ(o.b().slide, 2);
  EXPECT_EQ(o.b().row, 0);
  // At level 3 only the values change, with a sound when they did.
  o.press(0);
  // Differs from the default of off set above, so the next L1 has something to put back and makes
  // a sound. The L1 after that finds nothing to change and is silent.
  o.b().black_level.on = true;
  o.press(L1);
  EXPECT_EQ(o.effects(), (V{1305}));
  o.press(L1);
  EXPECT_TRUE(o.effects().empty());
}

TEST(BrightnessFlow, ASlideThatDoesNotTakeStopsAfterTwelveTries) {
  BrightnessOpen o;
  o.world.options.brightness = 5;
  o.press(L1);
  engine::log::Capture log;
  for (int i = 0; i < 40 && o.b().slide != 2; ++i) {
    o.options_step();
    // Undoes the slide's work after each step, so the level never gets nearer to 3. The slide has
    // to give up by itself, in the same end state 2 as one that worked; the loop's limit of 40
    // steps only guards against one that does not.
    o.world.options.brightness = 5;  // something else keeps the level
  }
  EXPECT_EQ(o.b().slide, 2);
  EXPECT_EQ(o.b().slide_tries, 12u);
  std::vector<std::string> said;
  for (const auto& line : log.lines()) {
    // Other code may log during these steps too, so only lines with this prefix are compared, and
    // there must be exactly one.
    if (line.starts_with("[brightness]")) said.push_back(line);
  }
  EXPECT_EQ(said, (std::vector<std::string>{"[brightness] Default: the game's level stayed 5"}));
}

TEST(BrightnessFlow, LOneGivenToEnterLeaves) {
  BrightnessOpen o;
  // L1 is now both Enter and the button for the defaults. Enter wins: the page leaves and the
  // level is not touched.
  o.world.options.control(game::Action::Enter) |= L1;
  o.world.options.brightness = 6;
  o.press(L1);
  EXPECT_EQ(o.page_step(), 3);
  EXPECT_EQ(o.world.options.brightness, 6);
}

std::vector<View> views_of(BrightnessOpen& o) { return o.canvas.views; }

TEST(BrightnessFlow, PreviewViewsAndTickLines) {
  struct Case {
    bool black, available;
    std::uint8_t mode;
    std::vector<std::array<std::int32_t, 6>> views;  // place, crop x, crop y, laid x, laid y, side or width
    std::size_t ticks;
  };
  // With the black level on and HDR in use there are two large views, the second ending at 162 +
  // 158 = 320. Otherwise there are five small ones, 49 apart. Their crops keep the same middle in
  // both sizes: 135 + 32 / 2 and 129 + 44 / 2 are both 151. The last case shows that the HDR mode
  // does not matter while the black level is off.
  const std::vector<Case> cases = {
      {true, true, engine::hdr::DARK, {{4, 78, 40, 0, 0, 158}, {5, 95, 44, 162, 0, 158}}, 0},
      {true, true, engine::hdr::OFF,
       {{0, 135, 64, 46, 55, 32}, {1, 139, 52, 95, 55, 32}, {2, 32, 58, 144, 55, 32}, {2, 116, 136, 193, 55, 32},
        {3, 244, 156, 242, 55, 32}},
       21},
      {false, true, engine::hdr::DARK,
       {{0, 129, 58, 40, 83, 44}, {1, 133, 46, 89, 83, 44}, {2, 26, 52, 138, 83, 44}, {2, 110, 130, 187, 83, 44},
        {3, 238, 150, 236, 83, 44}},
       21},
  };
  for (const Case& c : cases) {
    BrightnessOpen o;
    o.world.options.brightness = 9;  // above 7: previews at 7
    o.b().black_level.on = c.black;
    o.b().hdr_available = c.available;
    o.b().hdr.mode = c.mode;
    o.options_step();
    const auto views = views_of(o);
    ASSERT_EQ(views.size(), c.views.size());
    for (std::size_t i = 0; i < views.size(); ++i) {
      const auto& v = views[i];
      const auto& w = c.views[i];
      EXPECT_EQ((std::array<std::int32_t, 6>{v.place, v.crop_x, v.crop_y, v.laid_x, v.laid_y, v.crop_width}), w);
      EXPECT_EQ(v.brightness, 7);
      // The view is as wide on the page as its crop, so the preview is not stretched sideways.
      EXPECT_EQ(v.laid_width, v.crop_width);
    }
    std::size_t ticks = 0;
    for (const auto& d : o.canvas.draws) ticks += d.kind == Kind::Line && d.tag == 27;
    EXPECT_EQ(ticks, c.ticks);
  }
}

TEST(BrightnessFlow, TheCaptionBoxOnTheLitPlacesRow) {
  BrightnessOpen o;
  o.b().black_level.on = true;
  o.b().row = 2;
  o.options_step();
  int boxes = 0;
  for (const auto& d : o.canvas.draws) {
    // The caption box is told from the page's other rectangles by its tag, and counting it catches
    // a box that is drawn twice.
    if (d.kind == Kind::Rectangle && d.tag == 32) {
      ++boxes;
      EXPECT_EQ(d.rect.width, 288);
      EXPECT_EQ(d.rect.y, -88 + 112);
    }
  }
  EXPECT_EQ(boxes, 1);
}

TEST(BrightnessFlow, CancelBackToTheMainPage) {
  BrightnessOpen o;
  o.press(CANCEL);
  EXPECT_EQ(o.effects(), (V{1306}));
  // Cancel starts the same fade and way out as Enter, but with sound 1306 instead of 1307.
  EXPECT_EQ(o.world.fade.status, 2);
  o.world.fade.status = 5;
  o.options_step();
  EXPECT_EQ(o.world.steps[0], options::LEAVE_BRIGHTNESS);
  // Leaving takes a step of its own before the main page is current again.
  o.options_step();
  EXPECT_EQ(o.world.steps[0], options::MAIN_OPTIONS);
}

}  // namespace
}  // namespace game_screens_options_brightness_page_test
