/*
 * Tests a small SDL window with a message, details, a progress bar and a row of buttons, and the
 * file chooser that the same window can turn into. The layout tests open the real fonts, pass a
 * screen size in and compare rectangles, so they need no display. The tests on a live panel work
 * the other way round from a user: they put events in SDL's queue first, then call ask or choose,
 * which reads them in order and returns an answer. A wait that nothing ends would hang, so events
 * that should press nothing are followed by one that gives an answer. The event queue, the
 * application menu and HOME belong to the whole process, so the fixtures set them up before a test
 * and put them back after it.
 */
#include "engine/platform/src/panel.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>

#include "engine/platform/src/chooser.hpp"
#include "engine/platform/src/menu.hpp"
#include "engine/platform/tests/events.hpp"

namespace platform::panel {
namespace {

namespace ev = platform::testing_events;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(PanelAnswer, DebugForms) {
  // The number is the button's place in the list of titles, counted from 0, so Pressed(0) is the
  // first title, which stands furthest right.
  EXPECT_EQ(Answer::pressed(1).debug(), "Pressed(1)");
  EXPECT_EQ(Answer::pressed(0).debug(), "Pressed(0)");
  EXPECT_EQ(Answer::closed().debug(), "Closed");
  EXPECT_EQ(Answer::done().debug(), "Done");
}

TEST(PanelLayout, ButtonsRunRightToLeftFromTheirFontWidths) {
  auto font = text::Font::open(text::REGULAR_FONT, 13);
  ASSERT_TRUE(font.ok());
  const std::string long_title = "Choose the Disc Image\u2026";
  // A button is 40 wider than its title; the loop below uses the same 40 as one number.
  const int long_width = font->width(long_title) + 24 + 16;
  // At 100 or less the smallest width would apply, and the long title's case would no longer test
  // growth.
  ASSERT_GT(long_width, 100);
  // The widest title still held at 100: one pixel more and it grows.
  std::string fits = "Wide";
  while (font->width(fits + "W") + 40 <= 100) fits += "W";
  // The rects stand in the order of the titles, so the first rect is the one furthest right.
  struct Case {
    std::vector<std::string> titles;
    std::vector<SDL_Rect> rects;
  };
  // The row ends at 540 and runs left with gaps of 4: Play starts at 540 - 100 = 440, and Quit at
  // 440 - 4 - 100 = 336. The top, 204, is 46 above the bottom of a panel 250 high.
  const Case cases[] = {
      {{"Play", "Quit"}, {{440, 204, 100, 32}, {336, 204, 100, 32}}},
      {{long_title, "Quit"}, {{540 - long_width, 204, long_width, 32}, {540 - long_width - 4 - 100, 204, 100, 32}}},
      {{fits}, {{440, 204, 100, 32}}},
      {{fits + "W"}, {{540 - (font->width(fits + "W") + 40), 204, font->width(fits + "W") + 40, 32}}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    std::vector<SDL_Rect> rects = button_rects(*font, c.titles, HEIGHT);
    // Stops here on a difference, as the loop below indexes both lists with one counter.
    ASSERT_EQ(rects.size(), c.rects.size());
    for (std::size_t i = 0; i < rects.size(); ++i) {
      EXPECT_TRUE(SDL_RectEquals(&rects[i], &c.rects[i]))
          << c.titles[i] << ": " << rects[i].x << "," << rects[i].y << " " << rects[i].w << "x" << rects[i].h;
    }
  }
  // Makes sure that the case with one more W really is past the smallest width, and so tests a
  // grown button.
  EXPECT_GT(font->width(fits + "W") + 40, 100);
  // A taller window moves the row down with the bottom.
  EXPECT_EQ(button_rects(*font, {"Play"}, CHOOSING_HEIGHT)[0].y, 394);
}

// Splits at blanks and newlines, and a run of them gives no empty word: "first.\n\nYour" becomes
// "first." and "Your". Wrapped text can so be compared with its source wherever the lines were
// broken.
std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\n') {
      // The exchange takes the word and leaves a known empty string to go on with; after a plain
      // move its content would be unspecified.
      if (!word.empty()) words.push_back(std::exchange(word, {}));
    } else {
      word += c;
    }
  }
  // The last word has no separator after it, so the loop has not stored it.
  if (!word.empty()) words.push_back(word);
  return words;
}
// The blank put after each line keeps its last word apart from the next line's first: "a b" and
// "c" give a, b, c. A word cut in two by the wrapping would count as two and fail the comparison.
std::vector<std::string> words_of(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + " ";
  return words_of(all);
}

// Every line no wider than `width`.
bool within(const text::Font& font, const std::vector<std::string>& lines, int width) {
  // An empty list passes, so the callers compare the words as well.
  for (const std::string& line : lines)
    if (font.width(line) > width) return false;
  return true;
}

// The blank lines between the paragraphs make the wrapping deal with newlines as well as with
// width. The pieces are joined as they stand, so the blank at the end of a piece is what parts its
// last word from the next.
const std::string_view LONG_DETAILS =
    "This removes the app and everything it keeps for you on this computer: the game it prepared from your disc, "
    "your saves, your settings and the graphics it compiled. Another user of this computer who played chooses "
    "Uninstall in their own account first.\n\nYour saves are deleted for good. To keep them, choose Show My Saves "
    "and copy that folder somewhere safe first, together with the settings.txt beside it: it holds the extras you "
    "unlocked.\n\nYour disc image, and any saves you brought in from elsewhere, are not touched.";

