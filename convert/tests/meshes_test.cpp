/*
 * Checks how model libraries, room chunks and animations become engine meshes and skeletons, using
 * small records built by hand. Most tests follow one path: owners() finds which stored corner each
 * corner number means, a Look gives pictures, blend and bones, and model_mesh or room_mesh joins
 * these into a mesh plus one source for each triangle. check_model and check_room then compare
 * mesh and sources with the records again, and the last tests damage one value at a time to see
 * the message. Owners are worked out from a library's contents, so a test changes the library
 * first and calls owners() afterwards. Positions in the files are whole units, 256 to a metre.
 */
#include "convert/src/meshes.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace convert::meshes {
namespace {
namespace rec = game::records::models;
namespace ch = game::records::chunks;
using engine::assets::Mesh;

// The corner numbers are also used as shade numbers, so corner n takes the n-th shaded normal
// unless a test says otherwise. The fourth corner repeats the third, as in tri(0, 1, 2) with
// corners 0, 1, 2, 2, and `triangle` says that it does not count.
rec::Primitive tri(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::optional<std::uint32_t> material = 0) {
  rec::Primitive p;
  p.corners = {a, b, c, c};
  p.triangle = true;
  p.shades = {a, b, c, 0};
  p.places = {{{1, 2}, {3, 4}, {5, 6}, {0, 0}}};
  p.material = material;
  return p;
}

// A quad's corners go in strip order: quad(0, 1, 2, 3) is drawn as the triangles 0 1 2 and 2 1 3.
// The fourth corner, shade and texel place replace the fillers that tri() left.
rec::Primitive quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::optional<std::uint32_t> material = 0) {
  rec::Primitive p = tri(a, b, c, material);
  p.corners[3] = d;
  p.shades[3] = d;
  p.triangle = false;
  p.places[3] = {7, 8};
  return p;
}

// Makes a model of one mesh. Its corners take the numbers `first`, `first` + 1 and so on, and
// primitives use those numbers, so a model made with first = 4 has to draw tri(4, 5, 6) to reach
// its own corners.
rec::Model model_of(std::string name, std::vector<rec::Corner> corners, std::vector<rec::Primitive> prims,
                    std::uint32_t first = 0) {
  rec::Model m;
  m.name = std::move(name);
  m.drawing = "shaded";
  m.first_corner = first;
  m.first_normal = first;
  rec::Mesh me;
  me.corners = std::move(corners);
  // Each corner is its own shaded corner, in order, so a normal's run of counts can be read
  // directly as a run of corners.
  for (std::uint32_t i = 0; i < me.corners.size(); ++i) me.shaded_corners.push_back(i);
  me.primitives = std::move(prims);
  m.meshes = {me};
  return m;
}

// Material 0 is WALL and material 1 is DOOR, the numbers that tri() and quad() take. Models are
// drawn in list order, which matters to owners(): a corner number means whatever the latest model
// drawn so far has given it.
rec::Models library_of(std::vector<rec::Model> list) {
  rec::Models l;
  l.materials = {{"WALL"}, {"DOOR"}};
  l.models = std::move(list);
  for (std::uint32_t k = 0; k < l.models.size(); ++k) l.draw_order.push_back(k);
  return l;
}

// One metre on each side in the plane z = 0, with the corners in the strip order that quad(0, 1,
// 2, 3) expects.
const std::vector<rec::Corner> SQUARE = {{0, 0, 0}, {256, 0, 0}, {0, 256, 0}, {256, 256, 0}};

// No pictures, blend 1 and no numbered bones: a single pass with every bone 0.
Look plain(const rec::Models& l) { return Look::of(l.materials, {}, 1, false); }

// ---- owners, looks and corners ----------------------------------------------------------

TEST(meshes, a_quad_whose_fourth_corner_has_no_owner_gives_no_corners) {
  rec::Models l = library_of({model_of("A", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {quad(0, 1, 2, 3)})});
  const Owners o = owners(l);
  // Corner number 3 is given by no model. The primitive is dropped whole, not cut down to its
  // first triangle, and check_model accepts the empty mesh because it leaves the same primitive
  // out of its count.
  EXPECT_FALSE(primitive_corners(l, o, plain(l), 0, 0, 0));
  const auto built = model_mesh(l, o, plain(l), 0, 0);
  EXPECT_TRUE(built.mesh.bones.empty());
  EXPECT_TRUE(check_model(l, o, false, 0, built.mesh, built.sources));
}

