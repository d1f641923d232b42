/*
 * Turns a saves folder into text, one line per save, and prints it. The folder is read through the
 * engine's save files, each entry's bytes go through a decoder into a Shown, and the small text
 * functions turn its numbers into the columns of a line. A save that fails to decode still gets a
 * line, while a folder that cannot be read fails the whole listing. No state is kept between
 * calls.
 */
#include "app/src/saves_listing.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <string_view>

#include "engine/core/src/log.hpp"
#include "engine/core/src/save_files.hpp"
#include "game/src/saves/record.hpp"

namespace quellmoor_vantorel::saves_listing {
namespace {

// The save screen shows the same names.
constexpr std::array<std::string_view, 25> LOCATIONS = {
    "Anywhere",  "Cafe",         "Bus",          "Store",     "Infirmary", "Doghouse",   "Brevin",
    "Church",    "Garage",       "Police",       "Reception", "Room 302",  "Director's", "Jewelry shop",
    "Pool hall", "Antique shop", "Theme park",   "Boat",      "Bridge",    "Motel",      "Lighthouse",
    "Sewer",     "Nowhere",      "Child's room", "Renfold",
};

// Places a map has, maps 0 to 7.
constexpr std::array<int, 8> PLACES_PER_MAP = {3, 7, 5, 7, 7, 4, 6, 4};

}  // namespace

std::string location_name(std::int8_t location) {
  // The cast lets one comparison cover both ends: -1 becomes 255, past the table, and the fallback
  // prints the signed value.
  auto index = static_cast<std::uint8_t>(location);
  if (index < LOCATIONS.size()) return std::string(LOCATIONS[index]);
  return fmt::format("place {}", location);
}

// Walks the maps, taking off each one's places until the rest falls inside one. For 12: less 3 is
// 9, less 7 is 2, and 2 is below 5, giving "map2_s02". A negative number wraps to a huge unsigned
// one, outlasts all 43 places and reaches the fallback.
std::string place_name(std::int32_t map) {
  std::uint32_t left = static_cast<std::uint32_t>(map);
  for (std::size_t m = 0; m < PLACES_PER_MAP.size(); ++m) {
    auto count = static_cast<std::uint32_t>(PLACES_PER_MAP[m]);
    if (left < count) return fmt::format("map{}_s{:02}", m, left);
    left -= count;
  }
  return fmt::format("map {}", map);
}

std::string play_time_text(std::uint32_t play_time, std::uint8_t laps) {
  // One lap and a play time of 8192 give 1044000 + 2 seconds, shown as "290:00:02". Hours are not
  // wrapped into days.
  std::uint64_t seconds = std::uint64_t{laps} * 1044000u + play_time / 4096u;
  return fmt::format("{}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

std::string date_text(std::optional<std::int64_t> seconds) {
  if (!seconds || *seconds < 0) return "date unknown";
  using namespace std::chrono;
  sys_seconds at{std::chrono::seconds{*seconds}};
  // Splits off the whole days, leaving the time of day: 90061 seconds is day 1 and 01:01:01, shown
  // as "1970-01-02 01:01 UTC".
  sys_days day = floor<days>(at);
  year_month_day date{day};
  // Days past the calendar's years come out wrapped round: no valid date.
  if (!date.ok() || sys_days{date} != day) return "date unknown";
  hh_mm_ss time{at - day};
  return fmt::format("{}-{:02}-{:02} {:02}:{:02} UTC", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), time.hours().count(),
                     time.minutes().count());
}

std::optional<std::int64_t> modified(const std::filesystem::path& file) {
  // The word struct is needed here, as the function stat hides the type of the same name.
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) return std::nullopt;
  return static_cast<std::int64_t>(status.st_mtim.tv_sec);
}

std::string line(std::uint32_t number, const Shown& shown, const std::string& date) {
  std::string difficulty;
  switch (shown.difficulty) {
    case -1:
      difficulty = "easy";
      break;
    case 0:
      difficulty = "normal";
      break;
    case 1:
      difficulty = "hard";
      break;
    default:
      difficulty = fmt::format("difficulty {}", shown.difficulty);
  }
  // The widths are minimums: a longer value is printed whole and pushes the later columns right.
  return fmt::format("save {:>3}  {:<13} {}  story flags {:>3}  play time {:>9}  saves made {:>3}  {}  saved {}{}",
                     number, location_name(shown.location), place_name(shown.map), shown.story_flags_set,
                     play_time_text(shown.play_time, shown.play_time_laps), shown.saves_made, difficulty, date,
                     shown.renfold ? "  Renfold" : "");
}

std::string unreadable_line(std::uint32_t number, const std::string& error) {
  return fmt::format("save {:>3}  not readable: {}", number, error);
}

engine::Result<Shown> shown_of(std::span<const std::uint8_t> bytes) {
  auto save = game::saves::record::Save::from_bytes(bytes);
  if (!save) return std::move(save).take_error();
  Shown shown;
  shown.location = save->location;
  shown.map = save->map;
  for (std::uint8_t flag : save->story_flags) shown.story_flags_set += flag;
  shown.play_time = save->play_time;
  shown.play_time_laps = save->play_time_laps;
  shown.saves_made = save->stats.saves_made;
  shown.difficulty = save->difficulty;
  shown.renfold = save->renfold != 0;
  return shown;
}

engine::Result<std::vector<std::string>> lines(const std::filesystem::path& saves_folder, const Decode& decode) {
  auto saves = engine::save_files::Saves::open(saves_folder);
  saves.settle();
  if (!saves.read()) return engine::fail("{}: the Vantorel's saves were not read", saves_folder.string());
  std::vector<std::string> out;
  for (const auto& entry : saves.entries()) {
    auto shown = decode(entry.bytes);
    // One bad save must not hide the others, so its error becomes its line and the loop goes on.
    if (!shown) {
      out.push_back(unreadable_line(entry.number, shown.error()));
      continue;
    }
    // The date comes from the file, not the save's bytes; if the file can't be looked at by now,
    // the line says "date unknown".
    out.push_back(
        line(entry.number, *shown, date_text(modified(engine::save_files::path(saves_folder, entry.number)))));
  }
  return out;
}

engine::Status list(const std::filesystem::path& saves_folder) {
  // All lines are built before the first is printed, so a failed read leaves standard output
  // empty.
  auto listed = lines(saves_folder, shown_of);
  if (!listed) return std::move(listed).take_error();
  for (const std::string& text : *listed) std::fputs((text + "\n").c_str(), stdout);
  std::fflush(stdout);
  // Said beside the listing, which stays one line a save for scripts.
  if (listed->empty()) engine::log::line("saves", "no saves in {}", saves_folder.string());
  return {};
}

}  // namespace quellmoor_vantorel::saves_listing
