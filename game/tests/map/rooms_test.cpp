#include "game/src/map/rooms.hpp"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "game/src/world.hpp"
#include "testing/src/data_folder.hpp"

namespace game::map::rooms {
namespace {

// A record whose grid is 2 x 2 cells from (-0x28000, -0x28000), with the
// given cells (column after column) and a named-room table of 5 rows.
records::maps::Map record(std::vector<std::uint8_t> cells) {
  records::maps::Map m;
  m.rooms.min_x = -40;  // -0x28000
  m.rooms.max_x = 40;
  m.rooms.min_z = -40;
  m.rooms.max_z = 40;
  m.rooms.rows = 2;
  m.rooms.cells = std::move(cells);
  m.named_rooms.rows = 5;
  m.named_rooms.cells.assign(25, 0);
  m.named_rooms.cells[5 * 1 + 2] = 41;  // (m 1, l 2)
  m.named_rooms.cells[5 * 3 + 0] = 43;  // (m 3, l 0)
  return m;
}

struct Case {
  const char* name;
  std::int32_t x, z;
  std::int32_t floor;  // what the floor probe answers
  std::int8_t room;
};

TEST(rooms, hand_rules_and_grid) {
  const auto grid = record({11, 12, 13, 14});
  const auto empty = record({0, 0, 0, 0});
  const Case cases[] = {
      // round rooms: circles, and the far side past z 0x50000
      {"map6_s04", -0x10000, -0x40000, 0, 3},
      {"map6_s04", -0x10000, 0x50001, 0, 5},
      {"map6_s04", -0x10000, 0x50000, 0, 1},
      {"map6_s05", 0xE000, -0x1C000, 0, 2},
      {"map6_s05", -0xE000 - 0x4000, -0x1C000, 0, 4},  // inside radius 0x5000
      {"map6_s05", -0xE000 - 0x5000, -0x1C000, 0, 1},  // on it: not below
      // a row of rooms along x
      {"map6_s03", 0xD000, 0, 0, 16},
      {"map6_s03", 0xD001, 0, 0, 17},
      {"map6_s03", -0xD000, 0, 0, 15},
      {"map6_s03", 0x1B000, 0, 0, 18},
      {"map6_s03", 0x38000, 0, 0, 19},
      {"map6_s03", 0x48000, 0, 0, 20},
      // the grid: column after column, cells of 0x28000
      {"map9_s00", -0x28000, -0x28000, 0, 11},
      {"map9_s00", -0x28000, 0, 0, 12},
      {"map9_s00", 0, -0x28000, 0, 13},
      {"map9_s00", 0x27FFF, 0x27FFF, 0, 14},
      {"map9_s00", 0x28000, 0, 0, 0},  // max is outside
      {"map9_s00", -0x28001, 0, 0, 0},
      {"map", 0, 0, 0, 14},  // not 8 characters: the grid
  };
  for (const Case& c : cases) {
    const FloorAt floor = [&c](std::int32_t, std::int32_t) { return c.floor; };
    EXPECT_EQ(room_at(c.name, &grid, c.x, c.z, floor), c.room) << c.name << " " << c.x << " " << c.z;
  }
  const FloorAt none = [](std::int32_t, std::int32_t) { return 0; };
  // Inside the grid box on an empty cell matching no hand rule: 26; outside: 0.
  EXPECT_EQ(room_at("map0_s00", &empty, 0x20000, 0x20000, none), 26);
  EXPECT_EQ(room_at("map0_s00", &empty, 0x30000, 0x20000, none), 0);
  EXPECT_EQ(room_at("map9_s00", &empty, 0x20000, 0x20000, none), 0);
  // The town's table cell (m 3 at x 0, l 0 at z 0x20000) answers before the grid.
  EXPECT_EQ(room_at("map0_s01", &grid, 0, 0x20000, none), 43);
  // A hall map: m 1 for x in -0x86000..-0x6A000, l 2 for z near 0.
  EXPECT_EQ(room_at("map2_s02", &grid, -0x70000, 0, none), 41);
  // Cells of 0x80 and above are negative rooms.
  const auto high = record({0x80, 0xFF, 0, 0});
  EXPECT_EQ(room_at("map9_s00", &high, -0x28000, -0x28000, none), -128);
  EXPECT_EQ(room_at("map9_s00", &high, -0x28000, 0, none), -1);
  // No record: 0, except the two maps whose rules need none.
  EXPECT_EQ(room_at("map9_s00", nullptr, 0, 0, none), 0);
  EXPECT_EQ(room_at("map6_s03", nullptr, 0, 0, none), 16);
}

TEST(rooms, streets_rows_split_at_x_minus_0x28001) {
  const auto empty = record({0, 0, 0, 0});
  const FloorAt none = [](std::int32_t, std::int32_t) { return 0; };
  EXPECT_EQ(room_at("map5_s00", &empty, 0x10000, 0x2FFFF, none), 2);
  EXPECT_EQ(room_at("map5_s00", &empty, 0x10000, 0x30000, none), 1);
  EXPECT_EQ(room_at("map5_s00", &empty, 0x30000, -0x20000, none), 4);
  EXPECT_EQ(room_at("map5_s00", &empty, -0x3C000, 0, none), 9);
  EXPECT_EQ(room_at("map5_s00", &empty, -0x3C000, -0x20000, none), 8);
  EXPECT_EQ(room_at("map5_s00", &empty, -0x30000, -0x60000, none), 10);
  EXPECT_EQ(room_at("map5_s00", &empty, -0x50000, -0x5C000, none), 11);
  EXPECT_EQ(room_at("map5_s00", &empty, -0x5C000, -0x20000, none), 13);
  EXPECT_EQ(room_at("map5_s00", &empty, 0x8000, 0, none), 0);  // no row: the grid
}

TEST(rooms, two_floors_ask_the_floor_only_where_they_overlap) {
  const auto empty = record({0, 0, 0, 0});
  int asked = 0;
  auto floor_of = [&asked](std::int32_t h) {
    return FloorAt([&asked, h](std::int32_t, std::int32_t) {
      ++asked;
      return h;
    });
  };
  // The second rule answers 16 before the floor is asked (the rule holds).
  EXPECT_EQ(room_at("map6_s00", &empty, -0xA8000, -0x1000, floor_of(0)), 16);
  EXPECT_EQ(asked, 0);
  struct FloorCase {
    std::int32_t x, floor;
    std::int8_t room;
  };
  for (const FloorCase& c : {FloorCase{-0xA8000, 4096, 18}, FloorCase{-0xA8000, 4097, 17},
                             FloorCase{-0x98000, 9000, 18}, FloorCase{-0x60000, 4096, 19},
                             FloorCase{-0x60000, 4097, 18}}) {
    EXPECT_EQ(room_at("map6_s02", &empty, c.x, -0x20000, floor_of(c.floor)), c.room) << c.x << " " << c.floor;
  }
  EXPECT_EQ(room_at("map6_s00", &empty, -0xB0000, 0x80000, floor_of(0)), 3);
  EXPECT_EQ(room_at("map6_s00", &empty, -0xBC000, 0x82000, floor_of(0)), 0);  // the grid
}

TEST(rooms, floor_probe_without_ground_and_its_cache) {
  world::World world{std::make_shared<data::GameData>(::testing::data_folder::game_data())};
  struct ProbeCase {
    std::int32_t map, z, height;
  };
  for (const ProbeCase& c : {ProbeCase{33, 5, 0x4000}, ProbeCase{30, 0, 0x4000}, ProbeCase{30, 1, 0x8000},
                             ProbeCase{5, 0, 0x8000}}) {
    world.map.probe = Probe{};
    EXPECT_EQ(floor_probe(world, c.map, 100, c.z), c.height) << c.map << " " << c.z;
  }
  world.map.probe = Probe{};
  EXPECT_EQ(floor_probe(world, 33, 100, 7), 0x4000);
  EXPECT_EQ(world.map.probe, (Probe{100, 7, 0x4000, 7}));
  // The same point answers from the cache, whatever the map.
  EXPECT_EQ(floor_probe(world, 5, 100, 7), 0x4000);
  EXPECT_EQ(floor_probe(world, 5, 101, 7), 0x8000);
}

TEST(rooms, update_room_writes_the_save) {
  auto data = std::make_shared<data::GameData>(::testing::data_folder::game_data());
  data->maps.maps[0] = record({0, 0xC8, 0, 0});
  data->maps.maps[0].name = "map9_s09";
  world::World world{data};
  world.map.name = "map9_s09";
  world.corve.x = -0x10000;
  world.corve.z = 0x10000;
  map::rooms::update_room(world);
  EXPECT_EQ(world.save.room, -56);
}

}  // namespace
}  // namespace game::map::rooms
