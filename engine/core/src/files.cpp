#include "engine/core/src/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace engine::files {
namespace fs = std::filesystem;
namespace {

std::atomic<std::uint64_t> temporary_count{0};

std::string system_error(int code) { return std::generic_category().message(code); }

Status write_all(int fd, const std::uint8_t* at, std::size_t left, const fs::path& where) {
  while (left > 0) {
    ssize_t n = ::write(fd, at, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("{}: not written ({})", where.string(), system_error(errno));
    }
    at += n;
    left -= static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

Status write_replacing(const fs::path& path, std::span<const std::uint8_t> bytes) {
  std::error_code ec;
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  fs::create_directories(folder, ec);
  if (ec) return fail("{}: folder not made ({})", folder.string(), ec.message());

  // The temporary's name keeps at most the first 200 bytes of the target's,
  // so that a target named near the system's longest still has one.
  const std::string name = path.filename().string().substr(0, 200);
  const fs::path temporary = folder / fmt::format(".{}.{}-{}.tmp", name, ::getpid(), temporary_count.fetch_add(1));
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail("{}: not written ({})", path.string(), system_error(errno));

  Status written = write_all(fd, bytes.data(), bytes.size(), path);
  if (written && ::fsync(fd) != 0) written = fail("{}: not synced ({})", path.string(), system_error(errno));
  if (::close(fd) != 0 && written) written = fail("{}: not written ({})", path.string(), system_error(errno));
  if (written && ::rename(temporary.c_str(), path.c_str()) != 0) {
    written = fail("{}: not put in place ({})", path.string(), system_error(errno));
  }
  if (!written) {
    fs::remove(temporary, ec);
    return written;
  }
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

Status write_replacing(const fs::path& path, std::string_view text) {
  return write_replacing(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Result<std::vector<std::uint8_t>> read_whole(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail("{}: not read ({})", path.string(), system_error(errno));
  std::vector<std::uint8_t> bytes;
  struct stat info {};
  std::size_t expected = 0;
  if (::fstat(fd, &info) == 0 && info.st_size > 0) expected = static_cast<std::size_t>(info.st_size);
  // Read straight into the vector; grow past the stated size if the file grew.
  bytes.resize(expected + 1);
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
    ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      int code = errno;
      ::close(fd);
      return fail("{}: not read ({})", path.string(), system_error(code));
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(filled);
  return bytes;
}

Result<std::string> read_text(const fs::path& path) {
  auto bytes = read_whole(path);
  if (!bytes) return std::move(bytes).take_error();
  return std::string(bytes->begin(), bytes->end());
}

}  // namespace engine::files
