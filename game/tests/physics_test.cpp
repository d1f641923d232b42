#include "game/src/physics.hpp"

#include <cmath>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "game/src/physics/collide.hpp"
#include "game/src/physics/movement.hpp"
#include "game/src/world.hpp"
#include "game/tests/boot_fixture.hpp"
#include "testing/src/chunk_fixtures.hpp"

namespace game_physics_test {
namespace {

namespace ph = game::physics;
namespace df = ::testing::data_folder;
using game::records::chunks::Chunk;
using game::records::chunks::Collision;

std::vector<std::int16_t> sine_table() {
  std::vector<std::int16_t> t(4096);
  for (std::size_t k = 0; k < t.size(); ++k) {
    t[k] = static_cast<std::int16_t>(std::lround(std::sin(2 * 3.14159265358979323846 * static_cast<double>(k) / 4096) * 4096));
  }
  return t;
}

// A chunk of 4 x 4 cells of 2560 at cell (0, 0), every element in every cell, a floor at 0.
Chunk hand_chunk() {
  Chunk c;
  c.collision.cell_size = 2560;
  c.collision.cells_x = c.collision.cells_z = 4;
  c.collision.surfaces.resize(1);
  c.collision.cells.assign(16, {});
  for (auto& cell : c.collision.cells) cell.surfaces = {0};
  return c;
}

std::uint32_t add_corner(Collision& c, std::int16_t x, std::int16_t z) {
  c.corners.push_back({x, -4096, z});
  return static_cast<std::uint32_t>(c.corners.size() - 1);
}

// A two-sided wall from (x0, z0) to (x1, z1) along an axis.
void add_wall(Collision& c, std::int16_t x0, std::int16_t z0, std::int16_t x1, std::int16_t z1) {
  game::records::chunks::Edge e;
  e.corner1 = add_corner(c, x0, z0);
  e.corner0 = add_corner(c, x1, z1);
  const std::int32_t dx = x1 - x0, dz = z1 - z0;
  const std::int32_t len = std::abs(dx) + std::abs(dz);
  e.dir_x = static_cast<std::int16_t>(dx * 4096 / len);
  e.dir_z = static_cast<std::int16_t>(dz * 4096 / len);
  e.length = static_cast<std::int16_t>(len);
  c.edges.push_back(e);
}

void list_everywhere(Collision& c) {
  std::vector<std::uint32_t> all(c.edges.size() + c.posts.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint32_t>(i);
  for (auto& cell : c.cells) cell.elements = all;
}

// The held chunks of one question: chunk records held at their cells.
struct Held {
  std::vector<std::int16_t> sines = sine_table();
  game::map::chunks::Chunks chunks;
  ph::Physics physics;
  std::vector<game::chars::Shape> shapes;
  std::vector<ph::Body> bodies;
  std::vector<game::map::chunks::PlacedChunk> placed;

  explicit Held(std::vector<Chunk> held = {}) {
    physics.flags = 0xFFF7;
    chunks.slots.resize(held.size());
    for (std::size_t i = 0; i < held.size(); ++i) {
      auto& s = chunks.slots[i];
      s.cell_x = held[i].file_x;
      s.cell_z = held[i].file_z;
      s.content.emplace();
      s.content->name = fmt::format("C{}", i);
      s.content->chunk = std::move(held[i]);
      chunks.grid[{s.cell_x, s.cell_z}] = static_cast<std::int32_t>(i);
    }
    chunks.grid[{1, 0}] = 99;  // a chunk that is not held
    placed = chunks.placed();
    shapes.reserve(16);
  }
  // A body at (x, y, z) world units with radius r, shape kind byte and character kind.
  std::size_t body(std::int32_t x, std::int32_t y, std::int32_t z, std::int16_t r, std::int8_t shape_kind,
                   std::int32_t kind, std::uint8_t group = 0) {
    game::chars::Shape s;
    s.values[0] = -1000;
    s.values[1] = 0;
    s.values[4] = r;
    s.kind = shape_kind;
    shapes.push_back(s);
    bodies.push_back(ph::Body{&shapes.back(), kind, 4096, x, y, z, 0, group});
    return bodies.size() - 1;
  }
  ph::Space space() const { return ph::Space{sines, placed, &chunks, bodies}; }
  ph::Ground ground(std::int32_t gx, std::int32_t gz) {
    ph::Ground g;
    ph::Physics::ground_at(g, physics, space(), gx * 16, gz * 16);
    return g;
  }
  ph::Collided collide(std::size_t i, std::int32_t dx, std::int32_t dz, std::int32_t dy = 0) {
    ph::Collided out;
    ph::Physics::collide_character(out, physics, space(), i, dx, dy, dz);
    return out;
  }
};

TEST(GroundAt, FloorsOfTheCentreChunk) {
  Held h({df::town_chunk(0, 0)});
  struct Case {
    const char* what;
    std::int32_t gx, gz;
    ph::Ground want;
  };
  const Case cases[] = {
      {"the floor", 1000, 6000, {0, 0, 0, df::centre::FLOOR_GROUND}},
      {"the tilted floor, 2048 up its slope", 9728, 1000, {-205 * 16, -409, 0, 2}},
      {"inside the post: its top", df::centre::POST_X, df::centre::POST_Z, {df::centre::POST_TOP * 16, 0, 0, 3}},
      {"the post on a masked flag bit is no floor", df::centre::GATED_X, df::centre::GATED_Z, {0, 0, 0, 1}},
      {"the hole", 1000, 9000, {ph::NO_FLOOR, 0, 0, 12}},
      {"a cell whose chunk is not held", 15000, 1000, {ph::NO_FLOOR, 0, 0, 0}},
      {"no chunk at all", -5000, 1000, {ph::NO_FLOOR, 0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(h.ground(c.gx, c.gz), c.want) << c.what;
  h.physics.flags = 0xFFFF;
  EXPECT_EQ(h.ground(df::centre::GATED_X, df::centre::GATED_Z).height, -4096 * 16);
}

TEST(Collide, AFreeMoveIsWholeAndStandsOnTheFloor) {
  Held h({df::town_chunk(0, 0)});
  const auto i = h.body(1000 * 16, 0, 6000 * 16, 800, 2, 2);
  const ph::Collided out = h.collide(i, 160, 320);
  EXPECT_EQ(out, (ph::Collided{0, 160, 0, 320, 0, 0, 0, df::centre::FLOOR_GROUND, ph::NO_CEILING}));
}

TEST(Collide, OverAChunkNotHeldNothingMoves) {
  Held h({df::town_chunk(0, 0)});
  const auto i = h.body(15000 * 16, 0, 1000 * 16, 800, 2, 2);
  EXPECT_EQ(h.collide(i, 1600, 1600), (ph::Collided{1, 0, 0, 0, ph::NO_FLOOR, 0, 0, 0, ph::NO_CEILING}));
}

TEST(Collide, AWallStopsTheMoveBeforeItAndItsFlagBitCanOpenIt) {
  Held h({df::town_chunk(0, 0)});
  const auto i = h.body(5000 * 16, 0, 4000 * 16, 800, 2, 2);  // radius 50 grid units
  const ph::Collided out = h.collide(i, 0, 32000);
  EXPECT_EQ(out.status, 1);
  const std::int32_t reached = (4000 * 16 + out.dz) >> 4;
  EXPECT_LE(reached, df::centre::WALL_Z - 50);
  EXPECT_GE(reached, df::centre::WALL_Z - 52);
  // Diagonally into it, the rest of the move slides along it.
  const ph::Collided slide = h.collide(i, 16000, 32000);
  EXPECT_LE((4000 * 16 + slide.dz) >> 4, df::centre::WALL_Z - 50);
  EXPECT_GT(slide.dx, 16000 / 2);

  auto open = df::town_chunk(0, 0);
  open.collision.edges[0].flag_bit = 3;
  Held o({open});
  const auto j = o.body(5000 * 16, 0, 4000 * 16, 800, 2, 2);
  EXPECT_EQ(o.collide(j, 0, 32000).dz, 32000);
}

TEST(Collide, TheOneSidedEdgeStopsOnlyFromItsOpenSide) {
  Held h({df::town_chunk(0, 0)});
  const auto west = h.body(7000 * 16, 0, 7000 * 16, 800, 2, 2);
  const ph::Collided in = h.collide(west, 32000, 0);
  EXPECT_LE((7000 * 16 + in.dx) >> 4, df::centre::EDGE_X - 50);
  const auto east = h.body(9000 * 16, 0, 7000 * 16, 800, 2, 2);
  EXPECT_EQ(h.collide(east, -24000, 0).dx, -24000);
}

TEST(Collide, AWallBeatsACornerUnlessTheCornerIsNearerByMoreThanSixUnits) {
  // A wall across the path at z = 1000 and, beside the path, the end of
  // another wall reaching in at x = 540: the circle (radius 50, centre x =
  // 500) meets the wall after 451 units and that corner after 450 - k.
  for (const bool corner_first : {false, true}) {
    for (const auto& [k, kind] : {std::pair{4, 1}, std::pair{8, 2}}) {
      Chunk c = hand_chunk();
      const auto zc = static_cast<std::int16_t>(980 - k);
      if (corner_first) add_wall(c.collision, 540, zc, 940, zc);
      add_wall(c.collision, 0, 1000, 1000, 1000);
      if (!corner_first) add_wall(c.collision, 540, zc, 940, zc);
      list_everywhere(c.collision);
      Held h({c});
      auto& checks = ph::Physics::checks_for(h.physics, h.placed);
      auto q = ph::collide::Query::make(h.space(), checks, 0xFFFF, 0, 0, 512 * 16, 500 * 16, 0, 500 * 16, 0, -1000,
                                        50 * 16, 2, false, {});
      q.sweep = true;
      ph::collide::collide_with_chunk(q, 0);
      ASSERT_TRUE(q.hit.found);
      EXPECT_EQ(q.hit.kind, kind) << k << " " << corner_first;
    }
  }
}

// The floor slot's entry: an edge beside the point (region 1) replaces one
// beyond an edge's end (region 2) unless that one is nearer by 6 or more; one
// beyond replaces one beside only when nearer by more than 6. Each edge gives
// its own surface of slot 0 (heights 100 and 50), the floor the entry's.
TEST(Collide, ASlotEntryBesideReplacesOneBeyondWithinSixUnits) {
  struct Row {
    bool beyond_first;  // the first edge's point lies beyond its end, the second's beside; else the other way
    std::int16_t first, second;  // their distances from the point
    std::int32_t floor;
  };
  const Row rows[] = {
      {true, 10, 15, 50},  {true, 10, 16, 100},   // beyond at 10: beside at 15 replaces it, at 16 not
      {false, 10, 3, 50},  {false, 10, 4, 100},   // beside at 10: beyond at 3 replaces it, at 4 not
  };
  constexpr std::int16_t PX = 1010, PZ = 1000;
  for (const Row& r : rows) {
    Chunk c = hand_chunk();
    for (auto& cell : c.collision.cells) cell.surfaces.clear();
    c.collision.surfaces.resize(2);
    c.collision.surfaces[0].height = 100;
    c.collision.surfaces[1].height = 50;
    const auto beyond = [&](std::int16_t d) {  // along z = PZ, ending d before the point
      add_wall(c.collision, static_cast<std::int16_t>(PX - d - 1000), PZ, static_cast<std::int16_t>(PX - d), PZ);
    };
    const auto beside = [&](std::int16_t d) {  // along z, d to the point's +x
      add_wall(c.collision, static_cast<std::int16_t>(PX + d), 0, static_cast<std::int16_t>(PX + d), 2000);
    };
    if (r.beyond_first) {
      beyond(r.first);
      beside(r.second);
    } else {
      beside(r.first);
      beyond(r.second);
    }
    for (std::uint32_t e = 0; e < 2; ++e) c.collision.edges[e].surface0 = c.collision.edges[e].surface1 = e;
    list_everywhere(c.collision);
    Held h({c});
    auto& checks = ph::Physics::checks_for(h.physics, h.placed);
    auto q = ph::collide::Query::make(h.space(), checks, 0xFFFF, 0, 0, 0, PX * 16, 0, PZ * 16, 0, 0, 0, 2, false, {});
    q.floor = true;
    ph::collide::collide_with_chunk(q, 0);
    EXPECT_EQ(q.best_y, r.floor) << r.beyond_first << " " << r.first << " " << r.second;
  }
}

// Against a best hit of the other kind a candidate's key moves by 96 (6
// units): a wall's or a post's less 96 against a corner, a corner's plus 96
// against a wall. A best key just at that margin stays; one past it gives way.
TEST(Collide, KeysMoveByNinetySixBetweenWallsAndCorners) {
  enum Thing { WALL, CORNER, POST };
  struct Row {
    Thing thing;
    std::int32_t margin;  // the best's key less (or for a corner more than) the thing's own, by 96 and this
    bool taken;
  };
  const Row rows[] = {{WALL, 0, false},   {WALL, 1, true},   {POST, 0, false},
                      {POST, 1, true},    {CORNER, 0, false}, {CORNER, 1, true}};
  for (const Row& r : rows) {
    Chunk c = hand_chunk();
    if (r.thing == WALL) add_wall(c.collision, 0, 1000, 1000, 1000);
    if (r.thing == CORNER) add_wall(c.collision, 540, 970, 940, 970);  // its end reaches the circle's side
    if (r.thing == POST) {
      game::records::chunks::Post post;
      post.x = 500, post.z = 1000, post.radius = 10, post.y = -4096;
      c.collision.posts = {post};
    }
    list_everywhere(c.collision);
    Held h({c});
    const auto swept = [&](std::optional<ph::collide::Hit> best) {
      auto& checks = ph::Physics::checks_for(h.physics, h.placed);
      auto q = ph::collide::Query::make(h.space(), checks, 0xFFFF, 0, 0, 512 * 16, 500 * 16, 0, 500 * 16, 0, -1000,
                                        50 * 16, 2, false, {});
      q.sweep = true;
      if (best) q.hit = *best;
      ph::collide::collide_with_chunk(q, 0);
      return q.hit;
    };
    const ph::collide::Hit own = swept(std::nullopt);
    ASSERT_TRUE(own.found);
    ASSERT_EQ(own.kind, r.thing == CORNER ? 2 : 1);
    ph::collide::Hit best;
    best.found = true;
    best.kind = r.thing == CORNER ? 1 : 2;
    best.key = r.thing == CORNER ? own.key + 96 + r.margin : own.key - 96 + r.margin;
    const ph::collide::Hit got = swept(best);
    EXPECT_EQ(got.key, r.taken ? own.key : best.key) << r.thing << " " << r.margin;
  }
}

// The arc a push leaves free: from 1012 steps before its direction to 1013
// after (g = angle + 3084, h = angle + 1013, on 4096 steps).
TEST(Collide, ABlockerFreesTheArcAroundItsPush) {
  struct Row {
    std::int32_t px, pz;
    std::int32_t start, end;
  };
  const Row rows[] = {{100, 0, 3084, 1013}, {0, 100, 12, 2037}, {-100, 0, 1036, 3061}, {0, -100, 2060, 4085}};
  for (const Row& r : rows) {
    ph::collide::Query q;
    ph::cells::add_blocker(q, ph::collide::Who{}, 0, r.px, r.pz, 7);
    EXPECT_EQ(q.hard.count, 1);
    EXPECT_EQ(q.hard.start, r.start) << r.px << " " << r.pz;
    EXPECT_EQ(q.hard.end, r.end) << r.px << " " << r.pz;
    EXPECT_EQ(q.hard_depth, 7);
  }
}

// A step over a level floor is whole however deep the body's bottom lies
// under it; up a slope it is shortened by the rise.
TEST(Collide, ALevelFloorLeavesTheStepWhole) {
  for (const bool sloped : {false, true}) {
    Chunk c = hand_chunk();
    if (sloped) c.collision.surfaces[0].tilt_x = -409;
    Held h({c});
    const auto i = h.body(1000 * 16, 0, 1000 * 16, 800, 2, 2);
    h.shapes.back().values[1] = 1600;  // the bottom 100 grid units under its place
    const ph::Collided out = h.collide(i, 160 * 16, 0);
    if (sloped) {
      EXPECT_LT(out.dx, 160 * 16);
    } else {
      EXPECT_EQ(out.dx, 160 * 16);
    }
  }
}

TEST(Collide, IntoACornerTheSecondPassSlidesAlongTheSecondWallOnly) {
  Chunk c = hand_chunk();
  add_wall(c.collision, 0, 1000, 1000, 1000);
  add_wall(c.collision, 1000, 0, 1000, 1000);
  list_everywhere(c.collision);
  Held h({c});
  const auto i = h.body(700 * 16, 0, 600 * 16, 800, 2, 2);
  const ph::Collided out = h.collide(i, 300 * 16, 600 * 16);
  EXPECT_EQ(out.status, 1);
  const std::int32_t x = (700 * 16 + out.dx) >> 4, z = (600 * 16 + out.dz) >> 4;
  EXPECT_LE(z, 950);
  EXPECT_LE(x, 950);
  EXPECT_GT(z, 900);  // it got to the wall ahead and slid along it
  EXPECT_GT(x, 700);
}

TEST(Collide, SqueezedWithoutAFreeDirectionOnlyThePlayerSlipsOut) {
  Chunk c = hand_chunk();
  add_wall(c.collision, 0, 1000, 2000, 1000);
  add_wall(c.collision, 0, 1060, 2000, 1060);
  list_everywhere(c.collision);
  Held h({c});
  const auto creature = h.body(1000 * 16, 0, 1030 * 16, 800, 2, 2);
  const ph::Collided stuck = h.collide(creature, 160, 0);
  EXPECT_EQ(stuck.status, -1);
  EXPECT_EQ(stuck.dx, 0);
  EXPECT_EQ(stuck.dz, 0);
  const auto player = h.body(1000 * 16, 0, 1030 * 16, 800, 2, 1, 1);
  h.bodies[creature].kind = 0;  // out of the way
  const ph::Collided out = h.collide(player, 160, 0);
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(std::abs(out.dx) + std::abs(out.dz) > 0, true);
  EXPECT_LE(std::abs(out.dx), 256);
  EXPECT_LE(std::abs(out.dz), 256);
}

TEST(Collide, SmallerBodiesAheadSlowTheStepToNoLessThan0x666) {
  struct Case {
    const char* what;
    std::vector<std::int32_t> kinds;  // character kinds of bodies straight ahead
    std::int8_t mover_kind;
    std::int32_t dz;
  };
  const Case cases[] = {
      {"nobody ahead", {}, 3, 160},
      {"one ahead", {2}, 3, (160 * (4096 - 0x666)) >> 12},
      {"two ahead: held at 0x666", {2, 2}, 3, (160 * 0x666) >> 12},
      {"one of kind 10", {10}, 3, (160 * (4096 - 0x999)) >> 12},
      {"a body of kind byte 5 is never slowed", {2, 2}, 5, 160},
  };
  for (const auto& c : cases) {
    Held h;
    const auto mover = h.body(0, 0, 0, 800, c.mover_kind, 2);
    for (std::int32_t kind : c.kinds) h.body(0, 0, 1800, 800, 2, kind);
    EXPECT_EQ(h.collide(mover, 0, 160).dz, c.dz) << c.what;
  }
}

// A smaller body slows a mover when its centre lies within the mover's
// radius + 409 + its own (as the root reads the distance: 510 reads 509).
TEST(Collide, ABodyAheadSlowsWithinBothRadiiAnd409) {
  for (const auto& [z, slowed] : {std::pair{510, true}, std::pair{511, false}}) {
    Held h;
    const auto mover = h.body(0, 0, 0, 50, 3, 2);
    h.body(0, 0, z, 50, 2, 2);
    EXPECT_EQ(h.collide(mover, 0, 160).dz, slowed ? (160 * (4096 - 0x666)) >> 12 : 160) << z;
  }
}

// The squeezed player slips toward the run of probes lower than the middle,
// the middle being at least 409 above his feet: probes 0 and 1 on the
// floor, 2 and 3 400 up (below the middle: in the run) or 416 up (above it),
// both under the mean of the lowest and the highest, the others 2000 up.
TEST(Collide, TheSqueezedPlayersMiddleIsAtLeast409AboveHim) {
  const auto sines = sine_table();
  constexpr std::int32_t X = 1000 * 16, Z = 1030 * 16;
  for (const auto& [up, last] : {std::pair{-25, 3}, std::pair{-26, 1}}) {
    Chunk c = hand_chunk();
    add_wall(c.collision, 0, 1000, 2000, 1000);
    add_wall(c.collision, 0, 1060, 2000, 1060);
    for (int k = 2; k < 16; ++k) {
      game::records::chunks::Post post;
      post.x = static_cast<std::int16_t>((X + sines[static_cast<std::size_t>(256 * k)]) >> 4);
      post.z = static_cast<std::int16_t>((Z + sines[static_cast<std::size_t>((256 * k + 1024) & 4095)]) >> 4);
      post.radius = 20;
      post.y = static_cast<std::int16_t>(k < 4 ? up : -125);
      c.collision.posts.push_back(post);
    }
    list_everywhere(c.collision);
    Held h({c});
    const auto player = h.body(X, 0, Z, 800, 2, 1, 1);
    const ph::Collided out = h.collide(player, 160, 0);
    EXPECT_EQ(out.status, 1);
    // The run 0 … last: the angle (0 + last) · 128.
    const auto angle = static_cast<std::size_t>(last * 128);
    EXPECT_EQ(out.dx, sines[angle] >> 4) << up;
    EXPECT_EQ(out.dz, sines[angle + 1024] >> 4) << up;
  }
}

// Ledges: a floor more than 0x800 over the feet (not one at 0x800) with at
// most two of the nine ring probes as high keeps the feet's height; three as
// high take it.
TEST(Collide, ALedgeIsMoreThan0x800UpWithAtMostTwoProbesAsHigh) {
  const auto sines = sine_table();
  struct Row {
    std::int16_t spot;  // the raised spot's top, grid units
    int high_probes;
    std::int32_t floor;
  };
  const Row rows[] = {{-128, 0, -128 * 16}, {-129, 0, 0}, {-200, 2, 0}, {-200, 3, -200 * 16}};
  for (const Row& r : rows) {
    Chunk c = hand_chunk();
    game::records::chunks::Post spot;
    spot.x = spot.z = 1000;
    spot.radius = 20;
    spot.y = r.spot;
    c.collision.posts = {spot};
    for (int k = 0; k < r.high_probes; ++k) {
      const std::int32_t a = 0x1D3 * k;
      game::records::chunks::Post ring = spot;
      ring.radius = 8;
      ring.x = static_cast<std::int16_t>((1000 * 16 + ((0x333 * sines[static_cast<std::size_t>(a)]) >> 12)) >> 4);
      ring.z = static_cast<std::int16_t>(
          (1000 * 16 + ((0x333 * sines[static_cast<std::size_t>((a + 1024) & 4095)]) >> 12)) >> 4);
      c.collision.posts.push_back(ring);
    }
    list_everywhere(c.collision);
    Held h({c});
    const auto i = h.body(1000 * 16, 0, 1000 * 16, 160, 2, 1, 1);
    EXPECT_EQ(h.collide(i, 0, 0).floor, r.floor) << r.spot << " " << r.high_probes;
  }
}

TEST(Collide, TheLedgeRuleKeepsAHeightOnANarrowRaisedSpot) {
  Chunk c = hand_chunk();
  game::records::chunks::Post spot;
  spot.x = spot.z = 1000;
  spot.radius = 20;
  spot.y = -200;
  game::records::chunks::Post wide = spot;
  wide.x = wide.z = 5000;
  wide.radius = 100;
  c.collision.posts = {spot, wide};
  list_everywhere(c.collision);
  struct Case {
    const char* what;
    std::int32_t at, kind, floor;
  };
  const Case cases[] = {
      {"the player on a narrow spot keeps his height", 1000, 1, 0},
      {"a creature kind the rule leaves out takes the spot", 1000, 2, -200 * 16},
      {"a wide raised floor is taken", 5000, 1, -200 * 16},
  };
  for (const auto& k : cases) {
    Held h({c});
    const auto i = h.body(k.at * 16, 0, k.at * 16, 800, 2, k.kind, k.kind == 1 ? 1 : 0);
    EXPECT_EQ(h.collide(i, 0, 0).floor, k.floor) << k.what;
  }
  // Over the hole's edge: the floor of a ring probe beside it.
  Held hole({df::town_chunk(0, 0)});
  const auto player = hole.body(2540 * 16, 0, 8000 * 16, 800, 2, 1, 1);
  const auto creature = hole.body(2540 * 16, 0, 8000 * 16, 800, 2, 2);
  hole.bodies[creature].kind = 0;
  const auto taken = hole.collide(player, 0, 0);
  EXPECT_EQ(taken.floor, 0);
  EXPECT_EQ(taken.ground, 12);
  hole.bodies[creature].kind = 2;
  hole.bodies[player].kind = 0;
  const auto none = hole.collide(creature, 0, 0);
  EXPECT_EQ(none.floor, ph::NO_FLOOR);
  EXPECT_EQ(none.ground, 12);
}

TEST(Boxes, TheMapsBoxesNearThePlayerAreKept) {
  const std::vector<game::records::maps::Trigger> boxes = {{1, 0, 2, 1, 5}, {100, 100, 1, 1, 5}};
  struct Case {
    std::int32_t x;
    std::size_t kept;
  };
  // Box 0 spans 4096 … 12288 in x, widened by 0xFFFF each side.
  for (const Case& c : {Case{4096 - 0xFFFF, 1}, Case{4096 - 0x10000, 0}, Case{12288 + 0xFFFF, 1},
                        Case{12288 + 0x10000, 0}}) {
    ph::Physics p;
    ph::fill_boxes(p, boxes, c.x, 2000);
    EXPECT_EQ(p.boxes.size(), c.kept) << c.x;
  }
}

TEST(Boxes, ABoxBesideTheBodyPushesItOut) {
  Held h;
  h.physics.boxes = {{0, 0, 1, 1, 0}};
  const auto i = h.body(4096 + 500, -10000, 2048, 800, 2, 2);
  const ph::Collided out = h.collide(i, 0, 0);
  EXPECT_EQ(out.dx, 301);  // radius 800 less the 500 it is away, as the root reads it (499)
  EXPECT_EQ(out.dz, 0);
  h.bodies[i].x = 4096 + 100;  // deeper in: at most 409
  EXPECT_EQ(h.collide(i, 0, 0).dx, 409);
}

TEST(Collidable, WhoMeetsWhom) {
  Held h;
  const auto a = h.body(0, 0, 0, 100, 2, 2);        // 0
  const auto light = h.body(0, 0, 0, 100, 1, 2);    // 1
  const auto none = h.body(0, 0, 0, 100, 0, 2);     // 2
  const auto player = h.body(0, 0, 0, 100, 3, 1, 1);  // 3
  const auto four = h.body(0, 0, 0, 100, 4, 2);     // 4
  const auto free_slot = h.body(0, 0, 0, 100, 3, 0);  // 5
  (void)none;
  (void)free_slot;
  using V = std::vector<std::size_t>;
  EXPECT_EQ(ph::collide::collidable(h.bodies, a, true), (V{four, player}));  // group 0 first
  EXPECT_EQ(ph::collide::collidable(h.bodies, a, false), (V{light, four, player}));
  EXPECT_EQ(ph::collide::collidable(h.bodies, light, true), V{});
  EXPECT_EQ(ph::collide::collidable(h.bodies, four, true), V{});  // meets no kind byte up to 3
  EXPECT_EQ(ph::collide::collidable(h.bodies, four, false), (V{a, light, player}));
}

TEST(Movement, ACreatureStepsAlongItsHeadingAndLandsOnItsFloor) {
  struct Case {
    std::int32_t speed, heading, dx, dz;
  };
  const Case cases[] = {
      {0x1000, 0, 0, 136},                 // 136 Q12 s at 4096 a second: 136 units along +z
      {0x1000, 1024, 136, 0},              // a quarter turn: +x
      {0x40000, 0, 0, 8704},               // past 0x7FFF a step: computed in quarters
  };
  for (const auto& c : cases) {
    game::world::World w(game::testing::boot_data());
    w.clock.delta_time = 136;
    auto& slot = game::chars::spawn::fresh(w.chars, 0);
    slot.kind = 2;
    slot.move_speed = c.speed;
    slot.heading = static_cast<std::int16_t>(c.heading);
    slot.position = {100, 0, 200};
    slot.shape.kind = 2;
    slot.shape.values[4] = 800;
    EXPECT_EQ(game::physics::movement::move_character(w, 0, 0, 0), ph::NO_FLOOR);
    EXPECT_EQ(w.chars.slots[0].position, (std::array<std::int32_t, 3>{100 + c.dx, 0, 200 + c.dz})) << c.speed;
  }
}

TEST(Movement, TheShapeBlendsByTheAnimation) {
  game::chars::Character slot;
  game::records::maps::ShapeKeyframe a, b;
  a.top = -1000;
  b.top = -2000;
  a.radius = 100;
  b.radius = 300;
  slot.anim.status = 1;  // odd: the time's fraction
  slot.anim.time = 0x5000 + 1024;
  game::physics::movement::blend_shape(slot, a, b);
  EXPECT_EQ(slot.shape.values[0], -1250);
  EXPECT_EQ(slot.shape.values[4], 150);
  slot.anim.status = 2;  // even: the alpha
  slot.anim.alpha = 2048;
  game::physics::movement::blend_shape(slot, a, b);
  EXPECT_EQ(slot.shape.values[0], -1500);
  EXPECT_EQ(slot.shape.values[4], 200);
}

TEST(ScaleBone, ScalesColumnsOnSixteenBits) {
  game::anim::bones::Bones bones;
  bones.grow(2);
  bones.list[0].fresh = 1;
  bones.list[1].fresh = 1;
  bones.list[1].rotation = {{{4096, 100, -4096}, {0, 4096, 20000}, {-300, 0, 4096}}};
  game::physics::movement::scale_bone(bones, 1, 2048, 4096, 8192);
  const game::maths::Matrix want{{{2048, 100, -8192}, {0, 4096, static_cast<std::int16_t>(40000)}, {-150, 0, 8192}}};
  EXPECT_EQ(bones.list[1].rotation, want);
  EXPECT_EQ(bones.list[1].fresh, 0u);
  EXPECT_EQ(bones.list[0].fresh, 0u);
  game::physics::movement::scale_bone(bones, 2, 0, 0, 0);  // beyond the list: nothing
  EXPECT_EQ(bones.list.size(), 2u);
}

}  // namespace
}  // namespace game_physics_test
