#include "engine/gpu/src/renderer/gather.hpp"

#include "engine/gpu/src/renderer/ask.hpp"

// Every allocation of this test program is counted, so that a test can see
// that a warm gathering makes none.
#include "engine/core/tests/counted_allocations.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace engine_gpu_renderer_gather_test {
namespace {

using namespace gpu::renderer;
using engine::scene::Blend;
using engine::scene::Camera;
using engine::scene::Vec3;

Cmd blended(Blend blend, float depth, float ordered_at = 0, std::uint32_t record = 0) {
  Cmd cmd;
  cmd.blend = static_cast<std::uint8_t>(blend);
  cmd.depth = depth;
  cmd.ordered_at = ordered_at;
  cmd.record = record;
  return cmd;
}

// Each command as its blend letter and program, e.g. "A0 A6".
std::string shape(const std::vector<Cmd>& list) {
  std::string out;
  for (const auto& c : list) {
    if (!out.empty()) out += ' ';
    out += "OASVQH"[c.blend];
    out += std::to_string(c.program);
  }
  return out;
}

TEST(Gather, HoldsFollowEachRun) {
  struct Row {
    std::vector<Blend> blends;
    std::string want;
  };
  const Row rows[] = {
      {{Blend::Add}, "A0 A6"},
      {{Blend::Add, Blend::Average, Blend::Add}, "A0 A6 V0 A0 A6"},
      {{Blend::Add, Blend::AddQuarter}, "A0 Q0 A6 Q6"},
      {{Blend::Subtract, Blend::SubtractHeld}, "S0 H0 S5 H5"},
      {{Blend::Add, Blend::Subtract}, "A0 A6 S0 S5"},
      {{Blend::Average}, "V0"},
      {{}, ""},
  };
  for (const auto& r : rows) {
    Scratch scratch;
    for (auto b : r.blends) scratch.blended.push_back(blended(b, 1));
    finish_lists(scratch);
    EXPECT_EQ(shape(scratch.blended), r.want);
    EXPECT_EQ(scratch.any_blended, !r.want.empty());
  }
}

TEST(Gather, BlendedListFarthestFirstEqualKeysInOrder) {
  Scratch scratch;
  scratch.blended = {blended(Blend::Average, 2, 0, 0), blended(Blend::Average, 50, 3.0f, 1),
                     blended(Blend::Average, 10, 0, 2), blended(Blend::Average, 2, 0, 3),
                     blended(Blend::Average, 0.5f, 2.0f, 4)};
  finish_lists(scratch);
  std::vector<std::uint32_t> order;
  for (const auto& c : scratch.blended) order.push_back(c.record);
  // 10, then the fixed place 3.0, then the two at 2 as gathered (the fixed 2.0 after them).
  EXPECT_EQ(order, (std::vector<std::uint32_t>{2, 1, 0, 3, 4}));
}

TEST(Gather, MarksForLaterReaders) {
  Scratch scratch;
  Cmd reader = blended(Blend::Add, 5);
  reader.marks = 2;
  Cmd white = blended(Blend::Average, 4);
  white.source = 2;
  Cmd finer = blended(Blend::Average, 3);
  finer.source = 1;
  scratch.blended = {reader, white, finer, blended(Blend::Average, 6)};
  finish_lists(scratch);
  ASSERT_EQ(scratch.blended.size(), 5u);
  EXPECT_EQ(scratch.blended[0].marks, 1);  // depth 6
  EXPECT_EQ(scratch.blended[1].marks, 2);  // the reader
  EXPECT_EQ(scratch.blended[2].marks, 0);  // its hold
  EXPECT_EQ(scratch.blended[2].program, PROGRAM_HOLD_WHITE);
  EXPECT_EQ(scratch.blended[3].marks, 0);  // "white"
  EXPECT_EQ(scratch.blended[4].marks, 1);  // finer picture
  // Without a reader nothing is marked.
  Scratch plain;
  plain.blended = {blended(Blend::Average, 6)};
  finish_lists(plain);
  EXPECT_EQ(plain.blended[0].marks, 0);
}

TEST(Gather, AreaLayersThatAddNothing) {
  struct Row {
    Vec4 colour;
    std::uint32_t rule, lit;
    std::uint8_t area;
    std::uint8_t want;
  };
  const Row rows[] = {
      {{0, 0, 0, 0.5f}, 0, LIT_AS_HANDED, 1, 1}, {{0, 0, 0, 0.5f}, 0, LIT_FLAT, 1, 1},
      {{0, 0, 0, 0.5f}, TEXELS_FOG_WRITE, LIT_FLAT, 1, 0}, {{0, 0, 0.01f, 0.5f}, 0, LIT_FLAT, 1, 0},
      {{0, 0, 0, 0.5f}, 0, LIT_ITEM, 1, 0}, {{0, 0, 0, 0.5f}, 0, LIT_FLAT, 0, 0},
  };
  for (const auto& r : rows) {
    Scratch scratch;
    const std::uint32_t record = scratch.record({}, r.colour, {}, {0, r.rule, 0, r.lit}, {});
    Cmd cmd;
    cmd.record = record;
    cmd.area_layer = r.area;
    scratch.opaque.push_back(cmd);
    cmd.blend = static_cast<std::uint8_t>(Blend::Average);
    scratch.blended.push_back(cmd);
    finish_lists(scratch);
    EXPECT_EQ(scratch.opaque[0].adds_nothing, r.want) << r.rule << " " << r.lit;
    EXPECT_EQ(scratch.blended[0].adds_nothing, r.want);
  }
}

TEST(Gather, OpaqueListSortedOnlyForDrawsInOrder) {
  Scratch scratch;
  for (std::uint32_t i = 0; i < 5; ++i) {
    Cmd cmd;
    cmd.record = i;
    cmd.in_order = (i == 1 || i == 3) ? 1 : 0;
    scratch.opaque.push_back(cmd);
  }
  Scratch off = scratch;
  for (auto& c : off.opaque) c.in_order = 0;
  std::swap(off.opaque[0], off.opaque[4]);
  const auto before = off.opaque;
  sort_opaque_in_order(off);
  EXPECT_EQ(off.opaque, before);
  sort_opaque_in_order(scratch);
  std::vector<std::uint32_t> order;
  for (const auto& c : scratch.opaque) order.push_back(c.record);
  EXPECT_EQ(order, (std::vector<std::uint32_t>{0, 2, 4, 1, 3}));
}

Camera camera_of(float w, float h) {
  Camera camera;
  camera.projection = 256;
  camera.screen_width = w;
  camera.screen_height = h;
  return camera;
}

Vec3 add_of(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

void expect_vec(const Vec3& got, const Vec3& want, const char* what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << what << " " << i;
}

TEST(Gather, SpriteQuadsFaceTheCamera) {
  engine::scene::Item item;
  engine::scene::Sprite sprite;
  sprite.centre = {0, 0, 5};
  sprite.width = 2;
  sprite.height = 1;
  item.shape = sprite;
  Quad quad = quad_of(item, camera_of(320, 240));
  expect_vec(quad.corners[0], {-1, -0.5f, 5}, "top left");
  expect_vec(quad.corners[1], {1, -0.5f, 5}, "top right");
  expect_vec(quad.corners[2], {-1, 0.5f, 5}, "bottom left");
  expect_vec(quad.corners[3], {1, 0.5f, 5}, "bottom right");
  ASSERT_TRUE(quad.facing);
  expect_vec(*quad.facing, {0, 0, -1}, "facing");
  EXPECT_EQ(quad.colours[2], (std::array<std::uint8_t, 4>{128, 128, 128, 128}));
  // Turned a quarter about the view axis at 320 × 224: the edges take B.
  Camera turned = camera_of(320, 224);
  turned.turn = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  const float b = 3822.0f / 4096.0f;
  quad = quad_of(item, turned);
  expect_vec(quad.corners[1], add_of(quad.corners[0], {0, 2 / b, 0}), "right edge");
  expect_vec(quad.corners[2], add_of(quad.corners[0], {-b, 0, 0}), "down edge");
  // Placed from its top-left corner, and a look's size for both sides.
  sprite.from_top_left = true;
  item.shape = sprite;
  quad = quad_of(item, camera_of(320, 240), 3.0f);
  expect_vec(quad.corners[0], {0, 0, 5}, "from top left");
  expect_vec(quad.corners[3], {3, 3, 5}, "sized");
  // A camera without a screen counts B as 1.
  quad = quad_of(item, camera_of(0, 0));
  expect_vec(quad.corners[3], {2, 1, 5}, "no screen");
}

TEST(Gather, StreaksDecalsAndShapes) {
  engine::scene::Item item;
  engine::scene::Streak streak;
  streak.near_end = {0, 0, 5};
  streak.far_end = {2, 0, 5};
  streak.width = 1;
  streak.colours = {engine::scene::Rgb{10, 20, 30}, engine::scene::Rgb{40, 50, 60}};
  item.shape = streak;
  Quad quad = quad_of(item, camera_of(320, 240));
  expect_vec(quad.corners[0], {0, 0.5f, 5}, "a - across");
  expect_vec(quad.corners[3], {2, -0.5f, 5}, "b + across");
  EXPECT_EQ(quad.colours[1], (std::array<std::uint8_t, 4>{10, 20, 30, 128}));
  EXPECT_EQ(quad.colours[2], (std::array<std::uint8_t, 4>{40, 50, 60, 128}));
  // Along the view: across is the camera's right axis.
  streak.far_end = {0, 0, 9};
  item.shape = streak;
  quad = quad_of(item, camera_of(320, 240));
  expect_vec(quad.corners[0], {-0.5f, 0, 5}, "along the view");
  engine::scene::Decal decal;
  decal.corners = {Vec3{0, 0, 0}, Vec3{2, 0, 0}, Vec3{0, 3, 0}, Vec3{2, 3, 0}};
  item.shape = decal;
  quad = quad_of(item, camera_of(320, 240));
  ASSERT_TRUE(quad.facing);
  expect_vec(*quad.facing, {0, 0, 1}, "decal");
  engine::scene::Shaded shaded;
  shaded.colours[3] = {1, 2, 3};
  item.shape = shaded;  // every corner at one place: no plane
  quad = quad_of(item, camera_of(320, 240));
  EXPECT_FALSE(quad.facing);
  EXPECT_EQ(quad.colours[3], (std::array<std::uint8_t, 4>{1, 2, 3, 128}));
}

TEST(Gather, LooksByDistance) {
  engine::scene::Item item;
  EXPECT_EQ(look_at(item, 5), nullptr);
  engine::scene::Look near, far;
  near.distance = 10;
  far.distance = 20;
  item.looks = {near, far};
  EXPECT_EQ(look_at(item, 5), &item.looks[0]);
  EXPECT_EQ(look_at(item, 10), &item.looks[1]);
  EXPECT_EQ(look_at(item, 15), &item.looks[1]);
  EXPECT_EQ(look_at(item, 25), &item.looks[1]);
}

TEST(Gather, CharacterFog) {
  const auto rows = gpu::camera::world_to_view(camera_of(320, 240));
  ASSERT_TRUE(rows);
  engine::scene::Environment environment;
  environment.fog_intensity = 0.125f;
  std::vector<engine::scene::Transform> bones(2);
  bones[0].move = {0, 0, 8};
  bones[1].move = {0, 0, 12};
  EXPECT_FLOAT_EQ(character_fog(environment, *rows, bones), 0.125f);  // no ramp
  // A ramp rising by a sixteenth a metre, so the fog reads back the depth.
  environment.fog_ramp = {0, 0.25f, 0.5f, 0.75f};
  environment.metres_per_entry = 4;
  environment.fog_intensity = 0;
  EXPECT_FLOAT_EQ(character_fog(environment, *rows, bones), 10.0f / 16);
  // The fog point by its thresholds: nearest bone 8, middle 10.
  environment.fog_point_present = true;
  const std::pair<float, double> points[] = {
      {3.8f, 10}, {3.8984375f, 10}, {5.8984375f, 10 - 2 * 0.25 * (10 - (8 - 0.19921875))},
      {7.8984375f, 7.8984375}, {9, 9}, {10, 10}, {10.5f, 10},
  };
  for (const auto& [p, m] : points) {
    environment.fog_point = {0, 0, p};
    EXPECT_NEAR(character_fog(environment, *rows, bones), m / 16, 1e-6) << p;
  }
  environment.fog_point_present = false;
  bones[0].move = {0, 0, 20};
  bones[1].move = {0, 0, 30};
  EXPECT_FLOAT_EQ(character_fog(environment, *rows, bones), 1.0f);  // past the ramp
  bones[0].move = {0, 0, -5};
  bones[1].move = {0, 0, -3};
  EXPECT_FLOAT_EQ(character_fog(environment, *rows, bones), 0.015625f / 16);
  environment.fog_intensity = 0.5f;
  bones[0].move = {0, 0, 12};
  bones[1].move = {0, 0, 12};
  EXPECT_FLOAT_EQ(character_fog(environment, *rows, bones), 1.0f);  // held at 1
}

// ---- whole frames over hand-made meshes and pictures ----------------------------

using gpu::resources::GpuMesh;
using gpu::resources::GpuPicture;
using gpu::resources::MaterialDraw;
using gpu::resources::Resources;

// A store holding one ready mesh "meshes/box" (a 2 m box about the origin)
// with the given parts and materials, one 4 × 4 picture "pictures3d/marks"
// of the given marks, and a mesh "meshes/late" still on its way.
struct Store {
  Resources resources;
  std::uint32_t picture = 0;

  Store(std::vector<engine::assets::MeshPart> parts, std::vector<MaterialDraw> materials, std::uint8_t mark) {
    picture = resources.picture_id("pictures3d/marks", false);
    GpuPicture texture;
    texture.width = texture.height = 4;
    texture.marks = std::make_shared<const std::vector<std::uint8_t>>(16, mark);
    resources.pictures[picture].item = std::move(texture);
    resources.pictures[picture].state = gpu::resources::Slot<GpuPicture>::State::Ready;
    for (auto& m : materials) {
      if (m.picture) m.picture = picture;
    }
    const auto id = resources.mesh_id("meshes/box", false);
    GpuMesh mesh;
    mesh.bounds = {-1, -1, -1, 1, 1, 1};
    mesh.part_places.assign(parts.size(), std::array<float, 4>{0.5f, 0.5f, 2.5f, 2.5f});
    mesh.part_bounds.assign(parts.size(), std::nullopt);
    mesh.part_checks.assign(parts.size(), 0);
    mesh.parts = std::move(parts);
    mesh.materials = std::move(materials);
    resources.meshes[id].item = std::move(mesh);
    resources.meshes[id].state = gpu::resources::Slot<GpuMesh>::State::Ready;
    resources.mesh_id("meshes/late", false);
  }
};

engine::assets::MeshPart part_of(std::uint32_t material, std::uint16_t group, std::uint32_t first = 0) {
  engine::assets::MeshPart part;
  part.material = material;
  part.group = group;
  part.first = first;
  part.count = 3;
  return part;
}

MaterialDraw textured(bool see_through = false, Blend blend = Blend::Opaque) {
  MaterialDraw m;
  m.picture = 0;
  m.see_through = see_through;
  m.blend = static_cast<std::uint8_t>(blend);
  return m;
}

engine::scene::Frame frame_with_room(float z, std::vector<std::uint16_t> groups) {
  engine::scene::Frame frame;
  engine::scene::Room room;
  room.mesh = engine::scene::Name("meshes/box");
  room.transform.move = {0, 0, z};
  room.shown_groups = std::move(groups);
  frame.hand_room(room);
  return frame;
}

gpu::camera::ViewRows plain_view() { return *gpu::camera::world_to_view(camera_of(320, 240)); }

TEST(GatherFrame, ShownGroups) {
  struct Row {
    std::vector<std::uint16_t> groups;
    std::size_t draws;
  };
  const Row rows[] = {{{}, 0}, {{1}, 1}, {{1, 1}, 1}, {{1, 2}, 2}, {{3}, 0}};
  for (const auto& r : rows) {
    Store store({part_of(0, 1), part_of(0, 2, 3)}, {textured()}, 2);
    Scratch scratch;
    gather(scratch, store.resources, frame_with_room(10, r.groups), plain_view());
    EXPECT_EQ(scratch.opaque.size(), r.draws) << r.groups.size();
    EXPECT_TRUE(scratch.blended.empty());
  }
}

TEST(GatherFrame, DrawLimitOnlyWithTheFog) {
  struct Row {
    std::uint8_t fog;
    float limit, z;
    std::size_t draws;
    std::uint32_t beyond;
    std::uint8_t cuts;
  };
  const Row rows[] = {
      {0, 5, 20, 1, 0, 0},   // the fog flag off: nothing left out
      {1, 0, 20, 1, 0, 0},   // a limit of 0
      {1, 5, 20, 0, 1, 0},   // wholly beyond
      {1, 10, 10, 1, 0, 1},  // reaching past it: cut
      {1, 12, 10, 1, 0, 0},  // wholly within
  };
  for (const auto& r : rows) {
    Store store({part_of(0, 1)}, {textured()}, 2);
    auto frame = frame_with_room(r.z, {1});
    frame.environment.fog = r.fog;
    frame.environment.metres_per_entry = 10;
    frame.environment.fog_ramp = {0.5f};
    frame.environment.draw_limit = r.limit;
    Scratch scratch;
    const Gathered got = gather(scratch, store.resources, frame, plain_view());
    ASSERT_EQ(scratch.opaque.size(), r.draws) << r.limit << " " << r.z;
    EXPECT_EQ(got.beyond, r.beyond);
    if (r.draws) { EXPECT_EQ(scratch.opaque[0].cuts, r.cuts); }
  }
}

TEST(GatherFrame, SeeThroughPartsByTheirSolidTexels) {
  // Marks: 1 see-through everywhere, 2 solid everywhere.
  for (const std::uint8_t mark : {std::uint8_t{1}, std::uint8_t{2}}) {
    Store store({part_of(0, 1)}, {textured(true, Blend::Average)}, mark);
    Scratch scratch;
    gather(scratch, store.resources, frame_with_room(10, {1}), plain_view());
    EXPECT_EQ(scratch.opaque.size(), mark == 2 ? 1u : 0u);
    ASSERT_EQ(scratch.blended.size(), 1u);
    EXPECT_EQ(scratch.blended[0].blend, static_cast<std::uint8_t>(Blend::Average));
    EXPECT_EQ(scratch.blended[0].cuts, 1);
  }
  // A subtract held reads as a subtract, with its hold after it.
  Store store({part_of(0, 1)}, {textured(true, Blend::SubtractHeld)}, 1);
  Scratch scratch;
  gather(scratch, store.resources, frame_with_room(10, {1}), plain_view());
  EXPECT_EQ(shape(scratch.blended), "S0 S5");
}

TEST(GatherFrame, MissingMeshesAndPicturesAreCountedNotDrawn) {
  Store store({part_of(0, 1), part_of(1, 1, 3)}, {textured(), textured()}, 2);
  auto frame = frame_with_room(10, {1});
  engine::scene::Room late;
  late.mesh = engine::scene::Name("meshes/late");
  late.shown_groups = {1};
  frame.hand_room(late);
  store.resources.meshes[0].item->materials[1].picture = store.resources.picture_id("pictures3d/none", false);
  Scratch scratch;
  const Gathered got = gather(scratch, store.resources, frame, plain_view());
  EXPECT_EQ(got.missing, 2u);  // the late mesh and the absent picture
  EXPECT_EQ(scratch.opaque.size(), 1u);
  // Nothing is drawn in order while the drawing order is not asked for.
  for (const auto& c : scratch.opaque) EXPECT_EQ(c.in_order, 0);
}

TEST(GatherFrame, TexelTestsAskedOnce) {
  Store store({part_of(0, 1)}, {textured()}, 2);
  Scratch scratch;
  gather(scratch, store.resources, frame_with_room(10, {1}), plain_view());
  EXPECT_EQ(scratch.opaque[0].cuts, 0);
  auto& mesh = *store.resources.meshes[0].item;
  EXPECT_EQ(mesh.part_checks[0], 1 | 2);
  // A changed picture is not asked again: the part keeps its answer.
  store.resources.pictures[store.picture].item->marks = std::make_shared<const std::vector<std::uint8_t>>(16, 0);
  gather(scratch, store.resources, frame_with_room(10, {1}), plain_view());
  EXPECT_EQ(scratch.opaque[0].cuts, 0);
}

TEST(GatherFrame, EffectsOpaqueAndBlended) {
  Store store({}, {}, 1);  // every texel see-through
  engine::scene::Frame frame;
  engine::scene::Item item;
  engine::scene::Sprite sprite;
  sprite.centre = {0, 0, 6};
  sprite.width = sprite.height = 1;
  sprite.places = {engine::scene::Place{0, 0}, {3, 0}, {0, 3}, {3, 3}};
  item.shape = sprite;
  item.picture = engine::scene::Name("pictures3d/marks");
  item.colour = {1, 1, 1, 0.25f};
  frame.hand_item(item);  // opaque
  item.blend = Blend::Add;
  sprite.centre = {0, 0, 9};
  item.shape = sprite;
  frame.hand_item(item);  // added, farther
  item.picture = engine::scene::Name();
  item.blend = Blend::Average;
  frame.hand_item(item);  // the built-in faces
  Scratch scratch;
  const Gathered got = gather(scratch, store.resources, frame, plain_view());
  EXPECT_EQ(got.missing, 0u);
  // No solid texel: the added sprite makes no opaque command; the faces have
  // no picture to test, so their solid half is drawn.
  ASSERT_EQ(scratch.opaque.size(), 2u);
  EXPECT_EQ(scratch.opaque[0].run, 1u);
  EXPECT_EQ(scratch.opaque[0].first, 6u);
  EXPECT_FLOAT_EQ(scratch.opaque[0].depth, 6 - 0.25f);
  EXPECT_EQ(scratch.opaque[1].source, 4u);
  EXPECT_EQ(shape(scratch.blended), "A0 A6 V0");
  EXPECT_EQ(scratch.corners.size(), 4 * 6 * CORNER);
  // Each corner names its record with the effect bit.
  std::uint32_t bone = 0;
  std::memcpy(&bone, scratch.corners.data() + CORNER_BONE, sizeof bone);
  EXPECT_EQ(bone, EFFECT | scratch.opaque[0].record);
  // A picture not on the card is counted and left out.
  item.picture = engine::scene::Name("pictures3d/marks");
  item.layer = 1;
  frame.hand_item(item);
  EXPECT_EQ(gather(scratch, store.resources, frame, plain_view()).missing, 1u);
}

// The box's floor at y = 1 (the view's y runs down): one flat of one patch.
gpu::resources::Flat box_floor() {
  gpu::resources::Flat floor;
  floor.plane = {0, 1, 0, 1};
  floor.bounds = {-1, 1, -1, 1, 1, 1};
  gpu::resources::Patch patch;
  patch.bounds = floor.bounds;
  floor.patches = {patch};
  return floor;
}

TEST(GatherFrame, CoplanarThingsTakeTheirRaisesAndADecalIsMovedOntoTheFloor) {
  Store store({part_of(0, 1)}, {textured()}, 2);
  auto& mesh = *store.resources.meshes[0].item;
  mesh.flats = {box_floor()};
  mesh.sheets = 1;
  engine::scene::Frame frame;
  engine::scene::Item item;
  engine::scene::Decal decal;
  decal.corners = {Vec3{-0.5f, 0.997f, 9.5f}, Vec3{0.5f, 0.997f, 9.5f}, Vec3{-0.5f, 0.997f, 10.5f},
                   Vec3{0.5f, 0.997f, 10.5f}};
  item.shape = decal;
  item.picture = engine::scene::Name("pictures3d/marks");
  item.colour = {1, 1, 1, 0.25f};
  frame.hand_item(item);  // handed first: drawn over the floor
  engine::scene::Model model;
  model.mesh = engine::scene::Name("meshes/box");
  model.transform.move = {0, 0, 10};
  frame.hand_model(model);
  engine::scene::Room room;
  room.mesh = engine::scene::Name("meshes/box");
  room.transform.move = {0, 0, 10};
  room.shown_groups = {1};
  frame.hand_room(room);
  Scratch scratch;
  gather(scratch, store.resources, frame, plain_view());
  const auto extra = [&](const Cmd& c) {
    std::array<float, 4> e{};
    std::memcpy(e.data(), scratch.records.data() + c.record * RECORD + record_at::EXTRA, 16);
    return e;
  };
  ASSERT_EQ(scratch.opaque.size(), 3u);  // room, model, decal
  EXPECT_EQ(extra(scratch.opaque[0])[3], 0.0f);   // the floor stays
  EXPECT_EQ(extra(scratch.opaque[1])[3], -2.0f);  // the model over it
  // The decal: moved onto the floor and drawn a step above the model (1 + 1 mm).
  EXPECT_FLOAT_EQ(extra(scratch.opaque[2])[1], 0.25f + 0.002f);
  float y = 0;
  std::memcpy(&y, scratch.corners.data() + 4, sizeof y);
  EXPECT_FLOAT_EQ(y, 1.0f);
  EXPECT_EQ(scratch.sheets, (std::vector<float>{0.0f, 0.001f}));
}

TEST(GatherFrame, FlatAddedPartsAreTheLightSourcesLayer) {
  MaterialDraw lamp = textured(false, Blend::Add);
  lamp.flat = true;
  for (const bool hdr_only : {false, true}) {
    Store store({part_of(0, 1), part_of(1, 1, 3)}, {lamp, textured()}, 2);
    auto frame = frame_with_room(10, {1});
    frame.light_source_kind = engine::scene::Name("lamp");
    if (hdr_only) frame.hdr_only_lights.push_back(engine::scene::Name("lamp"));
    Scratch scratch;
    const GlowOf glow = [](const void*, std::string_view kind) { return kind == "lamp" ? 2.0f : 0.0f; };
    const Gathered got = gather(scratch, store.resources, frame, plain_view(), 1.0f, glow, nullptr);
    EXPECT_FLOAT_EQ(got.source_glow, 2.0f);
    ASSERT_EQ(scratch.opaque.size(), 2u);
    Vec4 light;
    std::memcpy(light.data(), scratch.records.data() + scratch.opaque[0].record * RECORD + record_at::LIGHT, 16);
    EXPECT_EQ(light, (Vec4{2, hdr_only ? 0.0f : 1.0f, 0, 1}));
    EXPECT_EQ(scratch.opaque[0].light_layer, 1);
    EXPECT_EQ(scratch.opaque[0].area_layer, hdr_only ? 0 : 1);
    // The next part is no light.
    std::memcpy(light.data(), scratch.records.data() + scratch.opaque[1].record * RECORD + record_at::LIGHT, 16);
    EXPECT_EQ(light, (Vec4{0, 0, 0, 0}));
    EXPECT_EQ(scratch.opaque[1].light_layer, 0);
  }
}

// An asked view of one pixel leaves out every room and model part and every
// item wholly outside it, before any draw.
TEST(GatherFrame, FlatAddedLightsAndItemsHandedInOrderAreDrawnInTheGamesOrder) {
  MaterialDraw lamp = textured(true, Blend::Add);
  lamp.flat = true;
  struct Row {
    bool wanted;
    bool kept_out;  // the mesh is kept out of the order
    std::uint32_t in_order;
  };
  for (const Row r : {Row{false, false, 0}, Row{true, false, 3}, Row{true, true, 2}}) {
    Store store({part_of(0, 1)}, {lamp}, 1);
    auto frame = frame_with_room(10, {1});
    if (r.kept_out) frame.out_of_order_meshes.push_back(engine::scene::Name("meshes/box"));
    engine::scene::Item item;
    engine::scene::Sprite sprite;
    sprite.centre = {0, 0, 6};
    sprite.width = sprite.height = 1;
    item.shape = sprite;
    item.blend = Blend::Add;
    frame.hand_item_in_order(item);
    item.ordered_at = 4.0f;
    frame.hand_item_in_order(item);
    Scratch scratch;
    scratch.orders_wanted = r.wanted;
    const Gathered got = gather(scratch, store.resources, frame, plain_view());
    std::uint32_t marked = 0;
    for (const Cmd& c : scratch.blended) marked += c.program == 0 ? c.in_order : 0;  // not the holds
    for (const Cmd& c : scratch.opaque) EXPECT_EQ(c.in_order, 0);  // solid texels are drawn as any face
    EXPECT_EQ(got.in_order, marked);
    EXPECT_EQ(marked, r.in_order);
    if (!r.wanted) continue;
    // The lamp (unless kept out) and both items.
    const auto orders = [&](const Cmd& c) {
      Vec4 o;
      std::memcpy(o.data(), scratch.orders.data() + c.record * 16, 16);
      return o;
    };
    const Cmd& room = scratch.blended[0];
    EXPECT_EQ(room.in_order, r.kept_out ? 0 : 1);
    EXPECT_EQ(orders(room)[1], 0.0f);
    EXPECT_FLOAT_EQ(orders(room)[2], 0.2f);
    // The room's reach and the latest time a face of it can have (its nearest depth 9 m: 288 steps).
    EXPECT_EQ(room.reach.tag, Reach::Tag::Area);
    EXPECT_FLOAT_EQ(room.order_time, 0.2f - 288 + 1);
    // An item in order without a fixed place: share 0 and its reach; with one: no reach.
    std::vector<const Cmd*> items;
    for (const Cmd& c : scratch.blended)
      if (c.run == 1) items.push_back(&c);
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[0]->in_order, 1);
    EXPECT_EQ(orders(*items[0])[2], 0.0f);
    EXPECT_EQ(items[0]->reach.tag, Reach::Tag::Area);
    EXPECT_FLOAT_EQ(orders(*items[1])[2], 0.6f);
    // The earliest times their faces can have: the room's farthest corner
    // (11 m: 352 steps), the sprite's own depth (6 m: 192), the fixed place (4 m: 128).
    if (r.kept_out) {
      EXPECT_EQ(room.earliest_time, -std::numeric_limits<float>::infinity());
    } else {
      EXPECT_FLOAT_EQ(room.earliest_time, 0.2f - 352);
    }
    EXPECT_FLOAT_EQ(items[0]->earliest_time, 0.0f - 192);
    EXPECT_FLOAT_EQ(items[1]->earliest_time, 0.6f - 128);
  }
}

TEST(GatherFrame, TheAskedViewLeavesOutWhatLiesOutsideItsPixel) {
  struct Row {
    float x, z;
    std::size_t draws;
  };
  // The box is 2 m wide; the point asked lies at (0, 0, 10).
  const Row rows[] = {
      {0, 10, 1},   // around the point
      {0, 30, 1},   // behind it, still in the pixel's column (depth decides later)
      {0.9f, 10, 1},  // its edge reaches the point's line
      {1.5f, 10, 0},  // wholly to one side
      {8, 10, 0},     // far to one side
      {0, 0.5f, 1},   // reaching from the near plane to past the point
      {-1.5f, 10, 0},
      {0, -5, 0},   // behind the camera
  };
  const auto camera = camera_of(320, 240);
  const auto view = plain_view();
  const auto lens = asked_lens(camera, view, engine::scene::Vec3{0, 0, 10});
  ASSERT_TRUE(lens);
  const AskedView asked{lens->lens, lens->pick};
  for (const auto& r : rows) {
    Store store({part_of(0, 1)}, {textured()}, 2);
    auto frame = frame_with_room(r.z, {1});
    frame.camera = camera;
    frame.rooms[0].transform.move[0] = r.x;
    engine::scene::Model model;
    model.mesh = engine::scene::Name("meshes/box");
    model.transform = frame.rooms[0].transform;
    model.see_through = 2;
    frame.hand_model(model);
    Scratch scratch;
    gather(scratch, store.resources, frame, view, 1.0f, nullptr, nullptr, &asked);
    EXPECT_EQ(scratch.opaque.size(), 2 * r.draws) << r.x << " " << r.z;
    // The frame's own view keeps them all.
    gather(scratch, store.resources, frame, view);
    EXPECT_EQ(scratch.opaque.size(), 2u);
  }
}

// A busy frame over the store's box: rooms and models with a floor flat,
// a character of two bones, the items of every shape (a decal lying on the
// floor, sprites opaque, added and of the built-in faces, a streak, a shaded
// quad, one handed in order), the fog and a carried light.
engine::scene::Frame busy_frame() {
  engine::scene::Frame frame;
  frame.camera = camera_of(320, 240);
  frame.environment.fog = 1;
  frame.environment.metres_per_entry = 10;
  frame.environment.fog_ramp = {0.25f, 0.5f, 1.0f};
  for (int i = 0; i < 3; ++i) {
    engine::scene::Room room;
    room.mesh = engine::scene::Name("meshes/box");
    room.transform.move = {3.0f * static_cast<float>(i - 1), 0, 10};
    room.shown_groups = {1, 2};
    room.id = static_cast<engine::scene::Id>(1 + i);
    frame.hand_room(room);
  }
  for (int i = 0; i < 4; ++i) {
    engine::scene::Model model;
    model.mesh = engine::scene::Name("meshes/box");
    model.transform.move = {static_cast<float>(i) - 1.5f, 0, 12};
    model.id = static_cast<engine::scene::Id>(10 + i);
    frame.hand_model(model);
  }
  engine::scene::Character character;
  character.bones.resize(2);
  character.bones[0].move = {0, 0, 8};
  character.bones[1].move = {0, -1, 8};
  character.parts = {{engine::scene::Name("meshes/box"), 0}, {engine::scene::Name("meshes/box"), 1}};
  character.id = 20;
  frame.hand_character(character);
  engine::scene::Item item;
  item.picture = engine::scene::Name("pictures3d/marks");
  item.colour = {1, 1, 1, 0.25f};
  engine::scene::Decal decal;
  decal.corners = {Vec3{-0.5f, 0.997f, 9.5f}, Vec3{0.5f, 0.997f, 9.5f}, Vec3{-0.5f, 0.997f, 10.5f},
                   Vec3{0.5f, 0.997f, 10.5f}};
  item.shape = decal;
  frame.hand_item(item);
  for (int i = 0; i < 20; ++i) {
    engine::scene::Sprite sprite;
    sprite.centre = {0.2f * static_cast<float>(i) - 2, 0, 6 + 0.1f * static_cast<float>(i)};
    sprite.width = sprite.height = 0.5f;
    sprite.places = {engine::scene::Place{0, 0}, {3, 0}, {0, 3}, {3, 3}};
    item.shape = sprite;
    item.blend = i % 3 == 0 ? Blend::Opaque : i % 3 == 1 ? Blend::Add : Blend::Average;
    item.picture = i % 3 == 2 ? engine::scene::Name() : engine::scene::Name("pictures3d/marks");
    item.id = static_cast<engine::scene::Id>(100 + i);
    frame.hand_item(item);
  }
  engine::scene::Streak streak;
  streak.near_end = {0, 0, 5};
  streak.far_end = {1, 0, 9};
  streak.width = 0.1f;
  item.shape = streak;
  item.blend = Blend::Add;
  frame.hand_item(item);
  engine::scene::Shaded shaded;
  shaded.corners = {Vec3{-1, -1, 7}, Vec3{1, -1, 7}, Vec3{-1, 1, 7}, Vec3{1, 1, 7}};
  shaded.colours = {engine::scene::Rgb{200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {100, 100, 100}};
  item.shape = shaded;
  frame.hand_item(item);
  engine::scene::Sprite lit;
  lit.centre = {0, 0, 6};
  lit.width = lit.height = 1;
  item.shape = lit;
  frame.hand_item_in_order(item);
  engine::scene::Light light;
  light.strength = 1;
  light.bearer = 0;
  frame.lights.push_back(light);
  return frame;
}

TEST(GatherFrame, AWarmGatheringAllocatesNothing) {
  Store store({part_of(0, 1), part_of(1, 2, 3)}, {textured(), textured(true, Blend::Average)}, 2);
  auto& mesh = *store.resources.meshes[0].item;
  mesh.flats = {box_floor()};
  mesh.sheets = 1;
  const engine::scene::Frame frame = busy_frame();
  const auto view = plain_view();
  for (const bool in_order : {false, true}) {
    Scratch scratch;
    scratch.orders_wanted = in_order;
    const auto once = [&] {
      gather(scratch, store.resources, frame, view);
      scratch.lay_out_items();
    };
    once();  // the lists grow to the frame
    once();
    ASSERT_GE(scratch.opaque.size(), 10u);
    ASSERT_GE(scratch.blended.size(), 10u);
    EXPECT_EQ(engine::counted::during([&] {
                for (int i = 0; i < 5; ++i) once();
              }),
              0)
        << "in order: " << in_order;
  }
}

TEST(AskedView, OutsideOneSideOrNearerThanNear) {
  AskedView a;
  a.lens = {2, 2, 0.05f};
  using P = std::array<float, 3>;
  const auto out = [&](std::initializer_list<P> places) { return outside(a, std::vector<P>(places)); };
  EXPECT_FALSE(out({P{0, 0, 5}}));
  EXPECT_TRUE(out({P{3, 0, 5}, P{3, 1, 5}}));     // right of the pixel: x > w
  EXPECT_TRUE(out({P{-3, 0, 5}, P{-4, -1, 5}}));  // left
  EXPECT_FALSE(out({P{3, 0, 5}, P{-3, 0, 5}}));   // across it, one place on each side
  EXPECT_TRUE(out({P{0, -3, 5}}));                // above (y down in the view)
  EXPECT_TRUE(out({P{0, 0, 0.04f}, P{0, 0, -1}}));
  EXPECT_FALSE(out({P{0, 0, 0.04f}, P{0, 0, 1}}));
  // The pick moves the pixel: with pick x 0.4 the place at x = 1, z = 5 is its middle.
  a.pick = {0.4f, 0};
  EXPECT_FALSE(out({P{1, 0, 5}}));
  EXPECT_TRUE(out({P{-2, 0, 5}}));  // clip x −4 − 2 = −6, past −w
}

}  // namespace
}  // namespace engine_gpu_renderer_gather_test
