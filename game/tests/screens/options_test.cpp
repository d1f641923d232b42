/*
 * Runs the options screen one step at a time through the menu fixture, from opening it to handing
 * the game back to the state it came from. The world's first step number says which page or
 * transition is active, and other entries hold the highlighted rows. Transitions wait for a black
 * fade, which the tests declare themselves, and input after a highlight move waits seven steps, so
 * a test has to settle before its next press. The later tests cover the screen position page, then
 * the brightness page's values, text widths, button icons and arrows by calling its row functions
 * directly.
 */
#include "game/src/screens/options.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/src/frame/describe.hpp"
#include "game/src/screens/options/brightness_rows.hpp"
#include "game/src/sound/requests/tasks.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/named.hpp"
#include "game/tests/screens/menu_fixture.hpp"

namespace game_screens_options_test {
namespace {

namespace options = game::screens::options;
using game::GameState;
using game::PlayState;
using game::testing::CANCEL;
using game::testing::DOWN;
using game::testing::ENTER;
using game::testing::LEFT;
using game::testing::Menu;
using game::testing::OPTION;
using game::testing::RIGHT;
using game::testing::UP;
using V = std::vector<std::uint16_t>;

constexpr std::uint32_t L1 = engine::controller::L1;

// A screen opened from `from` and run until its main page takes input.
struct Open : Menu {
  // Entering from anywhere but play sets a hold on the loop, which is cleared before each step
  // since no loop runs here to count it down. The limit of 12 steps stops a screen that does not
  // reach its main page from hanging the test.
  explicit Open(GameState from = GameState::InGame) : Menu(GameState::Options, from) {
    for (int i = 0; i < 12 && world.steps[0] != options::MAIN_OPTIONS; ++i) {
      world.skip_count = 0;
      options_step();
    }
    settle();
  }
  // Lets the highlight's 7-step wait after a move run out.
  void settle() {
    // One step more than the wait. The two reads after it empty the lists of sounds, so a test
    // then sees its own alone.
    for (int i = 0; i < 8; ++i) options_step();
    effects();
    requests();
  }
  std::int32_t step() const { return world.steps[0]; }
  std::int32_t row() const { return world.steps[options::MAIN_ROW]; }
  // Puts the fade straight into its black state, the one that page changes and the final leaving
  // wait for.
  void black() { world.fade.status = 5; }
};

// From play the first step already moves on. From the other states it sets a hold of 8 and stays
// at step 0, and the second step reaches the main page once the hold is gone.
TEST(OptionsFlow, EnteringHoldsTheLoopOnlyWhenNotFromPlay) {
  struct Case {
    GameState from;
    std::int32_t hold;
    std::int32_t step_after_first;
  };
  const Case cases[] = {{GameState::MainMenu, 8, 0}, {GameState::InventoryScreen, 8, 0}, {GameState::InGame, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.from));
    Menu m(GameState::Options, c.from);
    m.options_step();
    EXPECT_EQ(m.world.skip_count, c.hold);
    EXPECT_EQ(m.world.steps[0], c.step_after_first);
    EXPECT_TRUE(m.canvas.draws.empty() || c.hold == 0);  // the hold draws nothing
    // Does the loop's part, without which the hold would still be standing at the next step.
    m.world.skip_count = 0;
    m.options_step();
    EXPECT_EQ(m.world.steps[0], options::MAIN_OPTIONS);
    EXPECT_EQ(m.world.options_screen.once, 0);
    EXPECT_EQ(m.world.fade.status, 7);
  }
}

// The two moves cancel out, 3 to 2 and back to 3, but each plays its sound. The highlight value
// stays 0, as if nothing had moved.
TEST(OptionsFlow, UpAndDownInOneStepPlayTwoMovesAndStay) {
  Open o;
  o.world.steps[options::MAIN_ROW] = 3;
  o.pad(0, 0, UP | DOWN);
  o.options_step();
  EXPECT_EQ(o.effects(), (V{1305, 1305}));
  EXPECT_EQ(o.row(), 3);
  EXPECT_EQ(o.world.options_screen.highlight, 0);
}

TEST(OptionsFlow, InputWaitsSevenStepsAfterAMove) {
  Open o;
  o.pad(0, 0, DOWN);
  o.options_step();
  EXPECT_EQ(o.row(), 1);
  // Presses during the wait are dropped, not stored: after seven of them the next one moves the
  // highlight by one row, to 2.
  for (int i = 0; i < 7; ++i) {
    o.pad(0, 0, DOWN);
    o.options_step();
    EXPECT_EQ(o.row(), 1) << i;
  }
  o.pad(0, 0, DOWN);
  o.options_step();
  EXPECT_EQ(o.row(), 2);
}

// Cancel works in two stages. From another row it moves the highlight to Exit, and on Exit it
// leaves. The game state changes later still, when the fade out has reached black.
TEST(OptionsFlow, CancelGoesToExitThenLeavesToWhereItCameFrom) {
  Open o(GameState::MainMenu);
  o.world.steps[options::MAIN_ROW] = 3;
  o.pad(CANCEL);
  o.options_step();
  EXPECT_EQ(o.row(), 0);
  EXPECT_EQ(o.effects(), (V{1306}));
  o.pad(CANCEL);  // within the wait: nothing
  o.options_step();
  EXPECT_EQ(o.step(), options::MAIN_OPTIONS);
  o.settle();
  o.pad(CANCEL);
  o.options_step();
  EXPECT_EQ(o.step(), options::LEAVE);
  EXPECT_EQ(o.effects(), (V{1306}));
  // LEAVE passes on in one step because no picture is being prepared. With the flag set it would
  // wait here.
  o.options_step();
  EXPECT_EQ(o.step(), options::LEAVE_MAIN);
  EXPECT_EQ(o.world.fade.status, 2);
  o.options_step();
  EXPECT_EQ(o.world.game_state, GameState::Options);  // not black yet
  o.black();
  o.options_step();
  EXPECT_EQ(o.world.game_state, GameState::MainMenu);
  EXPECT_EQ(o.world.previous, GameState::Options);
  // The step number goes back to 0, so that the next screen starts from its own beginning.
  EXPECT_EQ(o.world.steps[0], 0);
}

// The button leaves from both pages when the options were opened from play, and does nothing when
// they were opened from the main menu. Together with Enter it does not leave either.
TEST(OptionsFlow, OptionLeavesFromPlayButNotWithEnter) {
  struct Case {
    GameState from;
    bool extra;
    std::uint32_t pressed;
    std::int32_t step;
  };
  const Case cases[] = {
      {GameState::InGame, false, OPTION, options::LEAVE},
      {GameState::InGame, false, OPTION | ENTER, options::MAIN_OPTIONS},  // on a row Enter leaves alone
      {GameState::MainMenu, false, OPTION, options::MAIN_OPTIONS},
      {GameState::InGame, true, OPTION, options::LEAVE},
      {GameState::InGame, true, OPTION | ENTER, options::EXTRA_OPTIONS},
  };
  for (const auto& c : cases) {
    Open o(c.from);
    if (c.extra) {
      o.pad(L1);
      o.options_step();
      ASSERT_EQ(o.step(), options::ENTER_EXTRA);
      o.black();
      o.options_step();
      ASSERT_EQ(o.step(), options::EXTRA_OPTIONS);
      o.settle();
    }
    // Enter does nothing on row 4 of either page. On a row that opens a page, the step number
    // would change for that reason and tell nothing about the two buttons together.
    o.world.steps[c.extra ? options::EXTRA_ROW : options::MAIN_ROW] = 4;
    o.pad(c.pressed);
    o.options_step();
    EXPECT_EQ(o.step(), c.step);
  }
}

// A press moves the volume by 8 and the result is kept within 0 to 128: 64 gives 72, 127 gives 128
// and 7 gives 0. At an end, a fresh press sounds a refusal, 1304, but a repeat pulse is silent, so
// holding the direction does not repeat that sound.
TEST(OptionsFlow, VolumeChangesAtTheirEnds) {
  struct Case {
    std::int32_t volume;
    std::uint32_t pressed, repeat;
    std::int32_t result;
    // These sounds are read from requests(), not from effects() as the highlight's are.
    V requests;
  };
  const Case cases[] = {
      {128, RIGHT, 0, 128, {1304}},       // past the end: refused
      {0, LEFT, 0, 0, {1304}},
      {120, 0, RIGHT, 128, {1305}},       // one repeat pulse reaches the end
      {128, 0, RIGHT, 128, {}},           // held at the end: silent
      {127, RIGHT, 0, 128, {1305}},
      {8, 0, LEFT, 0, {1305}},
      {7, 0, LEFT, 0, {1305}},
      {0, 0, LEFT, 0, {}},
      {64, RIGHT, 0, 72, {1305}},
      {64, LEFT, 0, 56, {1305}},
      {200, 0, 0, 128, {}},               // stored out of range
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.volume);
    Menu m;
    m.pad(c.pressed, 0, c.repeat);
    EXPECT_EQ(options::change_volume(m.world, c.volume), c.result);
    EXPECT_EQ(m.requests(), c.requests);
  }
  Menu none;
  // Without a pad there is nothing to read, yet the stored value still has to come back in range.
  none.world.pads.clear();
  EXPECT_EQ(options::change_volume(none.world, 250), 128);
}

