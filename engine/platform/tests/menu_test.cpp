#include "engine/platform/src/menu.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "engine/core/src/log.hpp"
#include "engine/core/src/threads.hpp"
#include "engine/platform/tests/events.hpp"
#include "testing/src/hang.hpp"


namespace platform::menu {
namespace {

TEST(Menu, AnAlertWithNoDisplayGoesToStandardError) {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  engine::log::Capture capture;
  auto answer = ask("Remove it?", "All of it goes.", {"Keep", "Remove"}, true);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "no display to ask on");
  EXPECT_EQ(capture.lines(), std::vector<std::string>{"[alert] Remove it?: All of it goes. (Keep, Remove)"});
}

TEST(Menu, AnAlertWhoseDisplayCannotBeReachedGoesToStandardError) {
  ::setenv("DISPLAY", ":4711", 1);
  ::unsetenv("WAYLAND_DISPLAY");
  engine::log::Capture capture;
  EXPECT_FALSE(ask("Q", "D", {"OK"}, false).ok());
  EXPECT_EQ(capture.lines(), std::vector<std::string>{"[alert] Q: D (OK)"});
}

// The desktop's alert keeps the lines it is given as they are, so a long
// text is broken into short lines first: every word whole, in order, and no
// line past the column count unless a single word is.
TEST(Menu, AnAlertsTextIsBrokenIntoShortLinesAtItsSpaces) {
  const std::string text =
      "This removes the app and everything it keeps for you on this computer: the game it prepared from your disc, "
      "your saves, your settings and the graphics it compiled.\n\nYour disc image is not touched. "
      "/a/path/that/is/far/longer/than/one/line/of/the/alert/can/hold/whole/in/it.cue ends";
  const std::string broken = alert_lines(text, 40);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= broken.size()) {
    const std::size_t end = std::min(broken.find('\n', start), broken.size());
    lines.push_back(broken.substr(start, end - start));
    start = end + 1;
  }
  for (const std::string& line : lines) EXPECT_LE(text::decode(line).size(), 40u) << line;
  EXPECT_EQ(lines[0], "This removes the app and everything it");
  EXPECT_EQ(lines[1], "keeps for you on this computer: the game");
  // The blank line between the paragraphs stays.
  EXPECT_NE(std::find(lines.begin(), lines.end(), ""), lines.end());
  // Nothing but the breaks changed: every letter is kept, in order.
  const auto letters = [](std::string s) {
    std::erase_if(s, [](char c) { return c == ' ' || c == '\n'; });
    return s;
  };
  EXPECT_EQ(letters(broken), letters(text));
  EXPECT_EQ(lines.back(), "ends");
  // Code points count, not bytes: 40 accented letters fit.
  const std::string accented = "\u00e9\u00e9\u00e9\u00e9\u00e9 \u00e9\u00e9\u00e9";
  EXPECT_EQ(alert_lines(accented, 9), accented);
  EXPECT_EQ(alert_lines("short", 40), "short");
}

TEST(Menu, NamingTheAppNamesTheProcess) {
  engine::threads::start("namer", [] {
    name_app();
    EXPECT_EQ(engine::threads::name_of_this(), "Quellmoor Tavik");
  }).join();
}

namespace ev = platform::testing_events;

// The menu's rows as short words: "-" a separator, "Quit" the Quit item,
// otherwise the title with "*" for an item of the application.
std::vector<std::string> rows(const AppMenu& menu) {
  std::vector<std::string> out;
  for (const Item& item : menu.items) {
    if (item.separator) {
      out.push_back("-");
    } else if (item.quit) {
      out.push_back("Quit");
    } else {
      out.push_back(item.title + (item.tag == APP_ITEM_TAG ? "*" : ""));
    }
  }
  return out;
}

AppMenu menu_of(const std::vector<std::string>& words) {
  AppMenu menu;
  for (const std::string& word : words) {
    if (word == "-") {
      menu.items.push_back(Item::separator_line());
    } else if (word == "Quit") {
      menu.items.push_back(AppMenu::standard().items[0]);
    } else {
      Item item;
      item.title = word.substr(0, word.size() - (word.back() == '*' ? 1 : 0));
      item.tag = word.back() == '*' ? APP_ITEM_TAG : 0;
      item.action = [] {};
      menu.items.push_back(item);
    }
  }
  return menu;
}

TEST(Menu, ItemsArePlacedAboveOneSeparatorAboveQuit) {
  struct Case {
    std::vector<std::string> before;
    std::vector<std::string> added;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {{"Quit"}, {"Uninstall", "Bring"}, {"Uninstall*", "Bring*", "-", "Quit"}},
      {{"About"}, {"Uninstall"}, {"About", "Uninstall*", "-"}},
      {{}, {"Uninstall", "Bring"}, {"Uninstall*", "Bring*", "-"}},
      {{"About", "-", "Quit"}, {"Uninstall"}, {"About", "-", "Uninstall*", "-", "Quit"}},
      {{"Mine*", "Quit"}, {"Uninstall"}, {"Mine*", "Uninstall*", "-", "Quit"}},
      {{"Mine*", "-", "Quit", "Hide"}, {"Uninstall"}, {"Mine*", "Uninstall*", "-", "Quit", "Hide"}},
  };
  for (const Case& c : cases) {
    AppMenu menu = menu_of(c.before);
    for (const std::string& title : c.added) menu.place(title, [] {});
    EXPECT_EQ(rows(menu), c.after) << ::testing::PrintToString(c.before);
  }
}

