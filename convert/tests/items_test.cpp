// Item model files, their placed pictures, their meshes and checks, and the
// items conversion step over a synthetic disc.

#include "convert/src/items.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "convert/src/convert.hpp"
#include "convert/tests/item_bytes.hpp"
#include "convert/tests/picture_disc.hpp"
#include "engine/core/src/named.hpp"
#include "engine/core/src/scene.hpp"

namespace convert::items {
namespace {
namespace item = tests::item;
using engine::assets::Material;
using engine::assets::Mesh;

// One object: a textured quad on page 3, colour table x 2, row 5, and a
// plain triangle.
item::Object object() {
  // Laid out, this object makes a file of 144 bytes: its entry at 12, vertices at 40, normals at
  // 72, the quad at 88 and the triangle at 124. The messages expected further down quote these
  // offsets, so a change here moves them.
  item::Object o;
  o.vertices = {{0, 0, 0}, {256, 0, 0}, {0, 512, 0}, {256, 512, -128}};
  // Normal 0 is zero on purpose: a corner naming it gets a computed normal in the mesh, while
  // normal 1 becomes -1 along y.
  o.normals = {{0, 0, 0}, {0, -4096, 0}};
  o.prims.push_back(item::textured(3, item::colour_row(2, 5), {{10, 20}, {11, 20}, {10, 21}, {11, 21}}, {0, 1, 2, 3},
                                   {1, 0, 1, 0}));
  o.prims.push_back(item::plain_triangle({200, 100, 50}, {0, 1, 2}));
  return o;
}

item::Tmd one_object() { return item::Tmd{.objects = {object()}}; }

std::vector<std::uint8_t> bytes_of(const item::Tmd& tmd) { return tmd.lay().bytes; }

// Overwrites four bytes in place, low byte first, whereas the put32 that lays out a file appends.
// The caller must keep at + 4 within the vector.
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

Placed placing(std::string name = "TIM00") {
  // Covers texels 8 to 23 across and 16 to 23 down on page 3, with colour rows 4 and 5 at colour x
  // 2. The quad from object() uses row 5 and texels from (10, 20) to (11, 21), so it lies inside.
  return Placed{.name = std::move(name), .x = 8, .y = 16, .width = 16, .height = 8, .colour_x = 2, .first_row = 4,
                .rows = 2, .page = 3};
}

// ---- reading ------------------------------------------------------------------

TEST(items, reads_corners_normals_and_shapes) {
  auto read = models(bytes_of(one_object()));
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->size(), 1u);
  const ItemModel& m = (*read)[0];
  EXPECT_EQ(m.corners, (std::vector<Triple>{{0, 0, 0}, {256, 0, 0}, {0, 512, 0}, {256, 512, -128}}));
  EXPECT_EQ(m.normals, (std::vector<Triple>{{0, 0, 0}, {0, -4096, 0}}));
  ASSERT_EQ(m.shapes.size(), 2u);
  const Shape want{.textured = true,
                   .page = 3,
                   .colour_row = item::colour_row(2, 5),
                   .corners = {0, 1, 2, 3},
                   .normals = {1, 0, 1, 0},
                   .places = {{{10, 20}, {11, 20}, {10, 21}, {11, 21}}},
                   .quad = true};
  EXPECT_EQ(m.shapes[0], want);
  // A triangle leaves the fourth corner at 0, and a plain shape leaves page and colour row at
  // their defaults; the comparison relies on both.
  const Shape plain{.corners = {0, 1, 2, 0}, .colour = {200, 100, 50}};
  EXPECT_EQ(m.shapes[1], plain);
}

TEST(items, a_file_of_no_objects_is_an_empty_list_and_mode_0x36_is_a_see_through_textured_triangle) {
  auto none = models(bytes_of(item::Tmd{}));
  ASSERT_TRUE(none) << none.error();
  EXPECT_TRUE(none->empty());

  item::Tmd tmd = one_object();
  // Three corners give mode 0x34 and the see-through flag adds 2, hence 0x36. Page word 0x20 has a
  // blend bit set, and the reader keeps the word whole instead of masking that bit off.
  tmd.objects[0].prims = {item::textured(0x20, 0, {{1, 2}, {3, 4}, {5, 6}}, {0, 1, 2}, {0, 0, 0}, true)};
  auto read = models(bytes_of(tmd));
  ASSERT_TRUE(read) << read.error();
  const Shape& s = (*read)[0].shapes[0];
  EXPECT_TRUE(s.semi);
  EXPECT_TRUE(s.textured);
  EXPECT_FALSE(s.quad);
  EXPECT_EQ(s.page, 0x20);
}

TEST(items, a_vertex_table_read_six_bytes_an_entry) {
  // The last vertex's last 2 bytes lie past the end: they are not read.
  item::Tmd tmd;
  // Two vertices fill bytes 40 to 55 at 8 bytes an entry. Cut to 54 bytes, the file still holds
  // the six bytes of vertex 1, and the empty tables starting at 56 are no fault. One byte fewer
  // cuts into its z.
  tmd.objects.push_back(item::Object{.vertices = {{1, 2, 3}, {4, 5, 6}}});
  auto bytes = bytes_of(tmd);
  bytes.resize(bytes.size() - 2);
  auto read = models(bytes);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ((*read)[0].corners[1], (Triple{4, 5, 6}));
  bytes.resize(bytes.size() - 1);
  auto cut = models(bytes);
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error(), "its corner 1 at 48 past the file");
}

