#include "game/src/chars/on_back/torn.hpp"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "game/tests/chars/on_back/back_fixture.hpp"

namespace game::chars::on_back::torn {
namespace {

namespace bf = ::game::testing::back;
using engine::assets::Mesh;

// ---- the layout -------------------------------------------------------------------

TEST(Layout, FacesArePackedInRowsOf256) {
  struct Case {
    std::vector<float> spans;  // each face's picture span, both ways
    std::vector<std::array<std::uint32_t, 4>> rects;  // x, y, width, height
    std::uint32_t height;
  };
  const Case cases[] = {
      {{126.5f}, {{0, 0, 256, 256}}, 512},  // a face 256 wide fills a row
      {{100, 20.5f}, {{0, 0, 203, 203}, {203, 0, 44, 44}}, 256},
      {{100, 30}, {{0, 0, 203, 203}, {0, 203, 63, 63}}, 512},  // 203 + 63 > 256: a new row
      {{0}, {{0, 0, 3, 3}}, 32},  // coinciding corners: 3 x 3
      {{}, {}, 16},
  };
  for (const Case& c : cases) {
    Back back;
    const Mesh mesh = bf::faces_of_spans(c.spans);
    ASSERT_FALSE(lay_out(back, mesh, {}));
    ASSERT_EQ(back.faces.size(), c.rects.size());
    for (std::size_t i = 0; i < c.rects.size(); ++i) {
      const auto& f = back.faces[i];
      EXPECT_EQ((std::array<std::uint32_t, 4>{f.x, f.y, f.width, f.height}), c.rects[i]) << i;
    }
    EXPECT_EQ(back.height, c.height);
    std::uint32_t rows = 0;
    for (const auto& r : c.rects) rows = std::max(rows, r[1] + r[3]);
    EXPECT_EQ(back.rim_y, rows + 1);
  }
}

TEST(Layout, AFaceWiderThanARowLeavesTheBackUnmade) {
  Back back;
  const auto unmade = lay_out(back, bf::faces_of_spans({126.6f}), {});
  ASSERT_TRUE(unmade);
  EXPECT_EQ(unmade->why, "back face 0 is 257 texels wide, more than a row of 256");
}

TEST(Layout, OnlyFacesOfLayers2And10BehindTheChestAreKept) {
  Mesh mesh = bf::faces_of_spans({4, 4, 4, 4});
  mesh.materials = {{"pictures3d/a", 2}, {"pictures3d/b", 10}, {"pictures3d/c", 3}};
  mesh.parts = {{0, 0, 3}, {1, 3, 3}, {2, 6, 3}, {7, 9, 3}};  // a missing material
  Back back;
  ASSERT_FALSE(lay_out(back, mesh, {}));
  ASSERT_EQ(back.faces.size(), 2u);
  EXPECT_EQ(back.faces[1].triangle, 1u);
  // In front of the chest (z above -0.02) a face is not the back's.
  for (float& z : mesh.positions) z = -0.019f;
  Back front;
  ASSERT_FALSE(lay_out(front, mesh, {}));
  EXPECT_TRUE(front.faces.empty());
}

// A face is the back's when the mean depth of its corners is -0.02 or less.
TEST(Layout, TheBacksFacesLieAtADepthOfMinus0Point02OrMore) {
  struct Case {
    std::array<float, 3> z;
    bool kept;
  };
  for (const Case c : {Case{{-0.02f, -0.02f, -0.02f}, true}, Case{{-0.0199f, -0.0199f, -0.0199f}, false},
                       Case{{-0.0201f, -0.0201f, -0.0201f}, true}, Case{{-0.05f, -0.01f, 0.0f}, true},
                       Case{{-0.05f, -0.0098f, 0.0f}, false}, Case{{-0.05f, -0.0102f, 0.0f}, true}}) {
    Mesh mesh = bf::faces_of_spans({4});
    for (int k = 0; k < 3; ++k) mesh.positions[3 * static_cast<std::size_t>(k) + 2] = c.z[static_cast<std::size_t>(k)];
    Back back;
    ASSERT_FALSE(lay_out(back, mesh, {}));
    EXPECT_EQ(back.faces.size(), c.kept ? 1u : 0u) << c.z[0] << " " << c.z[1] << " " << c.z[2];
  }
}

TEST(Layout, AnotherBonesVerticesAreTakenIntoTheChestFrame) {
  // The chest at (0, 1, 0) turned a quarter about z; bone 2 at (0, 2, 0) unturned.
  std::vector<Frame> frames(3);
  frames[1].m = {0, -1, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0};
  frames[2].m = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 0};
  Mesh mesh = bf::faces_of_spans({4});
  mesh.positions = {1, 0, -0.5f, 0, 0, -0.5f, 0, 1, -0.5f};
  mesh.normals = {1, 0, 0, 1, 0, 0, 1, 0, 0};
  mesh.bones = {2, 1, 2};
  Back back;
  ASSERT_FALSE(lay_out(back, mesh, frames));
  // R1ᵀ·(p + (0, 2, 0) − (0, 1, 0)): (1, 1) → (1, −1); the chest's own stays.
  EXPECT_NEAR(back.positions[0][0], 1, 1e-6);
  EXPECT_NEAR(back.positions[0][1], -1, 1e-6);
  EXPECT_EQ(back.positions[1], (Vec3{0, 0, -0.5f}));
  EXPECT_NEAR(back.normals[0][1], -1, 1e-6);
}

// ---- the hole ---------------------------------------------------------------------

TEST(Hole, AParasiteThatDoesNotCrossTheSkinGivesTheDefaultShape) {
  bf::Synthetic s;
  s.parasite_parts = {bf::cube(0.01f)};  // well in front of the skin
  Back back;
  ASSERT_FALSE(lay_out(back, s.back, {}));
  const TornShape shape = hole(back, {&s.parasite_anim, s.parasite_parts}, {});
  for (float r : shape.radii) EXPECT_FLOAT_EQ(r, 0.015f);
  EXPECT_FLOAT_EQ(shape.centre[0], -0.01f);
  EXPECT_FLOAT_EQ(shape.centre[1], -0.04f - 0.078125f);
  EXPECT_EQ(shape.axis, (Vec2{0, -1}));
  EXPECT_FLOAT_EQ(shape.ex, 0.02f);
  EXPECT_FLOAT_EQ(shape.ey, 0.015f);
}

TEST(Hole, TheCubeCutsAHoleRoundItsCrossing) {
  bf::Synthetic s;
  const auto back = build(s.inputs());
  ASSERT_TRUE(back);
  const TornShape& shape = back->shape;
  // The cube, 0.068 a side from its middle, crosses the skin about the placement's point.
  // The cube's triangles' diagonals add crossings on one side only.
  EXPECT_NEAR(shape.centre[0], -0.01f, 0.02f);
  EXPECT_NEAR(shape.centre[1], -0.118125f, 0.03f);
  for (float r : shape.radii) {
    EXPECT_GT(r, 0.03f);
    EXPECT_LT(r, 0.12f);
  }
  // With no turn the axis points up the back.
  EXPECT_NEAR(shape.axis[0], 0, 1e-6);
  EXPECT_NEAR(shape.axis[1], -1, 1e-6);
  EXPECT_GT(shape.ex, 0.03f);
  EXPECT_GT(shape.ey, 0.03f);
}

// ---- the picture ----------------------------------------------------------------------

TEST(Picture, TheHashOnFixedValues) {
  EXPECT_FLOAT_EQ(hash(0), 0);
  EXPECT_FLOAT_EQ(hash(1), 24118.0f / 65535);
  EXPECT_FLOAT_EQ(hash(0x12345678), 10445.0f / 65535);
}

TEST(Picture, TenLayersCopyLayerTwoElevenTakeTheNearestSkinForRed) {
  for (const std::uint32_t layers : {10u, 11u}) {
    // A red square 5 x 5 about (4, 4) in layer 10's texels; with ten layers
    // those texels lie past the picture's layers, stored but not searched.
    auto picture = bf::layered(16, 16, 11, 4, 4, 2);
    picture.layers = layers;
    // The layers either side of the skin's hold other texels, to be taken by no one.
    for (const std::uint32_t l : {1u, 3u}) {
      const std::size_t from = std::size_t{l} * 16 * 16 * 4;
      std::fill(picture.texels.begin() + static_cast<std::ptrdiff_t>(from),
                picture.texels.begin() + static_cast<std::ptrdiff_t>(from + 16 * 16 * 4), std::uint8_t{0x33});
    }
    const auto converted = convert(picture);
    ASSERT_EQ(converted.size(), 256u);
    const std::uint32_t own = bf::skin(4, 4);
    if (layers == 10) {
      EXPECT_EQ(converted[4 * 16 + 4], own);
    } else {
      // The ring of 3 about (4, 4): its first texel that is not red, row by row: (1, 1).
      EXPECT_EQ(converted[4 * 16 + 4], bf::skin(1, 1));
      // (2, 4) is 1 from the skin; its ring's first texel not red, row by row, is (1, 3).
      EXPECT_EQ(converted[4 * 16 + 2], bf::skin(1, 3));
    }
    EXPECT_EQ(converted[10 * 16 + 10], bf::skin(10, 10));
  }
}

// A texel of layer 10 is red when its red byte passes both the green and
// the blue by half of themselves and 8 more; a red one takes the nearest
// skin that is not red.
TEST(Picture, RedPassesGreenAndBlueByHalfAndEight) {
  struct Case {
    std::uint8_t r, g, b;
    bool red;
  };
  for (const Case c : {Case{158, 100, 0, false}, Case{159, 100, 0, true}, Case{159, 100, 101, false},
                       Case{160, 100, 101, true}, Case{159, 101, 0, false}, Case{160, 101, 0, true},
                       Case{8, 0, 0, false}, Case{9, 0, 0, true}, Case{9, 0, 1, false}, Case{10, 1, 1, true}}) {
    // Three texels in a row, the middle one's layer 10 the case's colour.
    engine::assets::Picture p{3, 1, 11, {}};
    for (std::uint32_t l = 0; l < 11; ++l) {
      for (std::uint32_t x = 0; x < 3; ++x) {
        const std::uint32_t t = l != 10 ? bf::skin(x, 0)
                                : x == 1 ? (c.r | std::uint32_t{c.g} << 8 | std::uint32_t{c.b} << 16 | 0xFF000000u)
                                         : 0xFF808080u;
        for (int k = 0; k < 4; ++k) p.texels.push_back(static_cast<std::uint8_t>(t >> (8 * k)));
      }
    }
    const auto converted = convert(p);
    ASSERT_EQ(converted.size(), 3u);
    EXPECT_EQ(converted[1], c.red ? bf::skin(0, 0) : bf::skin(1, 0)) << int{c.r} << " " << int{c.g} << " " << int{c.b};
  }
}

TEST(Picture, AllRedKeepsItsOwnSkin) {
  const auto picture = bf::layered(8, 8, 11, 4, 4, 8);
  const auto converted = convert(picture);
  EXPECT_EQ(converted[3 * 8 + 5], bf::skin(5, 3));
}

TEST(Picture, TheFleshColourWithoutASecondPartIsTheDefault) {
  const auto picture = bf::layered(8, 8, 3, 0, 0, 0);
  EXPECT_EQ(flesh_colour(picture, nullptr), (std::array<float, 3>{0.85f, 0.66f, 0.55f}));
  // A second part's triangles read the mean of their texels.
  Mesh second = bf::faces_of_spans({0});
  for (float& q : second.places) q = 2.5f;
  const auto c = flesh_colour(picture, &second);
  const std::uint32_t t = bf::skin(2, 2);  // its material's layer (2) is the skin
  EXPECT_NEAR(c[0], static_cast<float>(t & 0xFF) / 255, 1e-6);
}

TEST(Picture, TornTexelBands) {
  TornShape shape;
  shape.radii.fill(0.02f);
  shape.centre = {0, 0};
  shape.axis = {0, -1};
  const std::array<float, 3> flesh{0.85f, 0.66f, 0.55f};
  const float zx = 0.05f, zy = 0.05f;
  // Far away: unchanged, even empty.
  EXPECT_EQ(torn_texel(0, flesh, shape, false, 3, 4, 1, 1, zx, zy), 0u);
  EXPECT_EQ(torn_texel(0x11223344, flesh, shape, true, 3, 4, 1, 1, zx, zy), 0x11223344u);
  // Walking in along the axis: unchanged, then an empty texel turns opaque
  // black in the shading ring, then the torn zone's colours.
  std::vector<std::uint32_t> seen;
  for (int i = 100; i >= 0; --i) {
    const float d = 0.001f * static_cast<float>(i);
    const std::uint32_t t = torn_texel(0, flesh, shape, false, 7, 9, 0, -d, zx, zy);
    if (seen.empty() || seen.back() != t) seen.push_back(t);
  }
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[0], 0u);
  EXPECT_EQ(seen[1], 0xFF000000u);
  for (std::size_t i = 2; i < seen.size(); ++i) EXPECT_EQ(seen[i] >> 24, 255u);
  // The wound's middle: possessed dark red, saved dark red too, both opaque.
  const std::uint32_t possessed = torn_texel(0, flesh, shape, false, 7, 9, 0, 0, zx, zy);
  const std::uint32_t saved = torn_texel(0, flesh, shape, true, 7, 9, 0, 0, zx, zy);
  for (const std::uint32_t t : {possessed, saved}) {
    EXPECT_GT(t & 0xFF, 3 * ((t >> 8) & 0xFF)) << std::hex << t;
    EXPECT_EQ(t >> 24, 255u);
  }
}

