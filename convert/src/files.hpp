#pragma once
// The converted file list: one entry per file-table row.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/src/disc.hpp"
#include "engine/core/src/result.hpp"
#include "game/src/data.hpp"

namespace convert::files {

struct Entry {
  std::string folder;     // "1ST", or "?" past the known folders
  std::string name;       // without folder and extension
  std::string extension;  // empty when it has none
  std::string kind;       // "picture" for a TIM file, else "file"
  std::string record;     // "pictures/" or "files/", the folder, "-" and the name

  // Folder "/" name "." extension, without the last two when it has none.
  std::string disc_name() const;
};

// One entry per row, in row order.
std::vector<Entry> files(std::span<const Row> rows);

// The number (the row) of the entry whose disc name is `disc_name`, or none.
std::optional<std::uint32_t> number(std::span<const Entry> list, std::string_view disc_name);

// The file table as the game reads it, one entry per row.
game::data::FileTable table(std::span<const Row> rows);

// The file table step: writes "tables/files".
engine::Status convert(const Disc& disc, const std::filesystem::path& folder);

}  // namespace convert::files
