#pragma once
// Bringing saves in from files and folders the player names: this program's
// own saves, the previous version's saves and settings, and the console's
// memory-card images and single saves in the common tools' formats. The
// saves found join the saves folder without changing any save already there
// (a save already there keeps its place; brought-in saves take the next free
// numbers), through a staging folder and renames that are undone on failure.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/src/card_saves.hpp"
#include "engine/core/src/result.hpp"
#include "game/src/saves/record.hpp"

namespace quellmoor_vantorel::saves_import {

using convert::card_saves::Layout;
using game::saves::record::Save;

// The number of a save file's name ("save-", digits, ".save"), or none.
std::optional<std::uint32_t> vantorel_number(std::string_view name);

// A file's modification time in whole seconds since 1970; 0 when it cannot
// be looked at or lies before 1970.
std::int64_t file_date(const std::filesystem::path& path);

// What an import did.
struct Report {
  std::vector<std::uint32_t> written;      // ascending
  std::vector<std::uint32_t> already;      // the folder's saves a chosen save equalled, ascending
  std::vector<std::string> renumbered;     // lines about numbers that moved
  std::vector<std::string> reasons;        // why something was not brought in
  std::uint64_t files_read = 0;
  std::uint64_t files_unread = 0;  // the files (or paths) that gave reasons, each once
  std::uint64_t distinct = 0;
  // The extras found with the saves, the settings' value before and after.
  std::optional<std::array<std::uint8_t, 3>> extras;
};

// One distinct save found.
struct Found {
  Save save;
  std::vector<std::uint8_t> bytes;
  std::string from;
  std::int64_t date = 0;
  std::int64_t number = 0;
};

// The saves found so far, in the order first seen.
struct Sources {
  std::vector<Found> found;
  std::optional<std::uint8_t> extras;
  // Folders that held this program's save files.
  std::vector<std::filesystem::path> own_folders;
  const Layout* layout = &convert::card_saves::supported();

  // The names of a folder's entries (not those beginning with "."), as text.
  static engine::Result<std::vector<std::string>> path(const std::filesystem::path& folder);
  // Reads one file and adds what it holds; `chosen` when the player named it.
  void file(const std::filesystem::path& path, std::string_view name, std::uint64_t size, bool chosen, Report& report);
  // Adds one save unless an equal one is here (that one keeps the earlier date).
  void record(std::int64_t number, std::int64_t date, Save save, std::string from, Report& report);
};

// Which save a numbering entry stands for.
struct Who {
  bool existing = false;  // in the folder already; else brought in
  std::size_t index = 0;
  bool operator==(const Who&) const = default;
};
struct Entry {
  std::uint32_t number = 0;
  std::int64_t date = 0;
  Who who;
};
// New numbers for entries sorted by (number, date): the first keeps its
// number, each next one its own or one above the previous, whichever is
// larger; fails when no number is left.
engine::Result<std::vector<std::uint32_t>> numbered(const std::vector<Entry>& sorted);

// The staging folder of an import: "{STAGING}{process number}" inside the
// saves folder, wherever a link `saves` leads, so that its renames into the
// folder never cross filesystems. The sweep of cut-short opens removes those
// of ended processes.
inline constexpr std::string_view STAGING = ".bringing-";
std::filesystem::path staging_folder(const std::filesystem::path& saves_folder);

// Brings the saves of the chosen files and folders into the saves folder and
// the extras found into the settings file. Every failure to write names the
// saves folder.
engine::Result<Report> import(const std::vector<std::string>& chosen, const std::filesystem::path& saves_folder,
                              const std::filesystem::path& settings_file,
                              const Layout& layout = convert::card_saves::supported());
// The report as lines of text.
std::vector<std::string> report_lines(const Report& report, const std::filesystem::path& saves_folder);
// Whether the chosen files held no save at all: none written and none equal
// to one already in the saves folder.
bool found_none(const Report& report);

}  // namespace quellmoor_vantorel::saves_import