// Row 6 is the music volume and row 7 the effects volume. A change has to reach the option, the
// sound side's level and the song that is playing, all in the same step.
TEST(OptionsFlow, TheMusicRowReachesTheSoundAndTheSong) {
  Open o(GameState::MainMenu);
  auto& w = o.world;
  w.options.music_volume = 64;
  game::sound::requests::tasks::reset(w);  // the sound side's first use, which forgets any song
  w.sound.requests.current_song = 800;
  w.sound.requests.music_level = 100;
  w.steps[options::MAIN_ROW] = 6;
  o.pad(RIGHT);
  o.options_step();
  EXPECT_EQ(w.options.music_volume, 72);
  EXPECT_EQ(w.sound.music, 72);
  EXPECT_EQ(w.sound.master, 128);
  const auto& song = w.song_player.songs.states.at(0);
  // The song's own level is scaled by the volume as a share of 128: 100 × 72 = 7200, and shifted
  // right by 7 that is 56. Volume 128 would leave the level unchanged.
  EXPECT_EQ(song.level_left, (100 * 72) >> 7);
  EXPECT_EQ(song.level_right, (100 * 72) >> 7);
  EXPECT_EQ(o.requests(), (V{1305}));
  w.steps[options::MAIN_ROW] = 7;
  w.options.effects_volume = 0;
  o.pad(LEFT);
  o.options_step();
  EXPECT_EQ(w.options.effects_volume, 0);
  EXPECT_EQ(o.requests(), (V{1304}));
}

