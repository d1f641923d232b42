/*
 * Turns the disc's file-table rows into named entries and writes them as the game's file list. The
 * list keeps row order throughout, so an index into it is also the row number. In convert, the
 * table is built and written first, and the source is noted only after the write succeeds.
 */
#include "convert/src/files.hpp"

#include "convert/src/step_records.hpp"

namespace convert::files {

std::string Entry::disc_name() const {
  if (extension.empty()) return fmt::format("{}/{}", folder, name);
  return fmt::format("{}/{}.{}", folder, name, extension);
}

std::vector<Entry> files(std::span<const Row> rows) {
  std::vector<Entry> list;
  list.reserve(rows.size());
  for (const Row& row : rows) {
    Entry entry;
    entry.folder = std::string(row.folder_name());
    entry.name = row.name;
    entry.extension = std::string(row.extension_name());
    const bool picture = entry.extension == "TIM";
    entry.kind = picture ? "picture" : "file";
    // For example, FONT16.TIM in folder 1ST becomes "pictures/1ST-FONT16".
    entry.record = fmt::format("{}/{}-{}", picture ? "pictures" : "files", entry.folder, entry.name);
    list.push_back(std::move(entry));
  }
  return list;
}

std::optional<std::uint32_t> number(std::span<const Entry> list, std::string_view disc_name) {
  for (std::uint32_t i = 0; i < list.size(); ++i) {
    // Compares the full name, exact in case; when two entries share it, the lower number wins.
    if (list[i].disc_name() == disc_name) return i;
  }
  return std::nullopt;
}

game::data::FileTable table(std::span<const Row> rows) {
  game::data::FileTable table;
  table.files.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // A span of one row gives exactly one entry, so front() is valid. The size is taken from the
    // row itself because Entry does not carry it.
    const Entry entry = files(rows.subspan(i, 1)).front();
    table.files.push_back(game::data::FileEntry{entry.folder, entry.name, entry.extension, entry.kind, rows[i].size});
  }
  return table;
}

engine::Status convert(const Disc& disc, const std::filesystem::path& folder) {
  game::data::FileTable list = table(disc.rows());
  if (auto s = convert::write_record(folder, game::data::FILES, list); !s) {
    return engine::fail("{}: {}", game::data::FILES, s.error());
  }
  if (const auto& file = disc.release().file_table.file) disc.source(game::data::FILES, *file);
  return {};
}

}  // namespace convert::files