TEST(PanelLayout, EveryWordShowsAndThePanelGrowsNoFurtherThanTheScreen) {
  auto bold = text::Font::open(text::BOLD_FONT, 15);
  auto regular = text::Font::open(text::REGULAR_FONT, 13);
  ASSERT_TRUE(bold.ok() && regular.ok());
  const SDL_Point screen{1280, 720};
  // A short text keeps the panel's own size and places.
  const Layout plain = lay_out(*bold, *regular, "Play the game?", "The disc is ready.", true, screen);
  EXPECT_EQ(plain.width, WIDTH);
  EXPECT_EQ(plain.height, HEIGHT);
  EXPECT_EQ(plain.details_y, 50);
  EXPECT_EQ(plain.bar_y, 168);
  // A long message and long details wrap whole at the text's width; the
  // panel grows taller, the buttons staying below the text.
  const std::string message = "Uninstall Quellmoor Tavik Vantorel? Everything it keeps for you goes, for good";
  const Layout tall = lay_out(*bold, *regular, message, LONG_DETAILS, false, screen);
  EXPECT_EQ(tall.width, WIDTH);
  EXPECT_GT(tall.message.size(), 1u);
  // Equal word lists show that the wrapping neither dropped, repeated nor reordered a word.
  EXPECT_EQ(words_of(tall.message), words_of(message));
  EXPECT_EQ(words_of(tall.details), words_of(LONG_DETAILS));
  // 124 is the room kept beside the text, which leaves 436 of the panel's 560, the same width as
  // the progress bar's.
  EXPECT_TRUE(within(*bold, tall.message, WIDTH - 124));
  EXPECT_TRUE(within(*regular, tall.details, WIDTH - 124));
  EXPECT_GT(tall.height, HEIGHT);
  EXPECT_LE(tall.height, screen.y);
  // The end of the text is the top of the details plus their lines times the line height; it may
  // touch the top of the button row but not pass it.
  const int text_end = tall.details_y + static_cast<int>(tall.details.size()) * regular->line_height();
  EXPECT_LE(text_end, button_rects(*regular, {"Cancel"}, tall.height, tall.width)[0].y);
  // Past the screen's height it grows wider instead, and at the screen's
  // width it stops.
  std::string huge;
  // Twelve copies are too much for 720 at the usual width, so the layout has to widen the panel.
  // The blank after each copy keeps the words at the joins apart.
  for (int i = 0; i < 12; ++i) {
    huge += LONG_DETAILS;
    huge += ' ';
  }
  const Layout wide = lay_out(*bold, *regular, "Long", huge, false, screen);
  EXPECT_GT(wide.width, WIDTH);
  EXPECT_LE(wide.width, screen.x);
  EXPECT_LE(wide.height, screen.y);
  const Layout small_screen = lay_out(*bold, *regular, "Long", LONG_DETAILS, false, SDL_Point{700, 300});
  EXPECT_LE(small_screen.width, 700);
  // The panel's own height is the floor: on a screen lower than that, the bound would be HEIGHT
  // and not the screen's height.
  EXPECT_LE(small_screen.height, std::max(HEIGHT, 300));
}

TEST(ChooserLayout, TheHeadingAndTheNoteWrapAndTheWindowGrowsForThem) {
  auto bold = text::Font::open(text::BOLD_FONT, 15);
  auto regular = text::Font::open(text::REGULAR_FONT, 13);
  ASSERT_TRUE(bold.ok() && regular.ok());
  const SDL_Point screen{1280, 720};
  // An empty note takes no room, so the window keeps its usual height.
  const ChooserLayout plain = lay_out_chooser(*bold, *regular, "Choose the disc image", "", screen);
  EXPECT_EQ(plain.height, CHOOSING_HEIGHT);
  // SDL_RectEquals wants pointers; the temporary array gives the expected rect an address and
  // lives until the call is over.
  EXPECT_TRUE(SDL_RectEquals(&plain.field, std::array{SDL_Rect{20, 44, 520, 26}}.data()));
  EXPECT_TRUE(SDL_RectEquals(&plain.list, std::array{SDL_Rect{20, 78, 520, 302}}.data()));
  // The first open's own heading is wider than the chooser: it takes two lines.
  const std::string heading = "Choose your Quellmoor disc image: the .cue file, or the .bin beside it.";
  const ChooserLayout two = lay_out_chooser(*bold, *regular, heading, "", screen);
  EXPECT_EQ(two.heading.size(), 2u);
  EXPECT_EQ(words_of(two.heading), words_of(heading));
  EXPECT_TRUE(within(*bold, two.heading, 520));
  // The place above the field already holds 22 for the heading, so the field moves down by what
  // the two lines need beyond that. With a line height of 20 it would stand at 44 + 40 - 22 = 62.
  EXPECT_EQ(two.field.y, 44 + bold->line_height() * 2 - 22);
  EXPECT_EQ(two.list.h, 302);
  // The list keeps its 302, so the window grows by just as much as the field moved.
  EXPECT_EQ(two.height, CHOOSING_HEIGHT + (two.field.y - 44));
  // A note goes under the field, the list under the note.
  const std::string note = "There is no file at /home/player/Games/a folder that does not exist/quellmoor.cue";
  const ChooserLayout noted = lay_out_chooser(*bold, *regular, heading, note, screen);
  EXPECT_EQ(words_of(noted.note), words_of(note));
  EXPECT_GE(noted.note_y, noted.field.y + noted.field.h);
  // The list may start no higher than the end of the note's last line, however many lines the note
  // wraps to.
  EXPECT_GE(noted.list.y, noted.note_y + static_cast<int>(noted.note.size()) * regular->line_height());
  EXPECT_GT(noted.height, two.height);
  // On a low screen the list gives up rows, keeping three.
  const ChooserLayout low = lay_out_chooser(*bold, *regular, heading, note, SDL_Point{1280, 400});
  EXPECT_LT(low.list.h, 302);
  EXPECT_GE(low.list.h, 3 * 22);
}