// Vibration is stored as 0 or 128, not as a flag, and either direction flips it.
TEST(OptionsFlow, MainPageSwitches) {
  Open o;
  auto& w = o.world;
  w.options.vibration = 0;
  w.steps[options::MAIN_ROW] = 4;
  o.pad(LEFT);
  o.options_step();
  EXPECT_EQ(w.options.vibration, 128);
  o.pad(RIGHT);
  o.options_step();
  EXPECT_EQ(w.options.vibration, 0);
  w.steps[options::MAIN_ROW] = 5;
  o.pad(RIGHT);
  o.options_step();
  EXPECT_TRUE(w.options.auto_load);
  EXPECT_EQ(o.effects(), (V{1305, 1305, 1305}));
  // The screen's own changes wait for the write-back's debounce or for the
  // leaving: only changes made outside the screen raise the at-once flag.
  EXPECT_FALSE(w.options_changed);
}

// The ammunition choices are one more than the bits set among the lowest five. 0x15 is 10101 in
// binary, so three bits give 4 choices, and 0x1F gives 6. The upper three bits add no choice, yet
// any bit at all makes the page 8 rows long instead of 6, as 0xE0 shows.
TEST(OptionsFlow, TheExtraPageRowsFollowTheUnlockedExtras) {
  struct Case {
    std::uint8_t unlocked;
    std::int32_t rows, choices;
  };
  const Case cases[] = {{0, 6, 1}, {0x01, 8, 2}, {0x15, 8, 4}, {0x1F, 8, 6}, {0xE0, 8, 1}};
  for (const auto& c : cases) {
    Menu m(GameState::Options, GameState::InGame);
    m.world.options.extras_unlocked = c.unlocked;
    m.options_step();
    EXPECT_EQ(m.world.options_screen.extra_rows, c.rows);
    EXPECT_EQ(m.world.options_screen.ammo_choices, c.choices);
  }
}

// Opens the extra page and puts its highlight on `row`.
void extra_row(Open& o, std::int32_t row) {
  // A pending wait would swallow the press, so it runs out first. The later settle also clears the
  // sounds of opening the page.
  o.settle();
  o.pad(L1);
  o.options_step();
  o.black();
  o.options_step();
  // A failure here leaves this helper but not the test that called it, so the caller's own checks
  // then fail as well.
  ASSERT_EQ(o.step(), options::EXTRA_OPTIONS);
  o.settle();
  o.world.steps[options::EXTRA_ROW] = row;
}

// The new value is the remainder after adding 1 for right, or the number of choices less 1 for
// left. With 4 choices, left from 0 gives 3 and right from 3 gives 4, which wraps to 0. The
// remainder keeps its sign in C++, so -6 + 1 = -5 gives -1.
TEST(OptionsFlow, AmmunitionWrapsByItsChoices) {
  struct Case {
    std::uint8_t unlocked;
    std::int8_t stored;
    std::uint32_t press;
    std::int8_t result;
  };
  const Case cases[] = {
      {0, 0, RIGHT, 0},       // one choice: always back to 0 (the row is not even shown)
      {0x15, 0, LEFT, 3},     {0x15, 3, RIGHT, 0}, {0x15, 1, RIGHT, 2},
      {0x15, -2, LEFT, 1},    // -2 + 3 = 1
      {0x15, -6, RIGHT, -1},  // a stored negative value stays negative
  };
  for (const auto& c : cases) {
    Open o;
    o.world.options.extras_unlocked = c.unlocked;
    o.world.options.more_ammo = c.stored;
    // The number of choices is worked out when the main page is set up, and Open has already done
    // that with the old extras. Going back to ENTER_MAIN makes it count again.
    o.world.steps[0] = options::ENTER_MAIN;
    o.options_step();
    extra_row(o, 7);
    o.pad(c.press);
    o.options_step();
    EXPECT_EQ(o.world.options.more_ammo, c.result) << int(c.stored);
    EXPECT_EQ(o.effects(), (V{1305}));
  }
}

