/*
 * Runs the application's window on SDL: opens it, passes its events on, drives the game and the
 * drawing by a timed beat, and takes it down in a fixed order. run_app lets begin settle the
 * start's answer and open the window, then alternates about_to_wait, which carries out the asks
 * and ticks the beat, with a wait for SDL events. The opening's parts and the loop share one
 * WindowAsks object: the loop reads wishes from it and writes back the scale, the screen's rate
 * and the full-screen state. An event or a tick may end the window, so `open` is tested again
 * after each.
 */
#include "engine/platform/src/shell.hpp"

#include <SDL_vulkan.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/src/log.hpp"
#include "engine/platform/src/menu.hpp"
#include "engine/platform/src/x_errors.hpp"

namespace platform::shell {
namespace {

using namespace std::chrono_literals;
using timer::Instant;

// The pointer hides after this long without movement.
constexpr auto POINTER_IDLE = 2s;
// A full-screen change with no end seen is reported after this long.
constexpr auto WATCH_LIMIT = 3s;
// Once a change's end is seen, a window still not visible counts as changing for this much longer.
constexpr auto WATCH_SETTLE = 250ms;

// At most three decimals, without needless zeros: 59.94 goes from "59.940" to "59.94", and 60 from
// "60.000" to "60". The point stops the loop, so the zero of 60 itself stays.
std::string plain_number(double value) {
  std::string text = fmt::format("{:.3f}", value);
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

// The side bars' view of an SDL window. SDL tells no live resize: a resize
// with the primary button held counts as one.
class BarsOn final : public asks::BarsWindow {
 public:
  explicit BarsOn(SDL_Window* w) : window_(w) {}
  // The global state covers the whole desktop, so a press on the window's frame, outside its
  // contents, counts too.
  bool mouse_held() override { return (SDL_GetGlobalMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0; }
  bool live_resize() override { return mouse_held(); }
  std::vector<asks::ScreenFrame> screens() override {
    std::vector<asks::ScreenFrame> frames;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
      SDL_Rect r{};
      // A display whose bounds can't be read is left out, so an index in this list need not be
      // SDL's display number.
      if (SDL_GetDisplayBounds(i, &r) == 0) frames.push_back({double(r.x), double(r.y), double(r.w), double(r.h), 0});
    }
    return frames;
  }
  asks::ScreenFrame frame() override {
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    SDL_GetWindowSize(window_, &w, &h);
    return {double(x), double(y), double(w), double(h), 0};
  }
  void resize(double width, double height) override {
    SDL_SetWindowSize(window_, static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)));
  }
  void move(double x, double y) override {
    SDL_SetWindowPosition(window_, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
  }

 private:
  SDL_Window* window_;
};

// Size and position in pixels, though SDL tells the position in window units: 1120 pixels across
// 560 units make the scale 2, and x 100 becomes 200. With a zero width the scale is 1, which
// avoids dividing by zero.
asks::Geometry geometry_of(SDL_Window* window) {
  int w = 0, h = 0, pw = 0, ph = 0, x = 0, y = 0;
  SDL_GetWindowSize(window, &w, &h);
  SDL_GetWindowSizeInPixels(window, &pw, &ph);
  SDL_GetWindowPosition(window, &x, &y);
  const double scale = w > 0 && pw > 0 ? static_cast<double>(pw) / w : 1.0;
  return {static_cast<std::uint32_t>(std::max(pw, 0)), static_cast<std::uint32_t>(std::max(ph, 0)), scale,
          static_cast<std::int32_t>(std::lround(x * scale)), static_cast<std::int32_t>(std::lround(y * scale))};
}

// One open window and what the loop keeps beside it.
struct OpenWindow {
  SDL_Window* window = nullptr;
  // The screen's rate as last read, none when unknown; check_rate compares against it.
  std::optional<double> rate;
  Instant base{0};
  std::optional<Instant> close_at;
  timer::Beat beat;
  looping::Looping looping;
  FullScreenWatch watch;
  asks::BarsBook side;
  bool visible = true;

  ~OpenWindow() {
    // The window leaves the screen at once; its objects go before the window
    // they draw into (the drawing's may still wait for the work in hand).
    if (window) {
      SDL_HideWindow(window);
      SDL_PumpEvents();
    }
    // Every part is asked to end first, so that their waits overlap.
    if (looping.draw) looping.draw->ending();
    if (looping.game) looping.game->ending();
    looping.draw.reset();
    looping.game.reset();
    looping.controllers.reset();
    if (window) SDL_DestroyWindow(window);
  }
};

// The loop's state and its event handlers. `open` is null before the window opens and after end();
// apart from begin, end and on_event, the methods use it untested and may be called only while it
// is set.
struct WindowApp {
  std::unique_ptr<OpenWindow> open;
  WindowOptions options;
  std::optional<std::string> error;
  Instant last_mouse{0};
  std::shared_ptr<asks::WindowAsks> asks;
  Opening opening;
  Start start;
  bool front = false;
  bool pointer_hidden = false;
  // Empty at first, which differs from both true and false, so the first wait tells the
  // controllers where they stand even when `front` never changed.
  std::optional<bool> front_told;
  bool ended = false;
  timer::Clock& clock;

