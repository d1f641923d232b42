#pragma once
// Runs some of the program in a child process and gives back its exit
// status and what it wrote on standard output and standard error.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "testing/src/temp_folder.hpp"
#include "testing/src/whole_file.hpp"

namespace quellmoor_vantorel::testing_child {

struct Ended {
  int status = -1;  // the exit status, -1 when the child did not exit normally
  std::string out;
  std::string err;
};

inline std::string read_file(const std::filesystem::path& path) { return ::testing::whole_file::read(path); }

// Forks; the child sends its standard output and error to files, runs `body`
// and exits with its answer. The parent waits for it.
inline Ended in_child(const std::filesystem::path& scratch, const std::function<int()>& body) {
  std::filesystem::create_directories(scratch);
  const auto out_path = scratch / "child.out";
  const auto err_path = scratch / "child.err";
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = ::fork();
  if (pid == 0) {
    int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    int status = body();
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(status);
  }
  Ended ended;
  int status = 0;
  ::waitpid(pid, &status, 0);
  ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ended.out = read_file(out_path);
  ended.err = read_file(err_path);
  return ended;
}

// A fresh empty folder for one test, removed when the test lets it go.
inline ::testing::temp_folder::Folder fresh_folder(const std::string& name) {
  return ::testing::temp_folder::Folder("qm-app-" + name);
}

}  // namespace quellmoor_vantorel::testing_child
