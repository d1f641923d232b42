#include "app/src/leaving.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "engine/core/src/forked_copies.hpp"
#include "engine/core/src/log.hpp"

namespace quellmoor_vantorel::leaving {
namespace {

std::mutex mutex;
// Never destroyed: what it holds must outlive every end the process runs.
auto& parts = *new std::vector<std::shared_ptr<void>>;

// A system call that leaves errno alone: the holder runs on the thread
// state of the thread that started it, whose errno it must not write. No
// sanitizer's checks either: their state is that thread's too.
#define QM_PLAIN __attribute__((no_sanitize("address", "thread", "undefined")))
QM_PLAIN long raw_call(long number, long a = 0, long b = 0, long c = 0) {
#if defined(__x86_64__)
  long result;
  asm volatile("syscall" : "=a"(result) : "a"(number), "D"(a), "S"(b), "d"(c) : "rcx", "r11", "memory");
  return result;
#else
  const int kept = errno;
  long result = ::syscall(number, a, b, c);
  if (result < 0) result = -errno;
  errno = kept;
  return result;
#endif
}

// The holder's body, on raw system calls alone since it runs on the
// process's memory beside its threads: it lets go of every file but the
// pipe's reading end, waits for that pipe to end (when the last thread of
// the process is gone) and ends, freeing the memory. A read that keeps
// failing ends it early: the process then frees its memory itself.
QM_PLAIN int hold_memory(void* arg) {
  const long in = reinterpret_cast<std::intptr_t>(arg);
  if (in > 0) raw_call(SYS_close_range, 0, in - 1, 0);
  raw_call(SYS_close_range, in + 1, UINT_MAX, 0);
  char byte = 0;
  for (int failed = 0; failed < 64;) {
    const long n = raw_call(SYS_read, in, reinterpret_cast<long>(&byte), 1);
    if (n == 0) break;
    failed = n < 0 ? failed + 1 : 0;
  }
  raw_call(SYS_exit, 0);
  return 0;
}

std::string error_text(int error) { return std::error_code(error, std::generic_category()).message(); }

}  // namespace

engine::Result<pid_t> hold_memory_beside() {
  if constexpr (!HOLDS_MEMORY_BESIDE) return engine::fail("the thread checker's build starts no memory's holder");
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return engine::fail("no pipe for the memory's holder: {}", error_text(errno));
  constexpr std::size_t STACK = 64 * 1024;
  void* stack = ::mmap(nullptr, STACK, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) {
    const int error = errno;
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    return engine::fail("no stack for the memory's holder: {}", error_text(error));
  }
  // The same memory, files of its own, no signal to this process at its end.
  const pid_t holder = ::clone(hold_memory, static_cast<char*>(stack) + STACK, CLONE_VM,
                               reinterpret_cast<void*>(static_cast<std::intptr_t>(pipe_ends[0])));
  const int error = errno;
  ::close(pipe_ends[0]);
  if (holder < 0) {
    ::close(pipe_ends[1]);
    ::munmap(stack, STACK);
    return engine::fail("no memory's holder: {}", error_text(error));
  }
  // The writing end stays open for the process's life: the system closes it
  // after its last thread. A copy forked without exec (an alert's) closes
  // its own at once, so that the holder never waits for a copy.
  engine::forked_copies::close_in_copies(pipe_ends[1]);
  return holder;
}

void leave_behind(std::shared_ptr<void> part) {
  if (!part) return;
  std::lock_guard lock(mutex);
  parts.push_back(std::move(part));
}

std::size_t left_behind() {
  std::lock_guard lock(mutex);
  return parts.size();
}

void end_now(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  ::_exit(status);
}

namespace {

// Never destroyed: a cut holds it to the process's end.
std::mutex& start_mutex = *new std::mutex;
auto& start_take_back = *new std::function<void()>;

}  // namespace

void take_back_if_cut(std::function<void()> take_back) {
  std::lock_guard lock(start_mutex);
  start_take_back = std::move(take_back);
}

bool start_under_way() {
  std::lock_guard lock(start_mutex);
  return static_cast<bool>(start_take_back);
}

void cut_short(int status, std::string_view line) {
  // Held to the end: the roads change nothing more, and a second cut waits.
  start_mutex.lock();
  engine::log::line("app", "{}", line);
  if (start_take_back) start_take_back();
  end_now(status);
}

}  // namespace quellmoor_vantorel::leaving
