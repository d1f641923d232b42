// The heat grids: the spread of a lone hot cell and of the last column, the
// putting out by the random state, the blast's start and its wait, the
// burst's spark speeds, the colours of both looks, and the hand-over only on
// the updated frame.
#include "game/src/effects/heat.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/scene.hpp"
#include "game/src/camera/follow.hpp"
#include "game/src/world.hpp"
#include "game/tests/draws.hpp"
#include "game/tests/play_fixture.hpp"
#include "game/tests/turned_cameras.hpp"

namespace game::effects::heat {
namespace {

TEST(Heat, ALoneHotCellSpreadsAsThePassRunsInPlace) {
  std::vector<std::uint8_t> g(BLAST_CELLS, 0);
  g[2 * 41 + 10] = 255;
  Grid::spread(g, 41, 61, nullptr);
  std::vector<std::uint8_t> want(BLAST_CELLS, 0);
  const auto at = [&](std::size_t r, std::size_t c) -> std::uint8_t& { return want[r * 41 + c]; };
  at(1, 10) = 62, at(1, 11) = 14, at(1, 12) = 2;
  at(2, 9) = 62, at(2, 10) = 30, at(2, 11) = 10, at(2, 12) = 2;
  at(3, 9) = 14, at(3, 10) = 10, at(3, 11) = 4;
  at(4, 9) = 2, at(4, 10) = 2;
  EXPECT_EQ(g, want);
}

TEST(Heat, ANeighbourSumOfSevenGoesOutAndEightLeavesOne) {
  for (const auto& [sum, cell] : {std::pair{7, 0}, std::pair{8, 1}, std::pair{12, 2}}) {
    // Column n - 1 takes the cell below only: the cells above it, to its
    // left, its own and the next row's first are all hot and count nothing.
    std::vector<std::uint8_t> g(3 * 4, 0);
    for (std::size_t i = 0; i < 2 * 3 + 2; ++i) g[i] = 255;
    g[2 * 3 + 2] = static_cast<std::uint8_t>(sum);
    Grid::spread(g, 3, 1, nullptr);
    EXPECT_EQ(g[1 * 3 + 2], cell) << sum;
    EXPECT_NE(g[1 * 3 + 1], 0) << sum;  // its left neighbour, already spread, is hot
  }
}

TEST(Heat, AShortGridIsLeftAndARandomPassDrawsOncePerCell) {
  std::vector<std::uint8_t> short_grid(41 * 62, 9);
  const auto before = short_grid;
  Grid::spread(short_grid, 41, 61, nullptr);
  EXPECT_EQ(short_grid, before);
  std::vector<std::uint8_t> g(BLAST_CELLS, 0);
  maths::Random r{1234}, expected{1234};
  Grid::spread(g, 41, 61, &r);
  expected.jump(41 * 61);
  EXPECT_EQ(r.state, expected.state);
}

using game::testing::draws::drawing;

TEST(Heat, ACellIsPutOutOnlyWhenBitsSeventeenToTwentyEightOfTheDrawAreClear) {
  struct Case {
    std::uint32_t draw;
    std::uint8_t cell;
  };
  const Case cases[] = {
      {0, 0},
      {1u << 17, 62},                   // the lowest bit of the twelve
      {1u << 28, 62},                   // the highest
      {1u << 16, 0},                    // just below them
      {1u << 29, 0},                    // just above them
      {~(0xFFFu << 17), 0},             // every other bit set
  };
  for (const Case& c : cases) {
    // One column: the cell takes the cell below it, 255, as 62.
    std::vector<std::uint8_t> g{0, 0, 255};
    maths::Random r = drawing(c.draw);
    Grid::spread(g, 1, 1, &r);
    EXPECT_EQ(r.state, c.draw);
    EXPECT_EQ(g[1], c.cell) << std::hex << c.draw;
  }
}

TEST(Heat, TheLooksColours) {
  EXPECT_EQ(blast_colour(255), 255u | (209u << 8) | (209u << 16));
  EXPECT_EQ(burst_colour(255), 130u);
  EXPECT_EQ(blast_colour(0), 0u);
  EXPECT_EQ(blast_colour(128), 128u | (104u << 8) | (104u << 16));
  EXPECT_EQ(burst_colour(128), 65u);
}

struct Blasts : ::testing::Test {
  game::testing::Play host;
  world::World& world = host.world;
  Blasts() {
    ::game::camera::follow::publish(world.view, {{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}}, world.view.eye}, true);
    world.view.eye = {0, 0, -4096};
    world.projection_distance = 256;
  }
};

TEST_F(Blasts, AStartMakesTwentyWaitingSparksAQuarterOfTheWayOn) {
  Blast b;
  maths::Random r{7};
  start(b, *world.data, r, 0, 0, 4096, 8192);
  EXPECT_EQ(b.sparks.size(), BLAST_SPARKS);
  EXPECT_EQ(b.grid.size(), BLAST_CELLS);
  EXPECT_EQ(b.origin, (Point{1024 >> 4, -256, 2048 >> 4}));
  EXPECT_EQ(b.angle, maths::atan2(4096, 8192));
  for (const Spark& s : b.sparks) {
    EXPECT_EQ(s.heat, 255);
    EXPECT_EQ(s.wait, 0);
    EXPECT_EQ(s.velocity[2], -6552);
  }
  maths::Random twice{7};
  twice.jump(2 * BLAST_SPARKS);
  EXPECT_EQ(r.state, twice.state);
}

TEST_F(Blasts, TheFirstFrameStampsNothingButIsHandedOverAndADelayHoldsEverything) {
  Blast b;
  maths::Random r{7};
  start(b, *world.data, r, 0, 0, 4096, 8192);
  world.clock.ticks = 5;
  update(b, world, nullptr);
  EXPECT_EQ(b.updated, 1u);
  EXPECT_EQ(b.stamp, 5u);
  EXPECT_TRUE(std::all_of(b.grid.begin(), b.grid.end(), [](std::uint8_t v) { return v == 0; }));
  // The sparks fly from the second frame: something is stamped.
  update(b, world, nullptr);
  EXPECT_TRUE(std::any_of(b.grid.begin(), b.grid.end(), [](std::uint8_t v) { return v != 0; }));
  for (const Spark& s : b.sparks) EXPECT_EQ(s.heat, 235);
  const std::size_t before = host.frame.items.size();
  hand_over_grid(world, host.frame, b, BLAST_LOOK);
  EXPECT_GT(host.frame.items.size(), before);
  // Another frame count: nothing handed.
  world.clock.ticks = 6;
  const std::size_t now = host.frame.items.size();
  hand_over_grid(world, host.frame, b, BLAST_LOOK);
  EXPECT_EQ(host.frame.items.size(), now);
  const Blast kept = [&] {
    Blast d = b;
    d.delay = 100;
    return d;
  }();
  Blast d = kept;
  update(d, world, nullptr);
  EXPECT_EQ(d.delay, 100 - world.clock.delta_time);
  EXPECT_EQ(d.grid, kept.grid);
  EXPECT_EQ(d.sparks, kept.sparks);
}

// A blast spark stamps the cell of its screen place from the origin's, plus
// 82 across and 122 down, moved 2 away from zero, in cells of 4 (row + 1).
// At scale 3 a spark on the origin lands on a cell's left and top edges and
// one a pixel right and down of it on their right and bottom ones: both
// stamp cell (32, 21), so that each offset moved by one either way moves one
// of them out of it.
TEST_F(Blasts, ASparkIsStampedAtItsScreenPlaceOffsetByEightyTwoAndOneHundredTwentyTwo) {
  world.projection_distance = 384;  // three times the origin's depth of 128
  std::vector<std::uint8_t> want(BLAST_CELLS, 0);
  want[32 * 41 + 21] = 255;
  Grid::spread(want, BLAST_WIDTH, 61, nullptr);
  // Across 1 view unit is 3 pixels; down, 2 units are 1 through the pixel aspect, 3 pixels.
  for (const Point& place : {Point{0, 0, 0}, Point{1 << 8, 2 << 8, 0}}) {
    Blast b;
    b.grid.assign(BLAST_CELLS, 0);
    b.origin = {0, 0, 128 - 4096};  // the eye stands at z -4096
    Spark spark;
    spark.place = place;
    spark.wait = -1;
    b.sparks = {spark};
    update(b, world, nullptr);
    EXPECT_EQ(b.screen, (std::array<std::int32_t, 2>{0, 0}));
    EXPECT_EQ(b.grid, want) << place[0] << ", " << place[1];
    EXPECT_EQ(b.sparks[0].heat, 235);
  }
}

TEST_F(Blasts, TheTurnedViewPutsABlastAheadOfATurnedCameraInFront) {
  const camera::Point eye{1000, -500, 2000};
  for (const auto& cam : game::testing::TURNED_CAMERAS) {
    game::testing::look(world, cam.turn, eye);
    Blast b;
    b.angle = 0;
    b.origin = game::testing::along(cam.turn, eye, 300, -100, 2000);
    const Turned t = turned_view(world, b);
    const auto want = game::testing::view_of(cam.turn, eye, b.origin);
    EXPECT_GT(t.t[2], 1900) << cam.name;
    EXPECT_GT(t.t[0], 250) << cam.name;
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(t.t[k], want[k], 2) << cam.name << k;
    // Unturned, M is the view itself: unit steps along the world's axes.
    for (std::size_t j = 0; j < 3; ++j) {
      camera::Point step{};
      step[j] = 4096;
      const auto column = game::testing::view_of(cam.turn, {}, step);
      for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(t.m[i][j], column[i], 1) << cam.name << i << j;
    }
  }
}

TEST_F(Blasts, TheHandedGridStandsAtTheBlastsDepthWithItsColumnsToTheRight) {
  const camera::Point eye{1000, -500, 2000};
  for (const auto& cam : game::testing::TURNED_CAMERAS) {
    game::testing::look(world, cam.turn, eye);
    Blast b;
    maths::Random r{7};
    start(b, *world.data, r, 0, 0, 4096, 8192);
    b.origin = game::testing::along(cam.turn, eye, 0, 0, 1500);
    world.clock.ticks = 5;
    update(b, world, nullptr);
    update(b, world, nullptr);
    host.frame.clear();
    hand_over_grid(world, host.frame, b, BLAST_LOOK);
    ASSERT_FALSE(host.frame.items.empty()) << cam.name;
    // The blast's depth as the view gives it (1500 for a camera that does not pitch).
    const double depth = game::testing::view_of(cam.turn, eye, b.origin)[2];
    EXPECT_GT(depth, 1400) << cam.name;
    const auto width = static_cast<std::uint64_t>(BLAST_LOOK.width);
    for (const auto& it : host.frame.items) {
      const auto& q = std::get<engine::scene::Shaded>(it.shape);
      // The quad's middle, on the camera's axes.
      std::array<double, 3> v{};
      for (const auto& c : q.corners) {
        for (std::size_t a = 0; a < 3; ++a) {
          for (std::size_t k = 0; k < 3; ++k) v[a] += (c[k] * 256.0 - eye[k]) * cam.turn[k][a] / 4096.0 / 4;
        }
      }
      const std::uint64_t n = (it.id & 0xFFFFFFFFFFFFull) - 1;
      const std::int32_t row = static_cast<std::int32_t>(n / width), column = static_cast<std::int32_t>(n % width);
      const double sx = b.screen[0] - BLAST_LOOK.left + BLAST_LOOK.cell * (column + 1) + BLAST_LOOK.cell / 2.0;
      const double sy = b.screen[1] - BLAST_LOOK.top + BLAST_LOOK.cell * row + BLAST_LOOK.cell / 2.0;
      EXPECT_NEAR(v[2], depth, 3) << cam.name;
      EXPECT_NEAR(v[0], depth * sx / 256, 4) << cam.name << " column " << column;
      EXPECT_NEAR(v[1], depth * sy * 4096 / 3822 / 256, 4) << cam.name << " row " << row;
    }
  }
}

TEST_F(Blasts, TheBurstStartsAtItsPlaceAndItsSparksCoolByEight) {
  Blast& b = world.fight.burst;
  start_burst(b, *world.data, world.random, {4096, 0, 8192});
  EXPECT_EQ(b.sparks.size(), BURST_SPARKS);
  EXPECT_EQ(b.grid.size(), BURST_CELLS);
  EXPECT_EQ(b.origin, (Point{256, 0, 512}));
  update_burst(b, world);
  for (const Spark& s : b.sparks) EXPECT_EQ(s.heat, 247);
}

// A burst spark flies at 2457 a frame: straight up for a first draw of a
// quarter turn, else split by it between the height and the ground, the
// ground part turned by the second draw.
TEST_F(Blasts, TheBurstsSparksFlyAt2457) {
  struct Case {
    std::int32_t a, b;
    std::array<std::int16_t, 3> velocity;
  };
  for (const Case& c : {Case{1024, 0, {0, 2457, 0}}, Case{0, 1024, {2457, 0, 0}}, Case{0, 0, {0, 0, 2457}},
                        Case{3072, 0, {0, -2457, 0}}}) {
    Blast& b = world.fight.burst;
    // The first draw gives the first angle, the draw after it the second.
    const auto first = game::testing::draws::angles(c.a, c.b);
    ASSERT_TRUE(first) << c.a << " " << c.b;
    maths::Random r = drawing(*first);
    start_burst(b, *world.data, r, {0, 0, 0});
    EXPECT_EQ(b.sparks[0].velocity, c.velocity) << c.a << " " << c.b;
  }
}

}  // namespace
}  // namespace game::effects::heat
