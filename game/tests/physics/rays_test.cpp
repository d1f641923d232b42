#include "game/src/physics/rays.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "game/src/physics/movement.hpp"
#include "game/src/world.hpp"
#include "game/tests/boot_fixture.hpp"
#include "testing/src/data_folder.hpp"

namespace game_physics_rays_test {
namespace {

namespace ph = game::physics;
using game::records::chunks::Chunk;
using game::records::chunks::Collision;
using game::records::chunks::Edge;
using game::records::chunks::Post;
using Vec = std::array<std::int32_t, 3>;

// A chunk of 4 x 4 cells of 2560 grid units at the map's origin, every
// element listed in every cell; surfaces 0 (ground 1), 1 (ground 0), 2 (ground 12).
Chunk room() {
  Chunk c;
  c.collision.cell_size = 2560;
  c.collision.cells_x = c.collision.cells_z = 4;
  c.collision.surfaces.resize(3);
  c.collision.surfaces[0].ground = 1;
  c.collision.surfaces[1].ground = 0;
  c.collision.surfaces[2].ground = 12;
  c.collision.cells.assign(16, {});
  return c;
}

// A wall along +z at grid x = 5000 from z 2000 (top y1) to z 6000 (top y0).
Edge& wall(Collision& c, std::optional<std::uint32_t> s0, std::optional<std::uint32_t> s1, std::int16_t y1 = -4096,
           std::int16_t y0 = -2048, std::int16_t x = 5000) {
  c.corners.push_back({x, y1, 2000});
  c.corners.push_back({x, y0, 6000});
  Edge e;
  e.corner1 = static_cast<std::uint32_t>(c.corners.size() - 2);
  e.corner0 = static_cast<std::uint32_t>(c.corners.size() - 1);
  e.dir_x = 0, e.dir_z = 4096, e.length = 4000;
  e.surface0 = s0, e.surface1 = s1;
  c.edges.push_back(e);
  return c.edges.back();
}

void list_everywhere(Collision& c) {
  std::vector<std::uint32_t> all(c.edges.size() + c.posts.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint32_t>(i);
  for (auto& cell : c.cells) cell.elements = all;
}

// The held chunk (if any) and the bodies of one question.
struct Scene {
  std::vector<std::int16_t> sines = ::testing::data_folder::game_data().tables.sine;
  game::map::chunks::Chunks chunks;
  ph::Physics physics;
  std::vector<game::chars::Shape> shapes;
  std::vector<ph::Body> bodies;
  std::vector<game::map::chunks::PlacedChunk> placed;

  explicit Scene(std::optional<Chunk> chunk = std::nullopt) {
    physics.flags = 0xFFFF;
    shapes.reserve(16);
    if (!chunk) return;
    list_everywhere(chunk->collision);
    auto& s = chunks.slots.emplace_back();
    s.content.emplace();
    s.content->name = "ROOM";
    s.content->chunk = std::move(*chunk);
    chunks.grid[{0, 0}] = 0;
    placed = chunks.placed();
  }
  // A body at (x, y, z) world units: radius r for both sets, top 1000 above, bottom at y.
  std::size_t body(std::int32_t x, std::int32_t y, std::int32_t z, std::int16_t r, std::uint8_t group = 0,
                   std::int16_t facing = 0) {
    game::chars::Shape s;
    s.values[0] = -16000;
    s.values[4] = s.values[5] = r;
    s.kind = 2;
    shapes.push_back(s);
    bodies.push_back(ph::Body{&shapes.back(), group == 1 ? 1 : 10, 4096, x, y, z, facing, group});
    return bodies.size() - 1;
  }
  ph::Space space() const { return ph::Space{sines, placed, &chunks, bodies}; }
  ph::RayHit cast(bool walls, Vec start, Vec vector, std::vector<std::size_t> list = {}, std::int16_t min_post = 0) {
    ph::RayHit out;
    ph::Physics::cast(out, physics, space(), walls, min_post, start, vector, std::move(list));
    return out;
  }
};

// Grid point (x, y, z) in world units.
Vec grid(std::int32_t x, std::int32_t y, std::int32_t z) { return {x * 16, y * 16, z * 16}; }

TEST(Cast, LevelRayStopsAtTheWallsInterpolatedTop) {
  Chunk c = room();
  wall(c.collision, std::nullopt, std::nullopt);
  Scene s(c);
  // Crossing at z 4000, half-way: the top there is -3072 (grid).
  struct Case {
    std::int32_t y;
    bool hit;
  };
  for (const Case k : {Case{-3073, false}, Case{-3072, true}, Case{-1000, true}, Case{-5000, false}}) {
    const ph::RayHit h = s.cast(true, grid(1000, k.y, 4000), grid(8000, 0, 0));
    EXPECT_EQ(h.hit, k.hit) << k.y;
    if (!k.hit) {
      EXPECT_EQ(h.distance, static_cast<std::int32_t>(game::maths::isqrt(8000 * 8000)) * 16);
      EXPECT_EQ(h.height, 7680);
      EXPECT_EQ(h.x, 9000 * 16);
      continue;
    }
    EXPECT_EQ(h.distance, 4000 * 16);
    EXPECT_EQ(h.height, -3072 * 16);
    EXPECT_EQ(h.x, 5000 * 16);
    EXPECT_EQ(h.y, k.y * 16);
    EXPECT_EQ(h.z, 4000 * 16);
    EXPECT_EQ(h.facing, 1024);  // the normal (dir_z, -dir_x) faces +x
    EXPECT_FALSE(h.body.has_value());
    EXPECT_EQ(h.ground, 0);
  }
}

TEST(Cast, OneSidedEdgesStopByTheirSide) {
  // From -x the start lies on the edge's positive side, from +x on its negative side.
  struct Case {
    const char* what;
    std::optional<std::uint32_t> s0, s1;
    bool from_positive, from_negative;
  };
  const Case cases[] = {
      {"surface0 only", 0u, std::nullopt, false, true},
      {"surface1 only", std::nullopt, 0u, true, false},
      {"both", 0u, 0u, false, false},
      {"none", std::nullopt, std::nullopt, true, true},
  };
  for (const Case& k : cases) {
    Chunk c = room();
    wall(c.collision, k.s0, k.s1);
    Scene s(c);
    EXPECT_EQ(s.cast(true, grid(1000, -100, 4000), grid(8000, 0, 0)).hit, k.from_positive) << k.what;
    EXPECT_EQ(s.cast(true, grid(9000, -100, 4000), grid(-8000, 0, 0)).hit, k.from_negative) << k.what;
  }
}

TEST(Cast, SightRaysPassGroundKindsZeroAndTwelve) {
  struct Case {
    const char* what;
    std::optional<std::uint32_t> s0, s1;
    bool hit;
    std::uint8_t ground;
  };
  const Case cases[] = {
      {"ground 0 both sides", 1u, 1u, false, 0},
      {"ground 12 both sides", 2u, 2u, false, 0},
      {"no surfaces", std::nullopt, std::nullopt, false, 0},
      {"ground 1 beside ground 0", 0u, 1u, true, 0},
      {"ground 12 beside ground 1", 2u, 0u, true, 1},
      {"ground 1 on one side", 0u, std::nullopt, true, 1},
  };
  for (const Case& k : cases) {
    Chunk c = room();
    wall(c.collision, k.s0, k.s1);
    Scene s(c);
    const ph::RayHit h = s.cast(false, grid(1000, -100, 4000), grid(8000, 0, 0));
    EXPECT_EQ(h.hit, k.hit) << k.what;
    if (h.hit) {
      EXPECT_EQ(h.ground, k.ground) << k.what;
    }
  }
  // A sight ray over a two-sided edge from its positive side takes the other normal.
  Chunk c = room();
  wall(c.collision, 0u, 0u);
  Scene s(c);
  EXPECT_EQ(s.cast(false, grid(1000, -100, 4000), grid(8000, 0, 0)).facing, -1024);

  for (std::uint8_t g : {0, 12, 5}) {
    Chunk p = room();
    p.collision.posts.push_back(Post{g, 0, 0, 5000, -2000, 4000, 300});
    Scene ps(p);
    EXPECT_EQ(ps.cast(false, grid(1000, -100, 4000), grid(8000, 0, 0)).hit, g == 5) << int{g};
    EXPECT_TRUE(ps.cast(true, grid(1000, -100, 4000), grid(8000, 0, 0)).hit) << int{g};
  }
}

TEST(Cast, PostsByHeightRadiusAndStart) {
  Chunk c = room();
  c.collision.posts.push_back(Post{5, 0, 0, 3000, -2000, 4000, 500});
  Scene s(c);
  // The post's top must lie above the ray's lowest point.
  EXPECT_TRUE(s.cast(true, grid(1000, -1999, 4000), grid(8000, 0, 0)).hit);
  EXPECT_FALSE(s.cast(true, grid(1000, -2000, 4000), grid(8000, 0, 0)).hit);
  // A rising ray's lowest point is its start.
  EXPECT_TRUE(s.cast(true, grid(1000, -100, 4000), grid(8000, -3000, 0)).hit);
  // A steeper one is above the top where it would enter.
  EXPECT_FALSE(s.cast(true, grid(1000, -1999, 4000), grid(8000, -3000, 0)).hit);
  // Thinner than the least radius asked: passed.
  EXPECT_TRUE(s.cast(true, grid(1000, -100, 4000), grid(8000, 0, 0), {}, 500).hit);
  EXPECT_FALSE(s.cast(true, grid(1000, -100, 4000), grid(8000, 0, 0), {}, 501).hit);
  // Entering 500 short of the centre.
  const ph::RayHit ahead = s.cast(true, grid(1000, -100, 4000), grid(8000, 0, 0));
  EXPECT_NEAR(ahead.distance, (2000 - 500) * 16, 16 * 4);
  EXPECT_EQ(ahead.height, -2000 * 16);
  EXPECT_EQ(ahead.facing, -1024);  // from the centre back towards the start
  // Inside it with the centre ahead: the entry lies behind the start.
  const ph::RayHit inside = s.cast(true, grid(2900, -100, 4000), grid(8000, 0, 0));
  EXPECT_TRUE(inside.hit);
  EXPECT_LT(inside.distance, 0);
  // Inside it with the centre behind: not met; at the start itself it is
  // not behind (entered half a chord back), one unit past it is (a ray a
  // little off the axis, so that the unit reads as 1 behind, not 2).
  EXPECT_FALSE(s.cast(true, grid(3100, -100, 4000), grid(8000, 0, 0)).hit);
  EXPECT_TRUE(s.cast(true, grid(3000, -100, 4000), grid(8000, 0, 800)).hit);
  EXPECT_FALSE(s.cast(true, grid(3001, -100, 4000), grid(8000, 0, 800)).hit);
}

// Two walls crossed at one distance: the one tested first stays, a later
// one replaces it only when strictly nearer.
TEST(Cast, AnEdgeReplacesTheBestOnlyWhenStrictlyNearer) {
  for (const bool sloped_first : {true, false}) {
    Chunk c = room();
    const auto sloped = [&] { wall(c.collision, std::nullopt, std::nullopt, -4096, -2048); };
    const auto level = [&] { wall(c.collision, std::nullopt, std::nullopt, -3000, -3000); };
    if (sloped_first) {
      sloped();
      level();
    } else {
      level();
      sloped();
    }
    Scene s(c);
    const ph::RayHit h = s.cast(true, grid(1000, -100, 4000), grid(8000, 0, 0));
    ASSERT_TRUE(h.hit);
    EXPECT_EQ(h.height, (sloped_first ? -3072 : -3000) * 16) << sloped_first;
  }
}

TEST(Cast, BodiesAreMetOnlyWhenStrictlyNearer) {
  Scene alone;
  const std::size_t b = alone.body(6000 * 16, 0, 4000 * 16, 400 * 16);
  const ph::RayHit h = alone.cast(true, grid(1000, -100, 4000), grid(8000, 0, 0), {b});
  ASSERT_TRUE(h.hit);
  ASSERT_EQ(h.body, b);
  EXPECT_EQ(h.ground, 0);
  EXPECT_EQ(h.height, -16000 >> 4 << 4);
  const std::int32_t d = h.distance >> 4;
  // Not listed: not met.
  EXPECT_FALSE(alone.cast(true, grid(1000, -100, 4000), grid(8000, 0, 0)).hit);
  // Walls just before, at and past the body's distance: the body only when strictly nearer.
  int equal = 0;
  for (std::int32_t wall_at = 1000 + d - 3; wall_at <= 1000 + d + 3; ++wall_at) {
    Chunk c = room();
    wall(c.collision, std::nullopt, std::nullopt, -4096, -4096, static_cast<std::int16_t>(wall_at));
    Scene s(c);
    const std::int32_t v = s.cast(true, grid(1000, -100, 4000), grid(8000, 0, 0)).distance >> 4;
    equal += v == d;
    const std::size_t i = s.body(6000 * 16, 0, 4000 * 16, 400 * 16);
    const ph::RayHit r = s.cast(true, grid(1000, -100, 4000), grid(8000, 0, 0), {i});
    ASSERT_TRUE(r.hit);
    EXPECT_EQ(r.body.has_value(), d < v) << wall_at;
    EXPECT_EQ(r.distance >> 4, std::min(d, v));
  }
  EXPECT_GE(equal, 1);
  // A ray passing over the body's top misses it; one dropping through its top meets it.
  EXPECT_FALSE(alone.cast(true, grid(1000, -2000, 4000), grid(8000, 0, 0), {b}).hit);
  const ph::RayHit through = alone.cast(true, grid(1000, -3000, 4000), grid(5000, 2000, 0), {b});
  ASSERT_TRUE(through.hit);
  EXPECT_EQ(through.y, -1000 * 16);
}

TEST(Cast, NoHorizontalPartMeetsNothingAndWalksNoCell) {
  Chunk c = room();
  wall(c.collision, std::nullopt, std::nullopt);
  Scene s(c);
  const ph::RayHit h = s.cast(true, grid(5000, -100, 4000), grid(0, 3000, 0));
  EXPECT_FALSE(h.hit);
  EXPECT_EQ(h.distance, 0);
  EXPECT_EQ(h.y, 2900 * 16);
  EXPECT_TRUE(s.physics.checks.empty());
}

TEST(WalkCells, ListsTheCrossedCellsInWalkOrder) {
  Collision c = room().collision;
  using Cells = std::vector<std::array<std::int16_t, 2>>;
  struct Case {
    const char* what;
    std::int32_t lx, lz, mx, mz;
    Cells want;
  };
  const Case cases[] = {
      {"along x", 100, 100, 8000, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {"along -x", 10000, 100, -8000, 0, {{3, 0}, {2, 0}, {1, 0}, {0, 0}}},
      // Through the cell corners: a sample exactly at r takes the minor step.
      {"diagonal", 100, 100, 6000, 6000, {{0, 0}, {0, 1}, {1, 1}, {1, 2}, {2, 2}, {2, 3}}},
      {"shallow", 100, 100, 8000, 3000, {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {3, 1}}},
      {"along -z from outside", 100, 12000, 0, -6000, {{0, 3}, {0, 2}}},
      {"wholly behind", -100, -100, -5000, -3000, {}},
      {"wholly beyond", 11000, 11000, 5000, 3000, {}},
  };
  for (const Case& k : cases) {
    ph::rays::Cells out;
    ph::rays::walk_cells(out, c, k.lx, k.lz, k.mx, k.mz);
    EXPECT_EQ(Cells(out.begin(), out.end()), k.want) << k.what;
  }
  // A long ray lists at most 21 cells: the walk stops once 20 are listed,
  // one step listing two at most; one cell a step, just 20.
  c.cell_size = 16;
  c.cells_x = c.cells_z = 1000;
  ph::rays::Cells out;
  ph::rays::walk_cells(out, c, 0, 0, 9000, 7000);
  EXPECT_LE(out.count, ph::rays::MOST_CELLS);
  EXPECT_GE(out.count, 20u);
  ph::rays::Cells straight;
  ph::rays::walk_cells(straight, c, 0, 0, 9000, 0);
  EXPECT_EQ(straight.count, 20u);
  EXPECT_EQ(straight.list[19], (std::array<std::int16_t, 2>{19, 0}));
}

TEST(SeesCorve, ReachFallsOffAwayFromTheFacing) {
  struct Case {
    const char* what;
    std::int32_t px, pz;
    bool seen;
  };
  // Falloff 0, near 0, far 4096: 4096 ahead, 2048 at a quarter turn, 0 behind.
  const Case cases[] = {
      {"ahead at the reach", 0, 4096, true},    {"ahead past it", 0, 4288, false},
      {"side at the reach", 2048, 0, true},     {"side past it", 2176, 0, false},
      {"behind, one step", 0, -64, false},
  };
  for (const Case& k : cases) {
    Scene s;
    const std::size_t me = s.body(0, 0, 0, 400);
    s.body(k.px, 0, k.pz, 400, 1);
    EXPECT_EQ(ph::Physics::sees_corve(s.physics, s.space(), me, 0, 0, 4096, 0), k.seen) << k.what;
  }
  // Falloff 1 squares the factor: at a quarter turn the reach is 1024.
  Scene f;
  const std::size_t me = f.body(0, 0, 0, 400);
  f.body(1152, 0, 0, 400, 1);
  EXPECT_FALSE(ph::Physics::sees_corve(f.physics, f.space(), me, 1, 0, 4096, 0));
  EXPECT_TRUE(ph::Physics::sees_corve(f.physics, f.space(), me, 0, 0, 4096, 0));
  // No player: nothing seen.
  Scene none;
  none.body(0, 0, 0, 400);
  EXPECT_FALSE(ph::Physics::sees_corve(none.physics, none.space(), 0, 0, 0, 4096, 0));
}

TEST(SeesCorve, WallsHideAndBodiesDoNot) {
  Chunk c = room();
  wall(c.collision, 0u, std::nullopt);
  Scene s(c);
  const std::size_t me = s.body(1000 * 16, 0, 4000 * 16, 400, 0, 1024);
  s.body(9000 * 16, 0, 4000 * 16, 400, 1);
  EXPECT_FALSE(ph::Physics::sees_corve(s.physics, s.space(), me, 0, 0, 0x40000, 0));
  Scene open;
  const std::size_t m = open.body(1000 * 16, 0, 4000 * 16, 400, 0, 1024);
  open.body(9000 * 16, 0, 4000 * 16, 400, 1);
  open.body(5000 * 16, 0, 4000 * 16, 4000, 0);  // a creature between
  EXPECT_TRUE(ph::Physics::sees_corve(open.physics, open.space(), m, 0, 0, 0x40000, 0));
}

TEST(WallBetween, FalseWhenTheTargetIsMetFirst) {
  Chunk c = room();
  wall(c.collision, std::nullopt, std::nullopt);
  Scene s(c);
  const std::size_t a = s.body(1000 * 16, -100 * 16, 4000 * 16, 400);
  const std::size_t near = s.body(3000 * 16, -100 * 16, 1000 * 16, 400);
  const std::size_t far = s.body(8000 * 16, -100 * 16, 4000 * 16, 400);
  EXPECT_FALSE(ph::Physics::wall_between(s.physics, s.space(), a, near));
  EXPECT_TRUE(ph::Physics::wall_between(s.physics, s.space(), a, far));
}

TEST(ClearHeading, TwelveDrawsAndTheBestClearRay) {
  const std::uint32_t seed = 12345;
  std::uint32_t twelve = seed;
  for (int k = 0; k < 12; ++k) twelve = game::maths::step_random(twelve);
  {
    // Inside a thick post every ray is blocked.
    Chunk c = room();
    c.collision.posts.push_back(Post{5, 0, 0, 5000, -4000, 5000, 2000});
    Scene s(c);
    const std::size_t me = s.body(5000 * 16, 0, 5000 * 16, 400);
    std::uint32_t r = seed;
    EXPECT_EQ(ph::Physics::clear_heading(s.physics, s.space(), r, me, 0x4000, 0, 0, true), 4096);
    EXPECT_EQ(r, twelve);
  }
  {
    // Every ray of length 0 ends on the start: a tie, and the first sector keeps it.
    Scene s;
    const std::size_t me = s.body(5000, 0, 5000, 400);
    std::uint32_t r = seed;
    const std::int32_t first = (static_cast<std::int32_t>((game::maths::step_random(seed) >> 17) % 30) << 12) / 360;
    EXPECT_EQ(ph::Physics::clear_heading(s.physics, s.space(), r, me, 0, 0, 0, true), first);
    // Away from a target exactly on every end: none wins.
    r = seed;
    EXPECT_EQ(ph::Physics::clear_heading(s.physics, s.space(), r, me, 0, 5000, 5000, false), 4096);
  }
  {
    // Towards a target far along +x: the ray nearest a quarter turn.
    Scene s;
    const std::size_t me = s.body(0, 0, 0, 400);
    std::uint32_t r = seed;
    const std::int16_t h = ph::Physics::clear_heading(s.physics, s.space(), r, me, 0x4000, 0x100000, 0, true);
    EXPECT_GE(h, 60 * 4096 / 360);
    EXPECT_LT(h, 120 * 4096 / 360);
    EXPECT_EQ(r, twelve);
  }
}

TEST(ClearHeadingNear, FirstSmallTryWinsAndFifteenDraws) {
  const std::uint32_t seed = 777;
  std::uint32_t fifteen = seed;
  for (int k = 0; k < 15; ++k) fifteen = game::maths::step_random(fifteen);
  Scene s;
  const std::size_t me = s.body(0, 0, 0, 400);
  std::uint32_t r = seed;
  const std::int32_t d = static_cast<std::int32_t>((game::maths::step_random(seed) >> 17) & 63);
  EXPECT_EQ(ph::Physics::clear_heading_near(s.physics, s.space(), r, me, 0x4000, 2040), ((2040 + d - 32 + 2047) & 0xFFF) - 2047);
  EXPECT_EQ(r, fifteen);

  Chunk c = room();
  c.collision.posts.push_back(Post{5, 0, 0, 5000, -4000, 5000, 2000});
  Scene blocked(c);
  const std::size_t m = blocked.body(5000 * 16, 0, 5000 * 16, 400);
  r = seed;
  EXPECT_EQ(ph::Physics::clear_heading_near(blocked.physics, blocked.space(), r, m, 0x4000, 0), 4096);
  EXPECT_EQ(r, fifteen);
}

TEST(TriggerAhead, BoxesMetAlongAMove) {
  const ph::Box box{1, 0, 1, 1, 4};  // x 4096 … 8192, z 0 … 4096
  const std::int32_t ceiling = -(4 * 4096) / 2 - 6144;
  const std::vector<ph::Box> boxes{box};
  using Answer = std::pair<std::int32_t, std::int32_t>;
  struct Case {
    const char* what;
    std::int32_t x, z, dx, dz;
    Answer want;
  };
  const Case cases[] = {
      {"inside", 5000, 2000, 1000, 0, {0, ceiling}},
      {"15 before the low x face", 4081, 2048, 1000, 0, {0, ceiling}},
      {"16 before it", 4080, 2048, 1000, 0, {16, ceiling}},
      {"moving away", 4000, 2048, -1000, 0, {0x20000, -0x10000}},
      {"beside it", 4000, 6000, 1000, 0, {0x20000, -0x10000}},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(ph::Physics::trigger_ahead(boxes, k.x, k.z, k.dx, k.dz), k.want) << k.what;
  }
  EXPECT_EQ(ph::Physics::trigger_ahead({}, 5000, 2000, 1000, 0), (Answer{0x20000, -0x10000}));
}

TEST(CorveNoticed, NoiseLessDistance) {
  auto data = game::testing::boot_data();
  game::world::World world(data);
  world.corve.noise = 128;
  auto& slot = game::chars::spawn::fresh(world.chars, 0);
  slot.kind = 10;
  namespace mv = ph::movement;
  EXPECT_EQ(mv::corve_noticed(world, 0, 16384, 4096), 64);
  EXPECT_EQ(mv::corve_noticed(world, 0, 65536, 4096), 0);
  EXPECT_EQ(mv::corve_noticed(world, 0, 16384 + 256, 4096), 63);
  world.corve.x = 16384;
  EXPECT_EQ(mv::corve_noticed(world, 0, 0, 4096), 64);
  EXPECT_EQ(mv::corve_noticed(world, 0, 0, 2048), 0);
}

}  // namespace
}  // namespace game_physics_rays_test
