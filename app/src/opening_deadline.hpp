#pragma once
// A bound on the window's opening. A display server that takes the
// connection and never answers holds the window library's first call for
// ever, before the run whose deadline closes the window has begun: the
// watch ends the process with its reason once the bound passes there,
// taking back what the start made, as any start that fails.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/src/channel.hpp"

namespace quellmoor_vantorel::opening_deadline {

// The longest the opening waits for the display when no deadline, or a
// later one, is given: a display answers in far less on any machine.
inline constexpr std::chrono::seconds DISPLAY_BOUND{10};

class Watch {
 public:
  // Starts the thread "opening watch": unless `opened` is called (or the
  // watch let go) within `within`, it ends the process with "[app] {reason}"
  // and status 1, the start's take-back first (leaving.hpp). No bound, no
  // watch.
  static Watch start(std::optional<std::chrono::nanoseconds> within, std::string reason);
  // The watch of the display's answer to the `what` (the window, the panel)
  // for `deadline_secs`, or for DISPLAY_BOUND when none or a later one is
  // given: "no display to show the {what} on: {the displays named} did not
  // answer within the deadline of {} s", or "... within {} s" at its own bound.
  static Watch of_display(std::string_view what, std::optional<std::uint64_t> deadline_secs);
  Watch() = default;
  Watch(Watch&&) noexcept = default;
  Watch& operator=(Watch&&) noexcept = default;
  ~Watch() { let_go(); }

  // The window (or the panel) is open: the run's own deadline takes over,
  // and the start has done its part (nothing is taken back from here on).
  void opened();

 private:
  void let_go();
  std::optional<engine::channel::Sender<bool>> tell_;
};

}  // namespace quellmoor_vantorel::opening_deadline