TEST(Menu, TheStandardMenuHoldsQuitThatEndsTheApplication) {
  AppMenu menu = AppMenu::standard();
  EXPECT_EQ(rows(menu), std::vector<std::string>{"Quit"});
  EXPECT_EQ(menu.items[0].title, "Quit Quellmoor Tavik Vantorel");
  EXPECT_EQ(menu.quit_index(), std::optional<std::size_t>(0));
  EXPECT_EQ(menu_of({"About"}).quit_index(), std::nullopt);
}

TEST(Menu, TheAppMenuIsChangedOnTheMainThreadOnly) {
  const std::size_t before = app_menu().items.size();
  engine::Status off = engine::Status{};
  engine::threads::start("menu changer", [&] { off = add_to_app_menu("Elsewhere", [] {}); }).join();
  ASSERT_FALSE(off.ok());
  EXPECT_EQ(off.error(), "the app menu is changed on the main thread");
  EXPECT_EQ(app_menu().items.size(), before);
  EXPECT_TRUE(on_main_thread());
  ASSERT_TRUE(add_to_app_menu("Here", [] {}).ok());
  EXPECT_EQ(app_menu().items.size(), before + 2);
  app_menu() = AppMenu::standard();
}

TEST(Menu, UrlsOfPaths) {
  auto bad = url("/tmp/disc\xff.bin");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "a path that is not text");
  EXPECT_EQ(*url("/no/such/a b%.bin"), "file:///no/such/a%20b%25.bin");
  EXPECT_EQ(*url("/no/such/\xc3\xa9"), "file:///no/such/%C3%A9");
  EXPECT_EQ(*url("/"), "file:///");
  EXPECT_EQ(*url("/tmp"), "file:///tmp/");
}

// A window of ours for the pop-up to open over, away from the pointer.
struct PopUpTest : ::testing::Test {
  void SetUp() override {
    if (!ev::video_up()) GTEST_SKIP() << "no display";
    host = SDL_CreateWindow("host", 0, 0, 320, 200, 0);
    ASSERT_NE(host, nullptr) << SDL_GetError();
    ev::drain();
    menu = AppMenu::standard();
    menu.place("Uninstall", [this] { ++uninstalls; });
    menu.place("Bring", [this] { ++brings; });
  }
  void TearDown() override {
    if (host) SDL_DestroyWindow(host);
    ev::drain();
  }
  std::optional<std::size_t> run(const std::function<void(PopUp&)>& push) {
    auto pop = PopUp::open(host, menu);
    EXPECT_TRUE(pop.ok());
    if (!pop.ok()) return std::nullopt;
    push(*pop);
    return pop->run();
  }

  SDL_Window* host = nullptr;
  AppMenu menu;
  int uninstalls = 0, brings = 0;
};

TEST_F(PopUpTest, KeysChooseAnItemOnce) {
  auto chosen = run([](PopUp&) {
    ev::key(SDLK_DOWN);
    ev::key(SDLK_DOWN);
    ev::key(SDLK_RETURN);
  });
  EXPECT_EQ(chosen, std::optional<std::size_t>(1));
  EXPECT_EQ(brings, 1);
  EXPECT_EQ(uninstalls, 0);
}

TEST_F(PopUpTest, UpFromNothingReachesQuitAndArrowsSkipTheSeparator) {
  // Up: Quit; Up: over the separator to Bring.
  auto chosen = run([](PopUp&) {
    ev::key(SDLK_UP);
    ev::key(SDLK_UP);
    ev::key(SDLK_RETURN);
  });
  EXPECT_EQ(chosen, std::optional<std::size_t>(1));
  EXPECT_EQ(brings, 1);
  EXPECT_FALSE(ev::quit_waiting());
}

TEST_F(PopUpTest, AClickChoosesAnItemOnce) {
  auto chosen = run([](PopUp& pop) { ev::click(pop.window_id(), pop.row_rect(0)); });
  EXPECT_EQ(chosen, std::optional<std::size_t>(0));
  EXPECT_EQ(uninstalls, 1);
  EXPECT_EQ(brings, 0);
}

TEST_F(PopUpTest, EscapeAndAClickElsewhereChooseNothing) {
  EXPECT_EQ(run([](PopUp&) {
              ev::key(SDLK_DOWN);
              ev::key(SDLK_ESCAPE);
              ev::key(SDLK_RETURN);
            }),
            std::nullopt);
  ev::drain();
  EXPECT_EQ(run([this](PopUp&) {
              ev::key(SDLK_DOWN);
              ev::mouse(SDL_MOUSEBUTTONDOWN, SDL_GetWindowID(host), 300, 190);
              ev::key(SDLK_RETURN);
            }),
            std::nullopt);
  // A click on the separator keeps the pop-up open.
  EXPECT_EQ(run([](PopUp& pop) {
              ev::click(pop.window_id(), pop.row_rect(2));
              ev::key(SDLK_ESCAPE);
            }),
            std::nullopt);
  EXPECT_EQ(uninstalls + brings, 0);
}

