#pragma once
// The store of the GPU programs this program makes, and its two records:
// which settings mixes this build has made programs for ("prepared.txt"),
// and which carried program pack the store was filled with
// ("programs.txt"). At each window opening the guard empties the store
// when it has grown past its limits; the drawing object loads and extends
// the first record.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quellmoor_vantorel::window {

// The store's name inside the user's cache folder.
inline constexpr std::string_view STORE_NAME = "quellmoor-vantorel";
// The folder inside the store where the GPU layer keeps the programs it
// made, each in a folder of its own holding the two measured files.
inline constexpr std::string_view MADE_PROGRAMS = "made programs";
inline constexpr std::string_view FIRST_STAGE = "libraries.data";
inline constexpr std::string_view SECOND_STAGE = "functions.data";

// Limits of the store, in bytes.
inline constexpr std::uint64_t MIB = 1048576;
inline constexpr std::uint64_t KNOWN_FIRST = 1150 * MIB;
inline constexpr std::uint64_t KNOWN_SECOND = 1000 * MIB;
inline constexpr std::uint64_t NEW_FIRST = 800 * MIB;
inline constexpr std::uint64_t NEW_SECOND = 800 * MIB;
inline constexpr std::uint64_t NEW_SECOND_PACK_CHANGED = 438 * MIB;

// The store folder: $XDG_CACHE_HOME (an absolute path), else $HOME/.cache,
// joined with the store's name; none without either.
std::optional<std::filesystem::path> store_folder();

// The build stamp: the executable's length and modification time ("{}-{}",
// seconds since 1970, 0 before), one blank, the system's name and version
// from `os_release` ("{ID} {VERSION_ID}"); a part that cannot be read is
// empty and the blank stays.
std::string build_stamp_of(const std::filesystem::path& executable, const std::filesystem::path& os_release);
// The running executable's stamp on this system.
std::string build_stamp();

// The pack value of a program pack: the 64-bit FNV-1a hash over its count
// and dictionary length as stored and its whole index; none when the file
// does not open, does not begin with the pack's magic or its index does not
// read whole.
std::optional<std::uint64_t> pack_value(const std::filesystem::path& pack);
// "programs.txt" read: trimmed, an optional "+", hexadecimal digits.
std::optional<std::uint64_t> parse_programs(std::string_view text);
// The largest size of a file named `file` inside any entry of `folder`.
std::uint64_t largest(const std::filesystem::path& folder, std::string_view file);

// Whether a line of "prepared.txt" was written by the build of `stamp`.
bool of_build(std::string_view line, std::string_view stamp);

// The store guard: measures the store of made programs against the limits,
// empties it (and "prepared.txt") when past them, writes or deletes
// "programs.txt" and reports one line. Answers the process-wide flag: the
// store was emptied although this build had made programs into it.
bool guard_store(const std::filesystem::path& folder, const std::string& stamp,
                 const std::optional<std::filesystem::path>& pack);
// The flag of the last guard this run (false when none ran).
bool store_emptied();

// This build's record of the settings mixes made.
struct Prepared {
  std::vector<std::string> lines;
  std::string stamp;
  std::vector<std::string> pending;
  std::optional<std::filesystem::path> path;
  bool first_start = true;
  bool store_kept = true;
  std::chrono::steady_clock::time_point started;

  // Reads "prepared.txt" of the store folder (none: kept in memory only)
  // and reports what was made before.
  static Prepared load(const std::optional<std::filesystem::path>& folder, std::string stamp, bool emptied);
  // Whether this build's lines hold the set's name.
  bool lists(std::string_view name) const;
  // Adds a line for each name not recorded yet and writes the file when
  // any was added; answers how many were.
  std::size_t record(const std::vector<std::string>& names);
};

}  // namespace quellmoor_vantorel::window
