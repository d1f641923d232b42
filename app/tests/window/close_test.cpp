// The window's close while its picture's showing never ends (the window
// system starved of processor): the close is served, the showing abandoned.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/src/window/screen.hpp"
#include "engine/platform/src/shell.hpp"
#include "engine/platform/tests/events.hpp"
// Xlib's macros clash with other headers: they come last.
#include <SDL_syswm.h>

#include "engine/platform/tests/x_close.hpp"

namespace quellmoor_vantorel::window {
namespace {

using namespace std::chrono_literals;

// What happened, in order; the showing held until let go.
struct Book {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> order;
  bool held = false, let_go = false, done = false;
  void note(const std::string& what) {
    std::lock_guard lock(mutex);
    order.push_back(what);
    changed.notify_all();
  }
};

// The screens the drawings left behind: never destroyed, and reachable to
// the process's end, so that the leak checker does not count them.
std::vector<std::unique_ptr<Screen>>& left_behind() {
  static auto* kept = new std::vector<std::unique_ptr<Screen>>;
  return *kept;
}

// Draws black pictures on a real screen; left behind at its end, as the
// program leaves its drawing, never destroyed while its showing is held.
class BlackDraw final : public platform::runner::Draw {
 public:
  BlackDraw(std::unique_ptr<Screen> screen, Book& book) : screen_(std::move(screen)), book_(book) {}
  ~BlackDraw() override {
    book_.note("the drawing left");
    left_behind().push_back(std::move(screen_));
  }
  void draw(const platform::runner::DrawArgs&) override { black_picture(*screen_); }
  void handed_over(const engine::scene::Frame&) override {}
  bool ready_for(const platform::runner::Runner&) override { return true; }
  void ending() override {}

 private:
  std::unique_ptr<Screen> screen_;
  Book& book_;
};

class NoControllers final : public platform::runner::Controllers {
 public:
  void read(std::vector<platform::runner::PadInput>&) override {}
  void key(std::uint8_t, std::uint32_t) override {}
  void front(bool) override {}
};

class NoGame final : public platform::runner::Game {
 public:
  bool step(platform::runner::StepArgs) override { return false; }
  bool ready() override { return true; }
  void ending() override {}
};

// Its first picture's showing held for good: the close sent through the X
// server once it is held reaches the window, the loop ends and the drawing
// is left while the showing is still held. A window that waited for the
// showing would hold until the bound lets it go (a minute), out of order.
TEST(WindowClose, ServedWhileAShowingNeverEnds) {
  if (!platform::testing_events::video_up()) GTEST_SKIP() << "no display";
  platform::testing_events::drain();
  // Never destroyed: the presenting thread may still wait on it at the end.
  Book& book = *new Book;
  Display* sender = XOpenDisplay(platform::testing_events::first_display().c_str());
  ASSERT_NE(sender, nullptr);
  ::Window x_window = 0;
  std::thread closer;
  bool no_card = false;
  platform::shell::WindowOptions options;
  options.title = "close test";
  options.width = 320;
  options.height = 240;
  auto ran = platform::shell::run_app(options, [&](SDL_Window* window, std::shared_ptr<platform::asks::WindowAsks>) {
    platform::looping::Parts parts;
    parts.controllers = std::make_unique<NoControllers>();
    parts.game = std::make_unique<NoGame>();
    auto screen = Screen::open(window);
    if (!screen) {
      no_card = true;
      platform::testing_events::window_closed(SDL_GetWindowID(window));
      return parts;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    EXPECT_TRUE(SDL_GetWindowWMInfo(window, &info));
    x_window = info.info.x11.window;
    (*screen)->surface.before_show([&book] {
      std::unique_lock lock(book.mutex);
      if (book.held) return;  // only the first is held
      book.held = true;
      book.order.push_back("showing held");
      book.changed.notify_all();
      book.changed.wait(lock, [&] { return book.let_go; });
      book.order.push_back("showing let go");
    });
    parts.draw = std::make_unique<BlackDraw>(std::move(*screen), book);
    closer = std::thread([&book, sender, &x_window] {
      std::unique_lock lock(book.mutex);
      // The bound against a hang: a window that waits for the showing is
      // let go after a minute, and the order says so.
      if (!book.changed.wait_for(lock, 60s, [&] { return book.held; })) book.order.push_back("never held");
      lock.unlock();
      // Noted before it goes: once sent, the window may end its loop first.
      book.note("close sent");
      platform::testing_events::send_close(sender, x_window);
      lock.lock();
      if (!book.changed.wait_for(lock, 60s, [&] { return book.done; })) book.let_go = true;
      book.changed.notify_all();
    });
    return parts;
  });
  book.note("the loop ended");
  {
    std::lock_guard lock(book.mutex);
    book.done = true;
    book.changed.notify_all();
  }
  if (closer.joinable()) closer.join();
  XCloseDisplay(sender);
  if (no_card) GTEST_SKIP() << "no card";
  ASSERT_TRUE(ran) << ran.error();
  std::lock_guard lock(book.mutex);
  EXPECT_EQ(book.order, (std::vector<std::string>{"showing held", "close sent", "the drawing left", "the loop ended"}));
  EXPECT_FALSE(book.let_go);
}

}  // namespace
}  // namespace quellmoor_vantorel::window
