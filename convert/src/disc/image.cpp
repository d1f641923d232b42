/*
 * Gives access to a raw disc image, either a file or bytes in memory, by sector, by file data or
 * by plain byte offset. Opening fixes the track's start and its number of whole sectors; the
 * reading methods check their range against these, turn sector numbers into byte offsets and pass
 * them to one shared source. The methods that gather data read raw sectors in batches into a
 * scratch buffer, check each sector's header and append only the wanted part. Nothing changes
 * after opening, and reads carry their own offset, so no call depends on an earlier one.
 */
#include "convert/src/disc/image.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

namespace convert::disc {
namespace {

constexpr std::uint8_t SYNC[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
// Raw sectors read at once while gathering a file's data: few enough to stay
// in the processor's cache between the read and the copy of their data.
constexpr std::uint32_t BATCH = 64;

// Room for a batch of raw sectors, left unzeroed since every byte used is
// read first.
struct Scratch {
  std::unique_ptr<std::uint8_t[]> bytes;
  explicit Scratch(std::size_t sectors) : bytes(std::make_unique_for_overwrite<std::uint8_t[]>(sectors * SECTOR)) {}
  // The count must not exceed the number of sectors the buffer was made for; nothing here checks
  // it.
  std::span<std::uint8_t> first(std::uint32_t count) { return std::span(bytes.get(), std::size_t{count} * SECTOR); }
};

// Appends `size` bytes. Kept out of line so that the copy is the C library's,
// chosen for the processor, rather than an inlined string move, which some
// processors run much slower for the unaligned data of a sector.
[[gnu::noinline]] void append(std::vector<std::uint8_t>& out, const std::uint8_t* from, std::size_t size) {
  out.insert(out.end(), from, from + size);
}

std::string system_error(int code) { return std::generic_category().message(code); }

}  // namespace

// The bytes behind an image: the file when fd is not negative, else the memory. Copies of an image
// share one source, and the descriptor is closed when the last of them goes, also when opening
// fails halfway.
struct Image::Source {
  int fd = -1;
  std::vector<std::uint8_t> memory;
  std::filesystem::path path;

  ~Source() {
    if (fd >= 0) ::close(fd);
  }

  engine::Status read(std::uint64_t at, std::span<std::uint8_t> out) const {
    if (fd < 0) {
      // Comparing at first keeps the subtraction from wrapping. With 10 bytes in memory, a read of
      // 4 at byte 8 fails, since 4 is more than the 2 left.
      if (at > memory.size() || out.size() > memory.size() - at) {
        return engine::fail("byte {} lies past the image's {}", at + out.size(), memory.size());
      }
      std::memcpy(out.data(), memory.data() + at, out.size());
      return {};
    }
    std::size_t done = 0;
    while (done < out.size()) {
      // The offset goes with each call and the descriptor's own position is not used, so threads
      // can share it. A read may return fewer bytes than asked, hence the loop.
      ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(at + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        return engine::fail("{}: not read at byte {} ({})", path.string(), at + done, system_error(errno));
      }
      // Zero bytes mean the end of the file, which can happen despite the range checks if the file
      // shrank after it was opened. Without this test the loop would never end.
      if (n == 0) return engine::fail("{}: ends before byte {}", path.string(), at + out.size());
      done += static_cast<std::size_t>(n);
    }
    return {};
  }
};

bool synced(std::span<const std::uint8_t> sector) {
  // The length is tested first, so a span shorter than the pattern gives false and is not read
  // past its end.
  return sector.size() >= sizeof SYNC && std::memcmp(sector.data(), SYNC, sizeof SYNC) == 0;
}

engine::Result<Image> Image::open(const std::filesystem::path& path, std::uint32_t first_sector) {
  auto source = std::make_shared<Source>();
  source->path = path;
  // Not blocking, so that a pipe or a device in place of the image cannot hang the open.
  source->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (source->fd < 0) return engine::fail("{}: {}", path.string(), system_error(errno));
  struct stat info {};
  if (::fstat(source->fd, &info) != 0) return engine::fail("{}: {}", path.string(), system_error(errno));
  // Folders, pipes and devices can be opened too, but only a regular file has a size that the
  // sector count can rest on.
  if (!S_ISREG(info.st_mode)) return engine::fail("{}: not a file", path.string());
  Image image;
  image.bytes_ = static_cast<std::uint64_t>(info.st_size);
  image.start_ = std::uint64_t{first_sector} * SECTOR;
  // A start at or past the file's end gives no sectors instead of a wrapped difference, and a
  // partial sector at the end is not counted: 23620 bytes from start 0 make 10 sectors, with 100
  // bytes left over.
  const std::uint64_t whole = image.bytes_ > image.start_ ? (image.bytes_ - image.start_) / SECTOR : 0;
  image.sectors_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(whole, UINT32_MAX));
  image.source_ = std::move(source);
  return image;
}

Image Image::in_memory(std::vector<std::uint8_t> bytes) {
  auto source = std::make_shared<Source>();
  source->memory = std::move(bytes);
  Image image;
  // The start stays 0, so the track is the whole buffer.
  image.bytes_ = source->memory.size();
  image.sectors_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(image.bytes_ / SECTOR, UINT32_MAX));
  image.source_ = std::move(source);
  return image;
}

