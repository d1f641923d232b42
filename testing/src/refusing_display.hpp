#pragma once
// Test support: an X server of the test's own that lets in only the holders
// of its cookie, and authority files to connect to it with: a display the
// program may not use. Header-only; it holds no Xlib, so it mixes with any
// header.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "testing/src/hang.hpp"

extern char** environ;

namespace testing::refusing_display {

namespace fs = std::filesystem;

// One entry of an X authority file for any host (FamilyWild) and the
// display number `number` (empty: any), holding an MIT cookie. Each field
// is its length in two bytes, high byte first, then its bytes.
inline std::string authority_entry(std::string_view number, std::string_view cookie) {
  std::string bytes = "\xff\xff";
  for (std::string_view field : {std::string_view{}, number, std::string_view{"MIT-MAGIC-COOKIE-1"}, cookie}) {
    bytes += static_cast<char>(field.size() >> 8);
    bytes += static_cast<char>(field.size() & 0xFF);
    bytes += field;
  }
  return bytes;
}

inline bool write_file(const fs::path& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

// The server's own cookie and another one: both sixteen bytes.
inline constexpr std::string_view SERVER_COOKIE = "quellmoor-server";
inline constexpr std::string_view WRONG_COOKIE = "not-the-server's";

// An Xvfb started on the first free display with `folder`/server-cookie as
// its authority; `name` is empty when it did not come up. Ended with the
// value.
struct Display {
  pid_t pid = 0;
  std::string name;  // ":N"
  fs::path server_cookie, wrong_cookie, said;

  explicit Display(const fs::path& folder)
      : server_cookie(folder / "server-cookie"), wrong_cookie(folder / "wrong-cookie"), said(folder / "xvfb.txt") {
    if (!write_file(server_cookie, authority_entry("", SERVER_COOKIE))) return;
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    // The server writes its display number on this descriptor once it serves.
    std::string path = "Xvfb", displayfd = "-displayfd", fd = "3", auth = "-auth", file = server_cookie.string(),
                nolisten = "-nolisten", tcp = "tcp", noreset = "-noreset";
    char* argv[] = {path.data(), displayfd.data(), fd.data(),     auth.data(), file.data(),
                    nolisten.data(), tcp.data(),   noreset.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawnp(&pid, path.c_str(), &actions, nullptr, argv, environ) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(ready[1]);
    std::string number;
    // The bound is only against a server that never comes up.
    const auto until = std::chrono::steady_clock::now() + hang::BOUND;
    while (pid > 0 && std::chrono::steady_clock::now() < until) {
      pollfd look{ready[0], POLLIN, 0};
      if (::poll(&look, 1, 100) <= 0) continue;
      char c = 0;
      if (::read(ready[0], &c, 1) != 1) break;
      if (c == '\n') {
        name = ":" + number;
        break;
      }
      number += c;
    }
    ::close(ready[0]);
    if (!name.empty()) {
      // A cookie the server does not hold, for this very display.
      if (!write_file(wrong_cookie, authority_entry(name.substr(1), WRONG_COOKIE))) name.clear();
    }
  }
  ~Display() {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    (void)hang::child_ended(pid);
  }
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;
};

}  // namespace testing::refusing_display