TEST(PanelMaking, WithNoDisplayItAnswersAFailure) {
  // Read before the variables are cleared, so that DISPLAY can be set again at the end: the
  // environment is the whole process's, and later tests open windows.
  const std::string display = ev::first_display();
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  auto panel = Panel::make(std::nullopt);
  ASSERT_FALSE(panel.ok());
  EXPECT_EQ(panel.error(), "no display to show the panel on");
  if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
}

struct PanelTest : ::testing::Test {
  void SetUp() override {
    // A skip in SetUp keeps the test's body from running, but TearDown still runs, so TearDown
    // must work without a display.
    if (!ev::video_up()) GTEST_SKIP() << "no display";
    // Tests add items to the menu or empty it, and the panel takes over its Quit item, so each
    // test begins with a new standard menu.
    menu::app_menu() = menu::AppMenu::standard();
    // An event left from an earlier test would be read by this test's first wait and answer it.
    ev::drain();
  }
  void TearDown() override {
    menu::app_menu() = menu::AppMenu::standard();
    ev::drain();
  }
  // Gives a new panel with Play as its default button; within limits how long its waits may last,
  // and without it they have no limit. It uses EXPECT because gtest's ASSERT macros need a
  // function that returns void.
  Panel play_or_quit(std::optional<std::chrono::nanoseconds> within = std::nullopt) {
    auto panel = Panel::make(within);
    EXPECT_TRUE(panel.ok()) << (panel.ok() ? "" : panel.error());
    panel->shown("Play the game?", "The disc is ready.", Progress::hidden(), {"Play", "Quit"}, true);
    // The panel sits inside the result and is not a local variable itself, so the return would not
    // move it without being told.
    return std::move(*panel);
  }
};

TEST_F(PanelTest, ALongTextGrowsThePanelAndMovesItsButtonsDown) {
  Panel panel = play_or_quit();
  panel.shown("Uninstall?", LONG_DETAILS, Progress::hidden(), {"Cancel", "Uninstall"}, true);
  auto pixels = panel.pixels();
  ASSERT_TRUE(pixels.ok());
  EXPECT_GT(pixels->size(), static_cast<std::size_t>(WIDTH * HEIGHT));
  // The pixels are one flat list, row after row, so the height comes from dividing by the width.
  // This holds as long as the panel grew in height alone.
  const int height = static_cast<int>(pixels->size() / WIDTH);
  EXPECT_EQ(panel.buttons()[0].rect.y, height - 46);
  // The rect is asked for after the new text is shown; the places from before the growth would
  // miss the button.
  ev::click(panel.window_id(), panel.buttons()[1].rect);
  EXPECT_EQ(panel.ask(), Answer::pressed(1));
  // A short text brings it back to its own size.
  panel.shown("Play the game?", "The disc is ready.", Progress::hidden(), {"Play", "Quit"}, true);
  pixels = panel.pixels();
  ASSERT_TRUE(pixels.ok());
  EXPECT_EQ(pixels->size(), static_cast<std::size_t>(WIDTH * HEIGHT));
}

TEST_F(PanelTest, ReturnPressesTheFirstButton) {
  Panel panel = play_or_quit();
  ev::key(SDLK_RETURN, panel.window_id());
  EXPECT_EQ(panel.ask(), Answer::pressed(0));
}

TEST_F(PanelTest, ReturnPressesNothingWithoutTheDefault) {
  Panel panel = play_or_quit();
  panel.shown("Play the game?", "", Progress::hidden(), {"Play", "Quit"}, false);
  ev::key(SDLK_RETURN, panel.window_id());
  // Return presses nothing here, so the close is what ends the wait. Had Return pressed Play, the
  // answer would have been Pressed(0).
  ev::window_closed(panel.window_id());
  EXPECT_EQ(panel.ask(), Answer::closed());
}