TEST(meshes, a_corner_number_given_again_shadows_the_earlier_owner_from_then_on) {
  rec::Models l = library_of({model_of("A", {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, {tri(0, 1, 2)}),
                              model_of("B", {{7, 7, 7}, {8, 8, 8}, {9, 9, 9}}, {tri(0, 1, 2)}),
                              model_of("C", {}, {tri(0, 1, 2)}, 3)});
  // C borrows: its own mesh has no corners, so its numbers must already be known.
  l.models[2].first_corner = 0;
  l.models[2].first_normal = 0;
  const Owners o = owners(l);
  const Look look = plain(l);
  auto a = primitive_corners(l, o, look, 0, 0, 0);
  auto c = primitive_corners(l, o, look, 2, 0, 0);
  ASSERT_TRUE(a && c);
  EXPECT_EQ((*a)[1].place, (std::array<std::int16_t, 3>{2, 2, 2}));
  EXPECT_FALSE((*a)[1].borrowed);
  // A and B both give the numbers 0 to 2, with B drawn later. A was resolved before B and keeps
  // its own (2, 2, 2), while C comes after both and sees B's (8, 8, 8). `borrowed` marks a corner
  // that another model supplied.
  EXPECT_EQ((*c)[1].place, (std::array<std::int16_t, 3>{8, 8, 8}));
  EXPECT_TRUE((*c)[1].borrowed);
  // Indexed by model, mesh, primitive and corner; the slot says model 1, mesh 0, corner 0, which
  // is B's first.
  EXPECT_EQ(o.corners[2][0][0][0], (Slot{1, 0, 0}));
}

TEST(meshes, shaded_normals_cover_runs_of_their_counts) {
  rec::Model m = model_of("A", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 0, 0}, {0, 2, 0}}, {});
  // The fourth number is how many shaded corners the normal covers: the first covers 0 and 1, the
  // second 2, 3 and 4, and corner 5 has none.
  m.meshes[0].normals = {{0, 64, 0, 2}, {0, 0, -128, 3}};
  rec::Primitive p = tri(0, 1, 2);
  // Shade 4 falls in the second run and shade 5 past both, while shade 1 falls in the first. A
  // stored normal is divided by -128, so -128 becomes 1 and 64 becomes -0.5.
  p.shades = {4, 5, 1, 0};
  m.meshes[0].primitives = {p};
  rec::Models l = library_of({m});
  const Owners o = owners(l);
  auto corners = primitive_corners(l, o, plain(l), 0, 0, 0);
  ASSERT_TRUE(corners);
  ASSERT_TRUE((*corners)[0].normal);
  EXPECT_EQ(*(*corners)[0].normal, (std::array<double, 3>{0, 0, 1}));
  EXPECT_FALSE((*corners)[1].normal);
  EXPECT_EQ(*(*corners)[2].normal, (std::array<double, 3>{0, -0.5, 0}));
}

TEST(meshes, a_numbered_look_takes_bones_from_two_leading_digits) {
  // 0ALEG has just one leading digit, so it gets bone 0 and not a misread number. Its corners
  // start at 4, after the square of the first model.
  rec::Models l = library_of({model_of("07ARM", SQUARE, {tri(0, 1, 2)}), model_of("0ALEG", SQUARE, {tri(4, 5, 6)}, 4)});
  const Owners o = owners(l);
  const Look look = Look::of(l.materials, {}, 1, true);
  EXPECT_EQ((*primitive_corners(l, o, look, 0, 0, 0))[0].bone, 7);
  EXPECT_EQ((*primitive_corners(l, o, look, 1, 0, 0))[0].bone, 0);
  EXPECT_EQ((*primitive_corners(l, o, plain(l), 0, 0, 0))[0].bone, 0);
}

TEST(meshes, a_look_takes_the_first_picture_of_each_material_and_its_palettes) {
  const std::vector<rec::Material> materials = {{"WALL"}, {"DOOR"}, {"NONE"}};
  const std::vector<game::records::pictures3d::Entry> list = {
      {"P-WALL", "WALL", 2, 3}, {"P-WALL2", "WALL", 5, 9}, {"P-DOOR", "DOOR", 1, 1}};
  const Look numbered = Look::of(materials, list, 2, true);
  // One entry for each material, in material order, so that a material's number can index it. A
  // material without a picture keeps an empty entry and does not shift the others.
  ASSERT_EQ(numbered.pictures.size(), 3u);
  EXPECT_EQ(numbered.pictures[0], (LookEntry{"P-WALL", 2}));
  EXPECT_EQ(numbered.pictures[1], (LookEntry{"P-DOOR", 1}));
  EXPECT_FALSE(numbered.pictures[2]);
  // The 3 palettes of P-WALL. P-WALL2 has 9 but is not the first picture named WALL, so they do
  // not count.
  EXPECT_EQ(numbered.passes, 3u);
  EXPECT_EQ(numbered.semi_blend, 2);
  // The passes belong to the numbered look alone; any other library is made once, whatever
  // palettes its pictures have.
  EXPECT_EQ(Look::of(materials, list, 1, false).passes, 1u);
  EXPECT_EQ(Look::of(materials, {{"P", "DOOR", 1, 1}}, 1, true).passes, 1u);
}

// ---- stacks ------------------------------------------------------------------------------

Face square(std::int64_t x, std::int64_t size, std::uint8_t layer = 0, std::int64_t z = 0) {
  // Faces are measured in 1/4096 of a file unit, so square(0, 4096) is one unit wide. The corners
  // are in strip order, like a quad's.
  return Face{{{x, 0, z}, {x + size, 0, z}, {x, size, z}, {x + size, size, z}}, layer};
}

