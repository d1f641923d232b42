/*
 * Checks how flats_of sorts a mesh's triangles into flats, groups that lie on one plane and follow
 * one bone. Within a flat, faces that overlap and share a behind value merge into a patch, and
 * each patch gets a sheet number that runs across the whole mesh. Where patches of different
 * behind cover each other, the flat lists an over entry naming the sheet behind and the one in
 * front. Most tests build a small mesh by hand, pass it through flats_of once and compare flats,
 * patches, overs and the sheet kept for each vertex.
 */
#include "engine/gpu/src/resources/flats.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>

namespace gpu::resources::flats_test {
namespace {

using engine::assets::Mesh;
using P = std::array<float, 3>;

// A mesh built face by face: each part holds its triangles, each triangle
// its own three vertices unless given shared ones.
struct Builder {
  Mesh mesh;
  // Adds one entry to each of the three vertex lists so that they stay in step, and returns the
  // new index. The count comes from bones, because positions hold three floats for each vertex.
  std::uint32_t vertex(P p, std::uint16_t bone = 0, std::uint8_t stack = 0) {
    mesh.positions.insert(mesh.positions.end(), p.begin(), p.end());
    mesh.bones.push_back(bone);
    mesh.stacks.push_back(stack);
    return static_cast<std::uint32_t>(mesh.bones.size() - 1);
  }
  void part(std::initializer_list<std::uint32_t> indices, std::uint8_t behind = 0) {
    engine::assets::MeshPart part;
    // first is read before the indices are appended, so it points at where this part's run begins.
    part.first = static_cast<std::uint32_t>(mesh.indices.size());
    part.count = static_cast<std::uint32_t>(indices.size());
    part.behind = behind;
    mesh.indices.insert(mesh.indices.end(), indices);
    mesh.parts.push_back(part);
  }
  // A triangle of fresh vertices in a part of its own.
  void triangle(P a, P b, P c, std::uint8_t behind = 0, std::uint16_t bone = 0) {
    part({vertex(a, bone), vertex(b, bone), vertex(c, bone)}, behind);
  }
};

TEST(Flats, TwoFacesSharingAnEdgeAreOneFlatOfTwoPatchesAndNoOver) {
  Builder m;
  std::uint32_t a = m.vertex({0, 0, 0}), b = m.vertex({1, 0, 0}), c = m.vertex({1, 1, 0}), d = m.vertex({0, 1, 0});
  m.part({a, b, c, a, c, d});
  Flats f = flats_of(m.mesh);
  ASSERT_EQ(f.flats.size(), 1u);
  ASSERT_EQ(f.flats[0].patches.size(), 2u);
  // Sharing an edge is not overlapping, so the two faces keep separate patches and separate
  // overlap sets.
  EXPECT_EQ(f.flats[0].patches[0].overlap, 0u);
  EXPECT_EQ(f.flats[0].patches[1].overlap, 1u);
  EXPECT_TRUE(f.flats[0].overs.empty());
  EXPECT_EQ(f.sheets, 2u);
  // Vertices a and c are used by both: the lower triangle's sheet stays.
  EXPECT_EQ(f.vertex_sheets, (std::vector<std::uint32_t>{1, 1, 1, 2}));
  EXPECT_EQ(f.flats[0].bounds, (std::array<float, 6>{0, 0, 0, 1, 1, 0}));
  EXPECT_EQ(f.flats[0].plane, (std::array<float, 4>{0, 0, 1, 0}));
}

TEST(Flats, CoveringFacesOfDifferentBehindGiveOneOverEntryBehindFirst) {
  struct Case {
    std::uint8_t first_behind, second_behind;
    std::size_t patches;
    std::vector<Over> overs;
  };
  // The face with the larger behind lies at the back whichever comes first in the mesh. With 2
  // then 0, sheet 0 is behind sheet 1; with 0 then 2, sheet 1 is behind sheet 0. Equal values
  // merge into a single patch, which leaves nothing to order.
  for (const Case& c : {Case{2, 0, 2, {{0, 0, 1}}}, Case{0, 2, 2, {{0, 1, 0}}}, Case{1, 1, 1, {}}}) {
    Builder m;
    m.triangle({0, 0, 0}, {2, 0, 0}, {0, 2, 0}, c.first_behind);
    // The small triangle lies wholly inside the first one, so the pair does overlap in every case.
    m.triangle({0.2f, 0.2f, 0}, {0.8f, 0.2f, 0}, {0.2f, 0.8f, 0}, c.second_behind);
    Flats f = flats_of(m.mesh);
    ASSERT_EQ(f.flats.size(), 1u);
    ASSERT_EQ(f.flats[0].patches.size(), c.patches) << int(c.first_behind) << int(c.second_behind);
    EXPECT_EQ(f.flats[0].overs, c.overs);
    EXPECT_EQ(f.sheets, c.patches);
    // Patches that cover each other belong to one overlap set, hence both have 0.
    for (const Patch& p : f.flats[0].patches) EXPECT_EQ(p.overlap, 0u);
  }
}

TEST(Flats, PatchesWidenAndTakeTheLargestStack) {
  Builder m;
  std::uint32_t a = m.vertex({0, 0, 0}, 0, 1), b = m.vertex({2, 0, 0}, 0, 0), c = m.vertex({0, 2, 0}, 0, 0);
  std::uint32_t d = m.vertex({0.5f, 0.5f, 0}, 0, 3), e = m.vertex({3, 0.5f, 0}), g = m.vertex({0.5f, 1, 0});
  // Both faces are in one part and overlap, so they become one patch that takes in the second
  // face's extent.
  m.part({a, b, c, d, e, g}, 4);
  Flats f = flats_of(m.mesh);
  ASSERT_EQ(f.flats.size(), 1u);
  ASSERT_EQ(f.flats[0].patches.size(), 1u);
  const Patch& p = f.flats[0].patches[0];
  // The largest stack of any corner wins: the corners carry 1 and 3, so the patch has 3.
  EXPECT_EQ(p.stack, 3);
  EXPECT_EQ(p.behind, 4);
  // The box joins both faces: x reaches 3 through e and y reaches 2 through c.
  EXPECT_EQ(p.bounds, (std::array<float, 6>{0, 0, 0, 3, 2, 0}));
}

TEST(Flats, FacesOnEitherSideOfADistanceBucketAreGroupedThroughTheNeighbour) {
  // Distance keys 9 and 10 (steps of 0.00078125), 0.00002 apart.
  Builder m;
  // Divided by the step these are about 9.987 and 10.013, so the faces fall into neighbouring
  // buckets although they are closer than the plane test allows. Looking in one bucket alone would
  // split them into two flats.
  const float low = 0.0078025f, high = 0.0078225f;
  m.triangle({0, 0, low}, {2, 0, low}, {0, 2, low}, 2);
  m.triangle({0.2f, 0.2f, high}, {0.8f, 0.2f, high}, {0.2f, 0.8f, high}, 0);
  Flats f = flats_of(m.mesh);
  ASSERT_EQ(f.flats.size(), 1u);
  EXPECT_EQ(f.flats[0].overs.size(), 1u);
}

TEST(Flats, FacesWhoseNormalsRoundToDifferentKeysAreNeverGrouped) {
  // Normal x times 64 is 0.49 and 0.51: one rounds to 0, the other to 1,
  // though the planes are far closer than the plane test asks.
  Builder m;
  for (float across : {0.49f, 0.51f}) {
    const double s = across / 64.0, c = std::sqrt(1 - s * s);
    // Gives points on a plane through the origin whose normal is (s, 0, c), with u running down
    // the tilt and w along y. Both planes have distance 0, so only the normal's key can part them.
    auto at = [&](double u, double w) {
      return P{static_cast<float>(c * u), static_cast<float>(w), static_cast<float>(-s * u)};
    };
    // The second triangle is smaller and lies over the first, so the faces would meet if they were
    // grouped.
    const double size = across < 0.5f ? 2.0 : 1.0;
    m.triangle(at(0.1, 0.1), at(size, 0.1), at(0.1, size));
  }
  EXPECT_EQ(flats_of(m.mesh).flats.size(), 2u);
}

TEST(Flats, ThePlaneTestsBoundsDecide) {
  struct Case {
    float height;
    std::size_t flats;
  };
  // Distances 0.00019 apart are one plane, 0.0002 apart two (both in key 0).
  for (Case c : {Case{0.00019f, 1}, Case{0.0002f, 2}}) {
    Builder m;
    m.triangle({0, 0, 0}, {2, 0, 0}, {0, 2, 0});
    m.triangle({0.2f, 0.2f, c.height}, {0.8f, 0.2f, c.height}, {0.2f, 0.8f, c.height});
    EXPECT_EQ(flats_of(m.mesh).flats.size(), c.flats) << c.height;
  }
}

TEST(Flats, FacesOfDifferentBonesNeverShareAFlat) {
  Builder m;
  // The faces lie in one plane, overlap and differ in behind, so with a shared bone they would
  // give an over entry. Bones can move them apart, so each gets its own flat and no order between
  // them.
  m.triangle({0, 0, 0}, {2, 0, 0}, {0, 2, 0}, 2, 0);
  m.triangle({0.2f, 0.2f, 0}, {0.8f, 0.2f, 0}, {0.2f, 0.8f, 0}, 0, 1);
  Flats f = flats_of(m.mesh);
  ASSERT_EQ(f.flats.size(), 2u);
  EXPECT_EQ(f.flats[0].bone, 0);
  EXPECT_EQ(f.flats[1].bone, 1);
  EXPECT_TRUE(f.flats[0].overs.empty());
  EXPECT_TRUE(f.flats[1].overs.empty());
}

TEST(Flats, FacesTouchingAtACornerOnlyAreTwoOverlapSets) {
  Builder m;
  m.triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1);
  // The triangles share just the point (1, 0, 0). They are one flat because they lie in one plane,
  // but touching at a point covers no area, so no over entry arises even though their behind
  // values differ.
  m.triangle({1, 0, 0}, {2, 0, 0}, {1, 1, 0}, 0);
  Flats f = flats_of(m.mesh);
  ASSERT_EQ(f.flats.size(), 1u);
  ASSERT_EQ(f.flats[0].patches.size(), 2u);
  EXPECT_NE(f.flats[0].patches[0].overlap, f.flats[0].patches[1].overlap);
  EXPECT_TRUE(f.flats[0].overs.empty());
}

TEST(Flats, SheetsRunAcrossFlatsInOrderOfFirstFace) {
  Builder m;
  m.triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});   // floor: sheet 0
  m.triangle({0, 0, 5}, {0, 1, 5}, {1, 0, 5});   // ceiling, facing down: sheet 1
  m.triangle({5, 0, 0}, {6, 0, 0}, {5, 1, 0});   // floor again, apart: sheet 2
  Flats f = flats_of(m.mesh);
  ASSERT_EQ(f.flats.size(), 2u);
  ASSERT_EQ(f.flats[0].patches.size(), 2u);
  // Numbers follow the order of faces in the mesh and not the order of flats, so the first flat
  // holds sheets 0 and 2 while the ceiling has 1.
  EXPECT_EQ(f.flats[0].patches[0].sheet, 0u);
  EXPECT_EQ(f.flats[0].patches[1].sheet, 2u);
  EXPECT_EQ(f.flats[1].patches[0].sheet, 1u);
  EXPECT_EQ(f.sheets, 3u);
  // The last number is the dot product of the normal with a point on the plane: the normal points
  // down and the ceiling is at 5, which gives -5.
  EXPECT_EQ(f.flats[1].plane, (std::array<float, 4>{0, 0, -1, -5}));
}

