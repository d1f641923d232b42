// The places thread over the synthetic data folder, and the early returns
// of drawing.
#include "app/src/previews.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/log.hpp"
#include "testing/src/data_folder.hpp"
#include "testing/src/temp_folder.hpp"

namespace quellmoor_vantorel::previews {
namespace {

TEST(Previews, TheSixPlacesAreTriedAndCounted) {
  ::testing::temp_folder::Folder folder{"qm-previews"};
  auto written = ::testing::data_folder::stepping().write(folder.path() / "data");
  ASSERT_TRUE(written.ok()) << written.error();
  engine::log::Capture capture;
  const Places places = make_places(folder.path() / "data");
  ASSERT_EQ(places.size(), 6u);
  std::size_t made = 0;
  for (const auto& p : places) made += p ? 1 : 0;
  std::size_t said = 0;
  for (const std::string& line : capture.lines()) {
    said += line.starts_with("[previews] map ") && line.find(": not in play after its frames (in play ") != std::string::npos;
    if (line.starts_with("[previews] ") && line.find(" of 6 places made in ") != std::string::npos) {
      EXPECT_TRUE(line.starts_with(fmt::format("[previews] {} of 6 places made in ", made))) << line;
      EXPECT_TRUE(line.ends_with(" s")) << line;
    }
  }
  EXPECT_EQ(said, 6 - made);
  EXPECT_TRUE(capture.contains(" of 6 places made in "));
}

TEST(Previews, UnreadableTablesGiveNoPlaces) {
  engine::log::Capture capture;
  EXPECT_TRUE(make_places("/no/such/folder").empty());
  EXPECT_TRUE(capture.contains("[previews] the game's tables in /no/such/folder: "));
  EXPECT_TRUE(capture.contains(": no small pictures"));
}

TEST(Previews, ACanvasWithoutViewsStartsNothing) {
  Previews p;
  p.data_folder = "/no/such/folder";
  engine::draw2d::Canvas canvas;
  p.draw(canvas, {});
  EXPECT_FALSE(p.places);
}

}  // namespace
}  // namespace quellmoor_vantorel::previews
