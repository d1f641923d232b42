#include "engine/platform/src/shell.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/src/log.hpp"
#include "engine/platform/tests/events.hpp"

namespace platform::shell {
namespace {

using namespace std::chrono_literals;
namespace ev = platform::testing_events;

struct Seen {
  std::vector<std::pair<std::uint8_t, std::uint32_t>> keys;
  std::vector<bool> fronts;
  int steps = 0;
  int draws = 0;
  std::vector<std::string> ends;  // the parts' ends, asked and run, in order
};

class FakeControllers final : public runner::Controllers {
 public:
  explicit FakeControllers(Seen& s) : seen(s) {}
  void read(std::vector<runner::PadInput>&) override {}
  void key(std::uint8_t action, std::uint32_t code) override { seen.keys.emplace_back(action, code); }
  void front(bool f) override { seen.fronts.push_back(f); }
  ~FakeControllers() override { seen.ends.push_back("controllers gone"); }
  Seen& seen;
};

class FakeGame final : public runner::Game {
 public:
  FakeGame(Seen& s, std::function<void(int)> at_step) : seen(s), at(std::move(at_step)) {}
  bool step(runner::StepArgs) override {
    seen.steps += 1;
    if (at) at(seen.steps);
    return false;
  }
  bool ready() override { return true; }
  void ending() override { seen.ends.push_back("game asked"); }
  ~FakeGame() override { seen.ends.push_back("game gone"); }
  Seen& seen;
  std::function<void(int)> at;
};

class FakeDraw final : public runner::Draw {
 public:
  explicit FakeDraw(Seen& s) : seen(s) {}
  void draw(const runner::DrawArgs&) override { seen.draws += 1; }
  void handed_over(const engine::scene::Frame&) override {}
  bool ready_for(const runner::Runner&) override { return true; }
  void ending() override { seen.ends.push_back("drawing asked"); }
  ~FakeDraw() override { seen.ends.push_back("drawing gone"); }
  Seen& seen;
};

Parts fake_parts(Seen& seen, std::function<void(int)> at_step = {}) {
  Parts parts;
  parts.controllers = std::make_unique<FakeControllers>(seen);
  parts.game = std::make_unique<FakeGame>(seen, std::move(at_step));
  parts.draw = std::make_unique<FakeDraw>(seen);
  return parts;
}

WindowOptions small(std::optional<std::chrono::nanoseconds> close_after = std::nullopt) {
  WindowOptions o;
  o.title = "shell test";
  o.width = 320;
  o.height = 240;
  o.close_after = close_after;
  return o;
}

class Shell : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ev::video_up()) GTEST_SKIP() << "no display";
    ev::drain();
  }
};

// On the window's own clock, each step 50 ms later: the window closes at
// the first wait at or past 200 ms, however fast the machine runs.
TEST_F(Shell, ClosesByItselfAfterCloseAfterAndSucceeds) {
  timer::SimulatedClock clock;
  Seen seen;
  bool opened = false;
  auto ran = run_app(
      small(200ms),
      [&](SDL_Window* w, std::shared_ptr<asks::WindowAsks> asks) {
        opened = true;
        EXPECT_NE(w, nullptr);
        EXPECT_GT(asks->scale, 0.0);
        return fake_parts(seen, [&](int) { clock.at += 50ms; });
      },
      {}, &clock);
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_TRUE(opened);
  EXPECT_GT(seen.steps, 0);
  EXPECT_GE(clock.at, timer::Instant(200ms)) << "closed before its time";
  EXPECT_GT(seen.draws, 0);
  ASSERT_FALSE(seen.fronts.empty());
}

// At the close every part is asked to end before any part goes, so that
// their ends overlap; then the drawing goes, the game and the controllers.
TEST_F(Shell, TheCloseAsksEveryPartToEndBeforeAnyGoes) {
  Seen seen;
  auto ran = run_app(small(10s), [&](SDL_Window* w, std::shared_ptr<asks::WindowAsks>) {
    ev::window_closed(SDL_GetWindowID(w));
    return fake_parts(seen);
  });
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(seen.ends, (std::vector<std::string>{"drawing asked", "game asked", "drawing gone", "game gone",
                                                 "controllers gone"}));
}

