#include "engine/core/src/threads.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace engine::threads {
namespace {

int own_niceness() {
  errno = 0;
  return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
}

// Work put behind the picture runs at the background level, and so do the
// threads it starts; the thread that started it keeps its own level.
TEST(Threads, BehindThisLowersTheCallingThreadAndWhatItStarts) {
  const int before = own_niceness();
  int behind = 0, started_by_it = 0;
  std::thread worker = start("behind", [&] {
    behind_this();
    behind = own_niceness();
    std::thread inner = start("inner", [&] { started_by_it = own_niceness(); });
    inner.join();
  });
  worker.join();
  // Niceness only rises: from a level above it already, it stays there.
  const int expected = before > BEHIND ? before : BEHIND;
  EXPECT_EQ(behind, expected);
  EXPECT_EQ(started_by_it, expected);
  EXPECT_EQ(own_niceness(), before);
}

}  // namespace
}  // namespace engine::threads
