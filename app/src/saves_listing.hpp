#pragma once
// The saves listing: one line per save of the application folder's "saves"
// folder on standard output, readable while the game runs.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/src/result.hpp"

namespace quellmoor_vantorel::saves_listing {

// What a line shows of one save.
struct Shown {
  std::int8_t location = 0;
  std::int32_t map = 0;
  std::uint64_t story_flags_set = 0;
  std::uint32_t play_time = 0;      // 4096ths of a second
  std::uint8_t play_time_laps = 0;  // laps of 1044000 seconds
  std::int16_t saves_made = 0;
  std::int32_t difficulty = 0;
  bool renfold = false;
};

// The save location's name (0 to 24), else "place {}" with the signed value.
std::string location_name(std::int8_t location);
// The place's name (0 to 42), else "map {}" with the signed value.
std::string place_name(std::int32_t map);
// "h:mm:ss" of the play time, whole seconds.
std::string play_time_text(std::uint32_t play_time, std::uint8_t laps);
// "{y}-{mm}-{dd} {hh}:{mm} UTC" of seconds since 1970, "date unknown" for
// none, a time before 1970 or one past the calendar's last year.
std::string date_text(std::optional<std::int64_t> seconds_since_1970);
// The last-modified time of a file in seconds since 1970, when it can be read.
std::optional<std::int64_t> modified(const std::filesystem::path& file);

// One save's line.
std::string line(std::uint32_t number, const Shown& shown, const std::string& date);
// The line of a save that does not decode.
std::string unreadable_line(std::uint32_t number, const std::string& error);

// Decodes a save's bytes into what its line shows.
using Decode = std::function<engine::Result<Shown>(std::span<const std::uint8_t> bytes)>;

// What the save record's decoder gives for a line.
engine::Result<Shown> shown_of(std::span<const std::uint8_t> bytes);

// The lines of every save of `saves_folder`, in the save files' order; the
// failure "{}: the Vantorel's saves were not read" when the folder is not read.
engine::Result<std::vector<std::string>> lines(const std::filesystem::path& saves_folder, const Decode& decode);

// Prints the lines on standard output.
engine::Status list(const std::filesystem::path& saves_folder);

}  // namespace quellmoor_vantorel::saves_listing