TEST_F(Shell, KeysReachTheControllersButTheFullScreenKeysDoNot) {
  Seen seen;
  std::uint32_t id = 0;
  auto ran = run_app(small(), [&](SDL_Window* w, std::shared_ptr<asks::WindowAsks>) {
    id = SDL_GetWindowID(w);
    ev::key(SDLK_f, id);                 // F alone reaches the controllers
    ev::key(SDLK_f, id, KMOD_LCTRL);     // Ctrl+F toggles full screen
    ev::key(SDLK_RETURN, id, KMOD_LALT);  // so does Alt+Return
    SDL_Event held{};
    held.type = SDL_KEYDOWN;
    held.key.windowID = id;
    held.key.keysym.scancode = SDL_SCANCODE_Z;
    held.key.repeat = 1;
    SDL_PushEvent(&held);  // a held key's repeat is another press
    SDL_Event lost{};
    lost.type = SDL_WINDOWEVENT;
    lost.window.windowID = id;
    lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&lost);
    ev::quit();
    return fake_parts(seen);
  });
  ASSERT_TRUE(ran) << ran.error();
  // Other programs' windows on the shared test display may take the focus
  // too, so the releases of all keys are counted apart.
  std::vector<std::pair<std::uint8_t, std::uint32_t>> keys;
  bool all_released = false;
  for (const auto& k : seen.keys) {
    if (k.first == 2) {
      all_released = true;
    } else {
      keys.push_back(k);
    }
  }
  const std::vector<std::pair<std::uint8_t, std::uint32_t>> want{
      {0, SDL_SCANCODE_F}, {1, SDL_SCANCODE_F}, {1, SDL_SCANCODE_F}, {1, SDL_SCANCODE_RETURN}, {0, SDL_SCANCODE_Z}};
  EXPECT_EQ(keys, want);
  EXPECT_TRUE(all_released);
  ev::drain();
}

// A refresh behind its time takes several steps, so the quit asked in step 3
// may see more steps in the same refresh; what it ends is the next refresh.
TEST_F(Shell, TheGamesQuitEndsTheLoopAtTheNextWait) {
  Seen seen;
  std::shared_ptr<asks::WindowAsks> kept;
  int draws_before_quit = -1;
  auto ran = run_app(small(10s), [&](SDL_Window*, std::shared_ptr<asks::WindowAsks> asks) {
    kept = asks;
    return fake_parts(seen, [&](int step) {
      if (step == 3) {
        kept->quit = true;
        draws_before_quit = seen.draws;
      }
    });
  });
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_GE(seen.steps, 3);
  ASSERT_GE(draws_before_quit, 0) << "step 3 never ran";
  EXPECT_EQ(seen.draws, draws_before_quit + 1) << "a refresh ran after the quit's";
}

TEST_F(Shell, TheCloseButtonEndsTheLoop) {
  Seen seen;
  auto ran = run_app(small(10s), [&](SDL_Window* w, std::shared_ptr<asks::WindowAsks>) {
    ev::window_closed(SDL_GetWindowID(w));
    return fake_parts(seen);
  });
  ASSERT_TRUE(ran) << ran.error();
}

TEST_F(Shell, TheStartCallbacksAnswers) {
  bool opened = false;
  const Opening never = [&](SDL_Window*, std::shared_ptr<asks::WindowAsks>) {
    opened = true;
    Seen* none = nullptr;
    return fake_parts(*none);
  };
  EXPECT_TRUE(run_app(small(), never, [] { return StartAnswer{Quit{}}; }));
  auto failed = run_app(small(), never, [] { return StartAnswer{Failed{"the panel went"}}; });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "the panel went");
  EXPECT_FALSE(opened);

  Seen seen;
  std::string title;
  std::optional<std::uint32_t> rate;
  auto ran = run_app(small(), never, [&] {
    WindowOptions o = small(100ms);
    o.title = "from the start";
    o.frame_rate = 30;
    return StartAnswer{Open{o, [&](SDL_Window* w, std::shared_ptr<asks::WindowAsks> asks) {
                              title = SDL_GetWindowTitle(w);
                              rate = asks->frame_rate;
                              return fake_parts(seen);
                            }}};
  });
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(title, "from the start");
  EXPECT_EQ(rate, 30u);
}