engine::Status Image::raw(std::uint32_t first, std::uint32_t count, std::span<std::uint8_t> out) const {
  // Written as a subtraction because first + count could wrap in 32 bits.
  if (first > sectors_ || count > sectors_ - first) {
    return engine::fail("sectors {} to {} lie past the image's {}", first, std::uint64_t{first} + count, sectors_);
  }
  if (out.size() != std::size_t{count} * SECTOR) return engine::fail("a read of {} sectors into {} bytes", count, out.size());
  return source_->read(start_ + std::uint64_t{first} * SECTOR, out);
}

engine::Result<std::vector<std::uint8_t>> Image::data(std::uint32_t first, std::uint64_t length) const {
  // Rounded up to whole sectors: 5000 bytes need 3, which give 2048, 2048 and 904 bytes. A length
  // of 0 needs none and gives an empty result.
  const std::uint64_t count = (length + DATA - 1) / DATA;
  if (first > sectors_ || count > sectors_ - first) {
    return engine::fail("sectors {} to {} lie past the image's {}", first, first + count, sectors_);
  }
  // Filled by appending, so that its bytes are written once.
  std::vector<std::uint8_t> out;
  out.reserve(length);
  Scratch scratch(std::min<std::uint64_t>(count, BATCH));
  std::uint64_t filled = 0;
  for (std::uint64_t done = 0; done < count;) {
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(count - done, BATCH));
    const std::uint32_t at = first + static_cast<std::uint32_t>(done);
    const std::uint64_t from = start_ + std::uint64_t{at} * SECTOR;
    const std::span<std::uint8_t> batch = scratch.first(n);
    if (auto read = source_->read(from, batch); !read) {
      return std::move(read).take_error();
    }
    for (std::uint32_t k = 0; k < n; ++k) {
      const std::uint8_t* sector = batch.data() + std::size_t{k} * SECTOR;
      if (!synced(std::span(sector, SECTOR))) return engine::fail("sector {} has no sync bytes", at + k);
      std::size_t offset = 0;
      // Byte 15 is the mode. It decides where the data begins: after 12 sync and 4 header bytes in
      // mode 1, and after 8 more of subheader in mode 2.
      if (sector[15] == 2) {
        // Subheader byte 2 bit 5 marks a form-2 sector, which holds no 2048-byte data.
        if (sector[18] & 0x20) return engine::fail("sector {} is a form-2 sector", at + k);
        offset = 24;
      } else if (sector[15] == 1) {
        offset = 16;
      } else {
        return engine::fail("sector {} is of mode {}", at + k, sector[15]);
      }
      // Only the last sector can give less than its full 2048 bytes.
      const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(DATA, length - filled));
      append(out, sector + offset, take);
      filled += take;
    }
    done += n;
  }
  return out;
}

engine::Status Image::read_at(std::uint64_t at, std::span<std::uint8_t> out) const {
  // Measured against the whole file and not the track, so bytes before the track's start and a
  // partial last sector can be read as well.
  if (at > bytes_ || out.size() > bytes_ - at) return engine::fail("byte {} lies past the image's {}", at + out.size(), bytes_);
  return source_->read(at, out);
}

engine::Result<std::vector<std::uint8_t>> Image::units(std::uint32_t first, std::uint32_t count) const {
  if (first > sectors_ || count > sectors_ - first) {
    return engine::fail("sectors {} to {} lie past the image's {}", first, std::uint64_t{first} + count, sectors_);
  }
  std::vector<std::uint8_t> out;
  // Reserved only after the range check, so a wrong count cannot ask for more memory than the
  // image's own sectors would fill.
  out.reserve(std::size_t{count} * UNIT);
  Scratch scratch(std::min(count, BATCH));
  for (std::uint32_t done = 0; done < count;) {
    const std::uint32_t n = std::min(count - done, BATCH);
    const std::uint32_t at = first + done;
    const std::uint64_t from = start_ + std::uint64_t{at} * SECTOR;
    const std::span<std::uint8_t> batch = scratch.first(n);
    if (auto read = source_->read(from, batch); !read) {
      return std::move(read).take_error();
    }
    for (std::uint32_t k = 0; k < n; ++k) {
      const std::uint8_t* sector = batch.data() + std::size_t{k} * SECTOR;
      if (!synced(std::span(sector, SECTOR))) return engine::fail("sector {} has no sync bytes", at + k);
      // Form 1 and form 2 are both accepted here, unlike in data(); the caller can tell them apart
      // by the subheader kept in each unit.
      if (sector[15] != 2) return engine::fail("sector {} is of mode {}, not 2", at + k, sector[15]);
      // Drops the sync bytes and the header: 2352 - 16 = 2336.
      append(out, sector + 16, UNIT);
    }
    done += n;
  }
  return out;
}

}  // namespace convert::disc
