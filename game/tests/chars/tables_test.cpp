/*
 * Checks that a map's animation rows are reordered into the rows playback reads, and that taking a
 * map swaps the whole set of tables.
 */
#include "game/src/chars/tables.hpp"

#include <gtest/gtest.h>

#include "game/src/chars.hpp"

namespace game_chars_tables_test {
namespace {

namespace pb = game::anim::playback;
using game::records::maps::CharacterAnim;

// The playback byte moves from the front to fifth place, and 3 or 255 there turns into 0.
TEST(MapAnims, RowsBecomeStatusRowsFieldForField) {
  struct Case {
    CharacterAnim row;
    pb::StatusRow want;
  };
  const std::vector<Case> cases{
      {{0, 3, 4, false, 4096, 1, 9}, {0, 4096, 1, 9, 0, 3, 4}},
      {{1, 5, 6, false, -2048, 9, 1}, {0, -2048, 9, 1, 1, 5, 6}},
      {{2, 7, 8, true, 0, -1, 20}, {1, 0, -1, 20, 2, 7, 8}},
      {{3, 0, 0, false, 1, 0, 0}, {0, 1, 0, 0, 0, 0, 0}},  // other playback bytes play once
      {{255, 0, 0, false, 1, 0, 0}, {0, 1, 0, 0, 0, 0, 0}},
  };
  // The cast makes a failure print the byte as a number, not as a character.
  for (const auto& c : cases) EXPECT_EQ(game::chars::tables::status_row(c.row), c.want) << int{c.row.playback};
}

// Three old tables against the map's two would show up an append or a partial overwrite.
TEST(MapAnims, TakingAMapReplacesTheTablesAndNoMapEmptiesThem) {
  game::chars::Chars chars;
  chars.map_anims = {{{}}, {{}}, {{}}};
  game::records::maps::Map map;
  map.anim_tables = {{{1, 2, 3, false, 10, 0, 5}, {0, 0, 0, true, 0, 6, 8}}, {}};
  game::chars::tables::take_map_anims(chars, &map);
  ASSERT_EQ(chars.map_anims.size(), 2u);
  EXPECT_EQ(chars.map_anims[0], (std::vector<pb::StatusRow>{{0, 10, 0, 5, 1, 2, 3}, {1, 0, 6, 8, 0, 0, 0}}));
  EXPECT_TRUE(chars.map_anims[1].empty());
  game::chars::tables::take_map_anims(chars, nullptr);
  EXPECT_TRUE(chars.map_anims.empty());
}

}  // namespace
}  // namespace game_chars_tables_test