// ---- the mesh ------------------------------------------------------------------------

TEST(Mesh, PiecesBySeamEdges) {
  // Corners 0, 1, 2 at distinct places; the seam holds the edges named.
  const Mesh mesh = bf::faces_of_spans({4});
  const auto pos = [&](std::uint32_t v) {
    return std::array<std::uint32_t, 3>{std::bit_cast<std::uint32_t>(mesh.positions[3 * v]),
                                        std::bit_cast<std::uint32_t>(mesh.positions[3 * v + 1]),
                                        std::bit_cast<std::uint32_t>(mesh.positions[3 * v + 2])};
  };
  const auto edge = [&](std::uint32_t a, std::uint32_t b) {
    return pos(a) < pos(b) ? std::pair{pos(a), pos(b)} : std::pair{pos(b), pos(a)};
  };
  struct Case {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> marked;
    std::vector<Triangle> want;
  };
  using P = CornerPair;
  const Case cases[] = {
      {{}, {{P{0, 0}, P{1, 1}, P{2, 2}}}},
      {{{0, 1}, {1, 2}, {2, 0}}, {{P{0, 0}, P{1, 1}, P{2, 2}}}},
      {{{1, 2}}, {{P{1, 1}, P{1, 2}, P{0, 0}}, {P{1, 2}, P{2, 2}, P{0, 0}}}},
      {{{0, 1}, {1, 2}},
       {{P{2, 2}, P{0, 0}, P{0, 1}}, {P{2, 2}, P{0, 1}, P{1, 2}}, {P{1, 2}, P{0, 1}, P{1, 1}}}},
  };
  for (const Case& c : cases) {
    SeamSet seam;
    for (const auto& [a, b] : c.marked) seam.insert(edge(b, a));  // either order
    EXPECT_EQ(pieces({0, 1, 2}, seam, mesh), c.want) << c.marked.size();
  }
}