// Tab and Shift+Tab move between the buttons in the order they stand, left
// to right and round; Return and Space press the one moved to. Without a
// default nothing has the focus until Tab is pressed.
TEST_F(PanelTest, TabMovesBetweenTheButtonsAndReturnPressesTheOneMovedTo) {
  // One key press with its modifiers; plain keys leave mods at 0.
  struct Key {
    SDL_Keycode sym;
    std::uint16_t mods = 0;
  };
  const Key tab{SDLK_TAB}, back{SDLK_TAB, KMOD_LSHIFT}, enter{SDLK_RETURN}, pad_enter{SDLK_KP_ENTER},
      space{SDLK_SPACE};
  struct Case {
    std::vector<std::string> buttons;
    bool default_first;
    std::vector<Key> keys;
    Answer answer;
  };
  const std::vector<std::string> two{"Choose\u2026", "Quit"}, three{"Play", "Options", "Quit"};
  // Play, Options and Quit have indexes 0, 1, 2 and stand right to left, so Shift+Tab raises the
  // index: three presses from Play go 0, 1, 2 and back to 0. Without a default the first Tab lands
  // on the left end, which is 1 of two, and the first Shift+Tab on the right end, 0. A Return
  // before that presses nothing.
  const std::vector<Case> cases = {
      {two, true, {enter}, Answer::pressed(0)},
      {two, true, {tab, enter}, Answer::pressed(1)},
      {two, true, {tab, pad_enter}, Answer::pressed(1)},
      {two, true, {tab, space}, Answer::pressed(1)},
      {two, true, {tab, tab, enter}, Answer::pressed(0)},
      {two, true, {back, enter}, Answer::pressed(1)},
      {two, true, {space}, Answer::pressed(0)},
      // Standing right to left, the first on the right: Tab goes round to the left end.
      {three, true, {tab, enter}, Answer::pressed(2)},
      {three, true, {tab, tab, enter}, Answer::pressed(1)},
      {three, true, {back, enter}, Answer::pressed(1)},
      {three, true, {back, back, back, enter}, Answer::pressed(0)},
      {{"Quit"}, false, {enter, tab, enter}, Answer::pressed(0)},
      {two, false, {back, enter}, Answer::pressed(0)},
      {two, false, {tab, enter}, Answer::pressed(1)},
  };
  Panel panel = play_or_quit();
  for (const Case& c : cases) {
    // Showing the same titles again keeps the focus, and neighbouring cases often share theirs. A
    // different row in between makes the focus start afresh.
    panel.shown("Choose your game", "", Progress::hidden(), {"Other"}, false);
    panel.shown("Choose your game", "", Progress::hidden(), c.buttons, c.default_first);
    for (const Key& key : c.keys) ev::key(key.sym, panel.window_id(), key.mods);
    // If the keys press nothing, this ends the wait with Closed, and the case fails instead of
    // hanging.
    ev::window_closed(panel.window_id());
    EXPECT_EQ(panel.ask(), c.answer) << c.buttons.size() << " buttons, " << c.keys.size() << " keys";
    // A press ends the wait before the close is read, so the close is still queued and would
    // answer the next case.
    ev::drain();
  }

  // The progress's passes show the same row again: the focus stays.
  panel.shown("Preparing", "Part 1", Progress::fraction(0.1), {"Quit"}, false);
  ev::key(SDLK_TAB, panel.window_id());
  ev::window_closed(panel.window_id());
  // Tab moves the focus without pressing, so it is the close that answers.
  EXPECT_EQ(panel.ask(), Answer::closed());
  ev::drain();
  panel.shown("Preparing", "Part 1", Progress::fraction(0.2), {"Quit"}, false);
  ev::key(SDLK_RETURN, panel.window_id());
  // The row was shown without a default, so Return can press Quit only because the focus from the
  // earlier Tab was kept.
  EXPECT_EQ(panel.ask(), Answer::pressed(0));
}

// The focus shows as a ring just outside its button.
TEST_F(PanelTest, TheFocusedButtonHasARing) {
  Panel panel = play_or_quit();
  // Looks at two pixels, one 2 to the left of the button at half its height and one just above its
  // middle, and wants the ring's colour in both. For a button at {440, 204, 100, 32} they are
  // (438, 220) and (490, 203). The index is y * WIDTH + x, so the panel must have its usual width.
  const auto ring_at = [&](std::size_t button) {
    auto pixels = panel.pixels();
    EXPECT_TRUE(pixels.ok());
    if (!pixels.ok()) return false;
    const SDL_Rect& r = panel.buttons()[button].rect;
    const std::uint32_t left = (*pixels)[static_cast<std::size_t>((r.y + r.h / 2) * WIDTH + r.x - 2)];
    const std::uint32_t above = (*pixels)[static_cast<std::size_t>((r.y - 1) * WIDTH + r.x + r.w / 2)];
    return left == 0xFF6EA0F0u && above == 0xFF6EA0F0u;
  };
  EXPECT_TRUE(ring_at(0));
  EXPECT_FALSE(ring_at(1));
  ev::key(SDLK_TAB, panel.window_id());
  // The Tab is handled inside ask, so the wait has to run once before the next picture; the close
  // ends it without pressing a button.
  ev::window_closed(panel.window_id());
  EXPECT_EQ(panel.ask(), Answer::closed());
  EXPECT_FALSE(ring_at(0));
  EXPECT_TRUE(ring_at(1));
}

TEST_F(PanelTest, AClickOnTheSecondButtonPressesIt) {
  Panel panel = play_or_quit();
  ASSERT_EQ(panel.buttons().size(), 2u);
  // A press outside every button released on one presses nothing.
  ev::mouse(SDL_MOUSEBUTTONDOWN, panel.window_id(), 10, 10);
  // The release is on the first button, so if it counted the answer would be Pressed(0) and not
  // the second button's.
  ev::mouse(SDL_MOUSEBUTTONUP, panel.window_id(), panel.buttons()[0].rect.x + 5, panel.buttons()[0].rect.y + 5);
  ev::click(panel.window_id(), panel.buttons()[1].rect);
  EXPECT_EQ(panel.ask(), Answer::pressed(1));
}