// A level says how many faces lie under this one, among those that share its plane and overlap it.
// Level 0 is the lowest and is drawn first.
TEST(meshes, stacks_of_coplanar_faces) {
  EXPECT_TRUE(stacks({}).empty());
  // Identical faces: the higher index is drawn first and lies at level 0.
  EXPECT_EQ(stacks({square(0, 4096), square(0, 4096)}), (std::vector<std::uint8_t>{1, 0}));
  // Faces that only touch along an edge are not neighbours.
  EXPECT_EQ(stacks({square(0, 4096), square(4096, 4096)}), (std::vector<std::uint8_t>{0, 0}));
  // Overlapping faces in planes a unit apart are not coplanar.
  EXPECT_EQ(stacks({square(0, 4096), square(0, 4096, 0, 4096)}), (std::vector<std::uint8_t>{0, 0}));
  // A higher layer's draw key comes first: layer 3 (key 33) before layer 0.
  EXPECT_EQ(stacks({square(0, 4096, 3), square(0, 4096, 0)}), (std::vector<std::uint8_t>{0, 1}));
  // Three on one another.
  EXPECT_EQ(stacks({square(0, 4096), square(100, 4096), square(200, 4096)}), (std::vector<std::uint8_t>{2, 1, 0}));
  // A triangle in a line is dropped; its quad's other triangle still stacks.
  Face line{{{0, 0, 0}, {4096, 0, 0}, {8192, 0, 0}}, 0};
  EXPECT_EQ(stacks({line, square(0, 4096)}), (std::vector<std::uint8_t>{0, 0}));
  // Corners 0 and 1 are the same point, so the triangle 0 1 2 has no area, but 2 1 3 is a real one
  // inside the square. It keeps the face in the comparison, and being the lower index the face
  // lies on top.
  Face half_line{{{0, 0, 0}, {0, 0, 0}, {0, 4096, 0}, {4096, 4096, 0}}, 0};
  EXPECT_EQ(stacks({half_line, square(0, 4096)}), (std::vector<std::uint8_t>{1, 0}));
}