// The cycle runs 0, 2, 5, 11 and back to 0. A stored value outside it counts as the first, so
// right from 7 gives 2, and left and right together cancel out.
TEST(OptionsFlow, BloodColourCyclesThroughItsFourValues) {
  struct Case {
    std::uint8_t stored;
    std::uint32_t press;
    std::uint8_t result;
  };
  const Case cases[] = {{0, RIGHT, 2}, {2, RIGHT, 5}, {5, RIGHT, 11}, {11, RIGHT, 0},
                        {0, LEFT, 11}, {5, LEFT, 2},  {7, RIGHT, 2},  {0, LEFT | RIGHT, 0}};
  for (const auto& c : cases) {
    Open o;
    o.world.options.blood_colour = c.stored;
    o.world.steps[0] = options::ENTER_MAIN;
    o.options_step();
    extra_row(o, 1);
    o.pad(c.press);
    o.options_step();
    EXPECT_EQ(o.world.options.blood_colour, c.result) << int(c.stored);
  }
}

TEST(OptionsFlow, ExtraToggleRowsAndLeavingBackToExit) {
  Open o;
  extra_row(o, 2);
  o.pad(LEFT);
  o.options_step();
  EXPECT_TRUE(o.world.options.view_reversed);
  o.world.steps[options::EXTRA_ROW] = 5;
  o.pad(RIGHT);
  o.options_step();
  EXPECT_TRUE(o.world.options.auto_aim);
  o.world.steps[options::EXTRA_ROW] = 0;
  const auto before = o.world.options.weapon_control;
  o.pad(RIGHT);
  o.options_step();
  // Any value but 0 counts as on and turns to 0, so the check holds whatever the default is.
  EXPECT_EQ(o.world.options.weapon_control, before != 0 ? 0 : 1);
  EXPECT_EQ(o.effects(), (V{1305, 1305, 1305}));
  o.pad(CANCEL);
  o.options_step();
  EXPECT_EQ(o.step(), options::LEAVE_EXTRA);
  EXPECT_EQ(o.effects(), (V{1306}));
  o.black();
  // Two steps are needed: the first leaves the extra page, the second sets up the main page, which
  // puts the highlight on row 0.
  o.options_step();
  o.options_step();
  EXPECT_EQ(o.step(), options::MAIN_OPTIONS);
  EXPECT_EQ(o.row(), 0);  // the main page is set up again
}

// The pause menu's row picks the page, 1 for brightness and 2 for graphics, and the main page is
// skipped both ways. Leaving the page ends the whole screen and returns to the paused game.
TEST(OptionsFlow, OpenedFromThePauseMenuStraightToAPageAndBack) {
  struct Case {
    std::int32_t page;
    std::int32_t first_step;
  };
  for (const Case c : {Case{2, options::ENTER_GRAPHICS}, Case{1, options::ENTER_BRIGHTNESS}}) {
    Menu m(GameState::Options, GameState::InGame);
    m.world.events.pause.to_options = true;
    m.world.events.pause.options_row = c.page;
    m.options_step();
    EXPECT_EQ(m.world.steps[0], c.first_step);
    EXPECT_EQ(m.world.fade.status, 3);
    // Keeps the fade black, finishes the loads and presses Cancel before every step, so each
    // transition passes as soon as it can. The limit of 200 turns a page that does not leave into
    // a failed check instead of an endless loop.
    for (int i = 0; i < 200 && m.world.game_state == GameState::Options; ++i) {
      m.world.fade.status = 5;  // black
      m.loads.settle();
      m.pad(CANCEL);  // the page is left as soon as it takes input
      m.options_step();
    }
    EXPECT_EQ(m.world.game_state, GameState::InGame);
    EXPECT_EQ(m.world.play_state, PlayState::Paused);
    EXPECT_EQ(m.world.previous, GameState::Options);
    EXPECT_TRUE(m.world.events.pause.keep);
    // The pause menu gets back the row it was left on, and the request to open a page is cleared
    // so that it does not act a second time.
    EXPECT_EQ(m.world.events.pause.kept_row, c.page);
    EXPECT_FALSE(m.world.events.pause.to_options);
  }
}

TEST(OptionsFlow, PagesLeftWithCancelHandBackToTheMainPage) {
  struct Case {
    std::int32_t row;
    std::int32_t through;
  };
  for (const Case c : {Case{1, options::ENTER_BRIGHTNESS}, Case{2, options::ENTER_CONTROLLER},
                       Case{8, options::ENTER_GRAPHICS}}) {
    Open o;
    o.world.steps[options::MAIN_ROW] = c.row;
    o.pad(ENTER);
    o.options_step();
    EXPECT_EQ(o.step(), c.through);
    EXPECT_EQ(o.effects(), (V{1307}));
    // Stops as soon as the main page is back. One more Cancel there would act on the main page
    // itself.
    for (int i = 0; i < 200 && o.step() != options::MAIN_OPTIONS; ++i) {
      o.black();
      o.loads.settle();
      o.pad(CANCEL | engine::controller::CIRCLE);  // the pages' ways back, as soon as they take input
      o.options_step();
    }
    EXPECT_EQ(o.step(), options::MAIN_OPTIONS);
    // Rules out that the presses went too far and left the options altogether.
    EXPECT_EQ(o.world.game_state, GameState::Options);
  }
}

