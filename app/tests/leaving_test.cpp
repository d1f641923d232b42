#include "app/src/leaving.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/kcmp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "app/tests/child.hpp"
#include "testing/src/hang.hpp"
#include "testing/src/memory_holders.hpp"

namespace quellmoor_vantorel::leaving {
namespace {

namespace fs = std::filesystem;

// A part whose end would never return: it says when its end began.
struct NeverEnds {
  std::atomic<bool>* began;
  std::shared_future<void> let_go;
  NeverEnds(std::atomic<bool>* b, std::shared_future<void> l) : began(b), let_go(std::move(l)) {}
  NeverEnds(const NeverEnds&) = delete;
  NeverEnds& operator=(const NeverEnds&) = delete;
  ~NeverEnds() {
    began->store(true);
    let_go.wait();
  }
};

TEST(Leaving, APartLeftBehindIsKeptAndItsEndNeverRuns) {
  std::atomic<bool> began{false};
  std::promise<void> never;
  const std::size_t before = left_behind();
  leave_behind(std::make_unique<NeverEnds>(&began, never.get_future().share()));
  leave_behind(std::unique_ptr<NeverEnds>());  // nothing: not counted
  EXPECT_EQ(left_behind(), before + 1);
  EXPECT_FALSE(began.load());
}

// Forks with nothing of the test's streams still buffered, so that neither
// side writes out the other's lines.
pid_t fork_flushed() {
  std::fflush(stdout);
  std::fflush(stderr);
  return ::fork();
}

// The process ends at once with the status asked, whatever it left behind:
// a part whose end never returns, a thread that never ends, an exit handler
// that would wait for it. What the standard streams held is written out and
// the lock the process held is free after it.
TEST(Leaving, TheProcessEndsAtOnceWithItsStatusAndItsStreamsWrittenOut) {
  const auto folder = testing_child::fresh_folder("leaving");
  const fs::path out = folder / "out.txt", lock = folder / "running.lock";
  const pid_t pid = fork_flushed();
  if (pid == 0) {
    std::freopen(out.c_str(), "w", stdout);
    const int held = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (held < 0 || ::flock(held, LOCK_EX | LOCK_NB) != 0) ::_exit(90);
    static std::promise<void> never;
    static const std::shared_future<void> waited = never.get_future().share();
    static std::atomic<bool> began{false};
    leave_behind(std::make_unique<NeverEnds>(&began, waited));
    std::thread([] { waited.wait(); }).detach();
    std::atexit([] { waited.wait(); });
    std::printf("written before the end\n");  // still in the stream's buffer
    end_now(7);
  }
  ASSERT_GT(pid, 0);
  const std::optional<int> status = ::testing::hang::child_ended(pid);
  ASSERT_TRUE(status) << "the process did not end";
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 7);
  EXPECT_EQ(testing_child::read_file(out), "written before the end\n");
  const int again = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(again, 0);
  EXPECT_EQ(::flock(again, LOCK_EX | LOCK_NB), 0) << "the lock is free";
  ::close(again);
}

// One byte through a pipe, or false at its end.
bool read_byte(int fd, char& byte) {
  for (;;) {
    const ssize_t n = ::read(fd, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    return n == 1;
  }
}

template <typename T>
bool read_value(int fd, T& value) {
  std::size_t got = 0;
  auto* bytes = reinterpret_cast<char*>(&value);
  while (got < sizeof value) {
    const ssize_t n = ::read(fd, bytes + got, sizeof value - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

char state_of(pid_t pid) {
  const std::string stat = testing_child::read_file(fs::path("/proc") / std::to_string(pid) / "stat");
  const auto close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

std::size_t files_of(pid_t pid) {
  std::size_t n = 0;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "fd", error)) {
    (void)entry;
    ++n;
  }
  return n;
}

// A thread at the lowest priority that never ends, as the sound's device
// watch is.
void start_lowest_priority_thread() {
  std::thread([] {
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
    for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }).detach();
}

// The process's end once told on `go`: a part left behind, status 5.
[[noreturn]] void end_when_told(int go) {
  char byte = 0;
  (void)read_byte(go, byte);
  leave_behind(std::make_unique<int>(1));
  end_now(5);
}

// The memory's holder shares the process's memory, keeps none of its files
// but its pipe, and is neither awaited by the process's end (stopped, it is
// still there after it) nor gone before it: it ends by itself, with status
// 0, once the process is gone. The process has a thread at the lowest
// priority, as the sound's device watch is.
TEST(Leaving, TheMemorysHolderSharesItKeepsNoFileAndEndsAfterTheProcessUnawaited) {
  if (!HOLDS_MEMORY_BESIDE) GTEST_SKIP() << "the thread checker's build starts no memory's holder";
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);  // the holder, once orphaned, is this test's to wait for
  int told[2], go[2];
  ASSERT_EQ(::pipe2(told, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(go, O_CLOEXEC), 0);
  static volatile std::uint64_t marked = 0;
  const pid_t pid = fork_flushed();
  if (pid == 0) {
    ::close(told[0]);
    ::close(go[1]);
    const auto held = hold_memory_beside();
    if (!held) ::_exit(91);
    start_lowest_priority_thread();
    marked = 0x5eed5eedULL;  // written after the holder's start: seen in its memory only if shared
    const pid_t holder = *held;
    const std::uint64_t where = reinterpret_cast<std::uintptr_t>(&marked);
    if (::write(told[1], &holder, sizeof holder) != sizeof holder) ::_exit(92);
    if (::write(told[1], &where, sizeof where) != sizeof where) ::_exit(92);
    end_when_told(go[0]);
  }
  ASSERT_GT(pid, 0);
  ::close(told[1]);
  ::close(go[0]);
  pid_t holder = 0;
  std::uint64_t where = 0;
  ASSERT_TRUE(read_value(told[0], holder) && read_value(told[0], where)) << "no holder started";
  ASSERT_GT(holder, 0);
  ::close(told[0]);

  std::uint64_t seen = 0;
  iovec local{&seen, sizeof seen}, remote{reinterpret_cast<void*>(where), sizeof seen};
  ASSERT_EQ(::process_vm_readv(holder, &local, 1, &remote, 1, 0), static_cast<ssize_t>(sizeof seen));
  EXPECT_EQ(seen, 0x5eed5eedULL) << "the holder's memory is the process's";
  const long vm = ::syscall(SYS_kcmp, pid, holder, KCMP_VM, 0, 0);
  const long files = ::syscall(SYS_kcmp, pid, holder, KCMP_FILES, 0, 0);
  if (vm >= 0) {
    EXPECT_EQ(vm, 0) << "the same memory";
  }
  if (files >= 0) {
    EXPECT_NE(files, 0) << "files of its own";
  }
  EXPECT_TRUE(::testing::hang::eventually([&] { return files_of(holder) == 1; }))
      << "the holder keeps its pipe's end alone: " << files_of(holder) << " files";

  ASSERT_EQ(::kill(holder, SIGSTOP), 0);
  ASSERT_TRUE(::testing::hang::eventually([&] { return state_of(holder) == 'T'; }));
  ASSERT_EQ(::write(go[1], "x", 1), 1);
  ::close(go[1]);
  const std::optional<int> status = ::testing::hang::child_ended(pid);
  ASSERT_TRUE(status) << "the process's end waited";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 5);
  int holder_status = 0;
  EXPECT_EQ(::waitpid(holder, &holder_status, WNOHANG), 0) << "the holder went with the process";
  ASSERT_EQ(::kill(holder, SIGCONT), 0);
  const std::optional<int> ended = ::testing::hang::child_ended(holder);
  ASSERT_TRUE(ended) << "the holder never ended after the process";
  EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0);
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// Where the build starts no holder, asking for one starts nothing and says
// why, and a process with a thread at the lowest priority still ends with
// its status, with nothing left on its memory after it.
TEST(Leaving, WithoutAHolderNothingSharesTheMemoryAndTheProcessStillEnds) {
  if (HOLDS_MEMORY_BESIDE) GTEST_SKIP() << "this build starts the memory's holder";
  int told[2], go[2];
  ASSERT_EQ(::pipe2(told, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(go, O_CLOEXEC), 0);
  const pid_t pid = fork_flushed();
  if (pid == 0) {
    ::close(told[0]);
    ::close(go[1]);
    const auto held = hold_memory_beside();
    if (held) ::_exit(91);
    const std::string why = held.error();
    start_lowest_priority_thread();
    if (::write(told[1], why.data(), why.size()) != static_cast<ssize_t>(why.size())) ::_exit(92);
    ::close(told[1]);
    end_when_told(go[0]);
  }
  ASSERT_GT(pid, 0);
  ::close(told[1]);
  ::close(go[0]);
  std::string why;
  for (char byte = 0; read_byte(told[0], byte);) why += byte;
  ::close(told[0]);
  if (why.empty()) {
    ::close(go[1]);
    const std::optional<int> early = ::testing::hang::child_ended(pid);
    FAIL() << "the process ended before it answered, status " << (early ? *early : -1);
  }
  EXPECT_NE(why.find("no memory's holder"), std::string::npos) << why;
  EXPECT_TRUE(::testing::memory_holders::of(pid).empty()) << "a process shares its memory";
  ASSERT_EQ(::write(go[1], "x", 1), 1);
  ::close(go[1]);
  const std::optional<int> status = ::testing::hang::child_ended(pid);
  ASSERT_TRUE(status) << "the process's end waited";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 5);
}

}  // namespace
}  // namespace quellmoor_vantorel::leaving
