#pragma once
// A deadline that covers the window's opening. A display server that takes
// the connection and never answers holds the window library's first call
// for ever, before the run whose deadline closes the window has begun: the
// watch ends the process with its reason once the deadline passes there.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/src/channel.hpp"

namespace quellmoor_vantorel::opening_deadline {

class Watch {
 public:
  // Starts the thread "opening watch": unless `opened` is called (or the
  // watch let go) within `within`, it writes "[app] {reason}" and ends the
  // process with status 1. No deadline, no watch.
  static Watch start(std::optional<std::chrono::nanoseconds> within, std::string reason);
  // The watch of the display's answer to the `what` (the window, the panel)
  // for `deadline_secs`: "no display to show the {what} on: {the displays
  // named} did not answer within the deadline of {} s".
  static Watch of_display(std::string_view what, std::optional<std::uint64_t> deadline_secs);
  Watch() = default;
  Watch(Watch&&) noexcept = default;
  Watch& operator=(Watch&&) noexcept = default;
  ~Watch() { opened(); }

  // The window is open: the run's own deadline takes over.
  void opened();

 private:
  std::optional<engine::channel::Sender<bool>> tell_;
};

}  // namespace quellmoor_vantorel::opening_deadline
