#include "game/src/corve/aim.hpp"

#include <gtest/gtest.h>

#include "game/tests/corve/corve_fixture.hpp"

namespace game_corve_aim_test {
namespace {

namespace aim = game::corve::aim;
using game::records::chunks::Chunk;
using Point = aim::Point;

// The player at the origin facing +z, characters standing around him.
struct Aiming : game::testing::CorveWorld {
  // A character whose aim point is its position.
  game::chars::Character& at(std::size_t i, std::int32_t x, std::int32_t y, std::int32_t z, std::uint16_t flags = 0) {
    auto& s = slot(i);
    s.position = {x, y, z};
    s.health = 4096;
    s.flags = flags;
    s.shape.values[0] = -1600;
    s.shape.values[2] = 1600;
    s.shape.values[4] = s.shape.values[5] = 400;
    s.shape.kind = 2;
    return s;
  }
  std::int32_t id(std::size_t i) { return world.chars.slots[i].id; }
  aim::Found pick(std::uint16_t v, std::uint32_t r, std::int32_t t) { return aim::pick_target(world, {0, 0, 0}, v, r, t); }
  // A wall across the line of aim at z = 4000 (grid 250), from x -100 to 100 grid units.
  void wall() {
    Chunk c;
    auto& k = c.collision;
    k.x = k.z = -512;
    k.cell_size = 1024;
    k.cells_x = k.cells_z = 1;
    k.surfaces.resize(1);
    k.surfaces[0].ground = 1;
    k.corners = {{412, -4000, 762}, {612, -4000, 762}};
    game::records::chunks::Edge e;
    e.corner1 = 0, e.corner0 = 1, e.dir_x = 4096, e.length = 200;
    e.surface0 = e.surface1 = 0u;
    k.edges = {e};
    k.cells.resize(1);
    k.cells[0].elements = {0};
    auto& s = world.map.chunks.slots.emplace_back();
    s.content.emplace();
    s.content->name = "WALL";
    s.content->chunk = std::move(c);
    world.map.chunks.grid[{0, 0}] = 0;
  }
};

TEST(PickTarget, TheReachLimitCounts) {
  struct Case {
    std::int32_t z;
    bool found;
  };
  for (const Case k : {Case{6400 - 64, true}, Case{6400, true}, Case{6400 + 64, false}}) {
    Aiming t;
    t.at(0, 0, 0, k.z);
    EXPECT_EQ(t.pick(2048, 6400, 0).found, k.found) << k.z;
  }
}

TEST(PickTarget, StraightAboveAndBelow) {
  struct Case {
    std::int32_t y;
    std::int16_t pitch;
  };
  for (const Case k : {Case{-3000, 2048}, Case{3000, 0}, Case{0, 1024}}) {
    Aiming t;
    t.at(0, 0, k.y, k.y == 0 ? 3000 : 0);
    t.c().target = {1, t.id(0)};
    const aim::Found f = t.pick(2048, 0x10000, 0);
    EXPECT_TRUE(f.found) << k.y;
    EXPECT_EQ(t.c().aim.pitch, k.pitch) << k.y;
  }
}

TEST(PickTarget, OrderingsHeldTargetsAndTies) {
  Aiming t;
  t.at(0, -1000, 0, 5000);  // left of the heading
  t.at(1, 1000, 0, 5000);   // right of it, as far
  t.at(2, 200, 0, 8000);    // nearest the heading, farther
  EXPECT_EQ(t.pick(1024, 0x10000, 0), (aim::Found{true, t.id(2)}));
  EXPECT_EQ(t.pick(1024, 0x10000, 5), (aim::Found{true, t.id(0)}));  // nearest; the earlier of a tie
  // The held target stays while it counts, though another is nearer the heading.
  t.c().target = {1, t.id(1)};
  EXPECT_EQ(t.pick(1024, 0x10000, 0), (aim::Found{true, t.id(1)}));
  EXPECT_EQ(t.pick(1024, 0x10000, 3), (aim::Found{true, t.id(1)}));
  // Orderings 1 and 2 look to either side of the aim and pass over the held target.
  t.c().aim_heading = 0;
  EXPECT_EQ(t.pick(1024, 0x10000, 1), (aim::Found{true, t.id(2)}));
  EXPECT_EQ(t.pick(1024, 0x10000, 2), (aim::Found{true, t.id(0)}));
  // An alerted character comes after the others.
  t.world.chars.slots[2].flags = 0x2;
  t.c().target = {};
  EXPECT_EQ(t.pick(1024, 0x10000, 0), (aim::Found{true, t.id(0)}));
}

TEST(PickTarget, ACharacterBehindAWallIsSkipped) {
  Aiming t;
  t.wall();
  t.at(0, 0, 0, 6000);  // straight ahead, behind the wall
  t.at(1, 4000, 0, 6000);
  EXPECT_EQ(t.pick(1024, 0x10000, 0), (aim::Found{true, t.id(1)}));
  EXPECT_FALSE(aim::ray_reaches(t.world, {0, 0, 0}, {0, 0, 6000}, 0));
  EXPECT_TRUE(aim::ray_reaches(t.world, {0, 0, 0}, {4000, 0, 6000}, 1));
  EXPECT_FALSE(aim::ray_reaches(t.world, {0, 0, 0}, {4000, 0, 6000}, 0));
}

TEST(CloserTarget, NeverFarther) {
  Aiming t;
  t.at(0, 0, 0, 8000);   // the chosen target
  t.at(1, 0, 0, 12000);  // behind it
  t.at(2, 100, 0, 4000);  // nearer, in the line
  t.at(3, 3000, 0, 3000);  // nearer, off the line
  const aim::Closer c = aim::closer_target(t.world, {0, 0, 0}, 1, t.id(0));
  EXPECT_TRUE(c.found);
  EXPECT_EQ(c.id, t.id(2));
  EXPECT_EQ(c.pitch, 1024);
  EXPECT_EQ(c.heading, game::maths::atan2(100, 4000));
  // Alone, the target is its own answer; without the present flag, nothing.
  Aiming a;
  a.at(0, 0, 0, 8000);
  EXPECT_EQ(aim::closer_target(a.world, {0, 0, 0}, 1, a.id(0)), (aim::Closer{true, a.id(0), 1024, 0}));
  EXPECT_FALSE(aim::closer_target(a.world, {0, 0, 0}, 0, a.id(0)).found);
  EXPECT_FALSE(aim::closer_target(a.world, {0, 0, 0}, 1, a.id(0) + 7).found);
}

}  // namespace
}  // namespace game_corve_aim_test