TEST_F(PanelTest, TheCloseButtonClosesIt) {
  Panel panel = play_or_quit();
  ev::window_closed(panel.window_id());
  EXPECT_EQ(panel.ask(), Answer::closed());
}

// Escape answers as the close button does, with the default button or
// without; Return stays the default button's.
TEST_F(PanelTest, EscapeClosesItAsTheCloseButtonDoes) {
  Panel panel = play_or_quit();
  ev::key(SDLK_ESCAPE, panel.window_id());
  EXPECT_EQ(panel.ask(), Answer::closed());
  panel.shown("Uninstall?", "All of it goes.", Progress::hidden(), {"Cancel", "Uninstall"}, false);
  ev::key(SDLK_ESCAPE, panel.window_id());
  EXPECT_EQ(panel.ask(), Answer::closed());
  panel.shown("Play the game?", "The disc is ready.", Progress::hidden(), {"Play", "Quit"}, true);
  ev::key(SDLK_RETURN, panel.window_id());
  EXPECT_EQ(panel.ask(), Answer::pressed(0));
  // Escape in another window is not this panel's.
  ev::key(SDLK_ESCAPE, panel.window_id() + 1000);
  ev::click(panel.window_id(), panel.buttons()[1].rect);
  EXPECT_EQ(panel.ask(), Answer::pressed(1));
}

TEST_F(PanelTest, QuitClosesThePanelWhileItIsUpAndEndsTheApplicationOnceDropped) {
  {
    // The inner block matters: the panel goes at its end, and what Quit does before and after that
    // is what is compared.
    Panel panel = play_or_quit();
    // The menu key, then Up to Quit and Return.
    ev::key(SDLK_F10, panel.window_id());
    ev::key(SDLK_UP);
    ev::key(SDLK_RETURN);
    EXPECT_EQ(panel.ask(), Answer::closed());
    // While the panel is up, Quit ends its wait and leaves no quit event that would end the
    // application later.
    EXPECT_FALSE(ev::quit_waiting());
    // The system's quit event closes it as well, and is used up.
    ev::quit();
    EXPECT_EQ(panel.ask(), Answer::closed());
    EXPECT_FALSE(ev::quit_waiting());
  }
  SDL_Event f10{};
  f10.type = SDL_KEYDOWN;
  f10.key.keysym.sym = SDLK_F10;
  // Queued before the menu is opened, because menu::handle reads the keys that follow F10 itself
  // before it returns. No panel is there to read them.
  ev::key(SDLK_UP);
  ev::key(SDLK_RETURN);
  EXPECT_TRUE(menu::handle(f10));
  // The same menu item now leaves a quit event in the queue, which TearDown drains.
  EXPECT_TRUE(ev::quit_waiting());
}

TEST_F(PanelTest, AMenuWithoutQuitHasNothingToTakeOver) {
  ASSERT_NE(quit_item(), nullptr);
  EXPECT_EQ(quit_item()->title, "Quit Quellmoor Tavik Vantorel");
  menu::app_menu() = menu::AppMenu{};
  // With no Quit item the lookup gives null, so making and dropping a panel has to cope with null.
  EXPECT_EQ(quit_item(), nullptr);
  {
    Panel panel = play_or_quit();
    ev::window_closed(panel.window_id());
    EXPECT_EQ(panel.ask(), Answer::closed());
  }
  // Dropping the panel must not put back a Quit item that was not there when it was made.
  EXPECT_TRUE(menu::app_menu().items.empty());
}

TEST_F(PanelTest, MenuItemsWorkWhileThePanelWaits) {
  int chosen = 0;
  // The callback refers to a local of this test, so the item may not be chosen after the test
  // ends; TearDown puts the standard menu back.
  ASSERT_TRUE(menu::add_to_app_menu("Uninstall", [&] { ++chosen; }).ok());
  Panel panel = play_or_quit();
  ev::key(SDLK_F10, panel.window_id());
  ev::key(SDLK_DOWN);
  ev::key(SDLK_RETURN);
  // The Return before this one goes to the open menu and chooses the item; this one comes after
  // the menu has closed and presses Play.
  ev::key(SDLK_RETURN, panel.window_id());
  EXPECT_EQ(panel.ask(), Answer::pressed(0));
  EXPECT_EQ(chosen, 1);
}

// The time counts from the panel's making: measured from before it, the
// wait is never shorter however long the making and the showing take.
TEST_F(PanelTest, ItsTimeEndsTheWaitWithoutAnEvent) {
  const auto start = std::chrono::steady_clock::now();
  Panel panel = play_or_quit(500ms);
  EXPECT_EQ(panel.ask(), Answer::closed());
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, 500ms);
  // A loose bound that catches a hang but leaves room for a slow machine.
  EXPECT_LT(waited, 30s);
  // Past its time every wait ends at once.
  EXPECT_EQ(panel.ask(), Answer::closed());
}

