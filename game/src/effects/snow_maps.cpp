/*
 * Holds the rules that differ between maps with snow or rain: sizes, speeds, rooms without weather
 * and the shapes that flakes are kept out of. A map's name becomes a number, its index in the name
 * table, and the functions here choose by that number. Two functions write a shape's corner points
 * and its kind into the particle pool, and the flake rule later reads them to mirror a covered
 * flake to the other side of a line. The points stay in the pool between calls, so kind and points
 * must be kept in agreement.
 */
#include "game/src/effects/snow_maps.hpp"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "game/src/effects/particles.hpp"

namespace game::effects::snow_maps {

namespace {

// By snow map number.
constexpr std::array<std::string_view, 22> NAMES = {
    "map0_s00", "map0_s01", "map0_s02", "map1_s00", "map1_s02", "map1_s03", "map1_s06", "map2_s00",
    "map2_s02", "map3_s00", "map3_s01", "map3_s06", "map4_s02", "map4_s03", "map4_s04", "map4_s05",
    "map5_s00", "map5_s01", "map5_s03", "map6_s00", "map6_s03", "map7_s03"};

// Every class asks for a number of at most 20 in its set.
bool in(std::int32_t i, std::initializer_list<std::int32_t> set) {
  // The range test refuses 21 and the -1 of an unknown map whatever the set holds.
  return i >= 0 && i <= 20 && std::find(set.begin(), set.end(), i) != set.end();
}

constexpr std::int32_t NO = -1;  // a point's x that ends the list

// The order is x, y, z. pt builds a point from x and z and marks y as not to be written.
struct P {
  std::int32_t x, y, z;
};
constexpr std::int32_t KEEP = 0x7FFFFFFF;  // a y the table does not write

// Writes the listed points (x, z, and y where given) and the kind.
void put(particles::Particles& pool, std::uint8_t kind, std::initializer_list<P> points) {
  // Points beyond the list keep their old values and no end mark is added, so the kind must not
  // lead to more segments than the list fills.
  pool.keep_out_kind = kind;
  std::size_t k = 0;
  for (const auto& p : points) {
    auto& o = pool.keep_out[k++];
    o.x = p.x;
    o.z = p.z;
    if (p.y != KEEP) o.y = p.y;
  }
}
constexpr P pt(std::int32_t x, std::int32_t z) { return {x, KEEP, z}; }

// The roof rule's line or the plain segment a → b, for a flake at height y.
void mirror_across(std::int32_t ax, std::int32_t az, std::int32_t bx, std::int32_t px, std::int32_t& x,
                   std::int32_t& z, std::int32_t centre_x, std::int32_t centre_z) {
  // Takes the segment to lie along an axis: equal x means mirroring in x, anything else mirroring
  // in z at az. px is absolute while x and z are offsets from the pool's centre. With ax = 1000,
  // centre 1000 and x = 30, d is 30 and x becomes -30, which puts the flake at 970.
  if (ax == bx) {
    const std::int32_t d = std::abs(px - ax);
    x = px > ax ? x - 2 * d : x + 2 * d;
  } else {
    const std::int32_t pz = centre_z + z;
    const std::int32_t d = std::abs(pz - az);
    z = pz > az ? z - 2 * d : z + 2 * d;
  }
  (void)centre_x;
}

struct Seg {
  std::int32_t ax, az, bx, bz;
};

Seg segment(const particles::Particles& pool, std::size_t a, bool roof, std::int32_t y) {
  const auto& A = pool.keep_out[a];
  const auto& B = pool.keep_out[a + 1];
  // y grows downwards, so this is a flake at or below the roof's height. Its line moves outwards
  // as it falls: with A.y = -0x4800 it lies 512 beyond A.z at the roof and 5120 beyond at y = 0.
  if (roof && y >= A.y) {
    const std::int32_t line = A.z + y / 4 + 5120;
    return {A.x, line, B.x, line};
  }
  return {A.x, A.z, B.x, B.z};
}

// One segment: mirrored when covered. A point of x -1 stops the rule.
bool one(const particles::Particles& pool, std::size_t a, bool roof, std::int32_t y, std::int32_t& x,
         std::int32_t& z) {
  // False means an end mark was met, not that the flake was uncovered. The caller relies on this
  // to go on to a second segment.
  if (pool.keep_out[a].x == NO || pool.keep_out[a + 1].x == NO) return false;
  const Seg s = segment(pool, a, roof, y);
  const std::int32_t px = pool.centre_x + x, pz = pool.centre_z + z;
  if (covered(s.ax, s.az, s.bx, s.bz, px, pz)) mirror_across(s.ax, s.az, s.bx, px, x, z, pool.centre_x, pool.centre_z);
  return true;
}

// A box of n segments (points 0-1, 2-3, ...): mirrored across the last only
// when covered by every one.
void box(const particles::Particles& pool, std::size_t n, std::int32_t& x, std::int32_t& z) {
  // The position is taken once, so all segments judge the same point. A single segment that does
  // not cover it means the flake is outside the box and stays put.
  const std::int32_t px = pool.centre_x + x, pz = pool.centre_z + z;
  for (std::size_t k = 0; k < n; ++k) {
    if (pool.keep_out[2 * k].x == NO || pool.keep_out[2 * k + 1].x == NO) return;
    const Seg s = segment(pool, 2 * k, false, 0);
    if (!covered(s.ax, s.az, s.bx, s.bz, px, pz)) return;
  }
  // The last segment is the side the flake leaves by, so the order of the points in the tables
  // matters.
  const Seg s = segment(pool, 2 * (n - 1), false, 0);
  mirror_across(s.ax, s.az, s.bx, px, x, z, pool.centre_x, pool.centre_z);
}

}  // namespace

// Names must match exactly, and -1 stands for a map outside the table.
std::int32_t SnowMap::of(std::string_view name) {
  if (name.size() != 8) return -1;
  for (std::size_t i = 0; i < NAMES.size(); ++i) {
    if (NAMES[i] == name) return static_cast<std::int32_t>(i);
  }
  return -1;
}

// Tells which side of the endless line through a and b the point lies on, so swapping a and b
// swaps the covered side. For a = (0, 0) and b = (160, 0), the point (80, 160) gives -50 < 50 and
// is covered, while (80, -160) is not. A point on the line is not covered. The shifts and the
// 64-bit products keep large map coordinates from overflowing.
bool covered(std::int32_t ax, std::int32_t az, std::int32_t bx, std::int32_t bz, std::int32_t px, std::int32_t pz) {
  const std::int64_t l = std::int64_t{(bx - px) >> 4} * ((az - pz) >> 4);
  const std::int64_t r = std::int64_t{(ax - px) >> 4} * ((bz - pz) >> 4);
  return l < r;
}

void SnowMap::keep_flake_out(const particles::Particles& pool, std::int32_t player_x, std::int32_t y, std::int32_t& x,
                             std::int32_t& z) {
  const std::int32_t i = pool.snow_map;
  if (i == 3 || i == 19 || i == 21 || pool.keep_out_kind == 0) return;
  switch (i) {
    case 0: one(pool, 0, true, y, x, z); return;
    case 2:
      // West of this x the single segment applies, and elsewhere the box of four. The kind plays
      // no part in this choice beyond being non-zero.
      if (player_x < -0x78000) {
        one(pool, 0, false, y, x, z);
      } else {
        box(pool, 4, x, z);
      }
      return;
    case 7:
      // On this map the kind selects the rule: 1 is the roof line, and 9, 10 and 11 are boxes of
      // two, three and four segments. A table entry must therefore fill four, six or eight points
      // for these boxes.
      switch (pool.keep_out_kind) {
        case 1: one(pool, 0, true, y, x, z); return;
        case 9: box(pool, 2, x, z); return;
        case 10: box(pool, 3, x, z); return;
        case 11: box(pool, 4, x, z); return;
        default: one(pool, 0, false, y, x, z); return;
      }
    case 8:
    case 17: box(pool, 3, x, z); return;
    case 9:
    case 10:
    case 11:
      // Room 5 has a second line in points 2 and 3. It is tested after the first, with the
      // position the first may already have changed.
      if (one(pool, 0, false, y, x, z) && pool.room == 5) one(pool, 2, false, y, x, z);
      return;
    default: one(pool, 0, false, y, x, z); return;
  }
}

std::uint32_t extra_bits(std::int32_t look) {
  static constexpr std::array<std::uint32_t, 12> BITS = {0x10000,   0,       0x10000,   0x10000,  0x100000, 0x110000,
                                                         0x1010000, 0x10000, 0x1010000, 0x10000,  0x110000, 0x10000};
  // A look outside the table gives no extra bits.
  return look >= 0 && look < static_cast<std::int32_t>(BITS.size()) ? BITS[static_cast<std::size_t>(look)] : 0;
}

bool rain_map(std::int32_t i) { return in(i, {0, 4, 5, 12, 13, 14, 15, 16, 19, 20}); }
bool rain_only(std::int32_t i) { return in(i, {4, 5, 12, 13, 14, 15, 16, 20}); }
// Together with short_streak this covers exactly the maps of rain_map, without overlap. A rain map
// missing from both would get a budget and a fall step of 0.
bool long_streak(std::int32_t i) { return in(i, {0, 4, 5, 12, 13, 14, 15, 19}); }
bool short_streak(std::int32_t i) { return in(i, {16, 20}); }
bool splash_phase(std::int32_t i) { return in(i, {5, 12, 14, 15, 16, 19, 20}); }
bool rain_cleared_by_keep_out(std::int32_t i) { return in(i, {0, 12, 13}); }
bool keep_out_holds_landed(std::int32_t i) {
  // The range is tested here as well because the negation would otherwise turn the refusal of -1
  // and 21 into true.
  return i >= 0 && i <= 20 && !in(i, {3, 4, 5, 14, 15, 16, 19, 20});
}

std::size_t pool_size(std::int32_t i) { return i == 21 ? particles::POOL_FAR : particles::POOL; }
std::int32_t layer_unit(std::int32_t i) { return i == 21 ? 225 : 150; }
std::int32_t snow_half_width(std::int32_t i) { return i == 6 ? 0x6000 : i == 21 ? 0x8000 : 0x5000; }
std::int32_t base_height(std::int32_t i) { return i == 6 ? -0xA000 : -0x6000; }
std::int32_t rain_budget(std::int32_t i) { return long_streak(i) ? 10 : short_streak(i) ? 1 : 0; }
std::int32_t rain_fall_step(std::int32_t i) { return long_streak(i) ? 30 : short_streak(i) ? 3 : 0; }

// Writes the shape that follows from map and room alone; step_shape handles those that also depend
// on a position.
void set_up_shape(particles::Particles& pool, std::int32_t i, std::int32_t room) {
  switch (i) {
    case 0: put(pool, 1, {{-0x5000, -0x4800, 0xD3000}, {0xF000, -0x4800, 0xD3000}}); return;
    case 1: put(pool, 1, {pt(-0x4CC, 0x113000), pt(-0x4CC, 0x109000)}); return;
    case 6:
      // A room not listed for this map leaves both the kind and the points as they were.
      if (room == 9) put(pool, 1, {pt(0x37000, 0x89000), pt(0x3E000, 0x89000)});
      if (room == 12) put(pool, 1, {pt(0x69800, 0x43000), pt(0x69800, 0x32000)});
      if (room == 13) put(pool, 1, {pt(0x91000, 0x18000), pt(0x84000, 0x18000)});
      if (room == 14) put(pool, 2, {pt(0x60800, 0xF000), pt(0x67800, 0xF000)});
      return;
    case 7:
      switch (room) {
        case 23: put(pool, 1, {pt(-0xBA000, 0x12D000), pt(-0xBC000, 0x12D000)}); return;
        case 37:
          put(pool, 9, {pt(0x79000, 0xDF000), pt(0x72000, 0xDF000), pt(0x804CC, 0xD7000), pt(0x804CC, 0xDC000)});
          return;
        case 38:
          put(pool, 10, {pt(0x78000, 0x12F800), pt(0x6E000, 0x12F800), pt(0x804CC, 0x127000), pt(0x804CC, 0x131000),
                         pt(0x6F4CC, 0x12A000), pt(0x6F4CC, 0x127000)});
          return;
        case 40:
          // The four segments go round a rectangle so that its inside is covered by all of them.
          // The last lies at z = 0x157000, so a flake inside at 0x158000 is moved out to 0x156000.
          put(pool, 11, {pt(-0x30000, 0x15D000), pt(-0x30000, 0x157000), pt(-0x27000, 0x157000),
                         pt(-0x27000, 0x15D000), pt(-0x27000, 0x15D000), pt(-0x30000, 0x15D000),
                         pt(-0x30000, 0x157000), pt(-0x27000, 0x157000)});
          return;
        default: pool.keep_out_kind = 0; return;
      }
    case 8:
      put(pool, 0, {pt(-0x1F000, -0x8000), pt(-0x1F000, -0xB000), pt(-0x19800, -0x8000), pt(-0x1F000, -0x8000),
                    pt(-0x19800, -0xB000), pt(-0x19800, -0x8000)});
      return;
    case 9:
    case 10:
    case 11:
      switch (room) {
        case 3: put(pool, 2, {pt(0x65800, 0x64000), pt(0x65800, 0x69000)}); return;
        case 5:
          // Two separate lines, not a box: keep_flake_out tests the second pair just for room 5.
          put(pool, 1, {pt(0x11B33, 0x1E000), pt(0x11B33, 0x11000), pt(0x11800, 0xF000), pt(0xF000, 0xF000)});
          return;
        case 8: put(pool, 2, {pt(0x3F800, 0x39000), pt(0x3F800, 0x3F000)}); return;
        case 9: put(pool, 2, {pt(0x68000, 0x38000), pt(0x68000, 0x3D800)}); return;
        case 11: put(pool, 2, {pt(0x8FCCC, 0x12000), pt(0x8FCCC, 0x16000)}); return;
        default: pool.keep_out_kind = 0; return;
      }
    case 13:
      if (room == 20) put(pool, 1, {pt(0x85000, 0x82000), pt(0x85000, 0x96000)});
      return;
    // Sets the kind alone; the points for rooms 7 and 8 come from step_shape.
    case 18: pool.keep_out_kind = 2; return;
    default: return;
  }
}

// Updates the shape from room and position. Where no branch applies, the kind and points from
// before stay in force.
void step_shape(particles::Particles& pool, std::int32_t i, std::int32_t room, std::int32_t x, std::int32_t z) {
  switch (i) {
    // Switches the roof on and off without touching the points, which set_up_shape must have
    // written before.
    case 0: pool.keep_out_kind = room == 3 && z > 0xC8000 ? 1 : 0; return;
    case 2:
      pool.keep_out_kind = 2;
      if (room == 2) {
        put(pool, 2, {pt(-0x65800, 0x17CCC), pt(-0x65800, 0x11000), pt(-0x62800, 0x11000), pt(-0x62800, 0x17CCC),
                      pt(-0x62800, 0x17CCC), pt(-0x65800, 0x17CCC), pt(-0x65800, 0x11000), pt(-0x62800, 0x11000)});
      }
      if (room == 3) put(pool, 2, {pt(-0x91000, 0xF800), pt(-0x87000, 0xF800)});
      if (room == 4) put(pool, 2, {pt(-0xB8000, 0x17000), pt(-0xB8000, 0x10000)});
      return;
    case 7:
      switch (room) {
        case 1:
          // With whole numbers these bounds mean strictly between -0xF0000 and -0xE2000, so a
          // position exactly on either border is outside. The other ranges here are written the
          // same way.
          if (x >= -0xEFFFF && x <= -0xE2001 && z > 0x88000) {
            put(pool, 10, {pt(-0xE8000, 0x97000), pt(-0xE5000, 0x97000), pt(-0xE8000, 0x9E000), pt(-0xE8000, 0x97000),
                           pt(-0xE4000, 0x97000), pt(-0xE4000, 0x9E000)});
          } else if (x < -0xEFFFF && z > 0x85000) {
            put(pool, 9, {pt(-0xFB000, 0x8E000), pt(-0xF8333, 0x8E000), pt(-0xF8333, 0x8E000), pt(-0xF8333, 0x93000)});
          } else {
            pool.keep_out_kind = 0;
          }
          return;
        case 3:
          // The points are written in both cases, and a kind of 0 is what turns the shape off.
          put(pool, z > 0xC8000 ? 1 : 0, {{-0x5000, -0x4800, 0xD3000}, {0xF000, -0x4800, 0xD3000}});
          return;
        case 6:
          put(pool, x >= -0xE0FFF && x <= -0xC3001 && z >= -0x63FFF && z <= -0x48001 ? 10 : 0,
              {pt(-0xD0000, -0x5D000), pt(-0xD0000, -0x5B000), pt(-0xD4000, -0x5B000), pt(-0xD4000, -0x5D000),
               pt(-0xD0000, -0x5B000), pt(-0xD4000, -0x5B000)});
          return;
        case 7:
          if (x >= -0x36FFF && x <= -0x21001 && z >= -0xDFFF && z <= -1) {
            put(pool, 10, {pt(-0x2C800, -0xB333), pt(-0x2C800, -0xD000), pt(-0x2B000, -0xD000), pt(-0x2B000, -0xB333),
                           pt(-0x2B000, -0xB333), pt(-0x2C800, -0xB333)});
          } else if (x >= -0x59FFF && x <= -0x38001 && z >= -0xDFFF && z <= -1) {
            put(pool, 10, {pt(-0x4F000, -0xA800), pt(-0x4F000, -0xD000), pt(-0x42800, -0xD000), pt(-0x42800, -0xA800),
                           pt(-0x42800, -0xA800), pt(-0x4F000, -0xA800)});
          } else {
            pool.keep_out_kind = 0;
          }
          return;
        case 27:
          put(pool, x < -0x113000 && z < -0xAF000 ? 10 : 0,
              {pt(-0x11F000, -0xB6800), pt(-0x11D800, -0xB6800), pt(-0x11D800, -0xB1800), pt(-0x11F000, -0xB1800),
               pt(-0x11D800, -0xB5800), pt(-0x11D800, -0xB2666)});
          return;
        // Keeps the kind that set_up_shape chose, as for rooms 23, 37, 38 and 40.
        default: return;
      }
    case 8:
      if (room != 17) pool.keep_out_kind = 0;
      return;
    case 17:
      if (x >= 0xD001 && x <= 0x2BFFF && z >= -0x20FFF && z <= -0x14001) {
        // On this map keep_flake_out uses a box of three for any kind but 0, so the kind 1 here is
        // merely an on switch.
        put(pool, 1, {pt(0x18000, -0x13000), pt(0x18000, -0x15800), pt(0x1F800, -0x15800), pt(0x1F800, -0x13000),
                      pt(0x18000, -0x15800), pt(0x1F800, -0x15800)});
      } else if (x >= 0x2B001 && x <= 0x45FFF && z >= -0x51FFF && z <= -0x38001) {
        put(pool, 1, {pt(0x3AB33, -0x46800), pt(0x3AB33, -0x44000), pt(0x36800, -0x44000), pt(0x36800, -0x46800),
                      pt(0x36800, -0x46800), pt(0x3AB33, -0x46800)});
      } else {
        pool.keep_out_kind = 0;
      }
      return;
    case 18:
      if (room == 7) put(pool, 2, {pt(0x37800, 0x3F000), pt(0x37800, 0x3A000)});
      if (room == 8) put(pool, 2, {pt(0x64000, 0x38800), pt(0x68000, 0x38800)});
      return;
    default: return;
  }
}

// Maps 6, 9 to 11, 13 and 18 list the rooms that have weather, while 8 and 12 name the one room
// that has none. The rooms listed for the first group are those given points in the shape
// functions, so a new room needs an entry in both places.
bool room_without_weather(std::int32_t i, std::int32_t room) {
  const auto among = [room](std::initializer_list<std::int32_t> rooms) {
    return std::find(rooms.begin(), rooms.end(), room) != rooms.end();
  };
  switch (i) {
    case 6: return !among({9, 12, 13, 14});
    case 9:
    case 10:
    case 11: return !among({3, 5, 8, 9, 11});
    case 8:
    case 12: return room == 17;
    case 13: return room != 20;
    case 18: return !among({7, 8});
    default: return false;
  }
}

}  // namespace game::effects::snow_maps