TEST(Mesh, TheJointLiesThreeQuartersFromTheChestCorner) {
  bf::Synthetic s;
  const auto back = build(s.inputs());
  ASSERT_TRUE(back);
  const Mesh& m = s.back;
  const auto [chest, other] = s.seam_pair();
  for (const bool swapped : {false, true}) {
    Mesh made = m;
    const std::uint32_t a = swapped ? other : chest, b = swapped ? chest : other;
    const std::uint32_t j = back->joint_corner(made, m, a, b, {0, 0}, {4, 8});
    ASSERT_EQ(j, m.corner_count());
    for (int k = 0; k < 3; ++k) {
      const float want = back->positions[chest][k] + 0.75f * (back->positions[other][k] - back->positions[chest][k]);
      EXPECT_NEAR(made.positions[3 * j + k], want, 1e-6) << swapped;
    }
    EXPECT_EQ(made.bones[j], 1);
    const Vec2 q = swapped ? Vec2{1, 2} : Vec2{3, 6};  // from the chest corner's place
    EXPECT_FLOAT_EQ(made.places[2 * j], q[0]) << swapped;
    EXPECT_FLOAT_EQ(made.places[2 * j + 1], q[1]) << swapped;
    const float c = m.colours[4 * chest] + 0.75f * (m.colours[4 * other] - m.colours[4 * chest]);
    EXPECT_EQ(made.colours[4 * j], static_cast<std::uint8_t>(std::floor(c)));
  }
}

