/*
 * Checks the map records: their storage, and the lookups that lead from a name to a map, from a
 * map to its kind, and from a character to its tables. A map or kind that is not found gives a
 * null pointer, while a table that is not found gives an error text to show.
 */
#include "game/src/records/maps.hpp"

#include <gtest/gtest.h>

#include "testing/src/fill.hpp"

namespace game::records::maps {
namespace {

TEST(maps, round_trips_through_a_record_file) {
  EXPECT_EQ(::testing::fill::record_fault<Maps>(), "");
}

// One name is the beginning of the two others, so a match by prefix would return the wrong map. A
// kind is an index into kinds and needs a range check at both ends: with one kind, 0 is found
// while 1 and -1 give null.
TEST(maps, a_map_is_found_by_its_whole_name) {
  Maps m;
  m.kinds.resize(1);
  m.maps.resize(3);
  m.maps[0].name = "map0_s00";
  m.maps[0].kind = 0;
  m.maps[1].name = "map0_s0";
  m.maps[1].kind = 1;
  m.maps[2].name = "map0_s01";
  m.maps[2].kind = -1;
  EXPECT_EQ(m.named("map0_s0"), &m.maps[1]);
  EXPECT_EQ(m.named("map0_s01"), &m.maps[2]);
  EXPECT_EQ(m.named("map0_s02"), nullptr);
  EXPECT_EQ(m.named(""), nullptr);
  EXPECT_EQ(m.kind_of(m.maps[0]), &m.kinds[0]);
  EXPECT_EQ(m.kind_of(m.maps[1]), nullptr);  // past the kinds
  EXPECT_EQ(m.kind_of(m.maps[2]), nullptr);  // none
}

// Bit 4 alone decides one_cell. For closed, bit 4 must come with bit 1 or bit 2: 5 and 6 are
// closed, 4 is not, and 3 lacks bit 4.
TEST(maps, kind_flags) {
  const struct {
    std::uint8_t flags;
    bool one_cell, closed;
  } cases[] = {{0, false, false}, {4, true, false}, {5, true, true}, {6, true, true}, {3, false, false}};
  for (const auto& c : cases) {
    MapKind k;
    k.flags = c.flags;
    EXPECT_EQ(k.one_cell(), c.one_cell) << int(c.flags);
    EXPECT_EQ(k.closed(), c.closed) << int(c.flags);
  }
}

TEST(maps, a_missing_kind_table_is_a_failure_naming_table_and_kind) {
  std::vector<KindTables> kinds(1);
  kinds[0].character = "hollek";
  kinds[0].shapes = {{"standing", {ShapeKeyframe{1}}}};
  kinds[0].numbers = {{"walk_stride_from", {4, 5}}};

  auto shapes = KindTables::shape_table(kinds, "hollek", "standing");
  ASSERT_TRUE(shapes) << shapes.error();
  // The first star opens the result and the second follows the pointer it holds to the table.
  EXPECT_EQ((**shapes)[0].top, 1);
  auto numbers = KindTables::number_table(kinds, "hollek", "walk_stride_from");
  ASSERT_TRUE(numbers) << numbers.error();
  EXPECT_EQ(**numbers, (std::vector<std::int32_t>{4, 5}));

  auto no_shape = KindTables::shape_table(kinds, "hollek", "running");
  ASSERT_FALSE(no_shape);
  EXPECT_EQ(no_shape.error(), "no running shape table for hollek");
  // An unknown character gives the same wording as a known one without the table.
  auto no_kind = KindTables::number_table(kinds, "mirlet", "walk_stride_from");
  ASSERT_FALSE(no_kind);
  EXPECT_EQ(no_kind.error(), "no walk_stride_from table for mirlet");
}

TEST(maps, animation_tables_are_found_by_name) {
  Map m;
  m.anim_characters = {"parasite", "hollek"};
  EXPECT_EQ(m.anim_table("hollek"), std::optional<std::size_t>(1));
  EXPECT_EQ(m.anim_table("mirlet"), std::nullopt);
}

}  // namespace
}  // namespace game::records::maps
