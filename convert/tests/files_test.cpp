/*
 * Checks that disc table rows become named entries and that an entry can be found again by its
 * disc name. The one test passes four rows to files, compares the list by position with the
 * expected texts, then looks names up with number.
 */
#include "convert/src/files.hpp"

#include <gtest/gtest.h>

namespace convert::files {
namespace {

TEST(files, one_entry_per_row_with_its_kind_and_record_name) {
  // Folder and extension are numeric codes: folder 10 becomes XA, extension 12 becomes empty text,
  // and folder 14 becomes a question mark instead of failing.
  const std::vector<Row> rows = {
      {.name = "FONT16", .sector = 30, .size = 0, .folder = 0, .extension = 0},
      {.name = "C1_20670", .sector = 40, .size = 9, .folder = 10, .extension = 12},
      {.name = "HERO", .sector = 50, .size = 0, .folder = 3, .extension = 5},
      {.name = "ODD", .sector = 60, .size = 0, .folder = 14, .extension = 0},
  };
  const std::vector<Entry> list = files(rows);
  ASSERT_EQ(list.size(), 4u);
  struct Expected {
    std::string folder, name, extension, kind, record, disc_name;
  };
  const std::vector<Expected> expected = {
      {"1ST", "FONT16", "TIM", "picture", "pictures/1ST-FONT16", "1ST/FONT16.TIM"},
      {"XA", "C1_20670", "", "file", "files/XA-C1_20670", "XA/C1_20670"},
      {"CHARA", "HERO", "PLM", "file", "files/CHARA-HERO", "CHARA/HERO.PLM"},
      {"?", "ODD", "TIM", "picture", "pictures/?-ODD", "?/ODD.TIM"},
  };
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].folder, expected[i].folder);
    EXPECT_EQ(list[i].name, expected[i].name);
    EXPECT_EQ(list[i].extension, expected[i].extension);
    EXPECT_EQ(list[i].kind, expected[i].kind);
    EXPECT_EQ(list[i].record, expected[i].record);
    EXPECT_EQ(list[i].disc_name(), expected[i].disc_name);
  }
  // The result is the position in the list, and the name must match in full, extension included.
  EXPECT_EQ(number(list, "XA/C1_20670"), 1u);
  EXPECT_EQ(number(list, "CHARA/HERO.PLM"), 2u);
  EXPECT_EQ(number(list, "CHARA/HERO"), std::nullopt);
  EXPECT_EQ(number(list, "XA/C1_20670.TIM"), std::nullopt);
}

}  // namespace
}  // namespace convert::files