TEST(Flats, UnusableTrianglesTakePartInNoFlat) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The cross product of two such edges is the square of their length: 2^-40 is about 9.1e-13 and
  // falls under the limit of 1e-12, while 2^-38 is about 3.6e-12 and passes it.
  const float tiny = std::ldexp(1.0f, -20), small = std::ldexp(1.0f, -19);
  struct Case {
    const char* what;
    Builder m;
    std::size_t flats;
  };
  std::vector<Case> cases;
  auto add = [&](const char* what, std::size_t flats, auto build) {
    Case c{what, {}, flats};
    build(c.m);
    cases.push_back(std::move(c));
  };
  add("mixed bones", 0, [](Builder& m) {
    m.part({m.vertex({0, 0, 0}, 0), m.vertex({1, 0, 0}, 0), m.vertex({0, 1, 0}, 1)});
  });
  add("cross product below 1e-12", 0, [&](Builder& m) { m.triangle({0, 0, 0}, {tiny, 0, 0}, {0, tiny, 0}); });
  add("cross product above 1e-12", 1, [&](Builder& m) { m.triangle({0, 0, 0}, {small, 0, 0}, {0, small, 0}); });
  add("a corner not a number", 0, [&](Builder& m) { m.triangle({0, 0, 0}, {nan, 0, 0}, {0, 1, 0}); });
  add("a corner infinite", 0, [&](Builder& m) { m.triangle({0, 0, 0}, {inf, 0, 0}, {0, 1, 0}); });
  add("a line", 0, [&](Builder& m) { m.triangle({0, 0, 0}, {1, 1, 1}, {2, 2, 2}); });
  add("two leftover indices", 0, [&](Builder& m) { m.part({m.vertex({0, 0, 0}), m.vertex({1, 0, 0})}); });
  add("a run past the index list", 1, [&](Builder& m) {
    m.triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    // The count claims far more indices than there are. The run has to be cut at the end of the
    // list, which still leaves the one whole triangle.
    m.mesh.parts[0].count = 0xFFFFFFFF;
    m.mesh.parts.push_back({0, 0xFFFFFFF0, 0xFFFFFFFF, 0, 0});  // first + count would wrap
  });
  add("an index past the vertices reads the origin", 1,
      [&](Builder& m) { m.part({m.vertex({1, 0, 0}), m.vertex({0, 1, 0}), 77}); });
  for (Case& c : cases) {
    Flats f = flats_of(c.m.mesh);
    EXPECT_EQ(f.flats.size(), c.flats) << c.what;
    // The list has one entry for each vertex whatever happens to the triangles, so it can be
    // indexed alongside the mesh.
    EXPECT_EQ(f.vertex_sheets.size(), c.m.mesh.positions.size() / 3) << c.what;
    if (c.flats == 0) {
      EXPECT_EQ(f.sheets, 0u) << c.what;
      // Zero means that a vertex belongs to no sheet, which is why real sheets are stored plus
      // one.
      for (std::uint32_t s : f.vertex_sheets) EXPECT_EQ(s, 0u) << c.what;
    }
  }
}