// The preparing view shows the making's progress the application hands to
// the title: 3 of 12 done fills a quarter of the 160-wide bar.
TEST(OptionsFlow, ThePreparingViewShowsTheMakingsProgress) {
  // The bar appears only with the preparing view, which takes over when the waiting count passes
  // 30, hence 31 steps.
  Open o;
  o.world.options_screen.picture_preparing = true;
  o.world.title.preparing = {true, 3, 12};
  o.world.steps[0] = options::LEAVE;
  for (int i = 0; i < 31; ++i) o.options_step();
  ASSERT_EQ(o.world.options_screen.waiting, 31u);
  std::vector<std::int32_t> bars;
  for (const auto& d : o.canvas.draws) {
    // A height of 4 picks out the bar's two rectangles: the full track of 160 first, then the
    // filled part, 160 × 3 / 12 = 40.
    if (d.kind == engine::draw2d::Kind::Rectangle && d.rect.height == 4) bars.push_back(d.rect.width);
  }
  EXPECT_EQ(bars, (std::vector<std::int32_t>{160, 40}));
}

// Short waits are not announced: for 30 steps the menu stays on the screen, and from the 31st the
// view takes its place. The count is cleared only when the screen is finally left, not when the
// preparing ends.
TEST(OptionsFlow, ThePreparingViewAfterThirtyWaitingSteps) {
  Open o;
  auto& s = o.world.options_screen;
  s.picture_preparing = true;
  o.world.steps[0] = options::LEAVE;
  for (std::uint32_t i = 1; i <= 30; ++i) {
    o.options_step();
    EXPECT_EQ(o.step(), options::LEAVE);
    EXPECT_EQ(s.waiting, i);
    EXPECT_FALSE(o.canvas.draws.empty());  // the menu still shows
  }
  o.options_step();
  EXPECT_EQ(s.waiting, 31u);
  // One shared order value marks the view's draws, so any menu draw left among them would fail
  // here.
  for (const auto& d : o.canvas.draws) EXPECT_EQ(d.order, 4);  // only the preparing view
  s.picture_preparing = false;
  o.options_step();
  EXPECT_EQ(o.step(), options::LEAVE_MAIN);
  EXPECT_EQ(s.waiting, 31u);  // holding while the fade goes out: nothing drawn
  EXPECT_TRUE(o.canvas.draws.empty());
  o.black();
  o.options_step();
  EXPECT_EQ(o.world.game_state, GameState::InGame);
  EXPECT_EQ(s.waiting, 0u);
}

TEST(OptionsFlow, ShowTheGameSwitch) {
  Open o;
  // The switch needs a kept picture of the game, so an empty one is enough to enable it. The token
  // then goes between 0, with the game shown, and HIDDEN.
  o.world.show_game.emplace();
  o.world.show_game->frame.emplace();
  o.pad(engine::controller::CREATE);
  o.options_step();
  EXPECT_EQ(o.world.options_screen.token, 0);
  EXPECT_EQ(o.effects(), (V{1307}));
  ASSERT_TRUE(options::backdrop(o.world).has_value());
  EXPECT_EQ(options::backdrop(o.world)->byte, 0);
  o.pad(engine::controller::CREATE);
  o.options_step();
  EXPECT_EQ(o.world.options_screen.token, options::HIDDEN);
  EXPECT_EQ(o.effects(), (V{1306}));
  // A control that uses the create button, or the options button held, leaves it alone.
  o.pad(engine::controller::CREATE, engine::controller::START);
  // Called directly rather than through a whole step, since in the next case the same press also
  // counts as Cancel and would act on the page.
  options::show_game::control(o.world, 0);
  o.world.options.control(game::Action::Cancel) |= engine::controller::CREATE;
  o.pad(engine::controller::CREATE);
  options::show_game::control(o.world, 0);
  EXPECT_EQ(o.world.options_screen.token, options::HIDDEN);
  EXPECT_TRUE(o.effects().empty());
  // Nor does it act without a kept game picture.
  o.world.options.control(game::Action::Cancel) = game::testing::CANCEL;
  // Cancel has its usual button again by now, so the missing picture is the only reason left for
  // the press to be ignored.
  o.world.show_game.reset();
  options::show_game::control(o.world, 0);
  EXPECT_EQ(o.world.options_screen.token, options::HIDDEN);
}

// The screen position page, entered from the main page and faded in.
struct Position : Open {
  // Row 3 opens the page. After the black fade one step enters it and one starts the fade in, and
  // the sounds of the way here are dropped.
  Position() {
    world.steps[options::MAIN_ROW] = 3;
    pad(ENTER);
    options_step();
    black();
    options_step();
    options_step();  // page step 0: the fade in
    effects();
  }
  const options::Position& page() const { return world.options_screen.position; }
};