TEST_F(Shell, FullScreenOpeningAndAsks) {
  Seen seen;
  WindowOptions o = small();
  o.full_screen = true;
  std::shared_ptr<asks::WindowAsks> kept;
  SDL_Window* window = nullptr;
  bool hidden_before = false;
  // The ask is taken at the wait after its refresh, however many steps a
  // late refresh takes: it is looked at in the first step of a later one.
  std::optional<int> asked_at_draws;
  std::optional<bool> full_screen_after;
  auto ran = run_app(o, [&](SDL_Window* w, std::shared_ptr<asks::WindowAsks> asks) {
    kept = asks;
    window = w;
    hidden_before = (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    return fake_parts(seen, [&](int step) {
      if (step == 2) {
        kept->full_screen_ask = false;
        asked_at_draws = seen.draws;
      } else if (asked_at_draws && seen.draws > *asked_at_draws && !full_screen_after) {
        full_screen_after = kept->full_screen_now;
        kept->quit = true;
      }
    });
  });
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_TRUE(hidden_before);
  ASSERT_TRUE(full_screen_after) << "no refresh after the ask's";
  EXPECT_FALSE(*full_screen_after);
}

TEST_F(Shell, AClickOnTheUnfocusedWindowFocusesIt) {
  // The focus belongs to the whole display: when the suite's programs share
  // one, their windows take it from this test at any moment. It runs only
  // on a display of its own:
  //   QM_OWN_DISPLAY=1 xvfb-run -a tests/test_engine_platform_shell
  if (!std::getenv("QM_OWN_DISPLAY")) GTEST_SKIP() << "needs a display of its own (QM_OWN_DISPLAY=1)";
  Seen seen;
  SDL_Window* other = nullptr;
  std::uint32_t id = 0;
  // 0: the window has its first focus, another window takes it; 1: it went,
  // a click; 2: it came back.
  int phase = 0;
  int waited = 0;
  bool back = false;
  auto ran = run_app(small(30s), [&](SDL_Window* w, std::shared_ptr<asks::WindowAsks> asks) {
    id = SDL_GetWindowID(w);
    return fake_parts(seen, [&, asks](int) {
      const bool in_front = !seen.fronts.empty() && seen.fronts.back();
      if (phase == 0) {
        if (!in_front) return;
        other = SDL_CreateWindow("another program", 0, 0, 64, 64, SDL_WINDOW_SHOWN);
        ASSERT_NE(other, nullptr);
        SDL_SetWindowInputFocus(other);
        phase = 1;
      } else if (phase == 1) {
        if (in_front) {
          if (++waited % 30 == 0) SDL_SetWindowInputFocus(other);
          return;
        }
        ev::mouse(SDL_MOUSEBUTTONDOWN, id, 10, 10);
        ev::mouse(SDL_MOUSEBUTTONUP, id, 10, 10);
        phase = 2;
        waited = 0;
      } else if (phase == 2) {
        if (in_front) {
          back = true;
          asks->quit = true;
        } else if (++waited % 30 == 0) {
          // Other tests' windows on the same display may take the focus
          // between the click and its answer: click again.
          ev::mouse(SDL_MOUSEBUTTONDOWN, id, 10, 10);
          ev::mouse(SDL_MOUSEBUTTONUP, id, 10, 10);
        }
      }
    });
  });
  if (other) SDL_DestroyWindow(other);
  ev::drain();
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_TRUE(back) << "the click did not bring the focus back";
}

TEST_F(Shell, AHiddenWindowIsOffTheScreenForTheSound) {
  Seen seen;
  bool before = true, hidden = false, shown_again = false;
  auto ran = run_app(small(60s), [&](SDL_Window* w, std::shared_ptr<asks::WindowAsks> asks) {
    // Several steps may run in one pass of the loop: each phase waits for
    // the flag the loop sets; one never set is ended by the window's own
    // time, a bound only against a hang.
    return fake_parts(seen, [&, w, asks, phase = 0](int) mutable {
      const bool off = asks->off_screen->load();
      if (phase == 0) {
        before = off;
        SDL_HideWindow(w);
        phase = 1;
      } else if (phase == 1 && off) {
        hidden = true;
        SDL_ShowWindow(w);
        phase = 2;
      } else if (phase == 2 && !off) {
        shown_again = true;
        asks->quit = true;
      }
    });
  });
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_FALSE(before);
  EXPECT_TRUE(hidden);
  EXPECT_TRUE(shown_again);
}

TEST(ShellRates, PreferredRateTable) {
  struct Case {
    std::optional<std::uint32_t> asked;
    std::optional<double> screen;
    std::optional<double> preferred;
    std::optional<std::string> line;
  };
  const Case cases[] = {
      {std::nullopt, 120.0, 120.0, "120 pictures a second (the screen's own rate)"},
      {60, 120.0, 60.0, "60 pictures a second (at most 60 asked)"},
      {240, 120.0, 120.0, "120 pictures a second (at most 240 asked)"},
      {50, std::nullopt, 50.0, "50 pictures a second (at most 50 asked)"},
      {std::nullopt, 59.94, 59.94, "59.94 pictures a second (the screen's own rate)"},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(preferred_rate(c.asked, c.screen), c.preferred);
    EXPECT_EQ(rate_line(c.asked, c.screen), c.line);
  }
}

TEST(ShellWatch, ChangesReportedAtTheirEndOrAfterThreeSeconds) {
  engine::log::Capture capture;
  FullScreenWatch watch;
  EXPECT_FALSE(watch.pending(0s, false));
  watch.will_change(1s);
  EXPECT_TRUE(watch.pending(3999ms, false));  // no end yet: pending up to 3 s
  EXPECT_FALSE(watch.pending(4s, true));
  EXPECT_TRUE(capture.contains("[window] the system's change of full screen: 3.000 s, the window not said off the screen in it"));

  watch.will_change(10s);
  watch.did_change(10500ms);
  EXPECT_TRUE(watch.pending(10700ms, false));  // ended, hidden, under 0.25 s
  EXPECT_FALSE(watch.pending(10750ms, false));
  EXPECT_TRUE(capture.contains("0.750 s, the window not said off the screen in it (not shown at its end: off the screen from here)"));

  watch.did_change(11s);  // an end with no start is nothing
  EXPECT_FALSE(watch.pending(11s, false));
}

}  // namespace
}  // namespace platform::shell

