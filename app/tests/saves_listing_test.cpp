/*
 * Checks how saved games become lines of text, from the small pieces up to a whole folder. The
 * first tests call the text helpers for locations, maps, play time and dates directly, then `line`
 * and `unreadable_line`, which set those texts into columns. The later ones write files to a fresh
 * folder and call `lines`, which takes the decoder as an argument, so the same listing runs over a
 * toy decoder and then over `shown_of` with real records. The date shown is the file's
 * modification time, so a test that expects one sets it after writing the file.
 */
#include "app/src/saves_listing.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "app/tests/child.hpp"
#include "engine/core/src/files.hpp"
#include "game/src/saves/record.hpp"

namespace quellmoor_vantorel::saves_listing {
namespace {

namespace fs = std::filesystem;
using testing_child::fresh_folder;

// A number without a name still gets a text, made from its signed value. Locations are signed
// bytes, so 200 arrives as 200 - 256 = -56.
TEST(SavesListing, NamesLocationsAndPlaces) {
  const std::vector<std::pair<std::int8_t, std::string>> locations = {
      {0, "Anywhere"},  {11, "Room 302"}, {23, "Child's room"},
      {24, "Renfold"},  {25, "place 25"}, {static_cast<std::int8_t>(200), "place -56"},
      {-1, "place -1"},
  };
  for (auto& [location, name] : locations) EXPECT_EQ(location_name(location), name);
  // Map numbers run on through all the groups, and a name holds the group and the offset from its
  // first map: map1 starts at 3, so 9 gives 9 - 3 = 6, "map1_s06".
  const std::vector<std::pair<std::int32_t, std::string>> places = {
      {0, "map0_s00"},  {2, "map0_s02"},  {3, "map1_s00"},  {9, "map1_s06"},  {10, "map2_s00"},
      {15, "map3_s00"}, {22, "map4_s00"}, {29, "map5_s00"}, {33, "map6_s00"}, {39, "map7_s00"},
      {42, "map7_s03"}, {43, "map 43"},   {-1, "map -1"},
  };
  for (auto& [map, name] : places) EXPECT_EQ(place_name(map), name);
}

TEST(SavesListing, PlayTimeAndDate) {
  // The counter runs at 4096 units a second: 3725 seconds are 1:02:05, and 4095 units more fall
  // short of the next second and are dropped.
  EXPECT_EQ(play_time_text(4096 * 3725, 0), "1:02:05");
  EXPECT_EQ(play_time_text(4096 * 3725 + 4095, 0), "1:02:05");
  // A lap adds 290 hours, not the 291:16:16 that 32 bits could count. The largest input is 255 *
  // 290 = 73950 hours plus 291:16:15.
  EXPECT_EQ(play_time_text(0, 1), "290:00:00");
  EXPECT_EQ(play_time_text(UINT32_MAX, 255), "74241:16:15");
  EXPECT_EQ(date_text(1709283959), "2024-03-01 09:05 UTC");
  EXPECT_EQ(date_text(0), "1970-01-01 00:00 UTC");
  EXPECT_EQ(date_text(951782400), "2000-02-29 00:00 UTC");
  EXPECT_EQ(date_text(-1), "date unknown");
  EXPECT_EQ(date_text(std::nullopt), "date unknown");
}

// A file time past the calendar's last year (a file system may keep any
// 64-bit time) is no valid date, not a wrapped-round one.
TEST(SavesListing, TimesPastTheCalendarAreUnknown) {
  EXPECT_EQ(date_text(253402300799), "9999-12-31 23:59 UTC");
  // 2^40 seconds is already some 34,800 years past 1970, and the largest value shows that the
  // range is checked without overflowing.
  for (std::int64_t seconds : {std::int64_t{1} << 40, std::int64_t{1} << 50, INT64_MAX})
    EXPECT_EQ(date_text(seconds), "date unknown") << seconds;
}

TEST(SavesListing, LineLayout) {
  Shown shown;
  shown.location = 7;
  shown.map = 12;
  shown.story_flags_set = 42;
  shown.play_time = 4096 * 3725;
  shown.saves_made = 3;
  shown.difficulty = 1;
  EXPECT_EQ(line(5, shown, "2024-03-01 09:05 UTC"),
            "save   5  Church        map2_s02  story flags  42  play time   1:02:05  saves made   3  hard  saved "
            "2024-03-01 09:05 UTC");
  // Widths are minimums: save 1234 outgrows its three places and pushes the rest along instead of
  // being cut. A difficulty without a word prints as its number, and the Renfold mark comes last,
  // so it shifts no column.
  shown.difficulty = 2;
  shown.renfold = true;
  shown.location = 25;
  shown.saves_made = -4;
  EXPECT_EQ(line(1234, shown, "date unknown"),
            "save 1234  place 25      map2_s02  story flags  42  play time   1:02:05  saves made  -4  difficulty 2  "
            "saved date unknown  Renfold");
  shown.difficulty = -1;
  shown.renfold = false;
  EXPECT_NE(line(0, shown, "d").find("  easy  saved d"), std::string::npos);
  shown.difficulty = 0;
  EXPECT_NE(line(0, shown, "d").find("  normal  saved d"), std::string::npos);
  EXPECT_EQ(unreadable_line(7, "bad magic"), "save   7  not readable: bad magic");
}

// A made-up decoder: the first byte is the location; a file starting with
// "X" does not decode.
engine::Result<Shown> toy(std::span<const std::uint8_t> bytes) {
  // The empty check has to come first, because `bytes[0]` on an empty span is undefined.
  if (bytes.empty() || bytes[0] == 'X') return engine::fail("not a save");
  Shown shown;
  shown.location = static_cast<std::int8_t>(bytes[0] - '0');
  return shown;
}

TEST(SavesListing, ListsAFolderWithDamagedSavesInNumberOrder) {
  const auto root = fresh_folder("listing");
  const auto folder = root / "saves";
  fs::create_directories(folder);
  // Sorted as text, save-12 would come before save-3, so this pair shows that the order is by
  // number. The third file's name is not a save's and must give no line.
  std::ofstream(folder / "save-12.save") << "1";
  std::ofstream(folder / "save-3.save") << "X";
  std::ofstream(folder / "notes.txt") << "2";
  // 1 March 2024 09:05:59 UTC.
  timespec times[2] = {{1709283959, 0}, {1709283959, 0}};
  // Each stream above is a temporary that closes at the end of its statement, so no late write
  // moves the time set here. `times[1]` is the modification time.
  ASSERT_EQ(::utimensat(AT_FDCWD, (folder / "save-12.save").c_str(), times, 0), 0);
  auto listed = lines(folder, toy);
  ASSERT_TRUE(listed.ok()) << listed.error();
  EXPECT_EQ(*listed, (std::vector<std::string>{
                         "save   3  not readable: not a save",
                         "save  12  Cafe          map0_s00  story flags   0  play time   0:00:00  saves made   0  "
                         "normal  saved 2024-03-01 09:05 UTC",
                     }));
}

TEST(SavesListing, AnEmptyOrMissingFolderListsNothing) {
  auto folder = fresh_folder("empty");
  EXPECT_EQ(*lines(folder, toy), std::vector<std::string>{});
  EXPECT_EQ(*lines(folder / "saves", toy), std::vector<std::string>{});
}

TEST(SavesListing, AFolderThatCannotBeReadFails) {
  auto folder = fresh_folder("unread");
  // A path that exists but is no folder is an error, unlike a missing one, which lists as empty.
  std::ofstream(folder / "saves") << "a file, not a folder";
  auto listed = lines(folder / "saves", toy);
  ASSERT_FALSE(listed.ok());
  EXPECT_EQ(listed.error(), (folder / "saves").string() + ": the Vantorel's saves were not read");
}

TEST(SavesListing, ListsRealSaveRecordsAndDamagedOnes) {
  const auto root = fresh_folder("records");
  const auto folder = root / "saves";
  game::saves::record::Save save;
  save.location = 19;
  save.map = 30;
  // Three of the four flags are set, so the line counts 3. Map 30 is one past map5's first, 29,
  // and one lap plus 1:02:05 gives 291:02:05.
  save.story_flags = {1, 0, 1, 1};
  save.play_time = 4096 * 3725;
  save.play_time_laps = 1;
  save.difficulty = -1;
  save.renfold = 1;
  save.stats.saves_made = 12;
  auto bytes = save.to_bytes();
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  ASSERT_TRUE(engine::files::write_replacing(folder / "save-2.save", *bytes).ok());
  // Half of a valid record starts correctly and ends early, so the decoder itself has to notice
  // the damage.
  std::vector<std::uint8_t> cut(bytes->begin(), bytes->begin() + static_cast<std::ptrdiff_t>(bytes->size() / 2));
  ASSERT_TRUE(engine::files::write_replacing(folder / "save-10.save", cut).ok());
  timespec times[2] = {{1709283959, 0}, {1709283959, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (folder / "save-2.save").c_str(), times, 0), 0);

  auto listed = lines(folder, shown_of);
  ASSERT_TRUE(listed.ok()) << listed.error();
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0],
            "save   2  Motel         map5_s01  story flags   3  play time 291:02:05  saves made  12  easy  saved "
            "2024-03-01 09:05 UTC  Renfold");
  EXPECT_EQ((*listed)[1].rfind("save  10  not readable: ", 0), 0u) << (*listed)[1];
  // The decoder's own error is passed on word for word, so its wording can change without touching
  // this test.
  EXPECT_EQ((*listed)[1], unreadable_line(10, game::saves::record::Save::from_bytes(cut).error()));
}

}  // namespace
}  // namespace quellmoor_vantorel::saves_listing