// The ranges are -11 to 11 across and -8 to 8 down. Each pulse moves by 1, opposite directions
// cancel out, and a sound plays only if a value really changed, once even when both changed.
TEST(ScreenPosition, MovesClampsAndSounds) {
  struct Case {
    std::int8_t x, y;
    std::uint32_t repeat;
    std::int8_t to_x, to_y;
    bool sound;
  };
  const Case cases[] = {
      {10, 0, RIGHT, 11, 0, true}, {11, 0, RIGHT, 11, 0, false}, {-11, 0, LEFT, -11, 0, false},
      {0, 7, DOWN, 0, 8, true},    {0, 8, DOWN, 0, 8, false},    {0, -8, UP, 0, -8, false},
      {0, 3, UP | DOWN, 0, 3, false}, {2, 0, LEFT | RIGHT, 2, 0, false}, {0, 0, UP | LEFT, -1, -1, true},
  };
  for (const auto& c : cases) {
    Position p;
    ASSERT_EQ(p.step(), options::SCREEN_POS);
    p.world.options.screen_x = c.x;
    p.world.options.screen_y = c.y;
    // Lets the page take in the values written from outside before the input comes.
    p.options_step();
    p.pad(0, 0, c.repeat);
    p.options_step();
    EXPECT_EQ(p.world.options.screen_x, c.to_x);
    EXPECT_EQ(p.world.options.screen_y, c.to_y);
    EXPECT_EQ(p.effects(), c.sound ? V{1305} : V{});
    p.options_step();  // the picture offset follows at the next step's start
    EXPECT_EQ(p.world.offset_x, c.to_x);
    EXPECT_EQ(p.world.offset_y, c.to_y);
  }
}

// The moved values reach the frame the game hands over as its picture's
// offset, and stay with the frames of play after the options.
TEST(ScreenPosition, TheFramesPictureMovesWithThePage) {
  Position p;
  p.world.options.screen_x = 10;
  p.world.options.screen_y = -2;
  p.options_step();
  p.pad(0, 0, RIGHT | UP);
  p.options_step();
  p.options_step();
  game::frame::describe::fill(p.world, p.io);
  EXPECT_EQ(p.frame.picture_offset, (std::array<std::int32_t, 2>{11, -3}));
  // The same offset has to come out in play, which shows that the frame takes it from the world
  // and not from the open page.
  p.world.game_state = GameState::InGame;
  p.frame.clear();
  game::frame::describe::fill(p.world, p.io);
  EXPECT_EQ(p.frame.picture_offset, (std::array<std::int32_t, 2>{11, -3}));
}

// No button is pressed: the clamp is part of every step and comes before the offset is copied, so
// the stored value and the offset are both right after a single step.
TEST(ScreenPosition, StoredValuesOutOfRangeAreClamped) {
  Position p;
  p.world.options.screen_x = 40;
  p.world.options.screen_y = -100;
  p.options_step();
  EXPECT_EQ(p.world.options.screen_x, 11);
  EXPECT_EQ(p.world.options.screen_y, -8);
  EXPECT_EQ(p.world.offset_x, 11);
  EXPECT_EQ(p.world.offset_y, -8);
}

TEST(ScreenPosition, EnterCrossFadesTheBackdrop) {
  Position p;
  EXPECT_EQ(p.page().cross_fade, 255);
  EXPECT_EQ(p.page().backdrop, 0);  // black, white lines
  p.pad(ENTER);
  p.options_step();
  EXPECT_EQ(p.page().mode, 1);
  EXPECT_EQ(p.page().cross_fade, 16);
  EXPECT_EQ(p.page().backdrop, 16);
  p.pad(ENTER);  // during the cross-fade: ignored
  p.options_step();
  EXPECT_EQ(p.page().mode, 1);
  // The fade adds 16 a step and stops at 255. The press gives 16, the ignored press 32, and 14
  // more steps would make 256, which is cut to 255.
  for (int i = 0; i < 14; ++i) p.options_step();
  EXPECT_EQ(p.page().cross_fade, 255);
  EXPECT_EQ(p.page().backdrop, 255);
  // The whole canvas is covered last by the backdrop.
  const auto& last = p.canvas.draws.back();
  EXPECT_EQ(last.tag, 31);
  EXPECT_EQ(last.order, 65535);
  // The order and the full canvas size matter together: a smaller rectangle would leave edges
  // uncovered.
  EXPECT_EQ(last.rect, (engine::draw2d::Rect{0, 0, 320, 224}));
}

TEST(ScreenPosition, TheValueBoxFollowsTheValues) {
  for (std::int8_t x : {0, 5}) {
    Position p;
    p.world.options.screen_x = x;
    p.world.options.screen_y = 2;
    p.options_step();
    std::vector<engine::draw2d::Draw> lines;
    for (const auto& d : p.canvas.draws)
      if (d.tag == 26 && d.kind == engine::draw2d::Kind::Line) lines.push_back(d);
    ASSERT_EQ(lines.size(), 4u);
    // Flushed last pushed first: the box's first line is the last of them.
    EXPECT_EQ(lines.back().corners[0].x, 160 - 60 - x);
    EXPECT_EQ(lines.back().corners[0].y, 112 + 40 - 2);
    EXPECT_EQ(lines.back().corners[1].y, 112 + 70 - 2);
  }
}