namespace platform::shell {
namespace {

TEST_F(Shell, SideBarsWidenTheWindowOnTheWideScreen) {
  SDL_Rect screen{};
  ASSERT_EQ(SDL_GetDisplayBounds(0, &screen), 0);
  if (screen.w != 1280 || screen.h != 720) GTEST_SKIP() << "wants the 1280 x 720 test screen";
  engine::log::Capture capture;
  Seen seen;
  WindowOptions o = small(200ms);
  o.width = 896;
  o.height = 672;
  o.side_bars = true;
  std::optional<asks::Picture> picture;
  auto ran = run_app(o, [&](SDL_Window*, std::shared_ptr<asks::WindowAsks> asks) {
    picture = asks->picture;
    return fake_parts(seen);
  });
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_TRUE(capture.contains("[window] 300 points wider for the side bars: 1196 x 672 points"));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->picture_width, 896u);
}

}  // namespace
}  // namespace platform::shell

namespace platform::shell {
namespace {

TEST_F(Shell, ThePointerHidesTwoSecondsAfterItLastMovedAndComesBack) {
  timer::SimulatedClock clock;
  Seen seen;
  std::vector<int> shown;  // the pointer's state at each step
  std::shared_ptr<asks::WindowAsks> kept;
  std::uint32_t id = 0;
  auto ran = run_app(
      small(),
      [&](SDL_Window* w, std::shared_ptr<asks::WindowAsks> asks) {
        kept = asks;
        id = SDL_GetWindowID(w);
        return fake_parts(seen, [&](int step) {
          shown.push_back(SDL_ShowCursor(SDL_QUERY));
          clock.at += std::chrono::seconds(1);  // each step a second later
          if (step == 5) {
            SDL_Event moved{};
            moved.type = SDL_MOUSEMOTION;
            moved.motion.windowID = id;
            SDL_PushEvent(&moved);
          }
          if (step == 7) kept->quit = true;
        });
      },
      {}, &clock);
  ASSERT_TRUE(ran) << ran.error();
  ASSERT_EQ(shown.size(), 7u);
  EXPECT_EQ(shown[1], SDL_ENABLE);   // one second in
  EXPECT_EQ(shown[3], SDL_DISABLE);  // three seconds in
  EXPECT_EQ(shown[5], SDL_ENABLE);   // moved
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);  // given back at the end
}

}  // namespace
}  // namespace platform::shell
