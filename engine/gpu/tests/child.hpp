#pragma once
// Child runs of a test program: the program runs again for one "Child."
// test with an environment on top of its own, so that whatever a process
// reads once (the programs mode) is read fresh.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/gpu/tests/scratch.hpp"

extern char** environ;

namespace gpu::testing {

namespace fs = std::filesystem;

// What a child run says: its stdout and stderr and exit status.
struct Ran {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs this test program again for one child test, with the environment
// given on top of this one's, so every mode is read fresh in its own process.
inline Ran run_child(const std::string& test, const std::vector<std::string>& environment, const fs::path& scratch) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
  env_text.push_back("QM_PROGRAMS_CHILD=1");
  env_text.insert(env_text.end(), environment.begin(), environment.end());
  std::vector<char*> env;
  for (auto& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  std::string exe = fs::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=Child." + test;
  char* argv[] = {exe.data(), filter.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const fs::path out = scratch / "child.out", err = scratch / "child.err";
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  Ran ran;
  if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, env.data()) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  ran.out = slurp(out);
  ran.err = slurp(err);
  return ran;
}

// The line the child prints with the counts, from its stdout.
inline std::string counts_line(const std::string& out) {
  auto at = out.find("counts:");
  if (at == std::string::npos) return "";
  return out.substr(at, out.find('\n', at) - at);
}

inline bool in_child() { return std::getenv("QM_PROGRAMS_CHILD") != nullptr; }

}  // namespace gpu::testing