TEST(ScreenPosition, CancelFadesBackToTheMainPage) {
  Position p;
  p.pad(ENTER);
  p.options_step();  // white backdrop on its way
  // Long enough for the cross-fade to end, so the page is left with its backdrop fully white.
  for (int i = 0; i < 16; ++i) p.options_step();
  p.pad(CANCEL);
  p.options_step();
  EXPECT_EQ(p.effects(), (V{1306}));
  EXPECT_EQ(p.world.fade.status, 2);
  EXPECT_EQ(p.world.steps[options::PAGE_STEP], 3);
  p.black();
  p.options_step();
  EXPECT_EQ(p.step(), options::LEAVE_SCREEN_POS);
  // Back to 0 before the main page shows, or the white backdrop would cover it. The chosen mode
  // stays, so just the drawn value is reset.
  EXPECT_EQ(p.page().backdrop, 0);
  p.options_step();
  EXPECT_EQ(p.step(), options::MAIN_OPTIONS);
  EXPECT_EQ(p.page().mode, 1);  // kept for the next visit
  for (const auto& d : p.canvas.draws) EXPECT_NE(d.tag, 31);
}

// The peak is shown in sixteenths, rounded to the nearest: 1592 / 16 = 99.5 gives 100, 1607 / 16
// is just under 100.5 and still gives 100, and 1608 / 16 = 100.5 gives 101.
TEST(BrightnessRows, Values) {
  Menu m;
  auto& b = m.world.options_screen.brightness;
  struct Case {
    std::uint16_t peak;
    std::string text;
  };
  for (const Case& c : {Case{1592, "100"}, Case{0, "0"}, Case{1600, "100"}, Case{1607, "100"}, Case{1608, "101"}}) {
    b.hdr.peak = c.peak;
    const auto v = options::brightness_rows::value_of(m.world, 5);
    EXPECT_EQ(v.text, c.text);
    EXPECT_TRUE(v.percent);
  }
  b.hdr.mode = engine::hdr::OFF;
  b.adjusted = 10;
  EXPECT_EQ(options::brightness_rows::value_of(m.world, 6).text, "PRESS");
  b.hdr.mode = engine::hdr::DARK;
  EXPECT_TRUE(options::brightness_rows::value_of(m.world, 6).percent);
  // Out of range on purpose: the level is shown as 7, and the black level below is looked up at
  // entry 7 as well, not at 9.
  m.world.options.brightness = 9;
  EXPECT_EQ(options::brightness_rows::value_of(m.world, 0).text, "7");
  b.black_level.colour[7] = -5;
  EXPECT_EQ(options::brightness_rows::value_of(m.world, 3).text, "-5");
  m.world.options.brightness = 2;
  EXPECT_EQ(options::brightness_rows::value_of(m.world, 3).text, "43");
  b.black_level.on = true;
  b.hdr_available = true;
  // With the black level switched on and HDR available, the row reads from a different set of
  // values, so the same brightness of 2 gives 37 instead of 43.
  EXPECT_EQ(options::brightness_rows::value_of(m.world, 3).text, "37");
  EXPECT_EQ(options::brightness_rows::value_of(m.world, 4).text, "DARK_ROOM");
}

// The table starts at character 39, so a letter's entry is its code less 39, and "_" counts 6
// without one. "!" lies below the table and gives the 3 stored for the backslash, and "&" gives 6
// more than the 5 stored for "^". "~" would be entry 87, past the 84 there are, and adds nothing.
TEST(BrightnessRows, WidthOfGameTexts) {
  std::vector<std::uint8_t> widths(84, 0);
  widths['a' - 39] = 9;
  widths['b' - 39] = 7;
  widths['^' - 39] = 5;
  widths['\\' - 39] = 3;
  using options::brightness_rows::width;
  EXPECT_EQ(width(widths, "a_b"), 9u + 6u + 7u);
  EXPECT_EQ(width(widths, "&"), 11u);
  EXPECT_EQ(width(widths, "!"), 3u);
  EXPECT_EQ(width(widths, "a~"), 9u);
  EXPECT_EQ(width({}, "a_b"), 6u);  // without a font only "_" counts
}

}  // namespace

