#include "engine/gpu/src/ground/shapes.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace gpu::ground::shapes_test {
namespace {

using engine::assets::Mesh;

// A mesh of `points` with one part over all of `indices` on material 0.
Mesh mesh_of(std::vector<Point> points, std::vector<std::uint32_t> indices, bool normals_up = true,
             float normal_y = -1.0f) {
  Mesh m;
  for (const Point& p : points) {
    m.positions.insert(m.positions.end(), p.begin(), p.end());
    if (normals_up) m.normals.insert(m.normals.end(), {0.0f, normal_y, 0.0f});
    m.places.insert(m.places.end(), {p[0], p[2]});
  }
  m.parts.push_back({0, 0, static_cast<std::uint32_t>(indices.size()), 0, 0});
  m.indices = std::move(indices);
  m.bounds = {0, 0, 0, 1, 1, 1};
  return m;
}

// A floor quad in y = 0 whose winding gives -y (up); its normals say `normal_y`.
Mesh floor_quad(float normal_y = -1.0f) {
  return mesh_of({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}}, {0, 1, 2, 2, 1, 3}, true, normal_y);
}

TEST(Shapes, QuadFacesTrianglesAndSides) {
  const Shapes s = Shapes::of(floor_quad(), {});
  ASSERT_EQ(s.faces.size(), 1u);
  const Face& f = s.faces[0];
  EXPECT_TRUE(f.quad);
  EXPECT_EQ(f.corner_slots, (std::array<std::uint32_t, 4>{0, 1, 2, 3}));
  EXPECT_EQ(f.d, (Point{1, 0, 1}));
  EXPECT_EQ(f.facing, (Point{0, -1, 0}));
  ASSERT_EQ(s.triangles.size(), 2u);
  EXPECT_EQ(s.sides, (std::vector<float>{1, 1}));
  EXPECT_EQ(s.triangles[1][0], (Point{0, 0, 1}));  // (c, b, d)
  EXPECT_EQ(s.corners, 4u);
  EXPECT_EQ(s.bounds[1], (Point{1, 1, 1}));
}

TEST(Shapes, NormalsAgainstTheWindingTurnTheFacingAndTheSide) {
  const Shapes s = Shapes::of(floor_quad(1.0f), {});
  EXPECT_EQ(s.faces[0].facing, (Point{0, 1, 0}));
  EXPECT_EQ(s.faces[0].corner_facings[3], (Point{0, 1, 0}));
  EXPECT_EQ(s.sides, (std::vector<float>{-1, -1}));
}

TEST(Shapes, UnpairedTrianglesStayTwoFaces) {
  // (a, b, c), (c, b, d) where b of the second is another vertex at b's place:
  // the card does not pair them.
  Mesh m = mesh_of({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, {0, 1, 2, 2, 4, 3});
  const Shapes s = Shapes::of(m, {});
  ASSERT_EQ(s.faces.size(), 2u);
  EXPECT_FALSE(s.faces[0].quad);
  EXPECT_EQ(s.faces[0].corner_slots[3], NO_SLOT);
  EXPECT_EQ(s.faces[0].d, s.faces[0].a);
  EXPECT_EQ(s.triangles.size(), 2u);
}

TEST(Shapes, FlatAndBlendedSurfaces) {
  Mesh m = floor_quad();
  m.parts.push_back({1, 0, 6, 0, 0});
  std::vector<Surface> surfaces(2);
  surfaces[0].flat = true;
  surfaces[1].blended_see_through = true;
  Shapes s = Shapes::of(m, surfaces);
  ASSERT_EQ(s.faces.size(), 1u);  // the flat part has none
  EXPECT_EQ(s.faces[0].part, 1u);
  EXPECT_TRUE(s.triangles.empty());
  surfaces[1].flat = true;
  s = Shapes::of(m, surfaces);
  EXPECT_TRUE(s.faces.empty());
  EXPECT_TRUE(s.triangles.empty());
}

TEST(Shapes, DegenerateTriangleTakesItsNormalsOrNothing) {
  Mesh m = mesh_of({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 2});
  Shapes s = Shapes::of(m, {});
  EXPECT_EQ(s.faces[0].facing, (Point{0, -1, 0}));
  m = mesh_of({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 2}, false);
  s = Shapes::of(m, {});
  EXPECT_EQ(s.faces[0].facing, (Point{0, 0, 0}));
  EXPECT_EQ(s.sides, (std::vector<float>{1}));
}

TEST(Shapes, ClearMarksCutTriangles) {
  // A 10 x 1 picture; the triangle's places reach all ten marks.
  struct Case {
    int clear;
    bool kept;
  } cases[] = {{0, true}, {3, true}, {4, false}, {10, false}};
  for (const Case& c : cases) {
    Surface s;
    std::vector<std::uint8_t> marks(10, 255);
    for (int k = 0; k < c.clear; ++k) marks[k] = 0;
    s.marks = std::make_shared<const std::vector<std::uint8_t>>(marks);
    s.width = 10, s.height = 1, s.layers = 1;
    Mesh m = mesh_of({{0, 0, 0}, {10, 0, 0}, {0, 0, 1}}, {0, 1, 2});
    EXPECT_EQ(Shapes::of(m, {s}).triangles.size(), c.kept ? 1u : 0u) << c.clear;
    EXPECT_EQ(kept_by_marks(s, {{{0, 0}, {10, 0}, {0, 1}}}), c.kept);
  }
}

TEST(Shapes, MarksTestEdges) {
  Surface s;
  s.marks = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{0, 0, 255, 255});
  s.width = 2, s.height = 1, s.layers = 2;
  // Layer 1 reads marks 2 and 3: solid.
  s.layer = 1;
  EXPECT_TRUE(kept_by_marks(s, {{{0, 0}, {2, 0}, {0, 1}}}));
  s.layer = 0;
  EXPECT_FALSE(kept_by_marks(s, {{{0, 0}, {2, 0}, {0, 1}}}));
  // A layer past the count, or a place not finite: the triangle stays.
  s.layer = 2;
  EXPECT_TRUE(kept_by_marks(s, {{{0, 0}, {2, 0}, {0, 1}}}));
  s.layer = 0;
  EXPECT_TRUE(kept_by_marks(s, {{{0, 0}, {NAN, 0}, {0, 1}}}));
  // Places far beyond the picture are held to its last column and row.
  EXPECT_FALSE(kept_by_marks(s, {{{-5, -5}, {-4, -5}, {-5, -4}}}));
}

TEST(Shapes, PlacedAndWorldBox) {
  const Shapes s = Shapes::of(floor_quad(), {});
  // A turn of 90 degrees about y (x -> -z, z -> x), moved by (10, 0, 0).
  const Transform turn{0, 0, 1, 0, 1, 0, -1, 0, 0, 10, 0, 0};
  const auto placed = s.placed(turn, -1);
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[0].corners[1], (Point{10, 0, -1}));
  EXPECT_EQ(placed[0].side, -1.0f);
  const auto box = world_box(turn, {Point{0, 0, 0}, Point{2, 1, 3}});
  EXPECT_EQ(box[0], (Point{10, 0, -2}));
  EXPECT_EQ(box[1], (Point{13, 1, 0}));
}

}  // namespace
}  // namespace gpu::ground::shapes_test
