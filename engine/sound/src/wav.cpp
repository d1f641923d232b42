/*
 * Builds a complete WAV image in memory and writes it out through POSIX calls. Wav::write checks
 * the size first, then takes the image from Wav::bytes and reports a failed system call as a
 * Status.
 */
#include "engine/sound/src/wav.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>

namespace engine_sound::wav {
namespace {

static_assert(std::endian::native == std::endian::little, "samples are copied as they lie in memory");

constexpr std::uint64_t HEADER = 44;

// Lowest byte first: 48000 (0xBB80) becomes 80 BB 00 00.
void put32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put16(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

// The sizes are cast to 32 bits, so the sample bytes plus 36 must fit; write checks this before it
// calls.
std::vector<std::uint8_t> Wav::bytes() const {
  const std::uint64_t data = 4 * static_cast<std::uint64_t>(samples.size());
  // The header is laid out apart and the vector grown by the samples'
  // bytes after it: sized at once, the vector's length could wrap for all
  // the optimiser knows, and it warned of writes past its end.
  std::array<std::uint8_t, HEADER> header{};
  std::uint8_t* h = header.data();
  std::memcpy(h, "RIFF", 4);
  // The RIFF size leaves out its own 8 leading bytes: 44 - 8 = 36 header bytes plus the samples.
  put32(h + 4, static_cast<std::uint32_t>(data + 36));
  std::memcpy(h + 8, "WAVE", 4);
  std::memcpy(h + 12, "fmt ", 4);
  put32(h + 16, 16);
  // Format tag 3 marks IEEE floating-point samples.
  put16(h + 20, 3);
  put16(h + 22, channels);
  put32(h + 24, rate);
  // Bytes per second: 48000 Hz in stereo gives 384000, with 8 bytes a frame below.
  put32(h + 28, rate * channels * 4u);
  put16(h + 32, static_cast<std::uint16_t>(channels * 4));
  put16(h + 34, 32);
  std::memcpy(h + 36, "data", 4);
  put32(h + 40, static_cast<std::uint32_t>(data));
  std::vector<std::uint8_t> out(header.begin(), header.end());
  out.resize(HEADER + data);
  // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
  if (data > 0) std::memcpy(out.data() + HEADER, samples.data(), data);
  return out;
}

engine::Status Wav::write(const std::filesystem::path& path) const {
  const std::uint64_t data = 4 * static_cast<std::uint64_t>(samples.size());
  // Tested before the open, whose O_TRUNC would already have emptied an existing file.
  if (data + 36 > std::numeric_limits<std::uint32_t>::max()) {
    return engine::fail("{}: {} bytes of samples do not fit a WAV file's 32-bit sizes", path.string(), data);
  }
  const std::vector<std::uint8_t> file = bytes();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  auto system_error = [&](int code) {
    return engine::fail("{}: {}", path.string(), std::generic_category().message(code));
  };
  if (fd < 0) return system_error(errno);
  const std::uint8_t* at = file.data();
  std::size_t left = file.size();
  while (left > 0) {
    // One call may take only part of the data, so the loop goes on from where it ended.
    const ssize_t n = ::write(fd, at, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Kept before the close, which may overwrite errno.
      const int code = errno;
      ::close(fd);
      return system_error(code);
    }
    at += n;
    left -= static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only at the close.
  if (::close(fd) != 0) return system_error(errno);
  return {};
}

}  // namespace engine_sound::wav