TEST(items, faults_name_the_model_and_shape) {
  struct Row {
    std::string what;
    // The Laid argument tells a patch where each part starts, so a row names a field as a part
    // plus a small offset. The quad's first corner word, for example, is 20 bytes in, after one
    // header word and four texel words.
    std::function<void(std::vector<std::uint8_t>&, const item::Laid&)> patch;
    std::string message;
  };
  // A claim of 1000 vertices fails at corner 13, as 40 + 13 * 8 = 144, the file's length. A normal
  // table offset of 0xFFFFFFF0 plus the 12-byte file header is 4294967292; six bytes further on, a
  // 32-bit end would wrap to 2 and seem to lie inside the file.
  const std::vector<Row> rows = {
      {"3 bytes", [](auto& b, auto&) { b.resize(3); }, "a word at 0 past its 3 bytes"},
      {"flags 1", [](auto& b, auto&) { b[4] = 1; }, "not an item model file of id 0x41 with no flags"},
      {"id 0x42", [](auto& b, auto&) { b[0] = 0x42; }, "not an item model file of id 0x41 with no flags"},
      {"entry cut", [](auto& b, auto&) { b.resize(30); }, "a word at 28 past its 30 bytes"},
      {"scale all bits", [](auto& b, auto& l) { put32(b, l.entry[0] + 24, 0xFFFFFFFF); },
       "model 0: its scale is 4294967295, not whole units"},
      {"vertices past", [](auto& b, auto& l) { put32(b, l.entry[0] + 4, 1000); }, "its corner 13 at 144 past the file"},
      {"normals past", [](auto& b, auto& l) { put32(b, l.entry[0] + 8, 0xFFFFFFF0); },
       "its normal 0 at 4294967292 past the file"},
      {"mode 0x35", [](auto& b, auto& l) { b[l.prims[0][0] + 3] = 0x35; },
       "model 0 shape 0: its kind 0x35 is none the game's files hold"},
      {"mode 0x01", [](auto& b, auto& l) { b[l.prims[0][1] + 3] = 0x01; },
       "model 0 shape 1: its kind 0x01 is none the game's files hold"},
      {"flags", [](auto& b, auto& l) { b[l.prims[0][1] + 2] = 1; },
       "model 0 shape 1: its flags are 0x1, not lit and one-sided"},
      {"plain triangle of 6 words", [](auto& b, auto& l) { b[l.prims[0][1] + 1] = 6; },
       "model 0 shape 1: 6 words, its kind has 4"},
      {"8-bit page", [](auto& b, auto& l) { b[l.prims[0][0] + 8 + 2] = 0x83; },
       "model 0 shape 0: its page word 0x83 is not 4-bit texels"},
      {"page bit 8", [](auto& b, auto& l) { b[l.prims[0][0] + 8 + 3] = 0x01; },
       "model 0 shape 0: its page word 0x103 is not 4-bit texels"},
      {"normal at its count", [](auto& b, auto& l) { put32(b, l.prims[0][0] + 20, item::corner(1, 2)); },
       "model 0 shape 0: corner 0 names corner 1 of 4 or normal 2 of 2"},
      {"vertex at its count", [](auto& b, auto& l) { put32(b, l.prims[0][1] + 16, item::corner(4, 0)); },
       "model 0 shape 1: corner 2 names corner 4 of 4 or normal 0 of 2"},
      {"primitive cut", [](auto& b, auto& l) { b.resize(l.prims[0][1] + 6); },
       "model 0 shape 1: a word at 128 past its 130 bytes"},
      {"primitives past", [](auto& b, auto& l) { put32(b, l.entry[0] + 20, 3); },
       "model 0 shape 2: a word at 144 past its 144 bytes"},
  };
  for (const Row& row : rows) {
    const item::Laid laid = one_object().lay();
    std::vector<std::uint8_t> bytes = laid.bytes;
    row.patch(bytes, laid);
    auto read = models(bytes);
    ASSERT_FALSE(read) << row.what;
    EXPECT_EQ(read.error(), row.message) << row.what;
  }
}

TEST(items, model_files_are_item_folder_tmd_files_in_table_order) {
  // The rule is ITEM/ in front and .TMD at the end, so ITEM/.TMD with nothing between still counts
  // and ITEMS/A.TMD does not. The result keeps the order of the input.
  const std::vector<std::pair<std::string, std::uint32_t>> files = {
      {"ITEM/IT_001.TMD", 0}, {"ITEM/TIM00.TIM", 1}, {"CHARA/X.TMD", 2}, {"ITEM/.TMD", 3}, {"ITEM/A.TMD", 4},
      {"ITEMS/A.TMD", 5}};
  EXPECT_EQ(model_files(files), (std::vector<std::string>{"ITEM/IT_001.TMD", "ITEM/.TMD", "ITEM/A.TMD"}));
}

// ---- matching sets ---------------------------------------------------------------

TEST(items, sets_are_listed_files_holding_the_same_model) {
  const ItemModel mine = (*models(bytes_of(one_object())))[0];
  ItemModel other = mine;
  other.corners[0] = {9, 9, 9};
  ItemModel reshaped = mine;
  reshaped.shapes[0].page = 4;
  ItemModel recoloured = mine;
  recoloured.shapes[1].page = 77;  // plain shapes' page words are not compared
  // Seven listed sets that match nothing to begin with. A set's number is its position here, and
  // the lines below put matches into single positions.
  std::vector<std::vector<ItemModel>> listed(7, std::vector<ItemModel>{other});

  listed[0] = {mine};
  // Set 0 is left out of the result even when it holds the very same model.
  EXPECT_TRUE(sets_of({mine}, listed).empty());

  // A match anywhere in a set's list is enough: set 2 holds its match second. Set 3 agrees in
  // corners and normals but not in shapes, so it is passed over while whole matches exist and
  // chosen once sets 2 and 5 stop matching.
  listed[2] = {other, recoloured};
  listed[5] = {mine};
  listed[3] = {reshaped};
  EXPECT_EQ(sets_of({mine}, listed), (std::vector<std::size_t>{2, 5}));

  // No whole match: corners and normals alone choose.
  listed[2] = {other};
  listed[5] = {other};
  EXPECT_EQ(sets_of({mine}, listed), (std::vector<std::size_t>{3}));

  // A listed model with no shapes matches only a model with none.
  ItemModel bare = mine;
  bare.shapes.clear();
  listed[3] = {bare};
  EXPECT_EQ(sets_of({bare}, listed), (std::vector<std::size_t>{3}));
}