TEST_F(PanelTest, ShowingTheSameTitlesKeepsTheButtons) {
  Panel panel = play_or_quit();
  // A copy, so the serials compared below are those from before the new showing.
  const std::vector<Button> first = panel.buttons();
  panel.shown("Preparing", "Step 2 of 9", Progress::fraction(0.2), {"Play", "Quit"}, true);
  ASSERT_EQ(panel.buttons().size(), 2u);
  // The serial tells a kept button from a new one. The message, details and progress may change
  // without touching it; a row with other titles gets new serials.
  EXPECT_EQ(panel.buttons()[0].serial, first[0].serial);
  EXPECT_EQ(panel.buttons()[1].serial, first[1].serial);
  panel.shown("Preparing", "", Progress::busy(), {"Stop"}, true);
  ASSERT_EQ(panel.buttons().size(), 1u);
  EXPECT_NE(panel.buttons()[0].serial, first[0].serial);
  EXPECT_EQ(panel.buttons()[0].title, "Stop");
}

// How many pixels of the bar's middle row are the fill's blue.
int filled(Panel& panel) {
  auto pixels = panel.pixels();
  EXPECT_TRUE(pixels.ok());
  // No case expects -1, so a failed picture cannot pass for a bar without fill.
  if (!pixels.ok()) return -1;
  int count = 0;
  // The bar starts at 168 when the text is short, so this row lies 10 below its top. With a text
  // long enough to move the bar it would miss.
  const int y = 178;
  for (int x = 0; x < WIDTH; ++x) {
    if ((*pixels)[static_cast<std::size_t>(y * WIDTH + x)] == 0xFF306EDCu) ++count;
  }
  return count;
}

TEST_F(PanelTest, TheBarShowsItsPart) {
  Panel panel = play_or_quit();
  // The bar is 436 wide, so a quarter is 0.25 * 436 = 109 pixels. Parts outside 0 to 1 are held to
  // the ends: 1.7 fills all 436 and -0.5 none. A hidden bar shows no blue either.
  const struct {
    Progress progress;
    int blue;
  } cases[] = {
      {Progress::fraction(0.25), 109}, {Progress::fraction(1.7), 436}, {Progress::fraction(1.0), 436},
      {Progress::fraction(-0.5), 0},   {Progress::fraction(0.0), 0},   {Progress::hidden(), 0},
  };
  for (const auto& c : cases) {
    panel.shown("Preparing", "", c.progress, {"Stop"}, true);
    EXPECT_EQ(filled(panel), c.blue) << c.progress.part;
  }
  // Busy: a block moves along the grey track, never more than a quarter.
  panel.shown("Preparing", "", Progress::busy(), {"Stop"}, true);
  auto busy = panel.pixels();
  ASSERT_TRUE(busy.ok());
  int track = 0;
  // Counts blue and grey together over the bar's whole width, so the result is 436 wherever the
  // block stands at that moment.
  for (int x = 104; x < 540; ++x) {
    const std::uint32_t pixel = (*busy)[static_cast<std::size_t>(178 * WIDTH + x)];
    if (pixel == 0xFF306EDCu || pixel == 0xFFD2D2D2u) ++track;
  }
  EXPECT_EQ(track, 436);
  // This takes a new picture, in which the block may have moved on, so the test sets a bound and
  // not an exact count.
  EXPECT_LE(filled(panel), 109);
  // The filled quarter starts at the bar's left edge.
  panel.shown("Preparing", "", Progress::fraction(0.25), {"Stop"}, true);
  auto pixels = panel.pixels();
  ASSERT_TRUE(pixels.ok());
  EXPECT_EQ((*pixels)[178 * WIDTH + 104], 0xFF306EDCu);
  // The fill covers 104 up to 104 + 109 = 213, not counting 213 itself, so 212 is its last blue
  // pixel.
  EXPECT_EQ((*pixels)[178 * WIDTH + 212], 0xFF306EDCu);
  EXPECT_NE((*pixels)[178 * WIDTH + 213], 0xFF306EDCu);
  EXPECT_NE((*pixels)[178 * WIDTH + 103], 0xFF306EDCu);
}

// A folder under the temporary folder that HOME points at while a test runs.
struct ChooseTest : PanelTest {
  void SetUp() override {
    PanelTest::SetUp();
    // The skip returns from the base's SetUp but not from this one, so it has to be looked at here
    // before HOME is touched.
    if (IsSkipped()) return;
    // The process id keeps test programs that run at the same time out of each other's folder.
    root = fs::temp_directory_path() / ("qm-choose-" + std::to_string(::getpid()));
    // A run that ended early may have left a folder with the same process id, and its files would
    // change the rows that the tests count on.
    fs::remove_all(root);
    fs::create_directories(root / "sub");
    // The folder sub must exist by now, as opening a file does not create folders. Each stream is
    // a temporary that closes its file at once.
    for (const char* name : {"a.bin", "b.bin", "sub/c.bin"}) std::ofstream(root / name) << "x";
    fs::create_symlink(root / "b.bin", root / "link.bin");
    const char* home = std::getenv("HOME");
    old_home = home ? home : "";
    ::setenv("HOME", root.c_str(), 1);
  }
  void TearDown() override {
    // root stays empty when SetUp was skipped; HOME was not changed then, and there is nothing to
    // remove.
    if (!root.empty()) {
      ::setenv("HOME", old_home.c_str(), 1);
      fs::remove_all(root);
    }
    PanelTest::TearDown();
  }
  // The chooser answers with links resolved, so the expected path is resolved too, which also
  // covers a temporary folder that is itself a link. The file must exist, or canonical throws.
  std::string real(const char* name) { return fs::canonical(root / name).string(); }

  fs::path root;
  std::string old_home;
};

using Paths = std::optional<std::vector<std::string>>;