TEST(meshes, stacks_at_their_limits) {
  struct Case {
    const char* what;
    std::vector<Face> faces;
    std::vector<std::uint8_t> levels;
  };
  // Each triangle is shrunk about its middle. The first has its middle at x = 100 and reaches 100
  // + 200 * 0.99 = 298; the one from 297 has its middle at 397 and starts at 397 - 99 = 298, while
  // the one from 296 starts at 297 and overlaps. The bucket rows are pairs of planes 204 apart
  // that fall in different buckets, 818 / 819.2 being just under 1 and 1022 / 819.2 about 1.25, so
  // neighbouring buckets must be searched too.
  const std::vector<Case> cases = {
      // Shrunk to 0.99, these two meet exactly at x = 298: ranges that touch are apart.
      {"shrunk triangles that touch", {Face{{{0, 0, 0}, {300, 0, 0}, {0, 300, 0}}, 0}, Face{{{297, 0, 0}, {597, 0, 0}, {297, 300, 0}}, 0}}, {0, 0}},
      {"shrunk triangles that overlap", {Face{{{0, 0, 0}, {300, 0, 0}, {0, 300, 0}}, 0}, Face{{{296, 0, 0}, {596, 0, 0}, {296, 300, 0}}, 0}}, {1, 0}},
      // Planes 204 apart are one plane, 205 apart are not.
      {"planes 204 apart", {square(0, 4096, 0, 0), square(0, 4096, 0, 204)}, {1, 0}},
      {"planes 205 apart", {square(0, 4096, 0, 0), square(0, 4096, 0, 205)}, {0, 0}},
      // Across the depth buckets of 819.2: 818 and 1022 lie in buckets 0 and 1, 1638 and 1842 in 1 and 2.
      {"across the first bucket", {square(0, 4096, 0, 818), square(0, 4096, 0, 1022)}, {1, 0}},
      {"across the second bucket", {square(0, 4096, 0, 1638), square(0, 4096, 0, 1842)}, {1, 0}},
      // On a tie between x and y the normal's y decides its sign: the first
      // face's normal turns to (−1, 1, 0) and is no longer the second's.
      {"a tie between x and y", {Face{{{0, 0, 0}, {4096, 4096, 0}, {0, 0, 4096}}, 0}, Face{{{0, 0, 0}, {4095, 4096, 0}, {0, 0, 4096}}, 0}}, {0, 0}},
      // On a tie with z, z decides: (−1, 0, 1) stays, the second turns to (1, 0, −1).
      {"a tie between x and z", {Face{{{0, 0, 0}, {4096, 0, 4096}, {0, 4096, 0}}, 0}, Face{{{0, 0, 0}, {4095, 0, 4096}, {0, 4096, 0}}, 0}}, {0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(stacks(c.faces), c.levels) << c.what;
}

// ---- model meshes ------------------------------------------------------------------------

TEST(meshes, a_model_without_meshes_is_an_empty_mesh) {
  rec::Model m;
  m.name = "E";
  m.drawing = "shaded";
  rec::Models l = library_of({m});
  const Owners o = owners(l);
  const auto built = model_mesh(l, o, plain(l), 0, 0);
  EXPECT_TRUE(built.mesh.positions.empty());
  EXPECT_TRUE(built.mesh.parts.empty());
  // With no corners to measure, the bounds are six zeros and not the extremes that a search for
  // least and greatest would start from.
  EXPECT_EQ(built.mesh.bounds, (std::vector<float>(6, 0.0f)));
  EXPECT_TRUE(check_model(l, o, false, 0, built.mesh, built.sources));
}

TEST(meshes, a_quad_is_four_corners_and_two_triangles_in_one_part) {
  rec::Models l = library_of({model_of("A", SQUARE, {quad(0, 1, 2, 3)})});
  // Layer 3 becomes the 33 in the part's last field below; the default layer 0 gives 2 there, as
  // the message in the shape check shows.
  l.models[0].layer = 3;
  const Owners o = owners(l);
  const std::vector<game::records::pictures3d::Entry> pictures = {{"CHARA-A-WALL", "WALL", 4, 2}};
  const Look look = Look::of(l.materials, pictures, 1, false);
  // The last argument is the pass, and pass 2 makes the material ask for the picture's .p2 record.
  const auto built = model_mesh(l, o, look, 0, 2);
  const Mesh& m = built.mesh;
  EXPECT_EQ(m.positions, (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}));
  // The second triangle begins at corner 2 so that both wind the same way round; 1 2 3 would face
  // the other way.
  EXPECT_EQ(m.indices, (std::vector<std::uint32_t>{0, 1, 2, 2, 1, 3}));
  ASSERT_EQ(m.parts.size(), 1u);
  EXPECT_EQ(m.parts[0], (engine::assets::MeshPart{0, 0, 6, 0, 33}));
  ASSERT_EQ(m.materials.size(), 1u);
  EXPECT_EQ(m.materials[0].picture, "pictures3d/CHARA-A-WALL.p2");
  EXPECT_TRUE(m.materials[0].dither);
  EXPECT_FALSE(m.materials[0].flat);
  EXPECT_EQ(m.places, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
  // A primitive without colours of its own gets 128 in all four channels of each of the 4 corners.
  EXPECT_EQ(m.colours, std::vector<std::uint8_t>(16, 128));
  EXPECT_EQ(m.bounds, (std::vector<float>{0, 0, 0, 1, 1, 0}));
  // The face's normal: (p2 - p1) x (p3 - p0) points along -z here.
  EXPECT_EQ(std::vector<float>(m.normals.begin(), m.normals.begin() + 3), (std::vector<float>{0, 0, -1}));
  EXPECT_TRUE(m.stacks.empty());
  // Sources run in the order of the triangles in the index list. The last number tells the two
  // halves of a quad apart.
  EXPECT_EQ(built.sources, (std::vector<ModelSource>{{0, 0, 0}, {0, 0, 1}}));
  EXPECT_TRUE(check_model(l, o, false, 0, m, built.sources));
}

TEST(meshes, equal_materials_share_one_part_across_meshes) {
  rec::Model m = model_of("A", SQUARE, {tri(0, 1, 2)});
  // The copy uses the same corner numbers and the same material, so its triangle joins the first
  // one's part: 2 triangles, 6 indices. The primitive added next has material 1 and needs a part
  // of its own.
  m.meshes.push_back(m.meshes[0]);
  m.meshes[1].primitives.push_back(tri(1, 2, 3, 1));
  m.meshes[1].primitives.back().colours = 3;
  rec::Models l = library_of({m});
  const Owners o = owners(l);
  const auto built = model_mesh(l, o, plain(l), 0, 0);
  EXPECT_EQ(built.mesh.materials.size(), 2u);
  ASSERT_EQ(built.mesh.parts.size(), 2u);
  EXPECT_EQ(built.mesh.parts[0].count, 6u);
  EXPECT_EQ(built.mesh.parts[1].count, 3u);
  EXPECT_EQ(built.sources, (std::vector<ModelSource>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}));
  EXPECT_TRUE(check_model(l, o, false, 0, built.mesh, built.sources));
}

TEST(meshes, flat_models_draw_by_their_flat_mode) {
  struct Row {
    std::uint8_t mode;
    std::uint8_t colour, blend;
    float ordered_at;
  };
  // The flat mode sets colour, blend and order by itself. The plain look has blend 1, yet modes 1
  // and 3 come out with 5, so the look is not asked. The fourth channel stays 128 in each mode,
  // and mode 1 alone has an ordering distance.
  for (const Row& r : std::vector<Row>{{1, 56, 5, 20}, {2, 128, 1, 0}, {3, 56, 5, 0}}) {
    rec::Models l = library_of({model_of("A", SQUARE, {tri(0, 1, 2)})});
    l.models[0].drawing = "flat";
    l.models[0].flat_mode = r.mode;
    const Owners o = owners(l);
    const auto built = model_mesh(l, o, plain(l), 0, 0);
    EXPECT_EQ(built.mesh.colours, (std::vector<std::uint8_t>{r.colour, r.colour, r.colour, 128, r.colour, r.colour, r.colour, 128,
                                                             r.colour, r.colour, r.colour, 128}));
    ASSERT_EQ(built.mesh.materials.size(), 1u);
    EXPECT_EQ(built.mesh.materials[0].blend, r.blend);
    EXPECT_EQ(built.mesh.materials[0].ordered_at, r.ordered_at);
    EXPECT_TRUE(built.mesh.materials[0].see_through);
    EXPECT_TRUE(built.mesh.materials[0].flat);
  }
  // Semi-transparent primitives of other models take the look's blend.
  rec::Models l = library_of({model_of("A", SQUARE, {tri(0, 1, 2)})});
  l.models[0].meshes[0].primitives[0].semi = true;
  const Owners o = owners(l);
  const auto built = model_mesh(l, o, Look::of(l.materials, {}, 2, false), 0, 0);
  EXPECT_EQ(built.mesh.materials[0].blend, 2);
  EXPECT_TRUE(built.mesh.materials[0].see_through);
}

TEST(meshes, a_line_face_without_normals_points_up) {
  rec::Models l = library_of({model_of("A", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {tri(0, 1, 2)})});
  const Owners o = owners(l);
  const auto built = model_mesh(l, o, plain(l), 0, 0);
  // The three corners lie on a line, so the cross product is zero and gives no direction. The
  // fallback is (0, -1, 0), which is up because y grows downwards, and it avoids dividing by a
  // zero length.
  EXPECT_EQ(built.mesh.normals, (std::vector<float>{0, -1, 0, 0, -1, 0, 0, -1, 0}));
}

// ---- room meshes -------------------------------------------------------------------------

struct Room {
  rec::Models own_models;
  Owners own_owners;
  Look own_look;
  rec::Models map_models;
  Owners map_owners;
  Look map_look;
  ch::Chunk chunk;
  // Holds the addresses of this Room's members, so it is good only while the Room stays where it
  // is. The library is the one inside the chunk.
  LibraryRef own() const { return {&chunk.library, &own_owners, &own_look}; }
  LibraryRef map() const { return {&map_models, &map_owners, &map_look}; }
};

// The rotation is a 3 by 3 matrix, row by row, in which 4096 stands for 1; the default leaves the
// model unturned. The position is in whole file units.
ch::Instance at(std::uint32_t model, std::array<std::int32_t, 3> position,
                std::array<std::int16_t, 9> rotation = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096}) {
  ch::Instance in;
  in.model = model;
  in.position = position;
  in.rotation = rotation;
  return in;
}

Room room() {
  Room r;
  // The corner at x = 3 has no other coordinate, which makes the effect of a move or a turn easy
  // to read from a single value.
  r.chunk.library = library_of({model_of("BOX", {{3, 0, 0}, {3, 256, 0}, {3, 0, 256}}, {tri(0, 1, 2)})});
  r.own_owners = owners(r.chunk.library);
  r.own_look = plain(r.chunk.library);
  r.map_models = library_of({model_of("TREE", SQUARE, {quad(0, 1, 2, 3)})});
  r.map_owners = owners(r.map_models);
  r.map_look = plain(r.map_models);
  // An instance names a model by its index here. The flag says which library to search: false for
  // the chunk's own, true for the map's.
  r.chunk.models = {{"BOX", false}, {"TREE", true}};
  ch::Group g0, g1;
  // Group 0 has BOX's 1 triangle and TREE's 2, and group 1 has the turned BOX, so the room makes 4
  // triangles: 9 indices in the first part and 3 in the second.
  g0.instances = {at(0, {1, 0, 0}), at(1, {0, 0, 0})};
  g1.instances = {at(0, {0, 0, 0}, {0, 4096, 0, -4096, 0, 0, 0, 0, 4096})};
  r.chunk.groups = {g0, g1};
  return r;
}

TEST(meshes, a_room_places_its_instances_group_by_group) {
  Room r = room();
  // Kept in a variable because the map library is passed by pointer; a null pointer means that the
  // room has no map library.
  const LibraryRef map = r.map();
  const auto built = room_mesh(r.chunk, r.own(), &map);
  EXPECT_TRUE(built.left_out.empty());
  const Mesh& m = built.mesh;
  // Corner x = 3 at position x = 1: 3 + 4096 * ... = 16384 / 2^20.
  EXPECT_EQ(m.positions[0], 16384.0f / 1048576.0f);
  EXPECT_EQ(m.positions[0], 0.015625f);
  ASSERT_EQ(m.parts.size(), 2u);
  EXPECT_EQ(m.parts[0].group, 0);
  EXPECT_EQ(m.parts[1].group, 1);
  EXPECT_EQ(m.parts[0].count, 9u);
  // A room has no skeleton, so each corner has bone 0.
  EXPECT_EQ(m.bones, std::vector<std::uint16_t>(m.bones.size(), 0));
  EXPECT_EQ(built.sources.front(), (RoomSource{0, 0, 0, 0, 0}));
  EXPECT_EQ(built.sources.back(), (RoomSource{1, 0, 0, 0, 0}));
  EXPECT_TRUE(check_room(r.chunk, r.own(), &map, m, built.sources)) << check_room(r.chunk, r.own(), &map, m, built.sources).error();
  // The turned instance: (3, 0, 0) turned a quarter is (0, -3, 0).
  const std::size_t v = m.indices[m.parts[1].first];
  EXPECT_EQ(m.positions[3 * v + 1], -3.0f / 256);
}

TEST(meshes, a_room_turns_a_corner_normal_and_keeps_its_length) {
  // The corner normal (0, 64, 0) is (0, −0.5, 0); a quarter turn about z,
  // plain or at twice the size, gives (−0.5, 0, 0) for all three corners.
  for (std::int16_t scale : {4096, 8192}) {
    Room r = room();
    r.chunk.library.models[0].meshes[0].normals = {{0, 64, 0, 3}};
    // The normals have changed since room() worked out the owners, so they have to be worked out
    // again before the mesh is built.
    r.own_owners = owners(r.chunk.library);
    ch::Group g;
    g.instances = {at(0, {0, 0, 0}, {0, scale, 0, static_cast<std::int16_t>(-scale), 0, 0, 0, 0, scale})};
    r.chunk.groups = {g};
    const LibraryRef map = r.map();
    const auto built = room_mesh(r.chunk, r.own(), &map);
    // Three corners of three numbers each. The scale must not reach the normal: at 8192 the matrix
    // alone would give -1 and not -0.5, and scaling to length 1 would lose the half that was
    // stored.
    ASSERT_EQ(built.mesh.normals.size(), 9u) << scale;
    for (std::size_t c = 0; c < 3; ++c) {
      EXPECT_EQ(std::vector<float>(built.mesh.normals.begin() + 3 * c, built.mesh.normals.begin() + 3 * c + 3),
                (std::vector<float>{-0.5f, 0, 0}))
          << scale << " corner " << c;
    }
  }
}

TEST(meshes, instances_without_their_model_are_left_out_and_listed) {
  Room r = room();
  // The chunk lists two models, 0 and 1, so use 2 has no name to report and is listed by its
  // number.
  r.chunk.groups[0].instances.push_back(at(2, {0, 0, 0}));
  const auto built = room_mesh(r.chunk, r.own(), nullptr);
  EXPECT_EQ(built.left_out, (std::vector<std::string>{"TREE", "model use 2"}));
  EXPECT_TRUE(check_room(r.chunk, r.own(), nullptr, built.mesh, built.sources));
  r.chunk.models[0].name = "GONE";
  const auto gone = room_mesh(r.chunk, r.own(), nullptr);
  // Names come in the order of the instances, group by group, and with repeats: BOX is used once
  // in each group, so GONE is listed first and last.
  EXPECT_EQ(gone.left_out, (std::vector<std::string>{"GONE", "TREE", "model use 2", "GONE"}));
  EXPECT_TRUE(gone.mesh.indices.empty());
}

// ---- skeletons ---------------------------------------------------------------------------

game::records::anims::Anim three_bones() {
  // Three bones that between them take each way to a rest pose: values from the keyframe, the
  // special rotation index, and a translation index outside the table. The counts give 2 rotations
  // of 9 bytes and 1 translation of 3.
  game::records::anims::Anim a;
  a.bone_count = 3;
  a.rotated_bones = 2;
  a.translated_bones = 1;
  a.scale_log2 = 2;
  game::records::anims::Bone b;
  // The byte 0x80 is the mark for no parent and comes out as -1; other values, such as 0x7F in the
  // next bone, are kept as they are.
  b.parent = static_cast<std::int8_t>(0x80);
  b.rotation = 1;
  b.translation = 0;
  b.initial_translation = {1, 2, 3};
  a.bones.push_back(b);
  b.parent = 0x7F;
  // The field is a signed byte, so 200 is stored as -56 and must be read back as unsigned to be
  // recognised.
  b.rotation = static_cast<std::int8_t>(200);
  b.translation = 5;
  a.bones.push_back(b);
  b.parent = 0;
  b.rotation = 0;
  b.translation = static_cast<std::int8_t>(-1);
  a.bones.push_back(b);
  game::records::anims::Keyframe k;
  // Signed bytes shifted left by scale_log2 = 2: 0xFF is -1 and becomes -4 units, 0x01 becomes 4
  // units.
  k.translations = {0xFF, 0x01, 0x00};
  // Signed bytes divided by 128. Entry 0 has 128 on its diagonal, which reads as -1; entry 1 has
  // 64 for 0.5 and 0xC0 for -0.5.
  k.rotations = {128, 0, 0, 0, 128, 0, 0, 0, 128, 64, 0, 0, 0, 0, 0xC0, 0, 0, 0};
  a.keyframes = {k};
  return a;
}

TEST(meshes, a_skeleton_takes_its_rest_from_the_first_keyframe) {
  auto s = skeleton(three_bones());
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->parents, (std::vector<std::int16_t>{-1, 127, 0}));
  // 12 numbers for each bone, the 9 of the rotation and then the 3 of the translation, so bone 1
  // starts at 12 and bone 2 at 24.
  ASSERT_EQ(s->rest.size(), 36u);
  EXPECT_EQ(std::vector<float>(s->rest.begin(), s->rest.begin() + 12),
            (std::vector<float>{0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, -4.0f / 256, 4.0f / 256, 0}));
  // Rotation index 200 is the identity; translation 5 is past the translated bones.
  EXPECT_EQ(std::vector<float>(s->rest.begin() + 12, s->rest.begin() + 24),
            (std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1, 4.0f / 256, 8.0f / 256, 12.0f / 256}));
  EXPECT_EQ(s->rest[24], -1.0f);

  // Without a keyframe each bone falls back to the identity and its initial translation, which is
  // shifted too: (1, 2, 3) becomes 4, 8 and 12 units.
  auto bare = three_bones();
  bare.keyframes.clear();
  s = skeleton(bare);
  ASSERT_TRUE(s);
  EXPECT_EQ(std::vector<float>(s->rest.begin(), s->rest.begin() + 12),
            (std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1, 4.0f / 256, 8.0f / 256, 12.0f / 256}));
}

