/*
 * Checks the pictures that replace the game's maps, from file names and colour rounding up to when
 * they are put on the card and dropped again. The tests write small PNGs into a temporary folder,
 * then read them directly with `read_one`, through `ClearMaps::step`, or on a thread started by
 * `ClearMaps::start`. Time is passed into `step` as a value, so the wait between looks at a file
 * is tested without sleeping. Messages are checked through a log capture, which has to exist
 * before the call that logs.
 */
#include "app/src/clear_maps.hpp"

#include <png.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "engine/core/src/log.hpp"
#include "testing/src/temp_folder.hpp"

namespace quellmoor_vantorel::clear_maps {
namespace {

namespace fs = std::filesystem;
using testing::temp_folder::Folder;

// Writes a PNG of `channels` (1 grey, 3 RGB, 4 RGBA) whose every pixel is `pixel`.
void write_png(const fs::path& path, std::uint32_t width, std::uint32_t height, int channels,
               std::vector<std::uint8_t> pixel) {
  // `fopen` makes no folders, so the parent is created first.
  fs::create_directories(path.parent_path());
  std::FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(out);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, out);
  // Any count other than 1 or 3 is written as RGBA, and `pixel` must hold exactly `channels` bytes
  // for the row to have the length libpng reads.
  const int type = channels == 1 ? PNG_COLOR_TYPE_GRAY : channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA;
  png_set_IHDR(png, info, width, height, 8, type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<std::uint8_t> row;
  // A single row of `width` times `channels` bytes serves for the whole height, since the pixels
  // are all alike.
  for (std::uint32_t x = 0; x < width; ++x) row.insert(row.end(), pixel.begin(), pixel.end());
  for (std::uint32_t y = 0; y < height; ++y) png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(out);
}

// Map numbers run from 1 to 23; 0 and 24 give neither a key nor a file name, and reading map 0 is
// as quiet as reading a missing file.
TEST(clear_maps, keys_and_files) {
  EXPECT_EQ(map_key(1), "old-quellmoor");
  EXPECT_EQ(map_key(2), "central-quellmoor-fog");
  EXPECT_EQ(map_key(6), "school-1f-fog");
  EXPECT_EQ(map_key(23), "hospital-3f-other-world");
  EXPECT_FALSE(map_key(0));
  EXPECT_FALSE(map_key(24));
  EXPECT_EQ(file("f", 1, Kind::Marks), fs::path("f/old-quellmoor.marks.png"));
  EXPECT_FALSE(file("f", 24, Kind::Paper));
  engine::log::Capture capture;
  EXPECT_FALSE(read_one("f", 0, Kind::Paper).modified);
  EXPECT_FALSE(read_one("f", 1, Kind::Paper).modified);  // missing: no message
  EXPECT_TRUE(capture.lines().empty());
}

// The expected colours keep five bits and fill the low three from the top ones: 100 becomes 12 in
// five bits, then 96 + 3 = 99, while 7 falls to 0 and 248 rises to 255. Alpha 200 comes out as
// 128, and RGB without alpha comes out as 255.
TEST(clear_maps, colours_take_the_consoles_look_and_grey_is_refused) {
  Folder folder;
  struct Case {
    std::vector<std::uint8_t> pixel;
    std::vector<std::uint8_t> expected;
  };
  const std::vector<Case> cases = {
      {{255, 7, 8, 200}, {255, 0, 8, 128}},
      {{9, 248, 100, 255}, {8, 255, 99, 255}},
      {{0, 0, 0, 0}, {0, 0, 0, 0}},
      {{10, 20, 30}, {8, 16, 24, 255}},
  };
  for (const Case& c : cases) {
    write_png(folder / "old-quellmoor.paper.png", 2, 1, static_cast<int>(c.pixel.size()), c.pixel);
    const Read read = read_one(folder, 1, Kind::Paper);
    ASSERT_TRUE(read.modified);
    ASSERT_TRUE(read.picture);
    EXPECT_EQ(std::vector<std::uint8_t>(read.picture->rgba.begin(), read.picture->rgba.begin() + 4), c.expected);
  }
  {
    // The inner scope ends this capture before the grey picture is read, whose check compares the
    // complete list of lines.
    engine::log::Capture capture;
    write_png(folder / "old-quellmoor.paper.png", 16385, 1, 3, {1, 2, 3});
    EXPECT_FALSE(read_one(folder, 1, Kind::Paper).picture);
    EXPECT_TRUE(capture.contains("16385 x 1: larger than 16384 a side"));
  }
  write_png(folder / "old-quellmoor.paper.png", 2, 1, 1, {90});
  engine::log::Capture capture;
  const Read grey = read_one(folder, 1, Kind::Paper);
  // A set `modified` with no picture means the file is there but was refused; a missing file
  // leaves both empty.
  EXPECT_TRUE(grey.modified);
  EXPECT_FALSE(grey.picture);
  EXPECT_EQ(capture.lines(), std::vector<std::string>{fmt::format("[clear maps] {}: left out: not RGB",
                                                                  (folder / "old-quellmoor.paper.png").string())});
}

TEST(clear_maps, whole_multiples_are_laid_in_and_at_most_four_maps_kept) {
  Folder folder;
  engine::draw2d::Textures textures;
  ClearMaps maps(folder.path(), true);
  // A made-up time that moves only where the test adds to it.
  auto now = ClearMaps::Clock::time_point{} + std::chrono::hours(1);
  write_png(folder / "old-quellmoor.paper.png", 512, 480, 3, {1, 2, 3});
  maps.step(true, {{{1, Kind::Paper}, 256, 240}}, textures, now);
  ASSERT_EQ(maps.of(Kind::Paper).size(), 1u);
  const auto id = maps.of(Kind::Paper)[0].second;
  EXPECT_EQ(textures.factors.at(id), (engine::draw2d::Factors{2, 2}));
  // Refused sizes keep the game's own picture.
  engine::log::Capture capture;
  // One side is enough to refuse: 480 is twice 240, but 500 is no multiple of 256. The marks
  // picture is half the game's size, and a fraction is refused as well.
  write_png(folder / "resort-area.paper.png", 500, 480, 3, {1, 2, 3});
  write_png(folder / "resort-area.marks.png", 128, 120, 3, {1, 2, 3});
  maps.step(true, {{{4, Kind::Paper}, 256, 240}, {{4, Kind::Marks}, 256, 240}}, textures, now);
  EXPECT_TRUE(capture.contains("[clear maps] resort-area Paper: 500 x 480, not whole multiples of the game's 256 x 240: "
                               "the game's own"));
  EXPECT_TRUE(capture.contains("[clear maps] resort-area Marks: 128 x 120, not whole multiples"));
  EXPECT_EQ(maps.on_card.size(), 1u);
  // A fifth map drops the one seen longest ago.
  for (std::uint32_t map : {5u, 6u, 7u, 8u}) {
    // Map 8 is the fifth kept, after 1, 5, 6 and 7, so map 1 goes and its texture with it. `now`
    // is the same in these steps, so the order of the steps decides which is oldest.
    write_png(*file(folder, map, Kind::Paper), 256, 240, 3, {1, 2, 3});
    maps.step(true, {{{map, Kind::Paper}, 256, 240}}, textures, now);
  }
  const auto papers = maps.of(Kind::Paper);
  ASSERT_EQ(papers.size(), 4u);
  EXPECT_EQ(papers[0].first, 5u);
  EXPECT_FALSE(textures.pictures.contains(id));
  // A changed file is read again within a second; a deleted one brings the game's own back.
  fs::remove(*file(folder, 8, Kind::Paper));
  maps.step(true, {{{8, Kind::Paper}, 256, 240}}, textures, now);
  EXPECT_EQ(maps.of(Kind::Paper).size(), 4u);  // the look waits for its second
  // Exactly one second after the last look is already enough for a new one.
  maps.step(true, {{{8, Kind::Paper}, 256, 240}}, textures, now + std::chrono::seconds(1));
  EXPECT_EQ(maps.of(Kind::Paper).size(), 3u);
  // Off: every picture goes.
  maps.step(false, {}, textures, now);
  EXPECT_TRUE(maps.on_card.empty());
  EXPECT_TRUE(textures.pictures.empty());
}

TEST(clear_maps, a_read_thread_hands_its_picture_over) {
  Folder folder;
  write_png(folder / "old-quellmoor.marks.png", 4, 4, 4, {1, 2, 3, 255});
  auto reads = std::make_shared<Reads>();
  // Pushed without the lock because the thread does not run yet; the thread takes the entry out of
  // `asked` when it hands over.
  reads->asked.push_back({1, Kind::Marks});
  ASSERT_TRUE(ClearMaps::start(folder.path(), reads, {1, Kind::Marks}));
  while (true) {
    // The lock is let go at the end of each round, so the reading thread can get in to add its
    // answer.
    std::lock_guard lock(reads->mutex);
    if (!reads->done.empty()) break;
  }
  std::lock_guard lock(reads->mutex);
  EXPECT_TRUE(reads->asked.empty());
  ASSERT_TRUE(reads->done[0].second.picture);
  EXPECT_EQ(reads->done[0].second.picture->width, 4u);
}

}  // namespace
}  // namespace quellmoor_vantorel::clear_maps