// ---- meshes -----------------------------------------------------------------------

ItemModel model_of(const item::Tmd& tmd) { return (*models(bytes_of(tmd)))[0]; }

TEST(items, a_mesh_places_each_shape_on_its_picture) {
  const ItemModel m = model_of(one_object());
  const std::vector<Placed> placings = {placing()};
  auto built = item_mesh(m, placings);
  ASSERT_TRUE(built) << built.error();
  const Mesh& mesh = built->mesh;
  ASSERT_EQ(mesh.materials.size(), 2u);
  EXPECT_EQ(debug_of(mesh.materials[0]),
            "Material { picture: \"pictures3d/TIM00\", layer: 1, blend: Opaque, see_through: false, dither: true, "
            "ordered_at: 0.0, flat: false }");
  EXPECT_EQ(mesh.materials[1].picture, "");
  // 256 file units make 1 in the mesh, so 512 becomes 2 and -128 becomes -0.5. The quad's four
  // corners come first, then the triangle's three; vertices shared in the file are repeated for
  // each shape.
  EXPECT_EQ(mesh.positions, (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 2, 0, 1, 2, -0.5f, 0, 0, 0, 1, 0, 0, 0, 2, 0}));
  // Texel places count from the picture's corner: (10, 20) less (8, 16) is (2, 4). In the same way
  // layer 1 above is colour row 5 less the first row, 4. Plain corners get 0, 0.
  EXPECT_EQ(mesh.places, (std::vector<float>{2, 4, 3, 4, 2, 5, 3, 5, 0, 0, 0, 0, 0, 0}));
  // Four corners of four bytes precede the plain triangle, whose colour goes in with 128 as its
  // fourth byte. Textured corners carry 128 throughout.
  EXPECT_EQ(std::vector<std::uint8_t>(mesh.colours.begin() + 16, mesh.colours.end()),
            (std::vector<std::uint8_t>{200, 100, 50, 128, 200, 100, 50, 128, 200, 100, 50, 128}));
  EXPECT_EQ(std::vector<std::uint8_t>(mesh.colours.begin(), mesh.colours.begin() + 4),
            (std::vector<std::uint8_t>{128, 128, 128, 128}));
  // The quad becomes triangles 0, 1, 2 and 2, 1, 3, which share an edge and wind the same way. The
  // sources list gives shape and half for each triangle in this index order.
  EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 2, 2, 1, 3, 4, 5, 6}));
  EXPECT_EQ(built->sources, (std::vector<ItemSource>{{0, 0}, {0, 1}, {1, 0}}));
  EXPECT_EQ(mesh.bones, std::vector<std::uint16_t>(7, 0));
  EXPECT_EQ(mesh.bounds, (std::vector<float>{0, 0, -0.5f, 1, 2, 0}));
  EXPECT_TRUE(mesh.stacks.empty());
  // Own normals where non-zero; the plain triangle's face normal elsewhere.
  EXPECT_EQ(std::vector<float>(mesh.normals.begin(), mesh.normals.begin() + 3), (std::vector<float>{0, -1, 0}));
  // Float 12 starts corner 4, the plain triangle's first. Its face normal points along -z, the
  // reverse of its first edge crossed with its second.
  EXPECT_EQ(std::vector<float>(mesh.normals.begin() + 12, mesh.normals.begin() + 15), (std::vector<float>{0, 0, -1}));
  // The five built normals are quad corners 1 and 3, which name the zero normal, and the
  // triangle's three corners.
  EXPECT_EQ(debug_of(built->counted), "Counted { pictured: 1, plain: 1, unplaced: 0, built_normals: 5 }");
  EXPECT_TRUE(check_item(m, placings, mesh, built->sources));
}

TEST(items, texels_at_the_placing_edge_pass_and_one_past_fails) {
  item::Tmd tmd = one_object();
  // Rebuilds the quad with corner 1 at the given u and corner 2 on the last covered row, v = 23.
  // The last covered column is 8 + 16 - 1 = 23, so 24 fails, as does 7 on the near side. The
  // closing case moves v to 24, one past the lower edge.
  auto at_u = [&](std::uint8_t u) {
    tmd.objects[0].prims[0] =
        item::textured(3, item::colour_row(2, 5), {{10, 20}, {u, 20}, {10, 23}, {11, 21}}, {0, 1, 2, 3}, {1, 0, 1, 0});
    return item_mesh(model_of(tmd), std::vector<Placed>{placing()});
  };
  EXPECT_TRUE(at_u(8 + 16 - 1));
  auto past = at_u(8 + 16);
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error(), "shape 0 corner 1: texel (24, 20) outside TIM00 placed at [8, 16]");
  auto before = at_u(7);
  ASSERT_FALSE(before);
  EXPECT_EQ(before.error(), "shape 0 corner 1: texel (7, 20) outside TIM00 placed at [8, 16]");
  tmd.objects[0].prims[0] =
      item::textured(3, item::colour_row(2, 5), {{10, 20}, {11, 20}, {10, 24}, {11, 21}}, {0, 1, 2, 3}, {1, 0, 1, 0});
  auto low = item_mesh(model_of(tmd), std::vector<Placed>{placing()});
  ASSERT_FALSE(low);
  EXPECT_EQ(low.error(), "shape 0 corner 2: texel (10, 24) outside TIM00 placed at [8, 16]");
}