TEST(meshes, a_rotation_index_of_200_is_the_identity_even_with_a_large_table) {
  auto a = three_bones();
  a.rotated_bones = 255;
  a.keyframes[0].rotations.resize(9 * 255, 64);  // entry 200 exists and is not the identity
  auto s = skeleton(a);
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(std::vector<float>(s->rest.begin() + 12, s->rest.begin() + 21),
            (std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
}

TEST(meshes, a_skeleton_takes_large_shifts_as_numbers) {
  // A shifted translation is a number, not a 32-bit word: nothing it gives
  // is refused, however far it is shifted.
  struct Case {
    std::uint8_t scale_log2;
    std::uint8_t x, y;
    float want_x, want_y;
  };
  // The result is the signed byte times 2 to the shift, over 256. For the first row that is 127 *
  // 2^25 / 2^8 = 127 * 2^17, and 0x81 is -127. In the last row 56 keeps its low five bits, 24,
  // which gives 2^16 = 65536.
  const Case cases[] = {
      {25, 127, 0x81, 127.0f * (1 << 17), -127.0f * (1 << 17)},
      {31, 1, 0xFF, 8388608.0f, -8388608.0f},
      {24 + 32, 1, 0xFF, 65536.0f, -65536.0f},  // only the low five bits count
  };
  for (const auto& c : cases) {
    auto a = three_bones();
    a.scale_log2 = c.scale_log2;
    a.keyframes[0].translations = {c.x, c.y, 0};
    auto s = skeleton(a);
    ASSERT_TRUE(s) << int{c.scale_log2} << ": " << s.error();
    EXPECT_EQ(s->rest[9], c.want_x) << int{c.scale_log2};
    EXPECT_EQ(s->rest[10], c.want_y) << int{c.scale_log2};
  }
}

TEST(meshes, a_skeleton_refuses_what_would_read_past_its_tables) {
  auto a = three_bones();
  // Rotation 1 takes bytes 9 to 17, so 17 bytes are one too few. An index past the counted
  // translations falls back to the initial one, but an index inside the count whose bytes are
  // absent is refused.
  a.keyframes[0].rotations.resize(17);
  auto s = skeleton(a);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(), "bone 0: rotation 1 lies past its first keyframe's 17 rotation bytes");
  a = three_bones();
  a.keyframes[0].translations.clear();
  s = skeleton(a);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(), "bone 0: translation 0 lies past its first keyframe's 0 translation bytes");
  a = three_bones();
  a.bones.pop_back();
  s = skeleton(a);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(), "2 bones listed, its count 3");
}