TEST(Mesh, BothLooksPartsAndTheRim) {
  bf::Synthetic s;
  const auto back = build(s.inputs());
  ASSERT_TRUE(back);
  const Mesh possessed = mesh(*back, s.back, 0, "pictures3d/made");
  const Mesh saved = mesh(*back, s.back, 1, "pictures3d/made");
  // The skin part, the back part and (possessed) the rim of 576 corners on bone 1.
  ASSERT_EQ(possessed.parts.size(), saved.parts.size() + 1);
  const auto& rim = possessed.parts.back();
  EXPECT_EQ(rim.count, 576u);
  for (std::uint32_t i = rim.first; i < rim.first + rim.count; ++i) {
    EXPECT_EQ(possessed.bones[possessed.indices[i]], 1);
    EXPECT_GE(possessed.indices[i], s.back.corner_count());
  }
  const auto& made_material = possessed.materials[possessed.parts[saved.parts.size() - 1].material];
  EXPECT_EQ(made_material.picture, "pictures3d/made");
  EXPECT_EQ(made_material.layer, 0u);
  // Back faces never share the mesh's own vertices.
  const auto& back_part = saved.parts.back();
  for (std::uint32_t i = back_part.first; i < back_part.first + back_part.count; ++i) {
    EXPECT_GE(saved.indices[i], s.back.corner_count());
  }
  // The skin's own triangles keep their vertices; only joints are new.
  EXPECT_EQ(saved.parts[0].material, s.back.parts[0].material);
}

