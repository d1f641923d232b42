#pragma once
// Files that matter are written under a temporary name beside the target,
// synced, and renamed over it; the folder is synced after. Files read whole
// come from outside (a pipe, a device, a link, a huge file): they are opened
// without blocking, must be regular files, and are bounded before a byte is read.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/src/result.hpp"

namespace engine::files {

// Bounds for whole-file reads, by what the file holds.
// A few lines the program wrote itself (a stamp, a lock, a named folder).
inline constexpr std::uint64_t LINES_BOUND = std::uint64_t{16} << 10;
// A text the player may edit (settings): far more than any real one.
inline constexpr std::uint64_t TEXT_BOUND = std::uint64_t{1} << 20;

// Writes `bytes` to `path`: creates the parent folder, writes a temporary
// file beside the target, syncs it, renames it over the target and syncs the
// folder. On failure the target is as it was and the temporary is gone. The
// temporary is made new (never an existing file or a link's target), and the
// rename replaces a link at `path` rather than writing where it leads.
Status write_replacing(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
Status write_replacing(const std::filesystem::path& path, std::string_view text);

// Reads a whole regular file of at most `most` bytes. Without blocking on a
// pipe or device ("{path}: not a file"); a larger file is refused, naming its
// size, before anything is read.
Result<std::vector<std::uint8_t>> read_whole(const std::filesystem::path& path, std::uint64_t most);

// Reads a whole file as text, as read_whole does.
Result<std::string> read_text(const std::filesystem::path& path, std::uint64_t most);

}  // namespace engine::files