// ---- checks ------------------------------------------------------------------------------

TEST(meshes, the_shape_check) {
  EXPECT_TRUE(check_shape(Mesh{}));
  rec::Models l = library_of({model_of("A", SQUARE, {quad(0, 1, 2, 3)})});
  const Owners o = owners(l);
  Mesh m = model_mesh(l, o, plain(l), 0, 0).mesh;
  ASSERT_TRUE(check_shape(m));
  Mesh bad = m;
  bad.colours.pop_back();
  EXPECT_EQ(check_shape(bad).error(), "its corner lists are not one entry a corner");
  bad = m;
  // The quad's part has 6 indices. 4 is no multiple of 3, so it cannot be whole triangles.
  bad.parts[0].count = 4;
  EXPECT_EQ(check_shape(bad).error(),
            "its part MeshPart { material: 0, first: 0, count: 4, group: 0, behind: 2 } is not the next run of whole triangles with a material");
  bad = m;
  // The mesh has one material, number 0, so 1 names none.
  bad.parts[0].material = 1;
  EXPECT_FALSE(check_shape(bad));
  bad = m;
  // Four corners are numbered 0 to 3, so 4 is the first number out of range. The extra index
  // further down is a valid corner but lies in no part, and gives the same message.
  bad.indices[4] = 4;
  EXPECT_EQ(check_shape(bad).error(), "its parts do not cover its indices, or an index names no corner");
  bad = m;
  bad.indices.push_back(0);
  EXPECT_EQ(check_shape(bad).error(), "its parts do not cover its indices, or an index names no corner");
}

