#pragma once
// A disc image of raw 2352-byte sectors: each holds 12 sync bytes, a 4-byte
// header whose last byte is the mode, and then, in mode 2, an 8-byte
// subheader and 2048 bytes of data (form 1) or 2324 (form 2).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/src/result.hpp"

namespace convert::disc {

inline constexpr std::size_t SECTOR = 2352;  // a raw sector
inline constexpr std::size_t DATA = 2048;    // the data of a form-1 sector
inline constexpr std::size_t UNIT = 2336;    // subheader and data of a mode-2 sector

class Image {
 public:
  // Opens a raw image file; its track begins at `first_sector`. The failure
  // carries the system's wording.
  static engine::Result<Image> open(const std::filesystem::path& path, std::uint32_t first_sector = 0);
  // An image held in memory (tests, fuzzing).
  static Image in_memory(std::vector<std::uint8_t> bytes);

  // The file's size in bytes.
  std::uint64_t bytes() const { return bytes_; }
  // The whole sectors of the track.
  std::uint32_t sectors() const { return sectors_; }

  // Whole raw sectors [first, first + count) into `out` (count × 2352 bytes).
  engine::Status raw(std::uint32_t first, std::uint32_t count, std::span<std::uint8_t> out) const;
  // The data of the form-1 sectors from `first` on, `length` bytes of them.
  engine::Result<std::vector<std::uint8_t>> data(std::uint32_t first, std::uint64_t length) const;
  // `count` sectors from `first` as 2336-byte units.
  engine::Result<std::vector<std::uint8_t>> units(std::uint32_t first, std::uint32_t count) const;
  // Bytes of the file itself from byte `at`, whatever its sectors.
  engine::Status read_at(std::uint64_t at, std::span<std::uint8_t> out) const;

 private:
  struct Source;
  std::shared_ptr<const Source> source_;
  std::uint64_t bytes_ = 0;
  std::uint64_t start_ = 0;  // the track's first byte
  std::uint32_t sectors_ = 0;
};

// Whether the sector begins with the sync pattern.
bool synced(std::span<const std::uint8_t> sector);

}  // namespace convert::disc
