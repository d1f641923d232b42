/*
 * Turns a save's figures into one line of text. line gathers the place, play time, difficulty and
 * date from helpers that fall back to a plain wording for values they can't name, and modified
 * supplies the time that date_text prints.
 */
#include "testing/src/road/listing.hpp"

#include <array>
#include <chrono>
#include <ctime>
#include <system_error>
#include <string_view>

#include <fmt/format.h>

namespace testing::road::listing {
namespace {

// The save points' places, by location.
constexpr std::array<std::string_view, 25> LOCATIONS = {
    "Anywhere",  "Cafe",      "Bus",        "Store",      "Infirmary",    "Doghouse",  "Brevin",
    "Church",    "Garage",    "Police",     "Reception",  "Room 302",     "Director's", "Jewelry shop",
    "Pool hall", "Antique shop", "Theme park", "Boat",     "Bridge",       "Motel",     "Lighthouse",
    "Sewer",     "Nowhere",   "Child's room", "Renfold",
};

std::string difficulty_text(std::int32_t d) {
  if (d == -1) return "easy";
  if (d == 0) return "normal";
  if (d == 1) return "hard";
  return fmt::format("difficulty {}", d);
}

std::string date_text(std::optional<std::int64_t> seconds) {
  // Negative times count as unknown too, so a file dated before 1970 gets no date.
  if (!seconds || *seconds < 0) return "date unknown";
  const std::time_t t = static_cast<std::time_t>(*seconds);
  std::tm utc{};
  if (::gmtime_r(&t, &utc) == nullptr) return "date unknown";
  char text[32];
  // A result of 0 means the text did not fit, and the buffer's contents can't then be relied on.
  if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &utc) == 0) return "date unknown";
  return text;
}

}  // namespace

// The signed reading shows only in the fallback: 25 gives "place 25", 255 gives "place -1".
std::string location_name(std::uint8_t location) {
  return location < LOCATIONS.size() ? std::string(LOCATIONS[location])
                                     : fmt::format("place {}", static_cast<std::int8_t>(location));
}

std::string line(const Listed& l) {
  const std::string place = location_name(l.location);
  // Hours are not wrapped into days: 3725 seconds give 1:02:05, and 360000 give 100:00:00.
  const std::string time = fmt::format("{}:{:02}:{:02}", l.seconds / 3600, l.seconds / 60 % 60, l.seconds % 60);
  return fmt::format("save {:>3}  {:<13} {}  story flags {:>3}  play time {:>9}  saves made {:>3}  {}  saved {}{}", l.number,
                     place, l.place, l.flags, time, l.saves_made, difficulty_text(l.difficulty), date_text(l.modified),
                     l.renfold ? "  Renfold" : "");
}

std::optional<std::int64_t> modified(const std::filesystem::path& file) {
  std::error_code error;
  // The error-code form reports a missing file without throwing.
  const auto at = std::filesystem::last_write_time(file, error);
  if (error) return std::nullopt;
  // The file clock's own epoch need not be 1970, hence the change to system time before counting.
  // floor rounds down on both sides of 1970.
  const auto since = std::chrono::floor<std::chrono::seconds>(std::chrono::file_clock::to_sys(at)).time_since_epoch();
  return static_cast<std::int64_t>(since.count());
}

}  // namespace testing::road::listing
