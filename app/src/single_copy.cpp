#include "app/src/single_copy.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "app/src/command_line.hpp"
#include "app/src/own_files.hpp"
#include "engine/core/src/forked_copies.hpp"
#include "engine/core/src/log.hpp"
#include "engine/platform/src/menu.hpp"
#include "engine/core/src/setting_values.hpp"

namespace quellmoor_vantorel::single_copy {
namespace {

// Files held open for the life of the process: the lock goes with the file,
// and the system lets go of it when the process ends, also after a crash.
std::mutex held_mutex;
std::vector<int> held_files;

std::string error_text(int error) { return std::error_code(error, std::generic_category()).message(); }

// The holder's number: a few bytes, read no further than a number can go.
std::string read_all(int fd) {
  std::string text;
  char buffer[256];
  off_t at = 0;
  // One object returned on every path: no move on the way out.
  while (text.size() < 64) {
    ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) text.clear();
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
  return text;
}

}  // namespace

int write_number(int fd, std::string_view number, const std::function<void()>& after_each_step) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return errno;
  // Blanks to the old length (no further than a reader reads), cut after:
  // never an empty file, nor old digits behind the new ones.
  std::string text(number);
  const auto old_length = static_cast<std::size_t>(std::max<off_t>(info.st_size, 0));
  text.resize(std::max(text.size(), std::min<std::size_t>(old_length, 4096)), ' ');
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<std::size_t>(n);
  }
  if (after_each_step) after_each_step();
  int result;
  do {
    result = ::ftruncate(fd, static_cast<off_t>(number.size()));
  } while (result != 0 && errno == EINTR);
  if (result != 0) return errno;
  if (after_each_step) after_each_step();
  return 0;
}

std::string holder_words(std::uint32_t process) {
  return process == 0 ? std::string("another copy") : fmt::format("process {}", process);
}

std::uint32_t process_in(std::string_view text) {
  auto number = whole_number(engine::setting_values::trim(text));
  if (!number || *number > std::numeric_limits<std::uint32_t>::max()) return 0;
  return static_cast<std::uint32_t>(*number);
}

Holder hold(const std::filesystem::path& app_folder, const std::function<void()>& after_open) {
  const std::filesystem::path lock = app_folder / own_files::LOCK;
  auto not_held = [&](const std::string& error) {
    engine::log::line("app", "{}: {}: one running copy not held", lock.string(), error);
    return Holder{};
  };

  std::error_code made;
  std::filesystem::create_directories(app_folder, made);
  if (made) return not_held(made.message());

  // A lock on a file no longer in the folder holds nothing: the next copy
  // makes a new one. A few tries, as each removal needs another failed start.
  int fd = -1;
  for (int tries = 0;; ++tries) {
    // Not inherited by programs started from here, which would otherwise
    // share the lock (a copy forked without exec lets go of it, below).
    // A link in its place is not followed (the write would land where it
    // leads), and a pipe or device in its place neither blocks nor is written.
    fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0 && errno == ELOOP) return not_held("a link, not followed");
    if (fd < 0 && errno == EISDIR) return not_held("not a file");
    if (fd < 0) return not_held(error_text(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      ::close(fd);
      return not_held("not a file");
    }
    if (after_open) after_open();

    int locked;
    do {
      locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
      int error = errno;
      if (error == EWOULDBLOCK) {
        std::uint32_t process = process_in(read_all(fd));
        ::close(fd);
        return Holder{true, process};
      }
      ::close(fd);
      return not_held(error_text(error));
    }
    struct stat named {};
    if (::lstat(lock.c_str(), &named) == 0 && named.st_dev == info.st_dev && named.st_ino == info.st_ino) break;
    ::close(fd);
    if (tries == 4) return not_held("removed each time it was taken");
  }

  if (int error = write_number(fd, std::to_string(::getpid())); error != 0) {
    engine::log::line("app", "{}: {}: this copy's number not written", lock.string(), error_text(error));
  }
  // A copy forked without exec (an alert's) would share the lock and keep it
  // past the program's end: it lets go of the file as it begins.
  engine::forked_copies::close_in_copies(fd);
  std::lock_guard guard(held_mutex);
  held_files.push_back(fd);
  return Holder{};
}

void open_already(std::uint32_t process, const std::filesystem::path& app_folder, bool deadline_given) {
  // The desktops reached through SDL give no way to raise another process's
  // window, so the running copy is never brought to the front from here.
  const bool brought = false;
  engine::log::line("app", "{} is open already ({}) on {}: {}; this copy quits", platform::menu::DISPLAY_NAME,
                    holder_words(process), app_folder.string(), brought ? "brought to the front" : "not found to bring to the front");
  if (!brought && !deadline_given) {
    // The answer is not used: the copy quits whichever button is pressed.
    (void)platform::menu::ask(fmt::format("{} is open already", platform::menu::DISPLAY_NAME),
                              "Only one copy of it runs at a time, so your saves are never written twice. Find its "
                              "window, or quit it and open the app again.",
                              {"OK"}, false);
  }
}

}  // namespace quellmoor_vantorel::single_copy