TEST(Flats, AnEmptyMeshHasNothing) {
  Flats f = flats_of(Mesh{});
  EXPECT_TRUE(f.flats.empty());
  EXPECT_EQ(f.sheets, 0u);
  EXPECT_TRUE(f.vertex_sheets.empty());
}

}  // namespace
}  // namespace gpu::resources::flats_test

namespace gpu::resources::flats_test {
namespace {

// A floor (or wall) of 10 × 10 quads, each quad two faces sharing an edge,
// and decals lying on some faces: long lists, as rooms have them.
TEST(Flats, DecalsOnALongFloorOverOnlyTheFacesTheyCover) {
  // The number is the axis the normal points along. The same layout is tried on all three, since
  // overlap is found in two dimensions and each axis leaves a different pair of coordinates.
  for (int facing : {2, 0, 1}) {
    auto place = [&](float u, float v) {
      // The coordinates are turned in a cycle, so the winding holds and the normal points the
      // positive way on each axis.
      return facing == 2 ? P{u, v, 1} : facing == 0 ? P{1, u, v} : P{v, 1, u};
    };
    Builder m;
    for (int j = 0; j < 10; ++j)
      for (int i = 0; i < 10; ++i) {
        const std::uint32_t a = m.vertex(place(i, j)), b = m.vertex(place(i + 1, j)), c = m.vertex(place(i, j + 1)),
                            d = m.vertex(place(i + 1, j + 1));
        m.part({a, b, c, c, b, d}, 0);
      }
    for (int k = 0; k < 12; ++k) {
      // Each decal gets a quad of its own: k = 11 goes to u = 1.1, v = 5 + 2 + 0.1 = 7.1. Inside
      // its quad it stays below the diagonal, as its corners reach at most 0.5 for u + v against
      // the diagonal's 1, so it covers exactly one face.
      const float u = static_cast<float>(k % 10) + 0.1f, v = static_cast<float>(k / 10 * 5 + k % 3) + 0.1f;
      m.triangle(place(u, v), place(u + 0.3f, v), place(u, v + 0.3f), 1);
    }
    Flats f = flats_of(m.mesh);
    ASSERT_EQ(f.flats.size(), 1u) << facing;
    // 100 quads of two faces give sheets 0 to 199, and the 12 decals, added last, give 200 to 211.
    EXPECT_EQ(f.sheets, 212u) << facing;
    ASSERT_EQ(f.flats[0].overs.size(), 12u) << facing;
    for (const Over& o : f.flats[0].overs) {
      EXPECT_GE(o.behind, 200u) << "the decal's sheet is behind: its part's behind is larger";
      EXPECT_LT(o.front, 200u);
    }
  }
}

}  // namespace
}  // namespace gpu::resources::flats_test