TEST(items, which_placing_covers_a_shape) {
  const ItemModel m = model_of(one_object());
  // Page, colour x and colour row choose the placing; texels play no part. That is why a texel
  // outside the chosen picture is an error in the test above, while a shape that finds no placing
  // is merely counted as unplaced.
  const Shape& s = m.shapes[0];
  // The earlier of two covering placings wins.
  std::vector<Placed> two = {placing("FIRST"), placing("SECOND")};
  EXPECT_EQ(placing_of(s, two)->name, "FIRST");
  // A row one past the placing's last: no placing, raw texels, unplaced.
  Placed short_rows = placing();
  short_rows.rows = 1;
  EXPECT_EQ(placing_of(s, std::vector<Placed>{short_rows}), nullptr);
  auto built = item_mesh(m, std::vector<Placed>{short_rows});
  ASSERT_TRUE(built) << built.error();
  EXPECT_EQ(built->mesh.materials[0].picture, "");
  EXPECT_EQ(built->mesh.materials[0].layer, 0u);
  EXPECT_EQ(built->mesh.places[0], 10);
  EXPECT_EQ(built->counted, (Counted{.pictured = 0, .plain = 1, .unplaced = 1, .built_normals = 5}));
  // The row at the first row covers; another page or colour x does not.
  Placed first = placing();
  first.first_row = 5;
  first.rows = 1;
  EXPECT_NE(placing_of(s, std::vector<Placed>{first}), nullptr);
  first.page = 4;
  EXPECT_EQ(placing_of(s, std::vector<Placed>{first}), nullptr);
  first.page = 3;
  first.colour_x = 3;
  EXPECT_EQ(placing_of(s, std::vector<Placed>{first}), nullptr);
}

TEST(items, blends_follow_the_page_bits_of_see_through_shapes) {
  struct Row {
    std::uint16_t page;
    bool textured;
    bool semi;
    engine::scene::Blend blend;
  };
  using engine::scene::Blend;
  // Bits 5 and 6 of the page word choose the blend, so 3 | 1 << 5 is page 3 with Add. They count
  // for textured see-through shapes: an opaque shape stays Opaque with both bits set, and a plain
  // see-through one on page 0 gets Average.
  const Row rows[] = {{3 | 0 << 5, true, true, Blend::Average},   {3 | 1 << 5, true, true, Blend::Add},
                      {3 | 2 << 5, true, true, Blend::Subtract},  {3 | 3 << 5, true, true, Blend::AddQuarter},
                      {3 | 3 << 5, true, false, Blend::Opaque},   {0, false, true, Blend::Average},
                      {0, false, false, Blend::Opaque}};
  for (const Row& r : rows) {
    const Shape s{.textured = r.textured, .page = r.page, .semi = r.semi};
    const Material m = material_of(s, {});
    EXPECT_EQ(m.blend, static_cast<std::uint8_t>(r.blend)) << r.page << r.textured << r.semi;
    EXPECT_EQ(m.see_through, r.semi);
    EXPECT_TRUE(m.dither);
  }
  const Shape add_quarter{.textured = true, .page = 3 | 3 << 5, .semi = true};
  EXPECT_EQ(debug_of(material_of(add_quarter, {})),
            "Material { picture: \"\", layer: 0, blend: AddQuarter, see_through: true, dither: true, ordered_at: 0.0, "
            "flat: false }");
}

TEST(items, a_collinear_quad_has_no_face_normal_and_equal_materials_share_a_part) {
  item::Object o;
  // The first four vertices lie on one line, so the quad has no area to derive a normal from and
  // its corners fall back to (0, -1, 0). Vertex 4 lies off the line and gives the triangles a real
  // face.
  o.vertices = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {0, 256, 0}};
  o.normals = {{0, 0, 0}};
  o.prims = {item::plain_quad({1, 2, 3}, {0, 1, 2, 3}), item::plain_triangle({1, 2, 3}, {0, 1, 4}, {0, 0, 0}, true),
             item::plain_triangle({9, 9, 9}, {0, 1, 4})};
  const ItemModel m = model_of(item::Tmd{.objects = {o}});
  auto built = item_mesh(m, {});
  ASSERT_TRUE(built) << built.error();
  for (std::size_t c = 0; c < 4; ++c) {
    EXPECT_EQ(std::vector<float>(built->mesh.normals.begin() + 3 * c, built->mesh.normals.begin() + 3 * c + 3),
              (std::vector<float>{0, -1, 0}));
  }
  // The first and last shapes share an opaque material; the see-through one
  // stands apart.
  ASSERT_EQ(built->mesh.parts.size(), 2u);
  // The count is in indices: six for the quad and three for the last triangle. Their colours
  // differ, but colour is stored at the corners and does not split a material. Grouping by
  // material puts shape 2 ahead of shape 1, so a triangle can be traced back through sources and
  // not by its position.
  EXPECT_EQ(built->mesh.parts[0].count, 9u);
  EXPECT_EQ(built->mesh.parts[0].behind, 0);
  EXPECT_EQ(built->mesh.parts[0].group, 0);
  EXPECT_EQ(built->sources, (std::vector<ItemSource>{{0, 0}, {0, 1}, {2, 0}, {1, 0}}));
  EXPECT_TRUE(check_item(m, {}, built->mesh, built->sources));
}

