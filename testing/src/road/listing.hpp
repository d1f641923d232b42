#pragma once
// The saves listing's line of a save as the road works it out from what it
// laid and did: the listing's template filled with the road's own figures
// and names, so that the program's listing is checked against it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace testing::road::listing {

struct Listed {
  std::uint32_t number = 0;
  std::uint8_t location = 0;  // the save point's place, 0 anywhere
  std::string place;          // the place's name, "map1_s00"
  std::size_t flags = 0;      // story flags set
  std::uint64_t seconds = 0;  // the play time in whole seconds
  std::int16_t saves_made = 0;
  std::int32_t difficulty = 0;  // -1 easy, 0 normal, 1 hard
  bool renfold = false;
  std::optional<std::int64_t> modified;  // the save file's time, seconds since 1970
};

// "save   2  Anywhere      map0_s01  story flags   5  play time   0:00:31  saves made   1  normal  saved 2024-03-01 09:05 UTC".
std::string line(const Listed& listed);

// The name of a save point's place by its location ("Anywhere" for 0); a
// location past them "place {n}" with the number read as signed.
std::string location_name(std::uint8_t location);

// A file's last-modified time in seconds since 1970, when it can be read.
std::optional<std::int64_t> modified(const std::filesystem::path& file);

}  // namespace testing::road::listing
