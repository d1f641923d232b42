// The room number from the player's position: the map's room grid, and the
// hand rules of the maps whose rooms lie inside or on top of each other.
#include "game/src/map/rooms.hpp"

#include <array>
#include <optional>

#include "game/src/physics.hpp"
#include "game/src/world.hpp"

namespace game::map::rooms {

namespace {

using records::maps::Map;

// Width of a grid cell in world units. Grid bounds are stored in units of 4096, so a cell spans 40
// of them.
constexpr std::int32_t CELL = 0x28000;

bool within(std::int32_t v, std::int32_t low, std::int32_t high) { return v >= low && v <= high; }

bool named_as(std::string_view name, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names) {
    if (name == n) return true;
  }
  return false;
}

// The four maps whose empty grid cells are room 26.
bool town_map(std::string_view name) { return named_as(name, {"map0_s00", "map0_s01", "map2_s00", "map2_s03"}); }

// 0 means no room and sends grid and table on to their fallback; an index outside the cells reads
// as 0 too. Bytes are taken as signed, so 0xFF is -1.
std::int8_t cell_room(const std::vector<std::uint8_t>& cells, std::int64_t index) {
  if (index < 0 || index >= static_cast<std::int64_t>(cells.size())) return 0;
  return static_cast<std::int8_t>(cells[static_cast<std::size_t>(index)]);
}

std::int8_t grid(std::string_view name, const Map& record, std::int32_t x, std::int32_t z) {
  const auto& g = record.rooms;
  const std::int64_t x0 = std::int64_t{g.min_x} * 4096, x1 = std::int64_t{g.max_x} * 4096;
  const std::int64_t z0 = std::int64_t{g.min_z} * 4096, z1 = std::int64_t{g.max_z} * 4096;
  // The minimum is inside and the maximum outside. A point beyond the bounds is 0 even on the town
  // maps.
  if (g.rows < 1 || x < x0 || x >= x1 || z < z0 || z >= z1) return 0;
  const std::int64_t cx = (x - x0) / CELL, cz = (z - z0) / CELL;
  // Cells are stored column by column: with 5 rows, cx 2 and cz 3 read index 13. Without the row
  // test a cz of 5 would read the next column's first cell.
  if (cz < g.rows) {
    const std::int8_t room = cell_room(g.cells, std::int64_t{g.rows} * cx + cz);
    if (room != 0) return room;
  }
  return town_map(name) ? 26 : 0;
}

// The named-room table's cell (m, l), or the grid when it is empty.
std::int8_t table(std::string_view name, const Map& record, std::int32_t x, std::int32_t z, std::int32_t m,
                  std::int32_t l) {
  const auto& t = record.named_rooms;
  if (l < t.rows) {
    const std::int8_t room = cell_room(t.cells, std::int64_t{t.rows} * m + l);
    if (room != 0) return room;
  }
  return grid(name, record, x, z);
}

// Squared distance over 4096 from (a, b), products in 64 bits, read as 32 bits.
std::int32_t spread(std::int32_t x, std::int32_t z, std::int32_t a, std::int32_t b) {
  const std::int64_t dx = maths::sub(x, a), dz = maths::sub(z, b);
  return maths::wrap(static_cast<std::uint32_t>(((dx * dx) >> 12) + ((dz * dz) >> 12)));
}

// The limits are squared radii over 4096: 0x144000 stands for a radius of 0x12000, 0x19000 for
// 0x5000. A point in none of the circles is room 1.
std::int8_t round_rooms(std::int32_t x, std::int32_t z) {
  if (z > 0x50000) return 5;
  if (spread(x, z, -0x10000, -0x40000) < 0x144000) return 3;
  if (spread(x, z, 0xE000, -0x1C000) < 0x144000) return 2;
  if (spread(x, z, -0xE000, -0x1C000) < 0x19000) return 4;
  return 1;
}

// Rooms 15 to 20 follow x alone; -0xD000 itself is still 15 and 0xD000 still 16, while 0x1B000 is
// already 18.
std::int8_t row_of_rooms(std::int32_t x) {
  if (x < 0x1B000) return x > 0xD000 ? 17 : x > -0xD000 ? 16 : 15;
  return x < 0x38000 ? 18 : x < 0x48000 ? 19 : 20;
}

// m is the band of x and l the band of z, with 0 for a point in no band. At (0, 0) both are 3, so
// with 5 rows the table is read at index 18; an empty cell there falls back to the grid.
std::int8_t town(std::string_view name, const Map& record, std::int32_t x, std::int32_t z) {
  if (x < -0x140000 || x >= 0xF0000 || z < -0xF0000 || z >= 0xC8000) return grid(name, record, x, z);
  std::int32_t m = 0;
  if (within(x, -0x108000, -0xD8000)) m = 1;
  else if (within(x, -0x90000, -0x60000)) m = 2;
  else if (within(x, -0x10000, 0x18000)) m = 3;
  else if (within(x, 0x60000, 0x90000)) m = 4;
  std::int32_t l = 0;
  if (within(z, -0xDC000, -0xB8000)) l = 1;
  else if (x < 0xA0000 && within(z, -0x5E000, -0x40000)) l = 2;
  else if (within(z, -0x10000, 0x10000)) l = 3;
  else if (within(z, 0x68000, 0x90000)) l = 4;
  return table(name, record, x, z, m, l);
}

std::int8_t halls(std::string_view name, const Map& record, std::int32_t x, std::int32_t z) {
  std::int32_t m = 0;
  if (within(x, -0x86000, -0x6A000) && z < 0x28000) {
    m = 1;
  } else if (within(x, -0x45000, -0x33000) && within(z, -0x4A000, -0x6000)) {
    m = 2;
  } else {
    m = (z > -0x50000 && within(x, -0xE000, 0xE000)) ? 3 : 0;
    // m is 0 whenever this returns, since the bands for 1 to 3 lie inside these limits; the z
    // bands are not used out here.
    if (!within(x, -0xA0000, 0x50000)) return table(name, record, x, z, m, 0);
  }
  const std::int32_t l = within(z, -0x5E000, -0x42000) ? 1 : within(z, -0xE000, 0xE000) ? 2 : 0;
  return table(name, record, x, z, m, l);
}

std::int8_t yards(std::string_view name, const Map& record, std::int32_t x, std::int32_t z) {
  std::int32_t m = 0;
  // The strip narrows as z grows: full width below -0x78000, then x only up to -0x1C000, and from
  // z = -0x18000 on x only from -0x34000 to -0x1C000.
  if (within(x, -0x37000, -0x16000) && z > -0xA0000 &&
      (z < -0x78000 || (z < -0x18000 && x < -0x20000) || within(x, -0x34000, -0x1C000))) {
    m = 1;
  } else if (z < -0x28000 && within(x, 0x20000, 0x2C000)) {
    m = 2;
  }
  // The z band for 2 shifts at x = 0x28000: z = -0x18000 gives 0 at x = 0 but 2 at x = 0x30000.
  std::int32_t l = 0;
  if (within(z, -0xB5000, -0x91000)) l = 1;
  else if (x <= -0x28000) l = 0;
  else if (x <= 0x28000 && within(z, -0x37800, -0x1F800)) l = 2;
  else if (x > 0x28000 && within(z, -0x34000, -0x14000)) l = 2;
  return table(name, record, x, z, m, l);
}

std::optional<std::int8_t> streets(std::int32_t x, std::int32_t z) {
  if (x > -0x28001) {
    if (within(x, 0x10000, 0x18000) && z > -0x8000 && z < 0x30000) return 2;
    if (within(x, 0x10000, 0x18000) && z >= 0x30000) return 1;
    if (within(x, 0x20000, 0x30000) && within(z, -0x10000, -0x8000)) return 3;
    if (within(x, 0x30000, 0x38000) && within(z, -0x30000, -0x20000)) return 4;
    return std::nullopt;
  }
  const bool middle = within(x, -0x40000, -0x38000);
  if (middle && z > -0x8000) return 9;
  if (middle && within(z, -0x58000, -0x10000)) return 8;
  if (x > -0x40000 && !middle && z < -0x58000) return 10;
  // Room 10 is tested first and takes these z values for x above -0x38000, which leaves 11 the x
  // between -0x59000 and -0x40000.
  if (x > -0x59000 && !middle && within(z, -0x5E000, -0x5A000)) return 11;
  if (within(x, -0x60000, -0x58000) && within(z, -0x4C000, -0x10000)) return 13;
  return std::nullopt;
}

std::int8_t floors(std::string_view name, const Map& record, std::int32_t x, std::int32_t z,
                   const FloorAt& floor_at) {
  if (within(z, 0x6E000, 0x90000)) {
    if (x >= -0xC0000 && x < -0xB8000 && z >= 0x82000) return grid(name, record, x, z);
    if (x < -0xA6000 || z > 0x70000) return 3;
    return grid(name, record, x, z);
  }
  if (x <= -0x9F801 && within(z, -0x17000, 0x28000)) return 16;
  if (x < -0x50000 && z < 0) {
    // Only in this region does the room hang on the floor height. At x = -0xB0000, z = -0x20000 a
    // height of 0 gives 18 and 0x8000 gives 17; from -0xA0000 up to -0x94000 it is 18 at either
    // height.
    const bool up = floor_at(x, z) <= 4096;
    if (x < -0xA0000) return up ? 18 : 17;
    if (x < -0x94000) return 18;
    return up ? 19 : 18;
  }
  return grid(name, record, x, z);
}

}  // namespace