TEST(items, checks_find_each_fault) {
  const ItemModel m = model_of(one_object());
  const std::vector<Placed> placings = {placing()};
  const ItemMesh good = *item_mesh(m, placings);
  struct Row {
    std::string what;
    std::function<void(Mesh&, std::vector<ItemSource>&)> patch;
    std::string message;
  };
  // Each patch breaks the good mesh in one place. Setting position 4 to 1 moves corner 1 along y
  // by 256 units, and texel place 4 means 8 + 4 = 12 on the page, where the file says 11. Swapping
  // indices 3 and 5 keeps the same three corners but turns the second half round, so their order
  // is checked too.
  const std::vector<Row> rows = {
      {"a source short", [](Mesh&, auto& s) { s.pop_back(); }, "3 triangles, the file's shapes make 3"},
      {"a source twice", [](Mesh&, auto& s) { s[1] = s[0]; }, "triangle ItemSource { shape: 0, half: 0 } twice"},
      {"no shape", [](Mesh&, auto& s) { s[2] = {2, 0}; }, "no shape ItemSource { shape: 2, half: 0 }"},
      {"no triangle", [](Mesh&, auto& s) { s[2] = {1, 1}; }, "no triangle ItemSource { shape: 1, half: 1 }"},
      {"material", [](Mesh& mesh, auto&) { mesh.materials[0].layer = 0; },
       "triangle ItemSource { shape: 0, half: 0 }'s material is not its shape's Material { picture: "
       "\"pictures3d/TIM00\", layer: 1, blend: Opaque, see_through: false, dither: true, ordered_at: 0.0, flat: false }"},
      {"not whole", [](Mesh& mesh, auto&) { mesh.positions[3] = 0.001f; }, "a corner 0.001 m is not a whole number of units"},
      {"moved", [](Mesh& mesh, auto&) { mesh.positions[4] = 1; }, "corner 1 axis 1: 256 units, the file's 0"},
      {"half texel", [](Mesh& mesh, auto&) { mesh.places[1] = 4.5f; }, "a texel place 4.5 is not a whole texel"},
      {"texel", [](Mesh& mesh, auto&) { mesh.places[6] = 4; }, "corner 3's texel place 0: 12 in the page, the file's 11"},
      {"colour", [](Mesh& mesh, auto&) { mesh.colours[16] = 1; }, "corner 4's colour [1, 100, 50, 128], its shape's [200, 100, 50, 128]"},
      {"the second half's corners", [](Mesh& mesh, auto&) { std::swap(mesh.indices[3], mesh.indices[5]); },
       "corner 3 axis 0: 256 units, the file's 0"},
      {"a mesh check", [](Mesh& mesh, auto&) { mesh.bones.pop_back(); }, "its corner lists are not one entry a corner"},
  };
  for (const Row& row : rows) {
    Mesh mesh = good.mesh;
    std::vector<ItemSource> sources = good.sources;
    row.patch(mesh, sources);
    auto checked = check_item(m, placings, mesh, sources);
    ASSERT_FALSE(checked) << row.what;
    EXPECT_EQ(checked.error(), row.message) << row.what;
  }
}

TEST(items, picture_files_and_names) {
  // The order carries meaning. After TIM00 and TIM07 come the listed files' own pictures, TIM02
  // ahead of TIM01; the step test below shows set 2 taking TIM01 and set 3 taking TIM03.
  EXPECT_EQ(picture_files(),
            (std::vector<std::string>{"ITEM/TIM00.TIM", "ITEM/TIM07.TIM", "ITEM/TIM02.TIM", "ITEM/TIM01.TIM",
                                      "ITEM/TIM03.TIM", "ITEM/TIM04.TIM", "ITEM/TIM05.TIM", "ITEM/TIM06.TIM",
                                      "ITEM/FOOK.TIM"}));
  EXPECT_EQ(picture_name("ITEM/TIM00.TIM"), "TIM00");
  // The name starts after the slash and ends at the first dot that follows, so the folder's dot
  // does not cut it.
  EXPECT_EQ(picture_name("A.B/C.D.E"), "C");
  EXPECT_EQ(picture_name("PLAIN"), "PLAIN");
}

// ---- placing pictures and the step -------------------------------------------------

using Files = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;

// A main data file with the four place entries.
std::vector<std::uint8_t> program(std::array<std::uint8_t, 8> shared = item::place(5, 0, 0, 64, 20)) {
  // Zeros apart from the four entries. The size must reach past the last of them, since memcpy
  // does not check bounds.
  std::vector<std::uint8_t> b(542000, 0);
  // An entry stores x in units of 4 texels and colour x in texels, which the placing counts in
  // sixteens: 2 * 4 = 8 and 32 / 16 = 2, the numbers placing() writes out.
  const std::array<std::uint8_t, 8> tim00 = item::place(3, 2, 16, 32, 4);
  const std::array<std::uint8_t, 8> tim07 = item::place(4, 0, 0, 48, 0);
  const std::array<std::uint8_t, 8> fook = item::place(6, 0, 0, 16, 0);
  std::memcpy(b.data() + SHARED_PLACE, shared.data(), 8);
  std::memcpy(b.data() + TIM00_PLACE, tim00.data(), 8);
  std::memcpy(b.data() + TIM07_PLACE, tim07.data(), 8);
  std::memcpy(b.data() + FOOK_PLACE, fook.data(), 8);
  return b;
}