TEST(meshes, every_model_check_gives_its_message) {
  // The name starts with 07 and the look is numbered, so the right bone is 7. check_model has to
  // be told the same through its third argument, or it would expect bone 0.
  rec::Models l = library_of({model_of("07A", SQUARE, {quad(0, 1, 2, 3)})});
  const Owners o = owners(l);
  const auto built = model_mesh(l, o, Look::of(l.materials, {}, 1, true), 0, 0);
  ASSERT_TRUE(check_model(l, o, true, 0, built.mesh, built.sources));
  struct Case {
    std::string what;
    std::function<void(Mesh&, std::vector<ModelSource>&)> patch;
    std::string message;
  };
  // Each patch breaks one thing in an otherwise correct mesh. positions[3] is the x of corner 1,
  // 256 units, so adding 1/256 m gives the 257 in the message. The row with two faults fixes the
  // order of the checks as well.
  const std::vector<Case> cases = {
      {"one triangle too few", [](Mesh& m, std::vector<ModelSource>& s) {
         // Indices, part and sources are shortened together so that they still agree with each
         // other and the missing triangle is the one thing left to report.
         m.indices.resize(3);
         m.parts[0].count = 3;
         s.pop_back();
       }, "1 triangles, the file's primitives make 2"},
      // The message gives the mesh's triangles, whichever list is short.
      {"sources one short", [](Mesh&, std::vector<ModelSource>& s) { s.pop_back(); }, "2 triangles, the file's primitives make 2"},
      {"repeated source", [](Mesh&, std::vector<ModelSource>& s) { s[1].quad = 0; },
       "triangle ModelSource { mesh: 0, primitive: 0, quad: 0 } twice"},
      {"quad index 2", [](Mesh&, std::vector<ModelSource>& s) { s[1].quad = 2; },
       "no triangle ModelSource { mesh: 0, primitive: 0, quad: 2 }"},
      {"position off by a unit", [](Mesh& m, std::vector<ModelSource>&) { m.positions[3] += 1.0f / 256; },
       "corner 1 axis 0: 257 units, the file's 256"},
      {"position not whole", [](Mesh& m, std::vector<ModelSource>&) { m.positions[4] = 0.5f / 256; },
       "a corner 0.001953125 m is not a whole number of units"},
      {"texel place not whole", [](Mesh& m, std::vector<ModelSource>&) { m.places[1] = 0.5f; }, "a texel place 0.5 is not a whole texel"},
      {"texel place differs", [](Mesh& m, std::vector<ModelSource>&) { m.places[2] = 9; }, "corner 1's texel place 0: 9, the file's 3"},
      {"bone differs", [](Mesh& m, std::vector<ModelSource>&) { m.bones[2] = 1; }, "corner 2's bone 1, its part's 7"},
      {"texel place and bone both differ: the texel place first", [](Mesh& m, std::vector<ModelSource>&) {
         m.places[4] = 9;
         m.bones[2] = 1;
       }, "corner 2's texel place 0: 9, the file's 5"},
  };
  for (const Case& c : cases) {
    // Fresh copies for each case, so that one patch does not carry over into the next.
    Mesh m = built.mesh;
    std::vector<ModelSource> s = built.sources;
    c.patch(m, s);
    auto status = check_model(l, o, true, 0, m, s);
    ASSERT_FALSE(status) << c.what;
    EXPECT_EQ(status.error(), c.message) << c.what;
  }
}