namespace {

// A transparent sheet with single opaque texels in two icons of 12 by 12, at (116, 32) and (116,
// 128). In the first icon the leftmost texel and the topmost one are different texels, so that the
// two axes are tested apart.
engine::assets::Picture icons_picture() {
  engine::assets::Picture p;
  p.width = 128;
  p.height = 140;
  p.layers = 1;
  p.texels.assign(std::size_t{128} * 140 * 4, 0);
  // Sets the fourth byte of the texel, its alpha.
  const auto opaque = [&](std::uint32_t x, std::uint32_t y) { p.texels[(std::size_t{y} * 128 + x) * 4 + 3] = 255; };
  opaque(116 + 3, 32 + 9);
  opaque(116 + 7, 32 + 5);
  opaque(116 + 0, 128 + 11);
  return p;
}

void keep_icons(Menu& m) {
  // State 2 means that the load is still under way. It ends as 1 when the picture was taken over
  // and as 0 when there was none.
  for (int i = 0; i < 100 && m.world.options_screen.icons.state == 2; ++i) {
    m.loads.settle();
    options::brightness_rows::keep_icon(m.world, m.loads, m.textures);
  }
}

TEST(BrightnessRows, TheButtonIconsFirstOpaqueTexels) {
  Menu m;
  auto picture = icons_picture();
  // Has to be written before the icons are asked for, under the name the game's data gives this
  // file, since the load looks for it there.
  ASSERT_TRUE(engine::named::write_record(m.root / "data", m.world.data->record_name(options::ICONS_FILE), picture).ok());
  keep_icons(m);
  const auto& icons = m.world.options_screen.icons;
  ASSERT_EQ(icons.state, 1);
  // Each axis has its own minimum: 3 comes from the texel at (3, 9) and 5 from the one at (7, 5).
  EXPECT_EQ(icons.offsets[0], (std::pair<std::int32_t, std::int32_t>{3, 5}));
  EXPECT_EQ(icons.offsets[1], (std::pair<std::int32_t, std::int32_t>{0, 11}));
  EXPECT_TRUE(m.textures.pictures.contains(icons.texture));
  // The hint line's icon sits with its first opaque texel 16 left of "Default".
  options::Links links;
  options::brightness_rows::draw_default(m.world, m.canvas, links, 16);
  ASSERT_EQ(links.draws.size(), 1u);
  // The icon is moved back by its empty margin, so its first opaque column lands on 121 and its
  // first opaque row on 98. The 160 takes the x from the canvas's left edge to its middle, which
  // these linked draws count from.
  EXPECT_EQ(links.draws[0].corners[0], (engine::draw2d::Point{121 - 160 - 3, 98 - 5}));
  EXPECT_EQ(links.draws[0].source, (engine::draw2d::Rect{116, 32, 12, 12}));
  EXPECT_EQ(links.draws[0].order, 16);
}

TEST(BrightnessRows, AMissingIconsPictureIsSaidOnceAndLeftOut) {
  engine::log::Capture log;
  Menu m;  // the folder has no pictures
  keep_icons(m);
  EXPECT_EQ(m.world.options_screen.icons.state, 0);
  EXPECT_TRUE(log.contains("[brightness] the button icons' picture "));
  // Asked again after the failure, it must neither load nor log a second time. The count below
  // would otherwise be 2.
  options::brightness_rows::keep_icon(m.world, m.loads, m.textures);
  const auto lines = log.lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("[brightness]"); }),
            1);
  options::Links links;
  options::brightness_rows::draw_default(m.world, m.canvas, links, 16);
  EXPECT_TRUE(links.draws.empty());
}

TEST(BrightnessRows, AHighlightedRowHasItsArrows) {
  Menu m;
  options::Links links;
  options::brightness_rows::draw_row(m.world, m.canvas, links, 0, 100, true);
  // The arrows go to the links and the letters to the canvas, five for the name and one for the
  // digit.
  ASSERT_EQ(links.draws.size(), 2u);
  // "LEVEL" and its one digit.
  EXPECT_EQ(m.canvas.draws.size(), 6u);
  // One digit of width 10 centred on 225: the left arrow's base at min(220, 209) − 5.
  EXPECT_EQ(links.draws[0].corners[1].x, 204 - 160);
  EXPECT_EQ(links.draws[1].corners[1].x, 244 - 160);
  m.pad(0, RIGHT);
  // The list is not emptied by drawing, so the earlier arrows would be counted again.
  links.draws.clear();
  options::brightness_rows::draw_row(m.world, m.canvas, links, 0, 100, true);
  EXPECT_EQ(links.draws.size(), 3u);  // the held direction's frame
}

}  // namespace

namespace {

// Where to return to is the state the game was in when the options opened, not the older previous
// one, so MovieIntro is replaced by MainMenu. Opening also asks for the background, which leaves
// one file open.
TEST(OptionsFlow, OpeningAsksTheBackgroundAndKeepsWhereFrom) {
  Menu m(GameState::MainMenu, GameState::MovieIntro);
  options::open(m.world, m.io);
  EXPECT_EQ(m.world.game_state, GameState::Options);
  EXPECT_EQ(m.world.previous, GameState::MainMenu);
  EXPECT_TRUE(m.world.options_screen.background.asked);
  EXPECT_EQ(m.world.files.open(), 1u);
  // Outside the options there is no backdrop.
  EXPECT_FALSE(options::backdrop(Menu(GameState::InGame).world).has_value());
}

}  // namespace
}  // namespace game_screens_options_test
