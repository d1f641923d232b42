#pragma once
// Files that matter are written under a temporary name beside the target,
// synced, and renamed over it; the folder is synced after.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/src/result.hpp"

namespace engine::files {

// Writes `bytes` to `path`: creates the parent folder, writes a temporary
// file beside the target, syncs it, renames it over the target and syncs the
// folder. On failure the target is as it was and the temporary is gone.
Status write_replacing(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
Status write_replacing(const std::filesystem::path& path, std::string_view text);

// Reads a whole file.
Result<std::vector<std::uint8_t>> read_whole(const std::filesystem::path& path);

// Reads a whole file as text.
Result<std::string> read_text(const std::filesystem::path& path);

}  // namespace engine::files