TEST(meshes, a_source_naming_a_primitive_without_owners_is_a_corner_no_part_wrote) {
  // The square gives the numbers 0 to 3, so tri(5, 6, 7) has no owners and makes no triangle,
  // which leaves one source. Pointing that source at the second primitive claims a triangle the
  // builder could not have made.
  rec::Models l = library_of({model_of("A", SQUARE, {tri(0, 1, 2), tri(5, 6, 7)})});
  const Owners o = owners(l);
  auto built = model_mesh(l, o, plain(l), 0, 0);
  ASSERT_EQ(built.sources.size(), 1u);
  ASSERT_TRUE(check_model(l, o, false, 0, built.mesh, built.sources));
  built.sources[0].primitive = 1;
  auto status = check_model(l, o, false, 0, built.mesh, built.sources);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "a corner no part wrote");
}

TEST(meshes, every_room_check_gives_its_message) {
  Room r = room();
  const LibraryRef map = r.map();
  const auto built = room_mesh(r.chunk, r.own(), &map);
  ASSERT_TRUE(check_room(r.chunk, r.own(), &map, built.mesh, built.sources));
  struct Case {
    std::string what;
    std::function<void(Mesh&, std::vector<RoomSource>&)> patch;
    std::string message;
  };
  // The first triangle is BOX in group 0, moved to x = 4 units. A source is checked against the
  // group of the part its triangle lies in, and group 0 has two instances, so instance 5 does not
  // exist. nextafter moves the position by the smallest step a float has, which is already
  // refused: room positions must be the nearest float, not merely close.
  const std::vector<Case> cases = {
      // The message gives the mesh's triangles, whichever list is short.
      {"sources one short", [](Mesh&, std::vector<RoomSource>& s) { s.pop_back(); }, "4 triangles, its instances' primitives make 4"},
      {"repeated source", [](Mesh&, std::vector<RoomSource>& s) { s[1] = s[0]; },
       "triangle RoomSource { group: 0, instance: 0, mesh: 0, primitive: 0, quad: 0 } twice"},
      {"source in another group's part", [](Mesh&, std::vector<RoomSource>& s) { s[0].group = 1; },
       "triangle RoomSource { group: 1, instance: 0, mesh: 0, primitive: 0, quad: 0 } in group 0's part"},
      {"source of a left-out instance", [](Mesh&, std::vector<RoomSource>& s) { s[0].instance = 5; }, "a triangle of a left-out instance"},
      {"no such triangle", [](Mesh&, std::vector<RoomSource>& s) { s[0].quad = 1; },
       "no triangle RoomSource { group: 0, instance: 0, mesh: 0, primitive: 0, quad: 1 }"},
      {"not the nearest float", [](Mesh& m, std::vector<RoomSource>&) { m.positions[0] = std::nextafter(m.positions[0], 1.0f); },
       "corner 0 axis 0: 0.015625002 m, not the nearest f32 to 16384 / 4096 units"},
      {"texel place", [](Mesh& m, std::vector<RoomSource>&) { m.places[0] = 2; }, "corner 0's texel place 0: 2, the file's 1"},
  };
  for (const Case& c : cases) {
    Mesh m = built.mesh;
    std::vector<RoomSource> s = built.sources;
    c.patch(m, s);
    auto status = check_room(r.chunk, r.own(), &map, m, s);
    ASSERT_FALSE(status) << c.what;
    EXPECT_EQ(status.error(), c.message) << c.what;
  }
}

TEST(meshes, room_positions_past_a_float_s_reach_fail_their_checks) {
  struct Row {
    std::int32_t x;
    std::int16_t turn;
    std::string message;
  };
  // A float holds each whole number up to 2^24 = 16777216. In the first row corner 0 is at
  // 16777218, which is even and fits, but corner 1 at 16777217 does not. In the second the
  // half-size turn puts corner 0 at 33554434.5, where floats are 4 apart and the nearest is
  // 33554436. In the third, 1000.5 is held exactly and passes.
  const std::vector<Row> rows = {
      {16777217, 4096, "room check: corner 1 axis 0: 16777216 units, exactly 16777217 in the files"},
      {33554434, 2048, "room check: corner 0 axis 0: 33554436 units, the game's whole number 33554434"},
      {1000, 2048, ""},
  };
  for (const Row& row : rows) {
    Room r;
    r.chunk.library = library_of({model_of("BOX", {{1, 0, 0}, {0, 256, 0}, {0, 0, 256}}, {tri(0, 1, 2)})});
    r.own_owners = owners(r.chunk.library);
    r.own_look = plain(r.chunk.library);
    r.chunk.models = {{"BOX", false}};
    ch::Group g;
    g.instances = {at(0, {row.x, 0, 0}, {row.turn, 0, 0, 0, 4096, 0, 0, 0, 4096})};
    r.chunk.groups = {g};
    const auto built = room_mesh(r.chunk, r.own(), nullptr);
    auto status = check_room(r.chunk, r.own(), nullptr, built.mesh, built.sources);
    // An empty message marks a row that has to pass; the others must fail with exactly their text,
    // to which the prefix is added here.
    if (row.message.empty()) {
      EXPECT_TRUE(status) << status.error();
    } else {
      ASSERT_FALSE(status);
      EXPECT_EQ("room check: " + status.error(), row.message);
    }
  }
}

}  // namespace
}  // namespace convert::meshes
