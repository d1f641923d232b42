#include "engine/core/src/forked_copies.hpp"

#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <mutex>

namespace engine::forked_copies {
namespace {

// Read in the copy between fork and its first step, where no lock may be
// taken: plain atomics, each slot set once (0 = empty, else the value + 1).
constexpr std::size_t SLOTS = 16;
std::array<std::atomic<int>, SLOTS> files{};
std::array<std::atomic<int>, SLOTS> signals{};
std::atomic<pid_t> program{0};

void put(std::array<std::atomic<int>, SLOTS>& slots, int value) {
  for (std::atomic<int>& slot : slots) {
    int empty = 0;
    if (slot.compare_exchange_strong(empty, value + 1)) return;
    if (empty == value + 1) return;
  }
}

void before_fork() { program.store(::getpid()); }

// Only calls safe between fork and exec in a process of many threads.
void in_copy() {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The program may have ended before the request above took hold.
  if (::getppid() != program.load()) ::_exit(1);
  for (const std::atomic<int>& slot : files) {
    if (const int fd = slot.load() - 1; fd >= 0) ::close(fd);
  }
  for (const std::atomic<int>& slot : signals) {
    if (const int number = slot.load() - 1; number > 0) {
      struct sigaction plain {};
      plain.sa_handler = SIG_DFL;
      ::sigaction(number, &plain, nullptr);
    }
  }
}

void watch_forks() {
  static std::once_flag once;
  std::call_once(once, [] { ::pthread_atfork(before_fork, nullptr, in_copy); });
}

}  // namespace

void close_in_copies(int fd) {
  if (fd < 0) return;
  watch_forks();
  put(files, fd);
}

void default_in_copies(int signal) {
  if (signal <= 0) return;
  watch_forks();
  put(signals, signal);
}

}  // namespace engine::forked_copies
