/*
 * Checks how a mesh's index list becomes corners and faces, how a corner is packed into bytes, and
 * what ends up in the card's buffers. The Faces and Corner tests need no card: faces_of() splits
 * the shared vertices, and mesh_bytes() then packs the corners, indices and faces it gave. The
 * OnCard tests upload through mesh_on_card() and compare the buffers with mesh_bytes() itself, so
 * they prove the upload only and lean on the literal bytes and values of the tests before them.
 */
#include "engine/gpu/src/resources/meshes.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/gpu/tests/support.hpp"

namespace gpu::resources::meshes_test {
namespace {

using engine::assets::Mesh;
using Entry = std::array<std::uint32_t, 4>;
// Fills the fourth place of a faces entry when the face is a single triangle and not a quad.
constexpr std::uint32_t X = NO_CORNER;

// Gives each vertex its own number as x, so that a copied corner can be traced back to its vertex
// by position alone. One part covers the whole index list.
Mesh with(std::uint32_t vertices, std::vector<std::uint32_t> indices) {
  Mesh m;
  m.positions.assign(vertices * 3, 0.0f);
  for (std::uint32_t v = 0; v < vertices; ++v) m.positions[v * 3] = static_cast<float>(v);
  // The length is taken before the list is moved away below; after the move it would no longer be
  // the list's.
  m.parts.push_back({0, 0, static_cast<std::uint32_t>(indices.size()), 0, 0});
  m.indices = std::move(indices);
  return m;
}

// In each case from names the vertex a corner copies, and faces holds, for that same corner, the
// corners of its face, so the two lists are equally long. Corners below the vertex count keep
// their own vertex, and copies are added behind them.
TEST(Faces, EveryFaceOwnsItsCorners) {
  struct Case {
    const char* what;
    Mesh mesh;
    std::vector<std::uint32_t> indices, from;
    std::vector<Entry> faces;
  };
  // In the second case face (0, 1, 2) takes its vertices as they are. Face (1, 2, 3) finds 1 and 2
  // taken, so it gets corners 4 and 5 as their copies and keeps 3, which gives indices 4, 5, 3 and
  // a from list ending in 1, 2. A quad's two triangles count as one face and copy nothing. A
  // corner in no valid face names itself three times.
  const Case cases[] = {
      {"a quad as (a, b, c)(c, b, d)", with(4, {0, 1, 2, 2, 1, 3}), {0, 1, 2, 2, 1, 3}, {0, 1, 2, 3},
       {{0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}}},
      {"two triangles as (a, b, c)(b, c, d)", with(4, {0, 1, 2, 1, 2, 3}), {0, 1, 2, 4, 5, 3}, {0, 1, 2, 3, 1, 2},
       {{0, 1, 2, X}, {0, 1, 2, X}, {0, 1, 2, X}, {4, 5, 3, X}, {4, 5, 3, X}, {4, 5, 3, X}}},
      {"a vertex in three faces", with(7, {0, 1, 2, 0, 3, 4, 0, 5, 6}), {0, 1, 2, 7, 3, 4, 8, 5, 6},
       {0, 1, 2, 3, 4, 5, 6, 0, 0},
       {{0, 1, 2, X}, {0, 1, 2, X}, {0, 1, 2, X}, {7, 3, 4, X}, {7, 3, 4, X}, {8, 5, 6, X}, {8, 5, 6, X},
        {7, 3, 4, X}, {8, 5, 6, X}}},
      {"a corner past the vertex count", with(3, {0, 1, 3}), {0, 1, 3}, {0, 1, 2},
       {{0, 0, 0, X}, {1, 1, 1, X}, {2, 2, 2, X}}},
      {"a vertex no face uses", with(4, {0, 1, 2}), {0, 1, 2}, {0, 1, 2, 3},
       {{0, 1, 2, X}, {0, 1, 2, X}, {0, 1, 2, X}, {3, 3, 3, X}}},
      {"a face naming one vertex twice", with(3, {0, 1, 1, 2, 0, 2}), {0, 1, 1, 2, 3, 2}, {0, 1, 2, 0},
       {{0, 1, 1, X}, {0, 1, 1, X}, {2, 3, 2, X}, {2, 3, 2, X}}},
      {"leftover indices stay", with(3, {0, 1, 2, 0, 1}), {0, 1, 2, 0, 1}, {0, 1, 2},
       {{0, 1, 2, X}, {0, 1, 2, X}, {0, 1, 2, X}}},
      {"the empty mesh", Mesh{}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    Faces f = faces_of(c.mesh, static_cast<std::uint32_t>(c.mesh.positions.size() / 3));
    EXPECT_EQ(f.indices, c.indices) << c.what;
    EXPECT_EQ(f.from, c.from) << c.what;
    EXPECT_EQ(f.faces, c.faces) << c.what;
  }
}

TEST(Faces, RunsPastTheIndexListAreCutAndNeverWrap) {
  Mesh m = with(3, {0, 1, 2, 0, 2, 1});
  // Added in 32 bits, 3 + 0xFFFFFFFF would wrap to 2 and 0xFFFFFFF0 + 0x20 to 0x10. Cut at the
  // list's six indices instead, the first run is the face at 3 to 5 and the second is empty, so no
  // vertex is shared and nothing is copied.
  m.parts = {{0, 3, 0xFFFFFFFF, 0, 0}, {0, 0xFFFFFFF0, 0x20, 0, 0}};
  Faces f = faces_of(m, 3);
  EXPECT_EQ(f.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 1}));
  EXPECT_EQ(f.from, (std::vector<std::uint32_t>{0, 1, 2}));
}

TEST(Corner, WritesItsFortyFourBytesInFieldOrder) {
  Corner c{{1.0f, -2.0f, 0.5f}, {0, 0, 1}, {3.0f, 4.0f}, {1, 2, 3, 4}, 0x80000007u, 0x00000305u};
  // The byte already there shows that write() appends: it must survive, which makes the size 1 +
  // 44, and the comparison starts one byte in.
  std::vector<std::uint8_t> out{0xEE};
  c.write(out);
  ASSERT_EQ(out.size(), 45u);
  // Numbers lie with their lowest byte first: 1.0f is 0x3F800000 and so reads 00 00 80 3F.
  const std::uint8_t expected[44] = {
      0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x3F,  // position
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F,  // normal
      0x00, 0x00, 0x40, 0x40, 0x00, 0x00, 0x80, 0x40,                          // place
      1,    2,    3,    4,                                                     // shade
      0x07, 0x00, 0x00, 0x80,                                                  // bone
      0x05, 0x03, 0x00, 0x00};                                                 // stack
  EXPECT_EQ(0, std::memcmp(out.data() + 1, expected, 44));
  auto layout = Corner::layout();
  EXPECT_EQ(layout.array_stride, 44u);
  ASSERT_EQ(layout.attributes.size(), 6u);
  // The stack follows 12 + 12 + 8 + 4 + 4 bytes of earlier fields.
  EXPECT_EQ(layout.attributes[5].offset, 40u);
  EXPECT_EQ(layout.attributes[5].shader_location, 5u);
}

// Reads corner k back by the offsets that the byte test above pins, so a change of the layout must
// be made here too. There is no range check: k must be below the number of corners packed.
Corner corner_at(const MeshBytes& bytes, std::size_t k) {
  Corner c;
  const std::uint8_t* p = bytes.corners.data() + k * Corner::SIZE;
  std::memcpy(c.position.data(), p, 12);
  std::memcpy(c.normal.data(), p + 12, 12);
  std::memcpy(c.place.data(), p + 24, 8);
  std::memcpy(c.shade.data(), p + 32, 4);
  std::memcpy(&c.bone, p + 36, 4);
  std::memcpy(&c.stack, p + 40, 4);
  return c;
}

TEST(Faces, CornersCarryTheirVertexsValuesAndSheet) {
  // Vertex 0 is in two faces (so copied), with sheet-table entry 5 and
  // stacks 2; vertex 3 belongs to no face; short lists read their defaults.
  Mesh m = with(5, {0, 1, 2, 0, 3, 4});
  m.parts[0].count = 3;
  m.parts.push_back({0, 3, 3, 0, 0});
  // The normals reach vertex 0 only, while places and colours stop partway through vertex 1, so
  // defaults are filled in number by number: 128 for a shade byte and 0 for the rest.
  m.normals = {0, 0, 1};
  m.places = {8, 9, 10};
  m.colours = {1, 2, 3, 4, 5};
  m.bones = {6};
  m.stacks = {2, 0, 0, 7};
  Faces faces = faces_of(m, 5);
  // The second face finds vertex 0 taken, so corner 5 is its copy.
  ASSERT_EQ(faces.from, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 0}));
  MeshBytes b = mesh_bytes(m, faces, {5, 0, 0, 0, 0});
  ASSERT_EQ(b.corners.size(), 6 * Corner::SIZE);
  struct Case {
    std::size_t corner;
    std::array<float, 2> place;
    std::array<std::uint8_t, 4> shade;
    std::uint32_t bone, stack;
  };
  // The sheet entry sits eight bits above the stack: 2 | 5 << 8 is 0x0502. The sheet list goes by
  // vertex, so corner 5 must read the same as corner 0.
  for (Case c : {Case{0, {8, 9}, {1, 2, 3, 4}, 6, 2 | 5 << 8}, Case{5, {8, 9}, {1, 2, 3, 4}, 6, 2 | 5 << 8},
                 Case{1, {10, 0}, {5, 128, 128, 128}, 0, 0}, Case{3, {0, 0}, {128, 128, 128, 128}, 0, 7}}) {
    Corner k = corner_at(b, c.corner);
    EXPECT_EQ(k.place, c.place) << c.corner;
    EXPECT_EQ(k.shade, c.shade) << c.corner;
    EXPECT_EQ(k.bone, c.bone) << c.corner;
    EXPECT_EQ(k.stack, c.stack) << c.corner;
  }
  EXPECT_EQ(corner_at(b, 5).position, (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ(corner_at(b, 4).position, (std::array<float, 3>{4, 0, 0}));
  EXPECT_EQ(corner_at(b, 0).normal, (std::array<float, 3>{0, 0, 1}));
  EXPECT_EQ(corner_at(b, 1).normal, (std::array<float, 3>{0, 0, 0}));
}

// One element of each kind is kept, of 44, 4 and 16 bytes, so there is something to upload even
// for no vertices.
TEST(Faces, TheEmptyMeshStillHasOneZeroCornerIndexAndFacesEntry) {
  Mesh m;
  MeshBytes b = mesh_bytes(m, faces_of(m, 0), {});
  EXPECT_EQ(b.corners, std::vector<std::uint8_t>(44, 0));
  EXPECT_EQ(b.indices, std::vector<std::uint8_t>(4, 0));
  EXPECT_EQ(b.faces, std::vector<std::uint8_t>(16, 0));
}

// The card's memory is the host's on the software driver; these buffers are
// not made to be copied from, so the test reads them where they lie.
std::vector<std::uint8_t> held(const gpu_backend::Buffer& buffer) {
  // With no host address the result is empty, which fails the comparisons here, since even an
  // empty mesh has bytes to expect.
  const auto* host = static_cast<const std::uint8_t*>(buffer.host_address_for_tests());
  if (!host) return {};
  return {host, host + buffer.size()};
}

class OnCard : public gpu::testing::GpuTest {};

TEST_F(OnCard, TheBuffersHoldTheBytesAndTheTablesThePartsReach) {
  Mesh m = with(4, {0, 1, 2, 2, 1, 3});
  m.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, -2};
  m.places = {1, 2, 3, 4, 5, 6, 7, 8};
  // The quad's two triangles are separate parts, and the third part has no indices, so it has no
  // box of places or bounds.
  m.parts = {{0, 0, 3, 0, 0}, {0, 3, 3, 0, 0}, {0, 6, 0, 0, 0}};
  m.bones = {0, 0, 0, 0, 0, 9};  // the only bone that moves belongs to no vertex's face
  m.bounds = {0, 0, -2, 1, 1, 0};
  gpu_backend::BindGroupLayout layout = make_faces_layout(gpu().device);
  GpuMesh g = mesh_on_card(gpu().device, layout, m);
  const MeshBytes expected = mesh_bytes(m, faces_of(m, 4), flats_of(m).vertex_sheets);
  // The upload has to be finished before the memory is read directly.
  gpu().device.poll(gpu_backend::Maintain::wait);
  EXPECT_EQ(held(g.vertices), expected.corners);
  EXPECT_EQ(held(g.indices), expected.indices);
  EXPECT_TRUE(g.bind_group);
  EXPECT_TRUE(g.bent);
  EXPECT_EQ(g.parts, m.parts);
  ASSERT_EQ(g.part_places.size(), 3u);
  // Lowest and highest place over the part's vertices: 0, 1 and 2 have (1, 2), (3, 4) and (5, 6).
  // The second part uses 2, 1 and 3.
  EXPECT_EQ(g.part_places[0], (std::array<float, 4>{1, 2, 5, 6}));
  EXPECT_EQ(g.part_places[1], (std::array<float, 4>{3, 4, 7, 8}));
  EXPECT_EQ(g.part_places[2], std::nullopt);
  EXPECT_EQ(g.part_bounds[1], (std::array<float, 6>{0, 0, -2, 1, 1, 0}));
  EXPECT_EQ(g.part_bounds[2], std::nullopt);
  EXPECT_EQ(g.part_checks, (std::vector<std::uint8_t>{0, 0, 0}));
  EXPECT_EQ(g.bounds, (std::array<float, 6>{0, 0, -2, 1, 1, 0}));
  EXPECT_TRUE(g.materials.empty());
}

TEST_F(OnCard, AnEmptyMeshGetsTheSmallestBuffers) {
  gpu_backend::BindGroupLayout layout = make_faces_layout(gpu().device);
  GpuMesh g = mesh_on_card(gpu().device, layout, Mesh{});
  gpu().device.poll(gpu_backend::Maintain::wait);
  EXPECT_EQ(held(g.vertices), std::vector<std::uint8_t>(44, 0));
  EXPECT_EQ(held(g.indices), std::vector<std::uint8_t>(4, 0));
  EXPECT_TRUE(g.flats.empty());
  EXPECT_EQ(g.sheets, 0u);
  EXPECT_FALSE(g.bent);
}

}  // namespace
}  // namespace gpu::resources::meshes_test
