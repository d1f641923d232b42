#include "app/src/told_to_end.hpp"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "app/src/leaving.hpp"
#include "engine/core/src/forked_copies.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/threads.hpp"
#include "engine/platform/src/menu.hpp"
#include "engine/platform/src/shell.hpp"

namespace quellmoor_vantorel::told_to_end {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int WATCHED[] = {SIGINT, SIGTERM};

// The handler's only work: the signal's number down a pipe to the watch.
int pipe_ends[2] = {-1, -1};

void caught(int signal) {
  const int kept = errno;
  const char byte = static_cast<char>(signal);
  (void)!::write(pipe_ends[1], &byte, 1);
  errno = kept;
}

std::string_view name_of(int signal) { return signal == SIGINT ? "SIGINT" : "SIGTERM"; }

// The next signal caught; none once `until` has passed.
std::optional<int> next(std::optional<Clock::time_point> until) {
  while (true) {
    int wait_ms = -1;
    if (until) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - Clock::now()).count();
      if (left <= 0) return std::nullopt;
      wait_ms = static_cast<int>(std::min<long long>(left, 60'000));
    }
    pollfd look{pipe_ends[0], POLLIN, 0};
    if (::poll(&look, 1, wait_ms) <= 0) continue;
    char byte = 0;
    if (::read(pipe_ends[0], &byte, 1) == 1) return static_cast<unsigned char>(byte);
  }
}

[[noreturn]] void at_once(int signal) {
  std::string line = fmt::format("{}: the app ends at once", name_of(signal));
  if (platform::menu::question_open()) line += ", its question left unanswered";
  if (leaving::start_under_way()) line += ", what this start made taken back";
  leaving::cut_short(1, line);
}

void serve() {
  while (true) {
    const int signal = *next(std::nullopt);
    // Nothing serves the loop's quit while an alert waits for its answer.
    if (!platform::shell::running() || platform::menu::question_open()) at_once(signal);
    engine::log::line("app", "{}: the app quits as its Quit does", name_of(signal));
    platform::menu::quit_application();
    if (const std::optional<int> again = next(Clock::now() + QUIT_BOUND)) at_once(*again);
    leaving::cut_short(1, fmt::format("{}: the app did not quit within {} s: it ends now, what it had not finished "
                                      "given up",
                                      name_of(signal), QUIT_BOUND.count()));
  }
}

std::string error_text(int error) { return std::error_code(error, std::generic_category()).message(); }

}  // namespace

engine::Status watch() {
  if (::pipe2(pipe_ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    return engine::fail("SIGINT and SIGTERM not watched: no pipe: {}", error_text(errno));
  }
  // A copy forked without exec ends by these as any process does.
  for (const int fd : pipe_ends) engine::forked_copies::close_in_copies(fd);
  for (const int signal : WATCHED) engine::forked_copies::default_in_copies(signal);
  try {
    engine::threads::start("signal watch", serve).detach();
  } catch (const std::system_error& error) {
    return engine::fail("SIGINT and SIGTERM not watched: {}", error.what());
  }
  // The window library would catch them too, and only queue its quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  for (const int signal : WATCHED) {
    struct sigaction now {};
    // One ignored when the program started (a background job's SIGINT) stays so.
    if (::sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) continue;
    struct sigaction handler {};
    handler.sa_handler = caught;
    handler.sa_flags = SA_RESTART;
    sigemptyset(&handler.sa_mask);
    if (::sigaction(signal, &handler, nullptr) != 0) {
      engine::log::line("app", "{} not watched: {}", name_of(signal), error_text(errno));
    }
  }
  return {};
}

}  // namespace quellmoor_vantorel::told_to_end
