#pragma once
// The ISO 9660 file system inside a disc image: the primary volume
// descriptor, folders and files. Names are the file system's own, without
// their ";1" version; Rock Ridge and Joliet names are not read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/src/disc/image.hpp"
#include "engine/core/src/result.hpp"

namespace convert::disc::iso {

// The most levels of folders read, and the most bytes one folder may hold.
inline constexpr std::size_t MOST_DEPTH = 32;
inline constexpr std::uint32_t MOST_FOLDER_BYTES = 4 * 1024 * 1024;

struct Entry {
  std::string name;
  std::uint32_t sector = 0;  // its first sector
  std::uint32_t size = 0;    // its bytes
  bool folder = false;
};

struct Volume {
  std::string id;             // the volume identifier, blanks at its end taken off
  std::uint32_t sectors = 0;  // the volume space size
  Entry root;
};

// Reads the primary volume descriptor (from sector 16 on).
engine::Result<Volume> volume(const Image& image);

// The entries of a folder, in the file system's order. A failure names the
// folder by `path`.
engine::Result<std::vector<Entry>> list(const Image& image, const Entry& folder, std::string_view path);

// The entry at a path such as "1ST/BODYPROG.BIN" (folders by "/"), none when
// the file system has no such entry, or a failure when a folder on the way
// does not read.
engine::Result<std::optional<Entry>> find(const Image& image, const Volume& volume, std::string_view path);

// Every file of the file system with its full path, folders walked in order.
// A folder met twice (a loop, or a folder listed in two places) fails.
engine::Result<std::vector<std::pair<std::string, Entry>>> files(const Image& image, const Volume& volume);

}  // namespace convert::disc::iso