std::int8_t room_at(std::string_view name, const Map* record, std::int32_t x, std::int32_t z,
                    const FloorAt& floor_at) {
  // These maps' rules need no record, so they are settled before the null test.
  if (name == "map6_s04" || name == "map6_s05") return round_rooms(x, z);
  if (name == "map6_s03") return row_of_rooms(x);
  if (record == nullptr) return 0;
  if (name.size() != 8) return grid(name, *record, x, z);
  if (town_map(name)) return town(name, *record, x, z);
  if (named_as(name, {"map2_s02", "map4_s00", "map4_s02", "map4_s03", "map4_s05", "map4_s06"})) {
    return halls(name, *record, x, z);
  }
  if (name == "map5_s01") return yards(name, *record, x, z);
  if (name == "map5_s00") {
    if (const auto room = streets(x, z)) return *room;
    return grid(name, *record, x, z);
  }
  if (name == "map6_s00" || name == "map6_s02") return floors(name, *record, x, z, floor_at);
  return grid(name, *record, x, z);
}

std::int32_t floor_probe(world::World& world, std::int32_t map, std::int32_t x, std::int32_t z) {
  Probe& probe = world.map.probe;
  if (probe.ground != -1 && probe.x == x && probe.z == z) return probe.height;
  const physics::Ground g = physics::ground_among_bodies(world, x, z);
  std::int32_t height = g.height, ground = g.ground;
  const bool hollow = map == 33 || (map == 30 && z < 1);
  // Grounds 0 and 12 get a fixed height in place of the measured one. On map 30 at z = 0, ground 0
  // becomes 7 at 0x4000 while ground 12 stays 12 at 0x8000; map 33 turns both into 7 at 0x4000.
  if (g.ground == 0) {
    height = hollow ? 0x4000 : 0x8000;
    ground = hollow ? 7 : 0;
  } else if (g.ground == 12) {
    height = map == 33 ? 0x4000 : 0x8000;
    ground = map == 33 ? 7 : 12;
  } else {
    ground = static_cast<std::int8_t>(g.ground);
  }
  // The adjusted values are held, so a repeat at the same point gives the same height without
  // another ground search.
  probe = Probe{x, z, height, ground};
  return height;
}

// The map's name picks the room rule; its number matters only to the floor probe. room_at does not
// keep the lambda, so its reference to world is used only during the call.
void update_room(world::World& world) {
  const std::int32_t x = world.corve.x, z = world.corve.z;
  const auto& name = world.map.name;
  const std::int32_t map = world.save.map;
  world.save.room = room_at(name, world.data->map(name), x, z,
                            [&world, map](std::int32_t px, std::int32_t pz) { return floor_probe(world, map, px, pz); });
}

}  // namespace game::map::rooms
