/*
 * Ends the process if the display does not answer in time: a detached thread waits on a channel
 * until a fixed moment, and the Watch holds the sending end, so letting it go releases the thread.
 */
#include "app/src/opening_deadline.hpp"

#include <system_error>

#include <fmt/format.h>

#include "app/src/leaving.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/threads.hpp"
#include "engine/platform/src/menu.hpp"

namespace quellmoor_vantorel::opening_deadline {

Watch Watch::start(std::optional<std::chrono::nanoseconds> within, std::string reason) {
  Watch watch;
  if (!within) return watch;
  const auto until = std::chrono::steady_clock::now() + *within;
  auto [tell, told] = engine::channel::make<bool>();
  try {
    engine::threads::start("opening watch", [told = std::move(told), until, reason = std::move(reason)]() mutable {
      // A word, or the watch let go, before the deadline: the window opened or the start ended by itself.
      if (told.recv_until(until) || std::chrono::steady_clock::now() < until) return;
      // An empty receive can mean a closed channel or a timeout; the clock check above tells them
      // apart.
      leaving::cut_short(1, reason);
    }).detach();
  } catch (const std::system_error& error) {
    engine::log::line("app", "the window's opening not watched ({}): its deadline counts from its opening", error.what());
    return watch;
  }
  watch.tell_ = std::move(tell);
  return watch;
}

Watch Watch::of_display(std::string_view what, std::optional<std::uint64_t> deadline_secs) {
  const auto bound = static_cast<std::uint64_t>(DISPLAY_BOUND.count());
  // A deadline of 4 gives 4 s and is named in the reason; none, 10 or 25 gives the 10 s bound.
  const bool deadline_first = deadline_secs && *deadline_secs < bound;
  const std::uint64_t secs = deadline_first ? *deadline_secs : bound;
  const std::string within =
      deadline_first ? fmt::format("within the deadline of {} s", secs) : fmt::format("within {} s", secs);
  return start(std::chrono::seconds(secs), fmt::format("no display to show the {} on: {} did not answer {}", what,
                                                       platform::menu::named_displays(), within));
}

void Watch::let_go() {
  // Empty when no thread was started, or when the destructor runs after opened().
  if (!tell_) return;
  (void)tell_->send(true);
  tell_.reset();
}

void Watch::opened() {
  // Released first: with the take-back cleared earlier, a cut in between would leave behind what
  // the start made.
  let_go();
  leaving::take_back_if_cut({});
}

}  // namespace quellmoor_vantorel::opening_deadline