  explicit WindowApp(timer::Clock& c) : clock(c) {}

  // Destroys the window and its parts on the spot. References into *open are dead afterwards, so a
  // caller must return or test `open` before using them.
  void end() {
    open.reset();
    ended = true;
  }

  void set_rate() {
    auto& o = *open;
    o.rate = screen_rate(o.window);
    asks->screen_hz = o.rate ? static_cast<std::uint32_t>(std::lround(*o.rate)) : 0;
    const auto preferred = preferred_rate(asks->frame_rate, o.rate);
    if (!preferred) return;
    // The new beat keeps the old one's due time, so a change of rate doesn't move the tick already
    // awaited.
    const auto next = o.beat.next;
    o.beat = timer::Beat::at_rate(preferred);
    o.beat.next = next;
    // The line is none only when preferred_rate is none, and that case has returned above.
    engine::log::write("window", *rate_line(asks->frame_rate, o.rate));
  }

  void check_rate() {
    const auto now_rate = screen_rate(open->window);
    if ((!now_rate && open->rate) || (now_rate && now_rate != open->rate)) set_rate();
  }

  void switch_full_screen(bool on) {
    auto& o = *open;
    o.watch.will_change(clock.now());
    SDL_SetWindowFullscreen(o.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  }

  bool full_screen_now() const {
    // This SDL flag is made of more than one bit, one of them shared with plain full screen, so
    // the whole mask is compared instead of testing for non-zero.
    return (SDL_GetWindowFlags(open->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
  }

  void open_window() {
    // On Linux only the main thread's id equals the process's id.
    if (::gettid() != ::getpid()) {
      error = "the window opens on the main thread";
      return;
    }
    // A window about to change its shape is made hidden and shown once the change has been asked
    // for.
    const bool hidden = options.full_screen || options.side_bars;
    const Uint32 flags = SDL_WINDOW_VULKAN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                         (hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    const int w = std::max(1, static_cast<int>(std::lround(options.width)));
    const int h = std::max(1, static_cast<int>(std::lround(options.height)));
    SDL_Window* window =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window) {
      // Without a Vulkan driver the window still opens: the game steps and
      // its drawing object says why nothing is drawn.
      window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                flags & ~static_cast<Uint32>(SDL_WINDOW_VULKAN));
    }
    if (!window) {
      error = SDL_GetError();
      return;
    }
    auto o = std::make_unique<OpenWindow>();
    o->window = window;
    // Stored before the next steps because switch_full_screen and the side bars work through
    // `open`.
    open = std::move(o);
    int pw = 0, ph = 0;
    SDL_Vulkan_GetDrawableSize(window, &pw, &ph);
    asks->scale = w > 0 && pw > 0 ? static_cast<double>(pw) / w : 1.0;
    if (options.full_screen) {
      switch_full_screen(true);
    } else {
      BarsOn on(window);
      open->side.bars.look_at(options.side_bars, geometry_of(window), on, *asks);
    }
    if (hidden) SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
    SDL_SetWindowInputFocus(window);

    // Taken out and cleared before the call, so the opening can run only once.
    auto take = std::move(opening);
    opening = nullptr;
    asks->full_screen_now = full_screen_now();
    Parts parts = take(window, asks);
    open->looping = looping::Looping::window(std::move(parts));
    // Read after the parts are made, so the time they took to build doesn't count towards
    // `close_after`.
    open->base = clock.now();
    open->rate = screen_rate(window);
    asks->screen_hz = open->rate ? static_cast<std::uint32_t>(std::lround(*open->rate)) : 0;
    open->beat = timer::Beat::at_rate(preferred_rate(options.frame_rate, open->rate));
    if (options.close_after) open->close_at = open->base + *options.close_after;
  }

  // Without a start, the options and opening given to run_app are used. With one, its answer
  // decides: Quit and Failed end the run with no window, and Open replaces both.
  void begin() {
    if (start) {
      auto run = std::move(start);
      start = nullptr;
      StartAnswer answer = run();
      if (std::holds_alternative<Quit>(answer)) {
        ended = true;
        return;
      }
      if (auto* failed = std::get_if<Failed>(&answer)) {
        error = failed->text;
        ended = true;
        return;
      }
      auto& o = std::get<Open>(answer);
      options = o.options;
      // The asks were made from the earlier options, so they follow the new ones here. The rate
      // needs no change notice, since open_window builds the beat from these options.
      asks->frame_rate = options.frame_rate;
      asks->side_bars = options.side_bars;
      asks->rate_changed = false;
      opening = std::move(o.opening);
    }
    if (!open && opening) {
      open_window();
      if (error) end();
    }
    if (!open) ended = true;
  }

  // Before each wait: the asks, the pointer and the beat. Answers how long
  // the loop may wait for an event.
  std::optional<Instant> about_to_wait() {
    auto& o = *open;
    auto& controllers = *o.looping.controllers;
    if (front_told != front) {
      controllers.front(front);
      front_told = front;
    }
    Instant now = clock.now();
    if ((o.close_at && now >= *o.close_at) || asks->quit) {
      end();
      return std::nullopt;
    }
    if (auto ask = asks->full_screen_ask) {
      // Cleared before it is acted on, so one ask switches once.
      asks->full_screen_ask.reset();
      switch_full_screen(*ask);
    }
    asks->full_screen_now = full_screen_now();
    const Uint32 flags = SDL_GetWindowFlags(o.window);
    o.visible = !(flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED));
    const bool pending = o.watch.pending(now, o.visible);
    // A window hidden for a moment by a full-screen change under way is not reported as off the
    // screen.
    asks->off_screen->store(!pending && !o.visible, std::memory_order_relaxed);
    // Bars still active are looked after even when they are no longer asked for.
    if ((asks->side_bars || o.side.bars.active) && !asks->full_screen_now && !pending) {
      BarsOn on(o.window);
      o.side.look(geometry_of(o.window), now, on, *asks);
    }
    if (asks->rate_changed) {
      asks->rate_changed = false;
      set_rate();
    }
    if (!pointer_hidden && now - last_mouse >= POINTER_IDLE) {
      SDL_ShowCursor(SDL_DISABLE);
      pointer_hidden = true;
    }
    o.beat.tick(clock, o.looping);
    // `o` refers into *open, so it may be used again only if the tick left the window there.
    if (!open) return std::nullopt;
    now = clock.now();
    std::optional<Instant> wake = o.beat.next;
    // The earlier time wins: a beat due in 16 ms and a close due in 5 ms give a wait of 5 ms. A
    // time already past gives 0. None means nothing is due or the window has ended, which run_app
    // tells apart by testing `ended` and `open`.
    if (o.close_at) wake = wake ? std::min(*wake, *o.close_at) : *o.close_at;
    if (!wake) return std::nullopt;
    return *wake > now ? *wake - now : Instant{0};
  }

  void on_window_event(const SDL_WindowEvent& e) {
    auto& o = *open;
    if (e.windowID != SDL_GetWindowID(o.window)) return;
    switch (e.event) {
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        o.watch.did_change(clock.now());
        check_rate();
        break;
      case SDL_WINDOWEVENT_MOVED:
        check_rate();
        break;
      case SDL_WINDOWEVENT_CLOSE:
        end();
        break;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        front = true;
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
        front = false;
        // Keys let go while another window has the focus send no release here, so all are released
        // now; otherwise they would stay held.
        o.looping.controllers->key(2, 0);
        break;
      default:
        break;
    }
  }

  void on_key(const SDL_KeyboardEvent& e) {
    if (e.keysym.scancode == SDL_SCANCODE_UNKNOWN) return;
    const bool press = e.type == SDL_KEYDOWN;
    const Uint16 mods = e.keysym.mod;
    const bool toggle = press && ((e.keysym.scancode == SDL_SCANCODE_F && (mods & KMOD_CTRL)) ||
                                  (e.keysym.scancode == SDL_SCANCODE_RETURN && (mods & KMOD_ALT)));
    if (toggle) {
      // Repeats of a held shortcut are swallowed, or the window would flip back and forth. Only
      // presses count as the shortcut, so the key's release still reaches the controllers.
      if (!e.repeat) switch_full_screen(!full_screen_now());
      return;
    }
    open->looping.controllers->key(press ? 0 : 1, static_cast<std::uint32_t>(e.keysym.scancode));
  }

  void on_event(const SDL_Event& e) {
    if (!open) return;
    switch (e.type) {
      case SDL_QUIT:
        end();
        return;
      case SDL_WINDOWEVENT:
        on_window_event(e.window);
        return;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // A key the menu handles goes no further, neither to the shortcut nor to the controllers.
        if (menu::handle(e)) return;
        on_key(e.key);
        return;
      case SDL_MOUSEMOTION:
        last_mouse = clock.now();
        if (pointer_hidden) {
          SDL_ShowCursor(SDL_ENABLE);
          pointer_hidden = false;
        }
        return;
      case SDL_MOUSEBUTTONDOWN:
        if (!front) SDL_SetWindowInputFocus(open->window);
        return;
      default:
        return;
    }
  }
};

}  // namespace

// True while a full-screen change may still be under way. One begun at 10 s with no end seen is
// pending until 13 s; with its end seen at 10.4 s, a window not visible is pending until 10.65 s
// and a visible one no longer. The first call after that logs the time since the start and clears
// both instants, so each change is logged once.
bool FullScreenWatch::pending(Instant now, bool visible) {
  if (!change_started) return false;
  if (!change_ended) {
    if (now - *change_started < WATCH_LIMIT) return true;
  } else if (!visible && now - *change_ended < WATCH_SETTLE) {
    return true;
  }
  const double seconds = std::chrono::duration<double>(now - *change_started).count();
  change_started.reset();
  change_ended.reset();
  engine::log::line("window", "the system's change of full screen: {:.3f} s, the window not said off the screen in it{}",
                    seconds, visible ? "" : " (not shown at its end: off the screen from here)");
  return false;
}

std::optional<double> screen_rate(SDL_Window* window) {
  const int display = SDL_GetWindowDisplayIndex(window);
  if (display < 0) return std::nullopt;
  SDL_DisplayMode mode{};
  // SDL gives a refresh rate of 0 when it doesn't know it, which counts as none here.
  if (SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0) return std::nullopt;
  return static_cast<double>(mode.refresh_rate);
}

// The asked rate is a ceiling: 120 on a 60 Hz screen gives 60, and 30 gives 30. If only one is
// known it is used, and with neither the answer is none.
std::optional<double> preferred_rate(std::optional<std::uint32_t> frame_rate, std::optional<double> screen) {
  if (frame_rate && screen) return std::min(static_cast<double>(*frame_rate), *screen);
  if (frame_rate) return static_cast<double>(*frame_rate);
  return screen;
}

std::optional<std::string> rate_line(std::optional<std::uint32_t> frame_rate, std::optional<double> screen) {
  const auto preferred = preferred_rate(frame_rate, screen);
  if (!preferred) return std::nullopt;
  const std::string reason = frame_rate ? fmt::format("at most {} asked", *frame_rate) : "the screen's own rate";
  return fmt::format("{} pictures a second ({})", plain_number(*preferred), reason);
}

namespace {

// Counted atomically, so running() can be called from other threads and stays true until the last
// run has ended.
std::atomic<int> runs{0};

// `run_app` runs while it lives.
struct Running {
  Running() { runs.fetch_add(1); }
  ~Running() { runs.fetch_sub(1); }
  // A copy would be subtracted at its end without ever having been added.
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
};

}  // namespace

bool running() { return runs.load() > 0; }

engine::Status run_app(WindowOptions options, Opening opening, Start start, timer::Clock* clock) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return engine::fail("{}", SDL_GetError());
  const Running in_loop;
  x_errors::quiet_lost_window_sends();
  // Declared before `app`, which keeps a reference to the clock, so it outlives it. A clock passed
  // in must live until this call returns.
  timer::SteadyClock steady;
  WindowApp app(clock ? *clock : steady);
  app.options = std::move(options);
  app.asks = std::make_shared<asks::WindowAsks>(asks::WindowAsks::from(app.options.frame_rate, app.options.side_bars));
  app.opening = std::move(opening);
  app.start = std::move(start);
  app.last_mouse = app.clock.now();
  app.begin();
  while (!app.ended && app.open) {
    const auto wait = app.about_to_wait();
    if (app.ended || !app.open) break;
    SDL_Event event;
    // Wake for the next beat (rounded up to whole milliseconds), or at the
    // latest after a second when nothing is due.
    const auto ms = wait ? std::chrono::ceil<std::chrono::milliseconds>(*wait).count() : 1000;
    // Even for a distant beat the wait is cut at a second, so asks that come with no event, such
    // as quit, are still noticed.
    if (SDL_WaitEventTimeout(&event, static_cast<int>(std::clamp<std::int64_t>(ms, 0, 1000)))) {
      app.on_event(event);
      while (app.open && SDL_PollEvent(&event)) app.on_event(event);
    }
  }
  app.open.reset();
  // The pointer's hiding belongs to SDL as a whole, not to the window, so it would outlast this
  // run.
  if (app.pointer_hidden) SDL_ShowCursor(SDL_ENABLE);
  if (app.error) return engine::fail("{}", *app.error);
  return {};
}

}  // namespace platform::shell
