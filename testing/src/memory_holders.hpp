#pragma once
// Test support: the processes a process started that share its memory (its
// memory's holder, app/src/leaving.hpp). Header-only, without Xlib, so that
// the holder's own tests and the window's end test both use it.

#include <linux/kcmp.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <sstream>
#include <vector>

#include <fmt/format.h>

#include "testing/src/whole_file.hpp"

namespace testing::memory_holders {

// The children of any of `pid`'s threads that share its memory.
inline std::vector<pid_t> of(pid_t pid) {
  std::vector<pid_t> found;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(fmt::format("/proc/{}/task", pid), error)) {
    std::istringstream children(whole_file::read(task.path() / "children"));
    for (pid_t child = 0; children >> child;)
      if (::syscall(SYS_kcmp, pid, child, KCMP_VM, 0, 0) == 0) found.push_back(child);
  }
  return found;
}

}  // namespace testing::memory_holders