TEST_F(ChooseTest, CancelledChoosesNothing) {
  Panel panel = play_or_quit();
  // Moves from sub/ to a.bin, so that a file that could be chosen is under the cursor when Escape
  // comes.
  ev::key(SDLK_DOWN, panel.window_id());
  ev::key(SDLK_ESCAPE, panel.window_id());
  EXPECT_EQ(panel.choose("Choose the disc image", "Choose", false, false), std::nullopt);
  auto font = text::Font::open(text::REGULAR_FONT, 13);
  ASSERT_TRUE(font.ok());
  // The events are queued before the chooser is up, so the place of its Cancel button is worked
  // out from its height and titles.
  ev::click(panel.window_id(), button_rects(*font, {"Choose", "Cancel"}, CHOOSING_HEIGHT)[1]);
  EXPECT_EQ(panel.choose("Choose the disc image", "Choose", false, false), std::nullopt);
  ev::window_closed(panel.window_id());
  EXPECT_EQ(panel.choose("Choose the disc image", "Choose", false, false), std::nullopt);
}

TEST_F(ChooseTest, TwoMarkedFilesAreAnsweredInOrder) {
  Panel panel = play_or_quit();
  const std::uint32_t id = panel.window_id();
  // The list: sub/, a.bin, b.bin, link.bin.
  ev::key(SDLK_DOWN, id);
  ev::key(SDLK_DOWN, id);
  // The cursor starts on sub/ and is on b.bin after two Downs. Ctrl+Space marks it, Up goes to
  // a.bin and Insert marks that.
  ev::key(SDLK_SPACE, id, KMOD_LCTRL);
  ev::key(SDLK_UP, id);
  ev::key(SDLK_INSERT, id);
  ev::key(SDLK_RETURN, id);
  // b.bin was marked first but a.bin is answered first: the order is the list's, not that of the
  // marking. The last flag lets several files be chosen, the one before it lets folders be chosen.
  EXPECT_EQ(panel.choose("Choose your saves", "Bring", false, true), (Paths{{real("a.bin"), real("b.bin")}}));
}

TEST_F(ChooseTest, TheOkButtonTakesTheCursorsFileWithItsLinkResolved) {
  Panel panel = play_or_quit();
  const std::uint32_t id = panel.window_id();
  // End goes to link.bin, the last row. The answer is the file it points to, b.bin.
  ev::key(SDLK_END, id);
  auto font = text::Font::open(text::REGULAR_FONT, 13);
  ASSERT_TRUE(font.ok());
  ev::click(id, button_rects(*font, {"Choose", "Cancel"}, CHOOSING_HEIGHT)[0]);
  EXPECT_EQ(panel.choose("Choose the disc image", "Choose", false, false), (Paths{{real("b.bin")}}));
}

TEST_F(ChooseTest, FoldersAreEnteredAndLeft) {
  Panel panel = play_or_quit();
  const std::uint32_t id = panel.window_id();
  // Return enters sub/, Left comes back with the cursor on it, Right enters again.
  ev::key(SDLK_RETURN, id);
  ev::key(SDLK_LEFT, id);
  ev::key(SDLK_RIGHT, id);
  // In sub/ the cursor is on c.bin, so this Return chooses a file, while the first one entered a
  // folder.
  ev::key(SDLK_RETURN, id);
  EXPECT_EQ(panel.choose("Choose the disc image", "Choose", false, false), (Paths{{real("sub/c.bin")}}));
  // With folders choosable, the OK button takes the folder under the cursor.
  auto font = text::Font::open(text::REGULAR_FONT, 13);
  ASSERT_TRUE(font.ok());
  ev::click(id, button_rects(*font, {"Choose", "Cancel"}, CHOOSING_HEIGHT)[0]);
  // The new call starts in HOME again with the cursor on sub/, though the one before ended inside
  // it.
  EXPECT_EQ(panel.choose("Choose your saves", "Choose", true, false), (Paths{{real("sub")}}));
}

TEST_F(ChooseTest, ATypedPathIsTakenAndAMissingOneStays) {
  Panel panel = play_or_quit();
  const std::uint32_t id = panel.window_id();
  ev::typed((root / "sub" / "nothing.bin").string(), id);
  // The path names no file, so Return leaves the chooser open with the text still in the field.
  ev::key(SDLK_RETURN, id);
  // Still there: erase "nothing.bin" and type "c.bin".
  for (int i = 0; i < 11; ++i) ev::key(SDLK_BACKSPACE, id);
  ev::typed("c.bin", id);
  ev::key(SDLK_RETURN, id);
  EXPECT_EQ(panel.choose("Choose the disc image", "Choose", false, false), (Paths{{real("sub/c.bin")}}));
  // A relative path is read from the listed folder.
  ev::typed("link.bin", id);
  ev::key(SDLK_RETURN, id);
  EXPECT_EQ(panel.choose("Choose the disc image", "Choose", false, false), (Paths{{real("b.bin")}}));
}

