#include "engine/core/src/forked_copies.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "testing/src/hang.hpp"

namespace engine::forked_copies {
namespace {

void ignored(int) {}

// Whether `pid` has a handler of its own for `signal` (its SigCgt mask).
bool catches(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigCgt:", 0) != 0) continue;
    const std::uint64_t mask = std::stoull(line.substr(7), nullptr, 16);
    return (mask >> (signal - 1)) & 1;
  }
  return false;
}

// A program (a child of the test) keeps a file open for its life, with a
// handler of its own for SIGTERM, and forks a copy that waits for good. The
// copy holds no descriptor of the file and ends by SIGTERM as any process
// does; the program killed, the copy ends with it. Before, the copy kept
// the file (so a lock on it, or a pipe's end) and outlived its program.
TEST(ForkedCopies, ACopyLetsGoOfTheProgramsFilesAndEndsWithIt) {
  // The copy, once orphaned, is this test's to reap.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  int kept[2], told[2];
  ASSERT_EQ(::pipe2(kept, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(told, O_CLOEXEC), 0);
  const pid_t program = ::fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    ::close(kept[0]);
    ::close(told[0]);
    ::signal(SIGTERM, ignored);
    close_in_copies(kept[1]);
    default_in_copies(SIGTERM);
    const pid_t copy = ::fork();
    if (copy == 0) {
      for (;;) ::pause();
    }
    (void)!::write(told[1], &copy, sizeof copy);
    for (;;) ::pause();
  }
  ::close(kept[1]);
  ::close(told[1]);
  pid_t copy = 0;
  ASSERT_EQ(::read(told[0], &copy, sizeof copy), static_cast<ssize_t>(sizeof copy));
  ::close(told[0]);
  ASSERT_GT(copy, 0);
  // The copy has begun once its first steps are behind it: its descriptor
  // of the kept file is gone and its SIGTERM is the system's own again.
  const std::string its_file = "/proc/" + std::to_string(copy) + "/fd/" + std::to_string(kept[1]);
  EXPECT_TRUE(::testing::hang::eventually([&] { return !std::filesystem::exists(its_file); }));
  EXPECT_TRUE(catches(program, SIGTERM));
  EXPECT_FALSE(catches(copy, SIGTERM));
  ::kill(program, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(program, &status, 0), program);
  const std::optional<int> copy_status = ::testing::hang::child_ended(copy, std::chrono::seconds(30));
  ASSERT_TRUE(copy_status) << "the copy outlived its program";
  EXPECT_TRUE(WIFSIGNALED(*copy_status) && WTERMSIG(*copy_status) == SIGKILL);
  // No process holds the file's writing end any more.
  char byte = 0;
  EXPECT_EQ(::read(kept[0], &byte, 1), 0);
  ::close(kept[0]);
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

}  // namespace
}  // namespace engine::forked_copies
