#include "app/src/leaving.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include "app/tests/child.hpp"
#include "testing/src/hang.hpp"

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

// The process ends at once with the status asked, whatever it left behind:
// a part whose end never returns, a thread that never ends, an exit handler
// that would wait for it. What the standard streams held is written out and
// the lock the process held is free after it.
TEST(Leaving, TheProcessEndsAtOnceWithItsStatusAndItsStreamsWrittenOut) {
  const auto folder = testing_child::fresh_folder("leaving");
  const fs::path out = folder / "out.txt", lock = folder / "running.lock";
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = ::fork();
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

}  // namespace
}  // namespace quellmoor_vantorel::leaving
