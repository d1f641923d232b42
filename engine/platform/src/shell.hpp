#pragma once
// The game window's shell: it opens the one SDL window, runs the event loop
// with the engine's beat as its only clock, and turns the window library's
// events into the platform's behaviour: keys and focus to the controllers,
// the full-screen keys, closing, the pointer that hides itself, the menu key,
// and the requests the game makes through the shared asks. A start callback
// may run first (a panel inside the loop) and name the window to open.

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "engine/core/src/result.hpp"
#include "engine/platform/src/asks.hpp"
#include "engine/platform/src/looping.hpp"
#include "engine/platform/src/timer.hpp"

namespace platform::shell {

using looping::Parts;

// What the application asks of the window.
struct WindowOptions {
  std::string title;
  std::optional<std::uint32_t> frame_rate;  // none: the screen's own rate
  std::optional<std::chrono::nanoseconds> close_after;
  double width = 896;  // content size in points
  double height = 672;
  float frame_latency = 1.0f;
  bool full_screen = false;
  bool side_bars = false;
};

// Runs once, on the main thread, when the window exists; answers the objects
// the frame loop drives.
using Opening = std::function<Parts(SDL_Window* window, std::shared_ptr<asks::WindowAsks> asks)>;

struct Quit {};
struct Failed {
  std::string text;
};
struct Open {
  WindowOptions options;
  Opening opening;
};
using StartAnswer = std::variant<Quit, Failed, Open>;
using Start = std::function<StartAnswer()>;

// The application's main loop: opens the window (through `start` first when
// given), drives the frame loop until the window closes, and answers the
// error recorded while running. `clock` stands in for the monotonic clock.
engine::Status run_app(WindowOptions options, Opening opening, Start start = {}, timer::Clock* clock = nullptr);

// Whether `run_app` runs now (its start callback's panels included): SDL's
// quit event, which any thread may push, then ends it as Quit does.
bool running();

// The refresh rate of the window's screen in Hz; none when SDL gives none.
std::optional<double> screen_rate(SDL_Window* window);

// The rate the beat is asked for: the smaller of the player's ceiling and the
// screen's rate, either alone when the other is missing.
std::optional<double> preferred_rate(std::optional<std::uint32_t> frame_rate, std::optional<double> screen);

// The log line of a rate change, or none when there is no rate at all.
std::optional<std::string> rate_line(std::optional<std::uint32_t> frame_rate, std::optional<double> screen);

// The full-screen watch: from our switch call to the window's next size
// event, as SDL gives no notices of the change's start and end.
struct FullScreenWatch {
  std::optional<timer::Instant> change_started;
  std::optional<timer::Instant> change_ended;
  void will_change(timer::Instant now) {
    change_started = now;
    change_ended.reset();
  }
  void did_change(timer::Instant now) {
    if (change_started) change_ended = now;
  }
  // Reports a change that is over (or overdue) and answers whether one is
  // still pending.
  bool pending(timer::Instant now, bool visible);
};

}  // namespace platform::shell