TEST_F(ChooseTest, ATypedPathThatNamesNoFileSaysSo) {
  // The model needs no window: its methods are called directly and say through their Outcome
  // whether the chooser stays open.
  chooser::Chooser model = chooser::Chooser::at(root, false, false);
  model.type("nothing.bin");
  EXPECT_EQ(model.enter_key(), chooser::Outcome::Stay);
  EXPECT_EQ(model.note, "There is no file at " + (root / "nothing.bin").string());
  // Editing the path takes away the note, which spoke of the path as it was.
  model.erase();
  EXPECT_EQ(model.note, "");
  std::ofstream(root / "\xff.bin") << "x";
  // Putting the cursor on a row replaces the typed text, so the next typing starts a new path
  // instead of adding to what is left of the old one.
  model.put_cursor(0);
  model.type("\xff.bin");
  EXPECT_EQ(model.ok(), chooser::Outcome::Stay);
  // The file exists, but its name is not valid UTF-8, so the note shows a printable form of the
  // path.
  EXPECT_EQ(model.note, text::shown((root / "\xff.bin").string()) + " cannot be chosen: it is not a file");
  model.move(1);
  EXPECT_EQ(model.note, "");
  chooser::Chooser folders = chooser::Chooser::at(root, true, false);
  folders.type("gone");
  EXPECT_EQ(folders.ok(), chooser::Outcome::Stay);
  EXPECT_EQ(folders.note, "There is no file or folder at " + (root / "gone").string());
}

TEST_F(ChooseTest, DoubleClicksEnterFoldersAndChooseFiles) {
  Panel panel = play_or_quit();
  const std::uint32_t id = panel.window_id();
  // Rows are 22 high from the list's top at 79: sub/ first, then c.bin inside.
  const SDL_Rect first{21, 79, 518, 22};
  ev::click(id, first);
  ev::click(id, first, 2);
  // The same place now holds c.bin, because the double click before it entered sub/.
  ev::click(id, first, 2);
  EXPECT_EQ(panel.choose("Choose the disc image", "Choose", false, false), (Paths{{real("sub/c.bin")}}));
}

TEST_F(ChooseTest, APastedPathIsTaken) {
  Panel panel = play_or_quit();
  const std::uint32_t id = panel.window_id();
  ASSERT_EQ(SDL_SetClipboardText((root / "a.bin").c_str()), 0) << SDL_GetError();
  ev::key(SDLK_v, id, KMOD_LCTRL);
  ev::key(SDLK_RETURN, id);
  EXPECT_EQ(panel.choose("Choose the disc image", "Choose", false, false), (Paths{{real("a.bin")}}));
}

TEST_F(ChooseTest, ADroppedFileIsTaken) {
  Panel panel = play_or_quit();
  const std::uint32_t id = panel.window_id();
  // A dropped path that does not exist is not answered.
  ev::drop(SDL_DROPFILE, id, (root / "gone.bin").string());
  ev::drop(SDL_DROPBEGIN, id);
  // With one file wanted, the first of the drop is taken and a.bin is left out.
  ev::drop(SDL_DROPFILE, id, (root / "sub" / "c.bin").string());
  ev::drop(SDL_DROPFILE, id, (root / "a.bin").string());
  ev::drop(SDL_DROPCOMPLETE, id);
  EXPECT_EQ(panel.choose("Choose the disc image", "Choose", false, false), (Paths{{real("sub/c.bin")}}));
  ev::drop(SDL_DROPBEGIN, id);
  ev::drop(SDL_DROPFILE, id, (root / "sub" / "c.bin").string());
  ev::drop(SDL_DROPFILE, id, (root / "a.bin").string());
  ev::drop(SDL_DROPCOMPLETE, id);
  // With several allowed, the files come in the order they were dropped, so c.bin stands before
  // a.bin.
  EXPECT_EQ(panel.choose("Choose your saves", "Bring", false, true),
            (Paths{{real("sub/c.bin"), real("a.bin")}}));
}

TEST_F(ChooseTest, ThePanelsTimeEndsIt) {
  Panel panel = play_or_quit(300ms);
  EXPECT_EQ(panel.choose("Choose the disc image", "Choose", false, false), std::nullopt);
  // The panel is itself again afterwards.
  auto pixels = panel.pixels();
  ASSERT_TRUE(pixels.ok());
  // The chooser's window is higher than the panel's, so this size shows that the panel's own
  // layout is back.
  EXPECT_EQ(pixels->size(), static_cast<std::size_t>(WIDTH * HEIGHT));
}

TEST_F(ChooseTest, NamesThatAreNotTextAreListedButNotChosen) {
  std::ofstream(root / "\xff.bin") << "x";
  chooser::Chooser model = chooser::Chooser::at(root, false, true);
  // sub, a.bin, b.bin, link.bin and the new file: the folder comes first, and the byte 0xff sorts
  // its name last.
  ASSERT_EQ(model.entries.size(), 5u);
  EXPECT_EQ(model.entries[0].name, "sub");
  EXPECT_EQ(model.entries[4].name, "\xff.bin");
  EXPECT_FALSE(model.entries[4].text);
  model.put_cursor(4);
  EXPECT_EQ(model.field, text::shown((root / "\xff.bin").string()));
  model.toggle_mark();
  // Marking is refused without an error; the mark just stays off.
  EXPECT_FALSE(model.marks[4]);
  EXPECT_EQ(model.ok(), chooser::Outcome::Stay);
  EXPECT_EQ(model.answer_for(root / "\xff.bin"), std::nullopt);
  EXPECT_EQ(model.answer_for(root / "sub"), std::nullopt);
  // The same folder is answered once the chooser is made with folders choosable.
  EXPECT_EQ(chooser::Chooser::at(root, true, false).answer_for(root / "sub"), real("sub"));
}

}  // namespace
}  // namespace platform::panel
