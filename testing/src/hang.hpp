#pragma once
// Test support: waiting for what another thread or process brings about,
// with a bound only against a hang. No verdict hangs on how fast or busy
// the machine is: the bound is a minute, far past any wait a correct run
// makes however loaded the machine. Header-only, so that the engine's own
// tests may use it too.

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <thread>

namespace testing::hang {

inline constexpr std::chrono::seconds BOUND{60};

// Looks at `done` every `look` until it answers true; false once `bound` has
// passed without it.
template <typename F>
bool eventually(F&& done, std::chrono::milliseconds look = std::chrono::milliseconds(5),
                std::chrono::seconds bound = BOUND) {
  const auto until = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return done();
    std::this_thread::sleep_for(look);
  }
  return true;
}

// Waits for the child process `pid` and answers its wait status; past
// `bound` the child is killed and none is answered.
inline std::optional<int> child_ended(pid_t pid, std::chrono::seconds bound = BOUND) {
  int status = 0;
  if (eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::milliseconds(5), bound))
    return status;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return std::nullopt;
}

}  // namespace testing::hang