TEST_F(PopUpTest, QuitEndsTheEventLoop) {
  EXPECT_FALSE(ev::quit_waiting());
  auto chosen = run([](PopUp& pop) { ev::click(pop.window_id(), pop.row_rect(3)); });
  EXPECT_EQ(chosen, std::optional<std::size_t>(3));
  EXPECT_TRUE(ev::quit_waiting());
}

TEST_F(PopUpTest, TheMenuKeyOpensTheApplicationMenu) {
  int chosen = 0;
  app_menu() = AppMenu::standard();
  ASSERT_TRUE(add_to_app_menu("Uninstall", [&] { ++chosen; }).ok());
  SDL_Event f10{};
  f10.type = SDL_KEYDOWN;
  f10.key.windowID = SDL_GetWindowID(host);
  f10.key.keysym.sym = SDLK_F10;
  ev::key(SDLK_DOWN);
  ev::key(SDLK_RETURN);
  EXPECT_TRUE(handle(f10));
  EXPECT_EQ(chosen, 1);
  SDL_Event other = f10;
  other.key.keysym.sym = SDLK_F9;
  EXPECT_FALSE(handle(other));
  app_menu() = AppMenu::standard();
}


}  // namespace
}  // namespace platform::menu

// Xlib's macros (None, Bool, Status) clash with other headers: it comes last.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "engine/platform/tests/x_close.hpp"

namespace platform::menu {
namespace {

namespace ev = platform::testing_events;

// ---- The alert's keys, sent as the X server's own events ----

bool gone(Display* display, Window window, const std::string& title, std::chrono::milliseconds within) {
  const auto until = std::chrono::steady_clock::now() + within;
  while (std::chrono::steady_clock::now() < until) {
    if (ev::window_named(display, title, std::chrono::milliseconds(1)) != window) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// A window still standing is found by a look however short its time: the
// alert's tests look for it 1 ms to tell it gone, and a thread that runs
// late (a busy machine) must not take it for gone without looking.
TEST(Menu, AWindowStandingIsFoundByALookOfNoTime) {
  if (!ev::video_up()) GTEST_SKIP() << "no display";
  Display* display = XOpenDisplay(ev::first_display().c_str());
  if (!display) GTEST_SKIP() << "the display takes no second client";
  const std::string title = "standing for a look";
  SDL_Window* window = SDL_CreateWindow(title.c_str(), 0, 0, 64, 64, SDL_WINDOW_SHOWN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  const Window found = ev::window_named(display, title, ::testing::hang::BOUND);
  EXPECT_NE(found, 0u);
  EXPECT_EQ(ev::window_named(display, title, std::chrono::milliseconds(0)), found);
  SDL_DestroyWindow(window);
  ev::drain();
  XCloseDisplay(display);
}

// Escape answers an alert as its close button does; Return presses the
// default. The X server's own key events, sent to the alert's window.
TEST(Menu, EscapeAnswersAnAlertAsItsCloseButtonDoesAndReturnItsDefault) {
  if (!ev::video_up()) GTEST_SKIP() << "no display";
  // Windows may go while they are looked at: the server's BadWindow is no failure.
  const auto before = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  struct Back {
    decltype(before) handler;
    ~Back() { XSetErrorHandler(handler); }
  } back{before};
  enum class Way { escape, close, enter };
  Display* display = XOpenDisplay(ev::first_display().c_str());
  if (!display) GTEST_SKIP() << "the display takes no second client";
  for (const Way way : {Way::close, Way::escape, Way::enter}) {
    const std::string title = fmt::format("Remove it? ({})", static_cast<int>(way));
    bool answered = false;
    std::atomic<bool> returned{false};
    std::thread player([&] {
      if (const Window box = ev::window_named(display, title, ::testing::hang::BOUND, &returned)) {
        if (way == Way::close) ev::send_close(display, box);
        if (way == Way::escape) ev::send_key(display, box, XK_Escape);
        if (way == Way::enter) ev::send_key(display, box, XK_Return);
        answered = gone(display, box, title, ::testing::hang::BOUND);
      }
      // Unanswered, the alert is closed until it has gone, so the test ends.
      while (!returned)
        if (const Window box = ev::window_named(display, title, std::chrono::milliseconds(100), &returned))
          ev::send_close(display, box);
    });
    auto answer = ask(title, "All of it goes.", {"Keep", "Remove", "Show"}, true);
    returned = true;
    player.join();
    // An X server without its core fonts shows no alert at all.
    if (!answer.ok()) {
      XCloseDisplay(display);
      GTEST_SKIP() << "the alert could not be shown: " << SDL_GetError();
    }
    EXPECT_TRUE(answered) << static_cast<int>(way);
    EXPECT_EQ(*answer, 0u) << static_cast<int>(way);
  }
  XCloseDisplay(display);
}

}  // namespace
}  // namespace platform::menu