TEST(items, placing_reads_the_picture_and_its_place) {
  tests::PictureDisc made({{"ITEM/TIM00.TIM", item::picture(2, 4, 8)}, {"ITEM/BAD.TIM", item::picture(1, 4, 8)}});
  ASSERT_TRUE(made.disc);
  // The picture's four words of four texels give the width of 16. The span views a temporary array
  // that lives until this statement ends, long enough for the call.
  auto p = placed(*made.disc, "ITEM/TIM00.TIM", std::span<const std::uint8_t, 8>(item::place(3, 2, 16, 32, 4)));
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(*p, (Placed{.name = "TIM00", .x = 8, .y = 16, .width = 16, .height = 8, .colour_x = 2, .first_row = 4,
                        .rows = 2, .page = 3}));

  // 33 is not a multiple of 16, so it gives no whole colour x.
  auto refused = placed(*made.disc, "ITEM/TIM00.TIM", std::span<const std::uint8_t, 8>(item::place(3, 2, 16, 33, 4)));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "ITEM/TIM00.TIM: the game's place [0, 3, 2, 16, 33, 0, 4, 0] is not 4-bit texels with colour rows");
  const std::array<std::uint8_t, 8> byte0 = {1, 3, 2, 16, 32, 0, 4, 0};
  auto first = placed(*made.disc, "ITEM/TIM00.TIM", std::span<const std::uint8_t, 8>(byte0));
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error(), "ITEM/TIM00.TIM: the game's place [1, 3, 2, 16, 32, 0, 4, 0] is not 4-bit texels with colour rows");
  // 0x8000 is a multiple of 16, so the first entry is refused for its size and not for a
  // remainder. The second puts the same value in the first colour row.
  for (const auto& entry : {std::array<std::uint8_t, 8>{0, 0, 0, 0, 0, 0x80, 0, 0}, std::array<std::uint8_t, 8>{0, 0, 0, 0, 0, 0, 0, 0x80}}) {
    EXPECT_FALSE(placed(*made.disc, "ITEM/TIM00.TIM", std::span<const std::uint8_t, 8>(entry)));
  }

  // Byte 0 of this entry is bad as well, but the absent file is what gets reported.
  auto missing = placed(*made.disc, "ITEM/NONE.TIM", std::span<const std::uint8_t, 8>(byte0));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "the disc has no ITEM/NONE.TIM");
}

TEST(items, placing_refuses_pictures_other_than_4_bit_with_colour_rows) {
  // Byte 4 holds the picture's flags: 9 means 8-bit texels with a colour table, and 2 means direct
  // colour without one.
  auto flag9 = item::picture(1, 4, 8);
  flag9[4] = 9;
  auto direct = item::picture(1, 4, 8);
  direct[4] = 2;
  auto broken = item::picture(1, 4, 8);
  broken.resize(broken.size() - 2);
  // Decoding fails before the place entry (byte 0 = 1) is looked at.
  tests::PictureDisc made({{"ITEM/A.TIM", flag9}, {"ITEM/B.TIM", direct}, {"ITEM/C.TIM", broken},
                           {"ITEM/D.TIM", std::vector<std::uint8_t>{0x10, 0, 0, 0}}});
  ASSERT_TRUE(made.disc);
  const std::array<std::uint8_t, 8> bad = {1, 0, 0, 0, 0, 0, 0, 0};
  const std::span<const std::uint8_t, 8> entry(bad);
  EXPECT_EQ(placed(*made.disc, "ITEM/A.TIM", entry).error(), "ITEM/A.TIM: not 4-bit texels with colour rows");
  EXPECT_EQ(placed(*made.disc, "ITEM/B.TIM", entry).error(), "ITEM/B.TIM: not 4-bit texels with colour rows");
  EXPECT_EQ(placed(*made.disc, "ITEM/D.TIM", entry).error(), "ITEM/D.TIM: not 4-bit texels with colour rows");
  auto cut = placed(*made.disc, "ITEM/C.TIM", entry);
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().rfind("ITEM/C.TIM: ", 0), 0u) << cut.error();
  EXPECT_EQ(cut.error().find("place"), std::string::npos) << cut.error();
}

TEST(items, the_shared_place_must_lie_in_the_main_data_file) {
  auto got = place(program());
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(*got, item::place(5, 0, 0, 64, 20));
  // The entry takes eight bytes, so this file ends one byte too soon.
  std::vector<std::uint8_t> short_file(SHARED_PLACE + 7, 0);
  EXPECT_EQ(place(short_file).error(), "1ST/BODYPROG.BIN is too short for a table at byte 541956");
}

// Item files whose textured shapes use the base pictures' pages or the
// listed pictures' page 5.
item::Tmd on_page(std::uint16_t page, std::uint16_t x16, std::uint16_t row, std::uint8_t u = 0, std::int16_t tag = 0,
                  std::uint8_t v = 0) {
  item::Object o;
  // The tag becomes the first corner's x, so files with different tags do not match as sets. The
  // normal below is non-zero, which keeps built_normals at 0 for these models.
  o.vertices = {{tag, 0, 0}, {256, 0, 0}, {0, 256, 0}};
  o.normals = {{0, 0, 4096}};
  o.prims = {item::textured(page, item::colour_row(x16, row), {{u, v}, {std::uint8_t(u + 1), std::uint8_t(v + 1)}, {std::uint8_t(u + 2), std::uint8_t(v + 2)}},
                              {0, 1, 2}, {0, 0, 0})};
  return item::Tmd{.objects = {o}};
}

struct StepDisc {
  Files files;
  std::vector<std::uint8_t> main = program();

  StepDisc() {
    files = {{"ITEM/TIM00.TIM", item::picture(2, 4, 8)}, {"ITEM/TIM07.TIM", item::picture(1, 4, 8)},
             {"ITEM/FOOK.TIM", item::picture(1, 4, 8)}};
    // The listed pictures share one place: page 5, colour x 4, rows 20 on.
    const std::vector<std::string> own = {"ITEM/TIM02.TIM", "ITEM/TIM01.TIM", "ITEM/TIM03.TIM",
                                          "ITEM/TIM04.TIM", "ITEM/TIM05.TIM", "ITEM/TIM06.TIM"};
    for (std::size_t i = 0; i < own.size(); ++i) {
      // Alternating one and two colour rows makes the sets differ: TIM01 covers rows 20 and 21,
      // TIM05 row 20 alone. The last case of the step faults depends on it.
      files.push_back({own[i], item::picture(1 + static_cast<std::uint32_t>(i % 2), 4, 8)});
    }
    for (std::size_t i = 0; i < LISTED.size(); ++i) {
      files.push_back({std::string(LISTED[i].first), bytes_of(on_page(5, 4, 20, 0, static_cast<std::int16_t>(i)))});
    }
  }

