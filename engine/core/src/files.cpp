/*
 * Reads files whole or in part, and replaces files by way of a temporary beside the target. Reads
 * go through open_regular, which checks the opened descriptor for kind and size before a byte is
 * taken. Writes fill a newly made temporary, sync it if asked, then rename it over the target, so
 * a failure before the rename leaves the old file as it was. The temporary's name holds the
 * target's name, the process number and a count, which temporary_owner and temporary_target read
 * back. Opened and Contents each own a descriptor and close it.
 */
#include "engine/core/src/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>
#include <utility>

namespace engine::files {
namespace fs = std::filesystem;
namespace {

// Shared by all threads of the process; the atomic step gives each attempt its own number.
std::atomic<std::uint64_t> temporary_count{0};
constexpr std::string_view TEMPORARY_END = ".tmp";

// The digits at the start of `text` as a number, with how many there were;
// none when there are none or the number passes UINT32_MAX.
std::optional<std::pair<std::uint32_t, std::size_t>> leading_number(std::string_view text) {
  // Wider than the result, so a number past UINT32_MAX is seen at the digit that passes it, before
  // anything wraps.
  std::uint64_t number = 0;
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    number = number * 10 + static_cast<std::uint64_t>(text[digits] - '0');
    if (number > UINT32_MAX) return std::nullopt;
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  return std::pair{static_cast<std::uint32_t>(number), digits};
}

std::string system_error(int code) { return std::generic_category().message(code); }

// One write may take fewer bytes than asked, so the loop goes on from where it stopped. `where`
// serves the message alone; the caller passes the target's path, not the temporary's.
Status write_all(int fd, const std::uint8_t* at, std::size_t left, const fs::path& where) {
  while (left > 0) {
    ssize_t n = ::write(fd, at, left);
    if (n < 0) {
      // A signal came before anything was written: the same bytes are tried again.
      if (errno == EINTR) continue;
      return fail("{}: not written ({})", where.string(), system_error(errno));
    }
    at += n;
    left -= static_cast<std::size_t>(n);
  }
  return {};
}

// Reads the whole file into `out` (bytes or text), sized once from the file's
// own size, so a large file is never held twice.
template <typename Bytes>
Status read_into(const fs::path& path, std::uint64_t most, Bytes& out) {
  auto opened = open_regular(path, most);
  if (!opened) return std::move(opened).take_error();
  const int fd = opened->fd;
  const std::uint64_t size = opened->size;
  // One byte past the stated size shows a file that grew since.
  out.resize(static_cast<std::size_t>(size) + 1);
  std::size_t filled = 0;
  for (;;) {
    // A full buffer may mean more to come, so it doubles, up to one byte past the limit. With a
    // limit of 100 and a stated size of 10 it goes 11, 22, 44, 88, 101; filling all 101 proves the
    // file too large, while exactly 100 bytes still pass.
    if (filled == out.size()) {
      if (out.size() > most) return fail("{}: grew past the {} bytes it may hold", path.string(), most);
      out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(most + 1, std::uint64_t{out.size()} * 2)));
    }
    ssize_t n = ::read(fd, out.data() + filled, out.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("{}: not read ({})", path.string(), system_error(errno));
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  // Cuts off the spare byte, and the rest if the file shrank after it was measured.
  out.resize(filled);
  return {};
}

}  // namespace

// Read from the right, because the target's name may itself hold dots and dashes.
// ".save.dat.4711-3.tmp" loses its ending, the last dash gives the count 3, and the last dot
// before it the process 4711.
std::optional<std::uint32_t> temporary_owner(std::string_view name) {
  // "." + at least one byte of the target's name + "." + process + "-" + count + ".tmp"
  if (name.size() < 1 + 1 + 1 + 1 + 1 + 1 + TEMPORARY_END.size() || name.front() != '.' ||
      !name.ends_with(TEMPORARY_END))
    return std::nullopt;
  name.remove_suffix(TEMPORARY_END.size());
  const std::size_t dash = name.rfind('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto count = leading_number(name.substr(dash + 1));
  // The digits must reach the end of the name, so "3x" is no count.
  if (!count || dash + 1 + count->second != name.size()) return std::nullopt;
  const std::size_t dot = name.rfind('.', dash);
  // A dot at 0 is the leading one, and at 1 it would leave the target's name empty.
  if (dot == std::string_view::npos || dot < 2) return std::nullopt;
  const auto process = leading_number(name.substr(dot + 1));
  if (!process || dot + 1 + process->second != dash) return std::nullopt;
  return process->first;
}

// Gives "save.dat" for ".save.dat.4711-3.tmp". The result points into the caller's text and must
// not outlive it; for a long target it is only the first 200 bytes of the name.
std::optional<std::string_view> temporary_target(std::string_view name) {
  if (!temporary_owner(name)) return std::nullopt;
  name.remove_suffix(TEMPORARY_END.size());
  return name.substr(1, name.rfind('.', name.rfind('-')) - 1);
}

// The source is left with -1, which its destructor does not close, so the descriptor keeps a
// single owner.
Opened::Opened(Opened&& other) noexcept : fd(std::exchange(other.fd, -1)), size(other.size) {}

Opened& Opened::operator=(Opened&& other) noexcept {
  if (this != &other) {
    if (fd >= 0) ::close(fd);
    fd = std::exchange(other.fd, -1);
    size = other.size;
  }
  return *this;
}

Opened::~Opened() {
  if (fd >= 0) ::close(fd);
}

// The caller must close the descriptor from here on.
int Opened::release() { return std::exchange(fd, -1); }

Result<Opened> open_regular(const fs::path& path, std::uint64_t most, Links links) {
  // Not blocking and no controlling terminal, so that a pipe or a device in
  // place of the file cannot hang or take over the program.
  const int no_link = links == Links::not_followed ? O_NOFOLLOW : 0;
  Opened opened(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | no_link), 0);
  if (opened.fd < 0) return fail("{}: not read ({})", path.string(), system_error(errno));
  // Asked of the descriptor, not the path, so the answers hold for the very file that will be read
  // even if the path changes meanwhile. Each early return closes it through `opened`.
  struct stat info {};
  if (::fstat(opened.fd, &info) != 0) return fail("{}: not read ({})", path.string(), system_error(errno));
  if (!S_ISREG(info.st_mode)) return fail("{}: not a file", path.string());
  opened.size = static_cast<std::uint64_t>(info.st_size);
  if (opened.size > most) return fail("{}: {} bytes, more than the {} it may hold", path.string(), opened.size, most);
  return opened;
}

Status write_replacing(const fs::path& path, std::span<const std::uint8_t> bytes, Sync sync) {
  return write_replacing_by(path, [bytes](const Put& put) { return put(bytes); }, sync);
}

// `produce` may call its `put` many times, each call adding to the end, but must not keep it: it
// refers to locals of this call. The temporary lies in the target's own folder because a rename
// cannot cross file systems.
Status write_replacing_by(const fs::path& path, const std::function<Status(const Put&)>& produce, Sync sync) {
  std::error_code ec;
  // A bare file name has no parent, and the folder is needed again below to be opened and synced.
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  fs::create_directories(folder, ec);
  if (ec) return fail("{}: folder not made ({})", folder.string(), ec.message());

  // The temporary's name keeps at most the first 200 bytes of the target's,
  // so that a target named near the system's longest still has one.
  const std::string name = path.filename().string().substr(0, 200);
  // Made new, never opened through a link or over a file left there: a
  // name taken (a leftover of an earlier process of the same number) moves
  // on to the next.
  fs::path temporary;
  int fd = -1;
  for (int tries = 0; fd < 0; ++tries) {
    temporary = folder / fmt::format(".{}.{}-{}{}", name, ::getpid(), temporary_count.fetch_add(1), TEMPORARY_END);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    // Only a taken name is worth another try, and after 17 of them that too is a failure.
    if (fd < 0 && (errno != EEXIST || tries == 16)) {
      return fail("{}: not written ({})", path.string(), system_error(errno));
    }
  }

  Status written = produce([fd, &path](std::span<const std::uint8_t> bytes) {
    return write_all(fd, bytes.data(), bytes.size(), path);
  });
  // Synced before the rename, so that after a crash the target's name does not stand for contents
  // that never reached the disk.
  if (written && sync == Sync::now && ::fsync(fd) != 0) written = fail("{}: not synced ({})", path.string(), system_error(errno));
  // The close stands first in the condition so that it runs even after a failure; its own error
  // counts only if there was none before.
  if (::close(fd) != 0 && written) written = fail("{}: not written ({})", path.string(), system_error(errno));
  if (written && ::rename(temporary.c_str(), path.c_str()) != 0) {
    written = fail("{}: not put in place ({})", path.string(), system_error(errno));
  }
  if (!written) {
    // `ec` keeps a failed removal from throwing, and the first error is the one returned.
    fs::remove(temporary, ec);
    return written;
  }
  if (sync == Sync::later) return {};
  // The new name is part of the folder's data, not the file's, so the folder is synced as well.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

Status write_replacing(const fs::path& path, std::string_view text, Sync sync) {
  return write_replacing(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), sync);
}

Result<Contents> Contents::open(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return fail("{}: not opened ({})", folder.string(), system_error(errno));
  return Contents(folder, fd);
}

Contents::Contents(Contents&& other) noexcept : folder_(std::move(other.folder_)), fd_(std::exchange(other.fd_, -1)) {}

Contents& Contents::operator=(Contents&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    folder_ = std::move(other.folder_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

Contents::~Contents() {
  if (fd_ >= 0) ::close(fd_);
}

// syncfs writes out the whole file system the folder lies on, which also covers files put there
// with Sync::later. A moved-from object holds -1 and fails here.
Status Contents::sync() const {
  if (fd_ < 0) return fail("{}: not synced (not open)", folder_.string());
  if (::syncfs(fd_) != 0) return fail("{}: not synced ({})", folder_.string(), system_error(errno));
  return {};
}

Result<std::vector<std::uint8_t>> read_whole(const fs::path& path, std::uint64_t most) {
  std::vector<std::uint8_t> bytes;
  if (Status read = read_into(path, most, bytes); !read) return std::move(read).take_error();
  return bytes;
}

Result<std::string> read_text(const fs::path& path, std::uint64_t most) {
  std::string text;
  if (Status read = read_into(path, most, text); !read) return std::move(read).take_error();
  return text;
}

// Needs no size limit, as it never holds more than `count` bytes. A shorter file gives a shorter
// string: 10 bytes when 16 were asked of a 10-byte file. A link as the path's last part is
// refused.
Result<std::string> read_start(const fs::path& path, std::size_t count) {
  auto opened = open_regular(path, std::numeric_limits<std::uint64_t>::max(), Links::not_followed);
  if (!opened) return std::move(opened).take_error();
  std::string bytes(count, '\0');
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(opened->fd, bytes.data() + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("{}: not read ({})", path.string(), system_error(errno));
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

}  // namespace engine::files
