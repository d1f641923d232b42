// The panel puzzles' rules: the cursor's speed and reach, which picture square
// a point chooses and the flags a panel keeps it in, a keypad's history, and
// the marks' bits.
#include "game/src/maps/places/puzzles.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/controller.hpp"
#include "game/tests/boot_fixture.hpp"

namespace game::maps::places::puzzles {
namespace {

namespace ctl = engine::controller;

TEST(Cursor, TheStickPastItsMiddleElseTheButtons) {
  struct Case {
    float stick;
    bool plus, minus;
    std::int32_t speed;
  };
  const Case cases[] = {
      {-1.0f, false, false, -64},  // full stick
      {0.9999f, false, false, 64}, // 127 at most
      {-65.0f / 128, false, false, -1},
      {-64.0f / 128, true, false, 45},  // still the middle: the buttons decide
      {63.0f / 128, false, true, -45},
      {64.0f / 128, false, true, 1},    // past it: the stick wins over a button
      {0.0f, true, true, 0},
      {0.0f, false, false, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(axis_speed(c.stick, c.plus, c.minus), c.speed) << c.stick;
}

TEST(Cursor, APadMovesItInStepsUpToItsReach) {
  game::testing::Host h;
  auto& w = h.world;
  std::array<std::int32_t, 2> cursor{0, 0};
  move_cursor(w, cursor, 16384, square_box(80));  // no pad: it stays
  EXPECT_EQ(cursor, (std::array<std::int32_t, 2>{0, 0}));
  w.pads.assign(1, input::PadState{});
  w.pads[0].left_x = -1.0f;
  w.pads[0].held = ctl::DOWN;
  move_cursor(w, cursor, 16384, square_box(80));
  EXPECT_EQ(cursor, (std::array<std::int32_t, 2>{-13981, 9830}));
  for (int i = 0; i < 60; ++i) move_cursor(w, cursor, 16384, square_box(80));
  EXPECT_EQ(cursor, (std::array<std::int32_t, 2>{-80 * 4096, 80 * 4096}));
  // The door panel's half steps and its own box.
  cursor = {0, 0};
  w.pads[0].left_x = 0;
  w.pads[0].held = ctl::RIGHT | ctl::UP;
  move_cursor(w, cursor, 8192, {-471040, 471040, -430080, 430080});
  EXPECT_EQ(cursor, (std::array<std::int32_t, 2>{4915, -4915}));
}

TEST(Squares, APointChoosesTheFirstSquareWhoseDiscHoldsIt) {
  struct Case {
    std::int32_t x, y, square;
  };
  const Case cases[] = {
      {0, 0, 5},     // box -11..11 by -2..20, 81 from the centre (0, 9)
      {11, 0, 0},    // in the box, 121 + 81 from the centre
      {-35, -26, 1}, {35, -26, 3}, {0, 9, 5}, {35, 44, 9}, {-35, 44, 7},
      {11, 9, 5},    // on the disc's edge: 121 from the centre
      {11, 10, 0},   // inside the box, 122 from the centre
      {12, 9, 0},    // past it
      {-46, -26, 1}, // the box's edge and the disc's
      {-47, -26, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(square_at(c.x, c.y), c.square) << c.x << ", " << c.y;
  // Every centre within the panel cursor's reach of 80.
  for (std::int32_t n = 1; n <= 9; ++n) {
    const std::int32_t c = (n - 1) % 3, r = (n - 1) / 3;
    EXPECT_EQ(square_at(35 * c - 35, 35 * r - 26), n);
    EXPECT_LE(std::abs(35 * c - 35), 80);
    EXPECT_LE(std::abs(35 * r - 26), 80);
  }
}

TEST(Squares, EachPanelKeepsItsSquareInFourFlags) {
  game::testing::Host h;
  auto& save = h.world.save;
  save.story_flags.clear();
  EXPECT_EQ(square_flags(1), 507);
  EXPECT_EQ(square_flags(5), 511);
  EXPECT_EQ(square_flags(6), 515);
  EXPECT_EQ(panel_square(save, 1), 0);  // all clear
  set_panel_square(save, 6, 9);
  EXPECT_EQ(save.story_flags.size(), 519u);
  for (std::int32_t f = 515; f <= 518; ++f) EXPECT_EQ(save.story_flag(f), f == 515 || f == 518) << f;
  set_panel_square(save, 6, 2);
  EXPECT_EQ(panel_square(save, 6), 2);
  // Clearing never grows the list.
  save.story_flags.assign(508, 0);
  set_panel_square(save, 1, 0);
  EXPECT_EQ(save.story_flags.size(), 508u);
}

TEST(Squares, TheSolutionInAnyOrderAndOnlyOnItsPanels) {
  game::testing::Host h;
  auto& save = h.world.save;
  const std::array<std::int32_t, 3> solution{2, 9, 7};
  const std::array<std::array<std::int32_t, 2>, 3> moves{{{1, 2}, {5, 9}, {6, 7}}};
  const std::array<std::array<std::size_t, 3>, 3> orders{{{0, 1, 2}, {2, 0, 1}, {1, 2, 0}}};
  for (const auto& order : orders) {
    save.story_flags.clear();
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_FALSE(squares_solved(save, solution));
      set_panel_square(save, moves[order[k]][0], moves[order[k]][1]);
    }
    EXPECT_TRUE(squares_solved(save, solution));
  }
  // Square 7 on panel 1 instead leaves it unsolved.
  set_panel_square(save, 1, 7);
  EXPECT_FALSE(squares_solved(save, solution));
  EXPECT_TRUE(squares_solved(save, {7, 9, 7}));
}

TEST(Keypad, TheHistoryKeepsTheLastFiveKeys) {
  const std::uint8_t code[] = {7, 22, 2, 14, 9};
  std::array<std::uint8_t, 5> history{};
  clear_keys(history);
  EXPECT_EQ(history, (std::array<std::uint8_t, 5>{26, 26, 26, 26, 26}));
  for (const std::uint8_t k : {7, 22, 2, 14}) remember_key(history, k);
  EXPECT_FALSE(holds_code(history, code));
  remember_key(history, 9);
  EXPECT_TRUE(holds_code(history, code));
  // A wrong key in between needs the whole code again.
  clear_keys(history);
  for (const std::uint8_t k : {7, 22, 2, 3, 14, 9}) remember_key(history, k);
  EXPECT_FALSE(holds_code(history, code));
  for (const std::uint8_t k : {7, 22, 2, 14, 9}) remember_key(history, k);
  EXPECT_TRUE(holds_code(history, code));
}

TEST(Points, EveryPointWithinReachInTableOrder) {
  // Keys 3 and 4 of the hospital's keypad stand 28 apart: halfway hits both.
  const Point keys[] = {{66, 49}, {91, 36}, {118, 31}, {145, 27}, {173, 27}};
  std::vector<std::size_t> hit;
  points_within(keys, {159, 27}, 14, [&](std::size_t i) { hit.push_back(i); });
  EXPECT_EQ(hit, (std::vector<std::size_t>{3, 4}));
  hit.clear();
  points_within(keys, {160, 27}, 14, [&](std::size_t i) { hit.push_back(i); });
  EXPECT_EQ(hit, (std::vector<std::size_t>{4}));
  EXPECT_EQ(on_picture({-4096, 8191}), (Point{159, 121}));
  EXPECT_EQ(on_picture({-1, 0}), (Point{159, 120}));
}

TEST(Marks, AGroupsRowsAndColumnsChangePlacesInItsBits) {
  const std::pair<std::size_t, std::uint32_t> cases[] = {{0, 0}, {1, 3}, {2, 6}, {3, 1}, {5, 7},
                                                         {8, 8}, {9, 9}, {10, 12}, {19, 21}, {26, 26}};
  for (const auto& [entry, bit] : cases) EXPECT_EQ(mark_bit(entry), bit) << entry;
  std::uint32_t marks = 0;
  toggle_mark(marks, 1);
  toggle_mark(marks, 10);
  EXPECT_EQ(marks, (1u << 3) | (1u << 12));
  toggle_mark(marks, 1);
  EXPECT_EQ(marks, 1u << 12);
}

}  // namespace
}  // namespace game::maps::places::puzzles