  void set(const std::string& name, std::vector<std::uint8_t> bytes) {
    // Replacing a file keeps its place in the list, while a new name goes to the end. The expected
    // order of sources depends on this.
    for (auto& f : files) {
      if (f.first == name) {
        f.second = std::move(bytes);
        return;
      }
    }
    files.push_back({name, std::move(bytes)});
  }
};

// A failed read marks the test as failed but still returns a default T, so the caller carries on
// with an empty record.
template <typename T>
T record_of(const std::filesystem::path& folder, const std::string& name) {
  auto r = engine::named::read_record<T>(folder, name);
  EXPECT_TRUE(r) << name << ": " << (r ? "" : r.error());
  return r ? *r : T{};
}

TEST(items, the_step_writes_each_model_of_each_item_file_with_its_source) {
  StepDisc s;
  // Texel (8, 16) is the first one TIM00 covers, and row 4 is its first colour row. The vertex
  // changed in the second copy tells the models apart: x = 7 becomes 7 / 256.
  item::Tmd three = on_page(3, 2, 4, 8, 0, 16);
  three.objects.push_back(three.objects[0]);
  three.objects.push_back(three.objects[0]);
  three.objects[1].vertices[0] = {7, 0, 0};
  s.set("ITEM/THREE.TMD", bytes_of(three));
  s.set("ITEM/FOOK.TMD", bytes_of(on_page(6, 1, 0)));
  // Matches listed files 2 and 5 by corners and shapes: set 2's picture is
  // its own, set 5's only built again.
  s.set("ITEM/MATCH.TMD", bytes_of(on_page(5, 4, 20, 0, 2)));
  // Sharing tag 2 with IT_002 is what makes sets 2 and 5 both match; the lower set then supplies
  // the picture.
  s.set("ITEM/IT_005.TMD", bytes_of(on_page(5, 4, 20, 0, 2)));
  tests::PictureDisc made(s.files, s.main);
  ASSERT_TRUE(made.disc);
  auto done = convert(*made.disc, made.out());
  ASSERT_TRUE(done) << done.error();

  for (int m = 0; m < 3; ++m) {
    const Mesh mesh = record_of<Mesh>(made.out(), fmt::format("meshes/ITEM-THREE.{}", m));
    ASSERT_EQ(mesh.materials.size(), 1u);
    EXPECT_EQ(mesh.materials[0].picture, "pictures3d/TIM00");
  }
  EXPECT_EQ(record_of<Mesh>(made.out(), "meshes/ITEM-THREE.1").positions[0], 7.0f / 256);
  EXPECT_EQ(record_of<Mesh>(made.out(), "meshes/ITEM-FOOK.0").materials[0].picture, "pictures3d/FOOK");
  EXPECT_EQ(record_of<Mesh>(made.out(), "meshes/ITEM-MATCH.0").materials[0].picture, "pictures3d/TIM01");
  // A listed file gets its own picture.
  EXPECT_EQ(record_of<Mesh>(made.out(), "meshes/ITEM-IT_003.0").materials[0].picture, "pictures3d/TIM03");
  // IT_000 uses page 5 like the other listed files but gets no picture for it, so its material's
  // picture stays empty.
  EXPECT_EQ(record_of<Mesh>(made.out(), "meshes/ITEM-IT_000.0").materials[0].picture, "");

  // One source is expected for each written mesh, in table order. IT_005 was replaced in its old
  // place, the added files follow in the order they were set, and the three models of THREE name
  // the same row.
  std::vector<std::pair<std::string, std::uint32_t>> want;
  for (std::size_t i = 0; i < LISTED.size(); ++i) {
    want.push_back({fmt::format("meshes/ITEM-IT_00{}.0", i), *made.disc->row_of(LISTED[i].first)});
  }
  const std::uint32_t three_row = *made.disc->row_of("ITEM/THREE.TMD");
  for (int m = 0; m < 3; ++m) want.push_back({fmt::format("meshes/ITEM-THREE.{}", m), three_row});
  want.push_back({"meshes/ITEM-FOOK.0", *made.disc->row_of("ITEM/FOOK.TMD")});
  want.push_back({"meshes/ITEM-MATCH.0", *made.disc->row_of("ITEM/MATCH.TMD")});
  EXPECT_EQ(made.disc->sources(), want);
}

// The FOOK picture's placing is for "ITEM/FOOK.TMD" alone: files of names
// near it on the same page find no picture.
TEST(items, the_fook_placing_is_for_its_own_file_only) {
  StepDisc s;
  struct Row {
    const char* file;
    const char* mesh;
    const char* picture;
  };
  const Row rows[] = {{"ITEM/FOOK.TMD", "meshes/ITEM-FOOK.0", "pictures3d/FOOK"},
                      {"ITEM/FOOK2.TMD", "meshes/ITEM-FOOK2.0", ""},
                      {"ITEM/XFOOK.TMD", "meshes/ITEM-XFOOK.0", ""}};
  // The three files hold the same bytes, so the file name alone makes the difference.
  for (const Row& r : rows) s.set(r.file, bytes_of(on_page(6, 1, 0)));
  tests::PictureDisc made(s.files, s.main);
  ASSERT_TRUE(made.disc);
  auto done = convert(*made.disc, made.out());
  ASSERT_TRUE(done) << done.error();
  for (const Row& r : rows) EXPECT_EQ(record_of<Mesh>(made.out(), r.mesh).materials[0].picture, r.picture) << r.file;
}

