/*
 * Checks the 3D picture records: their storage, the names given to a picture's palettes, and the
 * lookups by name and by material.
 */
#include "game/src/records/pictures3d.hpp"

#include <gtest/gtest.h>

#include "testing/src/fill.hpp"

namespace game::records::pictures3d {
namespace {

TEST(pictures3d, round_trips_through_a_record_file) {
  EXPECT_EQ(::testing::fill::record_fault<Pictures3d>(), "");
}

// Palette 0 keeps the plain name; the others add .p and their number, without padding.
TEST(pictures3d, palette_names) {
  const struct {
    std::string_view name;
    std::uint32_t k;
    std::string_view want;
  } cases[] = {{"glass", 0, "glass"}, {"glass", 1, "glass.p1"}, {"pictures3d/shine", 12, "pictures3d/shine.p12"}};
  for (const auto& c : cases) EXPECT_EQ(in_palette(c.name, c.k), c.want);
}

// Neither a shortened name nor other letter case matches. The material is looked up in the entry's
// second text, so BLOODH leads to blood.
TEST(pictures3d, named_is_an_exact_match) {
  std::vector<Entry> entries = {{"blood", "BLOODH", 1, 1}, {"blood_0", "B0", 2, 3}};
  ASSERT_NE(Pictures3d::named(entries, "blood_0"), nullptr);
  EXPECT_EQ(Pictures3d::named(entries, "blood_0")->palettes, 3u);
  EXPECT_EQ(Pictures3d::named(entries, "blood_"), nullptr);
  EXPECT_EQ(Pictures3d::named(entries, "BLOOD"), nullptr);
  EXPECT_EQ(Pictures3d::of_material(entries, "BLOODH")->name, "blood");
}

}  // namespace
}  // namespace game::records::pictures3d
