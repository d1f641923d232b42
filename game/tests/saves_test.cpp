/*
 * Checks that a save list survives its record form, that keeping a save replaces the earlier one,
 * and that screen messages read as their names.
 */
#include "game/src/saves.hpp"

#include <gtest/gtest.h>

#include "game/src/saves/screen.hpp"
#include "testing/src/fill.hpp"

namespace game::saves::saves_test {
namespace {

TEST(saves, the_save_list_round_trips_through_a_record_file) {
  EXPECT_EQ(::testing::fill::record_fault<SaveList>(), "");
}

TEST(saves, keeping_a_save_replaces_the_copy_for_continuing) {
  SaveList list;
  // With nothing kept the pointer is null, so the map is read below only after the size check.
  EXPECT_EQ(list.for_continuing(), nullptr);
  record::Save a;
  a.map = 3;
  list.keep(a);
  record::Save b;
  b.map = 4;
  list.keep(b);
  ASSERT_EQ(list.saves.size(), 1u);
  EXPECT_EQ(list.for_continuing()->map, 4);
}

TEST(saves, the_screen_messages_have_their_readout_names) {
  EXPECT_EQ(screen::name(screen::Task::Loading), "Loading");
  EXPECT_EQ(screen::name(screen::Outcome::NothingSaved), "NothingSaved");
}

}  // namespace
}  // namespace game::saves::saves_test
