/*
 * Checks that run_update picks a routine by its number from the world's table and runs it on the
 * given slot. A two-row table whose routines leave different marks in state_step shows which row
 * ran; the game's own table then takes its place.
 */
#include "game/src/chars/routines.hpp"

#include <memory>

#include <gtest/gtest.h>

#include "game/src/world.hpp"
#include "game/tests/boot_fixture.hpp"

namespace game::chars::routines_test {
namespace {

void mark_3(world::World& w, StepIo&, std::size_t j) { w.chars.slots[j].state_step = 3; }
void mark_9(world::World& w, StepIo&, std::size_t j) { w.chars.slots[j].state_step = 9; }
constexpr Routine TWO[] = {mark_3, mark_9};

TEST(routines, the_game_table_has_a_row_for_every_routine) {
  const auto table = routine_table();
  ASSERT_EQ(table.size(), 31u);
  for (const Routine r : table) EXPECT_NE(r, nullptr);
}

TEST(routines, the_routine_number_alone_picks_the_row) {
  game::testing::Host h;
  h.world.routines = TWO;
  // Kind 7 matches no row of the two-row table, so a choice made by kind would leave no mark.
  spawn::fresh(h.world.chars, 0).kind = 7;
  run_update(h.world, h.io, 0, 1);
  EXPECT_EQ(h.world.chars.slots[0].state_step, 9);
  run_update(h.world, h.io, 0, 0);
  EXPECT_EQ(h.world.chars.slots[0].state_step, 3);
  // Number 2 equals the table's size; the 3 left by the call before must survive.
  run_update(h.world, h.io, 0, 2);  // past the table: nothing
  EXPECT_EQ(h.world.chars.slots[0].state_step, 3);
  // The game's own rows take the slot over on its first step (16: Vessa).
  h.world.routines = routine_table();
  run_update(h.world, h.io, 0, 16);
  EXPECT_EQ(h.world.chars.slots[0].control_state, 1);
  EXPECT_EQ(h.world.chars.slots[0].anim.status, 2);  // command 0: the stand
}

}  // namespace
}  // namespace game::chars::routines_test
