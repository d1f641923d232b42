#include "engine/gpu/src/ground/rooms.hpp"

#include <gtest/gtest.h>

namespace gpu::ground::rooms {
namespace {

constexpr Transform STILL{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

Face quad(Point a, Point b, Point c, Point d, Point n) {
  Face f;
  f.a = a, f.b = b, f.c = c, f.d = d, f.facing = n, f.quad = true;
  return f;
}

// A floor square at y = 0 looking up (-y), `side` metres, from (x, z).
Face floor_at(float x, float z, float side) {
  return quad({x, 0, z}, {x + side, 0, z}, {x, 0, z + side}, {x + side, 0, z + side}, {0, -1, 0});
}

// The six faces of a box standing on y = `bottom`, `side` across, `high` tall.
std::vector<Face> box(float x, float z, float side, float high, float bottom = 0) {
  const float x1 = x + side, z1 = z + side, top = bottom - high;
  return {
      quad({x, top, z}, {x1, top, z}, {x, top, z1}, {x1, top, z1}, {0, -1, 0}),
      quad({x, bottom, z}, {x1, bottom, z}, {x, bottom, z1}, {x1, bottom, z1}, {0, 1, 0}),
      quad({x, bottom, z}, {x, top, z}, {x, bottom, z1}, {x, top, z1}, {-1, 0, 0}),
      quad({x1, bottom, z}, {x1, top, z}, {x1, bottom, z1}, {x1, top, z1}, {1, 0, 0}),
      quad({x, bottom, z}, {x1, bottom, z}, {x, top, z}, {x1, top, z}, {0, 0, -1}),
      quad({x, bottom, z1}, {x1, bottom, z1}, {x, top, z1}, {x1, top, z1}, {0, 0, 1}),
  };
}

TEST(Apart, Distances) {
  const Triangle t{Point{0, 0, 0}, Point{1, 0, 0}, Point{0, 1, 0}};
  EXPECT_FLOAT_EQ(apart({0.2f, 0.2f, 0}, t), 0);
  EXPECT_FLOAT_EQ(apart({0.2f, 0.2f, 3}, t), 3);
  EXPECT_FLOAT_EQ(apart({4, -3, 0}, {t}), std::hypot(3.0f, 3.0f));
  EXPECT_FLOAT_EQ(apart({-3, -4, 0}, t), 5);  // beyond corner a
  // A triangle squashed to a point: the distance to it.
  EXPECT_FLOAT_EQ(apart({0, 0, 2}, {Point{0, 0, 0}, Point{0, 0, 0}, Point{0, 0, 0}}), 2);
}

TEST(Halves, ThreeOrFourCorners) {
  const std::array<Point, 4> c{Point{0, 0, 0}, Point{1, 0, 0}, Point{2, 0, 0}, Point{3, 0, 0}};
  EXPECT_EQ(halves(c, 3).size(), 1u);
  const auto two = halves(c, 4);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1], (Triangle{c[2], c[1], c[3]}));
}

TEST(TexelSizes, Table) {
  // A wall 4 m wide: 4 / 24 is past 6 cm.
  EXPECT_EQ(texel_sizes(STILL, {quad({0, 0, 0}, {4, 0, 0}, {0, -2, 0}, {4, -2, 0}, {0, 0, -1})}),
            std::vector<float>{0.06f});
  // A piece 6 cm across: 0.0025 held to 5 mm.
  EXPECT_EQ(texel_sizes(STILL, box(0, 0, 0.06f, 0.06f)), std::vector<float>(6, 0.005f));
  // A prop 0.48 m across standing on a floor: the prop's faces 2 cm, the
  // floor, which it touches, 2 cm too.
  auto faces = box(1, 1, 0.48f, 0.48f);
  faces.push_back(floor_at(0, 0, 3));
  auto sizes = texel_sizes(STILL, faces);
  EXPECT_FLOAT_EQ(sizes[0], 0.02f);
  EXPECT_FLOAT_EQ(sizes[6], 0.02f);
  // The same prop 4 cm above the floor: the floor takes the gap, 4 cm; 7 cm
  // away it is out of reach.
  faces = box(1, 1, 0.48f, 0.48f, -0.04f);
  faces.push_back(floor_at(0, 0, 3));
  EXPECT_NEAR(texel_sizes(STILL, faces)[6], 0.04f, 1e-5);
  faces = box(1, 1, 0.48f, 0.48f, -0.07f);
  faces.push_back(floor_at(0, 0, 3));
  EXPECT_FLOAT_EQ(texel_sizes(STILL, faces)[6], 0.06f);
  // A thin sheet lying on the floor does not rise above it.
  faces = {floor_at(1, 1, 0.3f), floor_at(0, 0, 3)};
  faces[0].a[1] = faces[0].b[1] = faces[0].c[1] = faces[0].d[1] = -0.005f;
  sizes = texel_sizes(STILL, faces);
  EXPECT_FLOAT_EQ(sizes[0], 0.3f / 24);
  EXPECT_FLOAT_EQ(sizes[1], 0.06f);
}

TEST(TexelSizes, PiecesJoinByWholeMillimetres) {
  // Two small squares meeting at a corner: to the millimetre one piece
  // (0.3 m across: 0.3 / 24), 2 mm apart two pieces of 0.15 m.
  const Face a = floor_at(0, 0, 0.15f);
  EXPECT_FLOAT_EQ(texel_sizes(STILL, {a, floor_at(0.1504f, 0.1504f, 0.15f)})[0], 0.3004f / 24);
  EXPECT_FLOAT_EQ(texel_sizes(STILL, {a, floor_at(0.152f, 0.152f, 0.15f)})[0], 0.15f / 24);
}

TEST(Charts, CoarserByAQuarterUpToSixCentimetres) {
  std::vector<float> sizes{0.04f};
  ASSERT_TRUE(coarser(sizes));
  EXPECT_FLOAT_EQ(sizes[0], 0.05f);
  ASSERT_TRUE(coarser(sizes));
  EXPECT_FLOAT_EQ(sizes[0], 0.06f);  // 0.0625 held to 6 cm
  EXPECT_FALSE(coarser(sizes));
  EXPECT_FLOAT_EQ(sizes[0], 0.06f);
  // One fine face is enough to try again; the coarse ones stay.
  std::vector<float> mixed{0.005f, 0.06f, 0.059f};
  ASSERT_TRUE(coarser(mixed));
  EXPECT_EQ(mixed, (std::vector<float>{0.005f * 1.25f, 0.06f, 0.06f}));
  std::vector<float> none;
  EXPECT_FALSE(coarser(none));
}

TEST(Charts, InsidesOrderAndRows) {
  EXPECT_EQ(inside_of(floor_at(0, 0, 0.01f), 0.06f), (std::array<std::uint32_t, 2>{1, 1}));
  EXPECT_EQ(inside_of(quad({0, 0, 0}, {20, 0, 0}, {0, 0, 0.01f}, {20, 0, 0.01f}, {0, -1, 0}), 0.005f),
            (std::array<std::uint32_t, 2>{254, 2}));
  // A quad's ways take the longer of its two edges.
  EXPECT_EQ(inside_of(quad({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {2, 0, 1}, {0, -1, 0}), 0.5f),
            (std::array<std::uint32_t, 2>{4, 3}));
  const std::vector<std::array<std::uint32_t, 2>> insides{{3, 1}, {5, 2}, {4, 2}, {5, 2}};
  EXPECT_EQ(chart(insides), (std::vector<std::uint32_t>{1, 3, 2, 0}));
  const std::vector<std::array<std::uint32_t, 2>> wide(9, {254, 10});
  const auto rows = rows_of(wide, chart(wide), 2048);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].charts.size(), 8u);
  EXPECT_EQ(rows[0].width, 2048u);
  EXPECT_EQ(rows[0].charts[7].second, 1792u);
  EXPECT_EQ(rows[1].height, 12u);
}

}  // namespace
}  // namespace gpu::ground::rooms
