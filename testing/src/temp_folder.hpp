#pragma once
// Test support: one temporary folder a test works in. It is made fresh under
// the system's temporary folder and removed with everything in it when the
// value goes out of scope, whether the test passed or failed. Only the
// process that made it removes it: a forked child's copy leaves the parent's
// folder alone, and a folder a child makes is the child's to remove.
// Header-only, so that the engine's own tests may use it too.

#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace testing::temp_folder {

class Folder {
 public:
  // "<prefix>-XXXXXX" under the temporary folder; stops the program when no
  // folder can be made, as no test can go on without one.
  explicit Folder(std::string_view prefix = "qm-test") : owner_(::getpid()) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = std::move(pattern);
  }
  ~Folder() {
    if (path_.empty() || ::getpid() != owner_) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  Folder(Folder&& other) noexcept : path_(std::exchange(other.path_, {})), owner_(other.owner_) {}
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  Folder& operator=(Folder&&) = delete;

  const std::filesystem::path& path() const { return path_; }
  operator const std::filesystem::path&() const { return path_; }
  // A place inside; not of a passing value, whose folder would go at once.
  std::filesystem::path operator/(const std::filesystem::path& inside) const& { return path_ / inside; }
  std::filesystem::path operator/(const std::filesystem::path& inside) const&& = delete;

 private:
  std::filesystem::path path_;
  pid_t owner_ = 0;
};

}  // namespace testing::temp_folder