TEST(items, the_step_writes_nothing_without_item_files_beyond_the_listed) {
  StepDisc s;
  for (auto& f : s.files) {
    if (f.first.find(".TMD") != std::string::npos) f.first.replace(f.first.find(".TMD"), 4, ".XYZ");
  }
  // The listed names come back holding files of zero objects, so the step succeeds with no mesh to
  // write and does not create the meshes folder.
  s.set("ITEM/IT_000.TMD", bytes_of(item::Tmd{}));
  s.set("ITEM/IT_001.TMD", bytes_of(item::Tmd{}));
  s.set("ITEM/IT_002.TMD", bytes_of(item::Tmd{}));
  s.set("ITEM/IT_003.TMD", bytes_of(item::Tmd{}));
  s.set("ITEM/IT_004.TMD", bytes_of(item::Tmd{}));
  s.set("ITEM/IT_005.TMD", bytes_of(item::Tmd{}));
  s.set("ITEM/IT_006.TMD", bytes_of(item::Tmd{}));
  tests::PictureDisc made(s.files, s.main);
  ASSERT_TRUE(made.disc);
  auto done = convert(*made.disc, made.out());
  ASSERT_TRUE(done) << done.error();
  EXPECT_FALSE(std::filesystem::exists(made.out() / "meshes"));
  EXPECT_TRUE(made.disc->sources().empty());
}

TEST(items, step_faults_give_their_messages) {
  struct Row {
    std::string what;
    std::function<void(StepDisc&)> patch;
    std::string message;
  };
  // Each row alters a fresh StepDisc that would otherwise convert. The first cuts the main data
  // file four bytes into the entry at 541972. FAR uses u = 40, where TIM00 ends at 23, and the
  // .ILM file shares its stem with IT_003.TMD, whose meshes would then clash with a library's
  // names.
  const std::vector<Row> rows = {
      {"main data file short",
       [](StepDisc& s) { s.main.resize(TIM07_PLACE + 4); },
       "1ST/BODYPROG.BIN is too short for a table at byte 541972"},
      {"no FOOK picture",
       [](StepDisc& s) {
         for (auto& f : s.files) {
           if (f.first == "ITEM/FOOK.TIM") f.first = "ITEM/FOOK.XYZ";
         }
       },
       "the disc has no ITEM/FOOK.TIM"},
      {"a listed picture's place",
       [](StepDisc& s) { s.main[SHARED_PLACE] = 2; },
       "ITEM/TIM02.TIM: the game's place [2, 5, 0, 0, 64, 0, 20, 0] is not 4-bit texels with colour rows"},
      {"a listed file unreadable",
       [](StepDisc& s) { s.set("ITEM/IT_004.TMD", {1, 2, 3}); },
       "ITEM/IT_004.TMD: a word at 0 past its 3 bytes"},
      {"a library's name",
       [](StepDisc& s) { s.set("ITEM/IT_003.ILM", {0}); },
       "ITEM/IT_003.TMD: its meshes would take a model library's names"},
      {"a texel outside",
       [](StepDisc& s) { s.set("ITEM/FAR.TMD", bytes_of(on_page(3, 2, 4, 40, 0, 16))); },
       "ITEM/FAR.TMD model 0: shape 0 corner 0: texel (40, 16) outside TIM00 placed at [8, 16]"},
      {"an extra set outside",
       [](StepDisc& s) {
         // No listed file holds its shapes: corners and normals choose 2 and 5.
         s.set("ITEM/IT_005.TMD", bytes_of(on_page(5, 4, 20, 0, 2)));
         // TIM01 is widened to 8 * 4 = 32 texels, so the model's texels from 20 to 22 fit set 2's
         // picture. TIM05 stays 16 wide, so the same model fails when it is built again with set
         // 5.
         s.set("ITEM/TIM01.TIM", item::picture(2, 8, 8));
         s.set("ITEM/MATCH.TMD", bytes_of(on_page(5, 4, 20, 20, 2)));
       },
       "ITEM/MATCH.TMD model 0 with set 5's picture: shape 0 corner 0: texel (20, 0) outside TIM05 placed at [0, 0]"},
      {"an extra set counting otherwise",
       [](StepDisc& s) {
         // Colour row 21 lies in TIM01's two rows but not in TIM05's single one. The model is
         // therefore pictured with set 2 and unplaced with set 5. Neither build fails by itself;
         // the differing counts are the error, and the message gives set 5's count first.
         s.set("ITEM/IT_002.TMD", bytes_of(on_page(5, 4, 21, 0, 2)));
         s.set("ITEM/IT_005.TMD", bytes_of(on_page(5, 4, 21, 0, 2)));
         s.set("ITEM/MATCH.TMD", bytes_of(on_page(5, 4, 21, 0, 2)));
       },
       "ITEM/MATCH.TMD model 0: set 5's picture holds its shapes otherwise (Counted { pictured: 0, plain: 0, "
       "unplaced: 1, built_normals: 0 }, Counted { pictured: 1, plain: 0, unplaced: 0, built_normals: 0 })"},
  };
  for (const Row& row : rows) {
    StepDisc s;
    row.patch(s);
    tests::PictureDisc made(s.files, s.main);
    ASSERT_TRUE(made.disc) << row.what;
    auto done = convert(*made.disc, made.out());
    ASSERT_FALSE(done) << row.what;
    EXPECT_EQ(done.error(), row.message) << row.what;
  }
}

TEST(items, the_step_proves_the_main_data_file) {
  StepDisc s;
  tests::PictureDisc made(s.files, s.main, false);
  ASSERT_TRUE(made.disc);
  auto done = convert(*made.disc, made.out());
  ASSERT_FALSE(done);
  // The message must at least name the file; its other wording is left open.
  EXPECT_NE(done.error().find("1ST/BODYPROG.BIN"), std::string::npos) << done.error();
}

TEST(items, step_16_is_the_items_step) {
  // STEPS counts from 0, so step 16 sits at index 15, and a step inserted ahead of it would shift
  // this index.
  ASSERT_NE(STEPS[15].run, nullptr);
  EXPECT_EQ(STEPS[15].name, "convert::STEPS::{closure#1}");
}

}  // namespace
}  // namespace convert::items
