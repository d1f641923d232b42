/*
 * Checks which map objects get registered as shown, given the cell world.corve stands in and the
 * story flags set in the save. The fixture fills the map's object list, a call appends indexes
 * into it to the shown list, and reading that list back also empties it. Position and flags carry
 * over between calls within a test.
 */
#include "game/src/maps/objects.hpp"

#include <memory>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "game/src/map/objects.hpp"
#include "game/src/world.hpp"
#include "testing/src/data_folder.hpp"

namespace game::maps::objects {
namespace {

struct Shown : ::testing::Test {
  world::World world{std::make_shared<data::GameData>(::testing::data_folder::game_data())};
  // n objects whose models count as found.
  std::vector<std::uint64_t> objects(std::size_t n) {
    std::vector<std::uint64_t> out;
    for (std::size_t i = 0; i < n; ++i) {
      out.push_back(world.map.objects.list.size());
      world.map.objects.list.push_back({map::objects::GLOBAL, 0, fmt::format("M{}", i), 0});
    }
    return out;
  }
  std::vector<std::uint64_t> shown() {
    std::vector<std::uint64_t> out;
    for (const auto& e : world.map.objects.shown) out.push_back(e.object);
    world.map.objects.shown.clear();
    return out;
  }
};

TEST(CellKeys, EachSideOfAZeroLineKeepsItsOwnCell) {
  struct Case {
    std::int32_t v, axis;
  };
  // Cells are 163840 wide and count from 17 above zero, from 15 at zero and below: 163840 gives 17
  // + 1 = 18, -163840 gives 15 - 1 = 14.
  const Case cases[] = {{-1, 15}, {0, 15}, {1, 17}, {163839, 17}, {163840, 18}, {-163839, 15}, {-163840, 14}};
  for (const Case& c : cases) EXPECT_EQ(key_axis(c.v), c.axis) << c.v;
  EXPECT_EQ(cell_key(1, -1), 17u + 256u * 15u);
  EXPECT_EQ(key(14, 25), 14u + 256u * 25u);
}

constexpr std::uint32_t HERE[] = {17 + 256 * 17};
constexpr std::uint32_t ELSEWHERE[] = {15 + 256 * 15, 18 + 256 * 17};

TEST_F(Shown, ObjectsByFlagFollowTheCellAndBothFlags) {
  // After the position come a flag that must be set and one that must be clear, 0 setting no
  // condition; C's empty cell list does not keep it out.
  const ByFlag list[] = {
      {"A", HERE, {16, 0, 16}, 0, 0, {}},     {"B", ELSEWHERE, {32, 0, 32}, 0, 0, {}},
      {"C", {}, {48, 0, 48}, 5, 0, {}},       {"D", HERE, {64, 0, 64}, 0, 6, {}},
      {"E", HERE, {80, 0, 80}, 5, 6, {}},
  };
  const auto o = objects(5);
  world.corve.x = world.corve.z = 1;
  show_by_flag(world, o, list);
  EXPECT_EQ(shown(), (std::vector<std::uint64_t>{o[0], o[3]}));
  world.save.set_story_flag(5);
  show_by_flag(world, o, list);
  EXPECT_EQ(shown(), (std::vector<std::uint64_t>{o[0], o[2], o[3], o[4]}));
  world.save.set_story_flag(6);
  show_by_flag(world, o, list);
  EXPECT_EQ(shown(), (std::vector<std::uint64_t>{o[0], o[2]}));
  // Fewer objects than entries: the entries past the end register nothing.
  show_by_flag(world, std::span(o).first(2), list);
  EXPECT_EQ(shown(), (std::vector<std::uint64_t>{o[0]}));
}

TEST_F(Shown, PickupsShowInTheirCellUntilTaken) {
  // In each pair the first number is added to the cell and the sum must equal the second; x picks
  // between the first two pairs by its sign, z between the last two. The third place gets 1 + 2,
  // not 4, and stays hidden.
  const PickupPlace list[] = {
      {{1, 3}, {-1, 3}, {0, 0}, {-1, 1}, 2, 700, {16, 0, 16}, {}},
      {{1, 3}, {-1, 3}, {0, 0}, {-1, 1}, 0, 701, {32, 0, 32}, {}},
      {{1, 4}, {-1, 4}, {0, 0}, {-1, 1}, 1, 702, {48, 0, 48}, {}},
  };
  const auto o = objects(6);
  world.corve.x = 2 * 0x28000 + 5;  // cell 2: 1 + 2 = 3
  world.corve.z = -5;               // cell 0, not positive: -1 + 0 != 1
  show_pickups(world, o, list);
  EXPECT_TRUE(shown().empty());
  world.corve.z = 5;  // positive: 0 + 0 = 0
  show_pickups(world, o, list);
  // The kind, 2 then 0, picks the object; the order is the list's.
  EXPECT_EQ(shown(), (std::vector<std::uint64_t>{o[2], o[0]}));
  world.save.set_story_flag(700);
  show_pickups(world, o, list);
  EXPECT_EQ(shown(), (std::vector<std::uint64_t>{o[0]}));
  world.corve.x = -2 * 0x28000;  // cell -2: -1 + -2 != 3
  show_pickups(world, o, list);
  EXPECT_TRUE(shown().empty());
}

TEST_F(Shown, APickupKindPastSixStopsTheGame) {
  // Six objects have indexes 0 to 5, so kind 6 is the first without one.
  const PickupPlace list[] = {{{0, 0}, {0, 0}, {0, 0}, {0, 0}, 6, 0, {}, {}}};
  show_pickups(world, objects(6), list);
  EXPECT_TRUE(world.stopped);
  EXPECT_TRUE(shown().empty());
}

}  // namespace
}  // namespace game::maps::objects
