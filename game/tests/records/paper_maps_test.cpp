/*
 * Checks that paper maps survive storage, and that a mark stored with more pictures than it can
 * hold still reads.
 */
#include "game/src/records/paper_maps.hpp"

#include <gtest/gtest.h>

#include "testing/src/fill.hpp"

namespace game::records::paper_maps {
namespace {

TEST(paper_maps, round_trips_through_a_record_file) {
  EXPECT_EQ(::testing::fill::record_fault<PaperMaps>(), "");
}

TEST(paper_maps, a_mark_with_three_pictures_keeps_two) {
  // A stored list longer than the pair fills the pair and passes over the rest.
  struct Wide {
    std::int8_t x = 3, y = 4;
    std::vector<std::uint8_t> pictures_list = {7, 8, 9};
    void visit(engine::named::Visitor& v) {
      engine::named::field(v, "x", x);
      engine::named::field(v, "y", y);
      // The numbers are stored as 16-bit although Mark keeps 8-bit ones, so the read also has to
      // convert them. Of 7, 8 and 9 the first two stay, and the extra one is no error.
      std::vector<std::uint16_t> wide(pictures_list.begin(), pictures_list.end());
      engine::named::field(v, "pictures", wide);
    }
  } wide;
  auto bytes = engine::named::encode(wide);
  ASSERT_TRUE(bytes) << bytes.error();
  auto mark = engine::named::decode<Mark>(*bytes);
  ASSERT_TRUE(mark) << mark.error();
  EXPECT_EQ(mark->x, 3);
  EXPECT_EQ(mark->pictures, (std::array<std::uint8_t, 2>{7, 8}));
}

}  // namespace
}  // namespace game::records::paper_maps
