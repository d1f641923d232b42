#include "convert/src/extract.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "convert/tests/disc_maker.hpp"

namespace convert::extract {
namespace {
using maker::DiscFile;
using maker::pattern;

struct Opened {
  maker::TempFolder folder{"extract"};
  maker::Made made;
  std::optional<Disc> disc;
  explicit Opened(std::vector<DiscFile> files) {
    made = maker::make_release(folder.path, std::move(files));
    auto opened = disc::open(made.cue, made.release);
    if (auto* refusal = std::get_if<disc::Refusal>(&opened)) ADD_FAILURE() << refusal->text();
    else disc.emplace(std::move(std::get<Disc>(opened)));
  }
};

std::vector<DiscFile> files() {
  return {
      {.folder = 0, .name = "FONT16", .extension = 0, .bytes = pattern(3000, 1)},
      {.folder = 9, .name = "MAP0_S00", .extension = 2, .bytes = pattern(2048 * 5, 2)},
      {.folder = 3, .name = "HERO", .extension = 5, .bytes = {}},
      {.folder = 10, .name = "C1_20670", .extension = 12, .bytes = maker::xa_units(5, 4), .size_field = 77},
      {.folder = 10, .name = "C2_20670", .extension = 12, .bytes = maker::xa_units(3, 5)},
      {.folder = 5, .name = "HIDDEN", .extension = 9, .bytes = pattern(4096, 6), .listed = false},
      {.folder = 8, .name = "TITLE_E", .extension = 0, .bytes = pattern(2047, 7)},
  };
}

TEST(extract, gives_every_file_byte_for_byte) {
  Opened o(files());
  ASSERT_TRUE(o.disc);
  for (const DiscFile& row : o.made.rows) {
    const std::string name = maker::path_of(row);
    auto bytes = file(*o.disc, name);
    ASSERT_TRUE(bytes) << name << ": " << bytes.error();
    EXPECT_EQ(bytes->size(), row.bytes.size()) << name;
    EXPECT_TRUE(*bytes == row.bytes) << name;
  }
  auto main = file(*o.disc, "QMUS_415.92");
  ASSERT_TRUE(main);
  EXPECT_TRUE(*main == o.made.main);
  EXPECT_EQ(file(*o.disc, "XA/C1_20670")->size(), 5u * disc::UNIT);
}

TEST(extract, names_what_the_disc_does_not_have) {
  Opened o(files());
  ASSERT_TRUE(o.disc);
  for (std::string name : {"TIM/NOPE.TIM", "1ST/FONT16", "font16.tim", "", "XA/C1_20670.TIM"}) {
    auto bytes = file(*o.disc, name);
    ASSERT_FALSE(bytes) << name;
    EXPECT_EQ(bytes.error(), fmt::format("the disc has no {}", name));
  }
}

TEST(extract, reads_from_several_threads_at_once) {
  Opened o(files());
  ASSERT_TRUE(o.disc);
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < 20; ++round) {
        for (const DiscFile& row : o.made.rows) {
          auto bytes = file(*o.disc, maker::path_of(row));
          if (!bytes || *bytes != row.bytes) ++wrong;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(extract, a_damaged_sector_fails_naming_the_file) {
  Opened o(files());
  ASSERT_TRUE(o.disc);
  // Break the sync bytes of the map file's third sector.
  const std::uint32_t sector = o.made.iso.files.at("VIN/MAP0_S00.BIN").sector + 2;
  {
    std::fstream bin(o.made.bin, std::ios::in | std::ios::out | std::ios::binary);
    bin.seekp(static_cast<std::streamoff>(std::uint64_t{sector} * disc::SECTOR + 3));
    bin.put(0);
  }
  auto bytes = file(*o.disc, "VIN/MAP0_S00.BIN");
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error(), fmt::format("VIN/MAP0_S00.BIN: sector {} has no sync bytes", sector));
}

TEST(extract, sources_note_the_first_row_of_a_name) {
  auto list = files();
  list.push_back({.folder = 0, .name = "FONT16", .extension = 0, .bytes = pattern(10, 9)});
  Opened o(list);
  ASSERT_TRUE(o.disc);
  o.disc->source("pictures/1ST-FONT16", "1ST/FONT16.TIM");
  o.disc->source("pictures/none", "1ST/NONE.TIM");
  o.disc->source("streams/XA-C1", "XA/C1_20670");
  const std::vector<std::pair<std::string, std::uint32_t>> expected = {{"pictures/1ST-FONT16", 1}, {"streams/XA-C1", 4}};
  EXPECT_EQ(o.disc->sources(), expected);
}

}  // namespace
}  // namespace convert::extract