TEST(Mesh, AMissingMaterialGivesAMadeOneOfZerosButItsPicture) {
  Mesh m = bf::faces_of_spans({4});
  Back back;
  ASSERT_FALSE(lay_out(back, m, {}));
  ASSERT_EQ(back.faces.size(), 1u);
  m.parts[0].material = 5;  // the layout kept the face; the mesh finds no material
  const Mesh made = mesh(back, m, 1, "pictures3d/made");
  const auto& material = made.materials.back();
  EXPECT_EQ(material.picture, "pictures3d/made");
  EXPECT_EQ(material.layer, 0u);
  EXPECT_EQ(material.blend, 0);
  EXPECT_FALSE(material.see_through);
}

// ---- the made pictures ---------------------------------------------------------------------

TEST(Picture, MadePicturesAsBefore) {
  bf::Synthetic s;
  const auto back = build(s.inputs());
  ASSERT_TRUE(back);
  const auto possessed = picture(*back, 0);
  const auto saved = picture(*back, 1);
  EXPECT_EQ(possessed.width, 256u);
  EXPECT_EQ(possessed.layers, 1u);
  // The saved look leaves the rim strip empty.
  const std::size_t strip = (std::size_t{back->rim_y} * 256 + 5) * 4 + 3;
  EXPECT_EQ(possessed.texels[strip], 255);
  EXPECT_EQ(saved.texels[strip], 0);
  // Same-toolchain checksums of the made pictures.
  EXPECT_EQ(bf::checksum(possessed.texels), bf::POSSESSED_SUM);
  EXPECT_EQ(bf::checksum(saved.texels), bf::SAVED_SUM);
}

// Painted a band of rows at a time, as the making spreads it over steps,
// and handed over by the making itself, each look is the picture and mesh
// made at once.
TEST(Making, TheLooksMadeByBandsAreThoseMadeAtOnce) {
  bf::Synthetic s;
  const auto back = build(s.inputs());
  ASSERT_TRUE(back);
  for (const std::uint8_t key : {0, 1}) {
    std::vector<std::uint32_t> made;
    for (std::uint32_t y = 0; y < back->height; y += 7) paint(*back, key, made, y, y + 7);
    if (key == 0) paint_rim(*back, made);
    EXPECT_EQ(packed(*back, made), picture(*back, key)) << int{key};
  }
  Making m(s.inputs(), {{0, "pictures3d/p"}, {1, "pictures3d/s"}});
  std::size_t steps = 0;
  while (!m.step()) ++steps;
  ASSERT_TRUE(m.made());
  const std::size_t bands = (back->height + Making::ROWS - 1) / Making::ROWS;
  EXPECT_EQ(steps + 1, 3 + 2 * (bands + 1));  // every share a call of its own
  for (const auto& look : m.looks) {
    EXPECT_TRUE(look.done);
    EXPECT_EQ(look.picture, picture(*back, look.key));
    EXPECT_EQ(look.mesh, mesh(*back, s.back, look.key, look.picture_name));
  }
}

}  // namespace
}  // namespace game::chars::on_back::torn
