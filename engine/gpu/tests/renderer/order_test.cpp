#include "engine/gpu/src/renderer/order.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/gpu/src/renderer.hpp"
#include "engine/gpu/src/renderer/frame.hpp"
#include "engine/gpu/src/resources/meshes.hpp"
#include "engine/gpu/tests/built.hpp"

namespace engine_gpu_renderer_order_test {
namespace {

using namespace gpu::renderer;
using engine::scene::Frame;
using engine::scene::Vec3;

// ---- the order's numbers ------------------------------------------------------

TEST(OrderSteps, DepthsInTheGamesUnitsEightToAStepAtLeastFour) {
  struct Row {
    float z;
    float steps;
  };
  for (const Row r : {Row{0.05f, 4}, Row{0.12f, 4}, Row{0.125f, 4}, Row{0.25f, 8}, Row{1, 32}, Row{12.5f, 400}}) {
    EXPECT_EQ(order_steps(r.z), r.steps) << r.z;
  }
}

TEST(FaceOrder, ACharacterAveragesItsCornersAndARoomTakesTheFarthest) {
  // A triangle at 1, 1 and 2 m: its third corner counts twice.
  const std::array<float, 4> z{1, 1, 2, 2};
  EXPECT_EQ(face_order({0, 1, 0.8f, 0}, z), 0.8f - 48);
  EXPECT_EQ(face_order({0, 0, 0.2f, 0}, z), 0.2f - 64);
  // A layer pushes the part back by whole steps.
  EXPECT_EQ(face_order({3, 0, 0.2f, 0}, z), 0.2f - 67);
  // An effect in order at a fixed place takes that place's steps.
  EXPECT_EQ(effect_order({0, 0, 0, 0}, {0, 0.5f, 0, 12.5f}, 3), -400.0f);
  EXPECT_EQ(effect_order({0, 0, 0.6f, 0}, {0, 1, 0, 0}, 3), 0.6f - 64);
}

TEST(NearerOf, SheetsStacksBiasesAndFixedPlaces) {
  const std::vector<float> sheets{0, 0.004f, 0.002f};
  struct Row {
    Vec4 extra;
    std::uint32_t stack;
    float want;
  };
  const Row rows[] = {
      {{0, 0, 0, -2}, 2u << 8, 5 - 0.002f},            // sheet bits 2: sheets[2]
      {{0, 0, 0, -2}, 0, 5},                           // no sheet: nothing read
      {{0, 0, 0, -3}, (1u << 8) | 3, 5 - 0.002f - 0.003f},  // raised 2 steps, stack 3: 5 mm
      {{0, 0.25f, 0, 0}, 1, 5 - 0.25f - 0.001f},       // the draw's own bias
      {{0, 0.25f, 0, 12.5f}, 7, 12.5f},                // a fixed place
  };
  for (const Row& r : rows) EXPECT_FLOAT_EQ(nearer_of(r.extra, r.stack, sheets, 5), r.want) << r.extra[3];
}

TEST(OrderBox, OnlyTheLightsInOrderAndNoneWhenThereAreNone) {
  const gpu::camera::Lens lens{1, 1, 0.05f};
  Cmd light;
  light.in_order = 1;
  light.reach.tag = Reach::Tag::Area;
  light.reach.area = {-0.5f, -0.5f, 0, 0};
  Cmd other = light;
  other.in_order = 0;
  other.reach.area = {0, 0, 0.5f, 0.5f};
  const std::vector<Cmd> opaque{other}, blended{light};
  EXPECT_FALSE(order_box(opaque, {}, lens, {0, 0, 100, 100}, {100, 100}));
  const auto box = order_box(opaque, blended, lens, {0, 0, 100, 100}, {100, 100});
  ASSERT_TRUE(box);
  EXPECT_EQ(*box, (PixelReach{PixelReach::Tag::Rectangle, 24, 24, 51, 51}));
  // A light whose reach is not known may be anywhere.
  std::vector<Cmd> unknown{light};
  unknown[0].reach = {};
  EXPECT_EQ(*order_box({}, unknown, lens, {0, 0, 100, 100}, {100, 100}),
            (PixelReach{PixelReach::Tag::Rectangle, 0, 0, 100, 100}));
}

TEST(EarliestInOrder, TheLightsEarliestTimeOnlyWhenEveryOneIsKnown) {
  const float unknown = -std::numeric_limits<float>::infinity();
  const auto cmd = [](std::uint8_t in_order, float earliest) {
    Cmd c;
    c.in_order = in_order;
    c.earliest_time = earliest;
    return c;
  };
  struct Row {
    std::vector<Cmd> opaque, blended;
    std::optional<float> want;
  };
  const Row rows[] = {
      {{}, {}, std::nullopt},                                            // nothing in order
      {{cmd(0, unknown)}, {cmd(1, -100)}, -100.0f},                      // faces not in order do not count
      {{cmd(1, -160)}, {cmd(1, -100), cmd(0, -900)}, -160.0f},           // the earliest of both lists
      {{cmd(1, -160)}, {cmd(1, unknown)}, std::nullopt},                 // one not known: none
  };
  for (const Row& r : rows) EXPECT_EQ(earliest_in_order(r.opaque, r.blended), r.want);
}

// ---- drawn on the card --------------------------------------------------------

class OrderDrawn : public gpu::testing::BuiltRenderer {
 protected:
  static constexpr std::uint32_t W = 64, H = 48;

  // A quad of one mesh with the given corners, facing `n`, its material's blend.
  void quad_mesh(Renderer& r, const std::string& name, std::array<Vec3, 4> c, Vec3 n,
                 gpu::resources::MaterialDraw material = {}, std::uint8_t shade = 128) {
    engine::assets::Mesh m;
    for (const auto& p : c) {
      m.positions.insert(m.positions.end(), p.begin(), p.end());
      m.normals.insert(m.normals.end(), n.begin(), n.end());
      m.places.insert(m.places.end(), {0.5f, 0.5f});
      m.colours.insert(m.colours.end(), {shade, shade, shade, 255});
      m.bones.push_back(0);
    }
    m.indices = {0, 1, 2, 2, 1, 3};
    m.parts.push_back({});
    m.parts[0].count = 6;
    m.materials.push_back({});
    m.bounds = {-10, -10, -10, 10, 10, 10};
    auto& resources = r.resources;
    const auto id = resources.mesh_id(name, false);
    resources.meshes[id].item = gpu::resources::mesh_on_card(gpu().device, resources.faces_layout, m);
    resources.meshes[id].item->materials = {material};
    resources.meshes[id].state = gpu::resources::Slot<gpu::resources::GpuMesh>::State::Ready;
  }

  // Squares of one mesh facing the camera: (half width, view depth, shade,
  // stack steps) each, drawn as one model of a camera at the origin.
  struct Square {
    float half, z;
    std::uint8_t shade, stack;
  };
  Frame stacked(Renderer& r, const std::string& name, std::initializer_list<Square> squares) {
    engine::assets::Mesh m;
    for (const Square& q : squares) {
      const auto base = static_cast<std::uint32_t>(m.positions.size() / 3);
      for (const Vec3& p : {Vec3{-q.half, -1, q.z}, Vec3{q.half, -1, q.z}, Vec3{-q.half, 1, q.z}, Vec3{q.half, 1, q.z}}) {
        m.positions.insert(m.positions.end(), p.begin(), p.end());
        m.normals.insert(m.normals.end(), {0, 0, -1});
        m.places.insert(m.places.end(), {0.5f, 0.5f});
        m.colours.insert(m.colours.end(), {q.shade, q.shade, q.shade, 255});
        m.bones.push_back(0);
        m.stacks.push_back(q.stack);
      }
      m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base + 2, base + 1, base + 3});
    }
    m.parts.push_back({});
    m.parts[0].count = static_cast<std::uint32_t>(m.indices.size());
    m.materials.push_back({});
    m.bounds = {-1, -1, 4, 1, 1, 6};
    const auto id = r.resources.mesh_id(name, false);
    r.resources.meshes[id].item = gpu::resources::mesh_on_card(gpu().device, r.resources.faces_layout, m);
    r.resources.meshes[id].item->materials = {gpu::resources::MaterialDraw{}};
    r.resources.meshes[id].state = gpu::resources::Slot<gpu::resources::GpuMesh>::State::Ready;
    Frame frame;
    frame.camera = camera(0, {0, 0, 0});
    engine::scene::Model model;
    model.mesh = engine::scene::Name(name);
    frame.hand_model(model);
    return frame;
  }

  // A camera at `place` looking down by `angle` (radians) below the horizon.
  static engine::scene::Camera camera(float angle, Vec3 place) {
    engine::scene::Camera c;
    const float s = std::sin(angle), k = std::cos(angle);
    c.turn = {1, 0, 0, 0, k, s, 0, -s, k};
    c.place = place;
    c.projection = 256;
    c.screen_width = 320;
    c.screen_height = 240;
    return c;
  }

  std::vector<std::uint8_t> drawn(Renderer& r, const Frame& frame) {
    auto out = gpu::device::Offscreen::make(gpu().device, W, H, gpu_backend::TextureFormat::rgba8unorm);
    draw_as(r, frame, engine::draw2d::Canvas{}, {out.view, out.format, out.width, out.height}, 0, true);
    auto back = gpu::device::read_texture(gpu(), out.texture, out.format, out.width, out.height);
    EXPECT_TRUE(back.came_back);
    return back.bytes;
  }
};

engine::scene::Item decal_at(std::array<Vec3, 4> corners) {
  engine::scene::Item item;
  engine::scene::Decal d;
  d.corners = corners;
  item.shape = d;
  return item;
}

TEST_F(OrderDrawn, ADecalHandedBeforeItsFloorIsSeenEverywhereInEveryFrameAndView) {
  Renderer r = build();
  quad_mesh(r, "meshes/floor", {Vec3{-3, 0, 0}, Vec3{-3, 0, 8}, Vec3{3, 0, 0}, Vec3{3, 0, 8}}, {0, -1, 0}, {}, 40);
  const auto decal = decal_at({Vec3{-1, 0, 2}, Vec3{1, 0, 2}, Vec3{-1, 0, 4}, Vec3{1, 0, 4}});
  engine::scene::Room floor;
  floor.mesh = engine::scene::Name("meshes/floor");
  floor.shown_groups = {0};
  for (const float angle : {0.35f, 0.6f, 1.0f}) {
    Frame alone, both, bare, floor_first;
    for (Frame* f : {&alone, &both, &bare, &floor_first}) f->camera = camera(angle, {0.1f, -1.5f, 0.3f});
    // Handed after the floor, the decal is drawn under it: the floor is seen.
    floor_first.hand_room(floor);
    floor_first.hand_item(decal);
    alone.hand_item(decal);
    both.hand_item(decal);
    both.hand_room(floor);
    bare.hand_room(floor);
    const auto want = drawn(r, alone);
    const auto ground = drawn(r, bare);
    const auto first = drawn(r, both);
    EXPECT_EQ(drawn(r, floor_first), ground) << angle;
    std::size_t decal_pixels = 0;
    for (std::size_t i = 0; i < want.size(); i += 4) {
      if (want[i] == 0) continue;  // outside the decal
      ++decal_pixels;
      ASSERT_NE(ground[i], want[i]) << "the floor must differ from the decal";
      ASSERT_NE(ground[i], 0) << "the floor is seen under the decal";
      ASSERT_EQ(first[i], want[i]) << "pixel " << i / 4 << " at angle " << angle;
    }
    EXPECT_GT(decal_pixels, 40u) << angle;
    for (int k = 0; k < 49; ++k) ASSERT_EQ(drawn(r, both), first) << "frame " << k;
  }
}

// A floor that runs from just before the camera far into the distance, and a
// mat on it: the one handed first is raised the more (by millimetres) and is
// seen at every pixel, whatever the camera's pitch. Spread from the corners,
// near / (z - raise) is not exact inside so long a face: the floor's 1 mm
// stood for up to about 11 mm and covered the mat at some pitches.
TEST_F(OrderDrawn, AMatHandedBeforeALongFloorIsSeenAtEveryPixelAtEveryPitch) {
  Renderer r = build();
  quad_mesh(r, "meshes/long floor", {Vec3{-8, 0, 0.4f}, Vec3{-8, 0, 40}, Vec3{8, 0, 0.4f}, Vec3{8, 0, 40}}, {0, -1, 0},
            {}, 40);
  engine::scene::Room floor;
  floor.mesh = engine::scene::Name("meshes/long floor");
  floor.shown_groups = {0};
  for (const float pitch : {0.2f, 0.3f, 0.45f, 0.6f, 0.8f}) {
    // The mat where the view's middle meets the floor, as wide as a tenth of its distance.
    const float ahead = 1.5f / std::tan(pitch), half = 0.1f * std::hypot(1.5f, ahead);
    const auto mat = decal_at({Vec3{-half, 0, ahead - half}, Vec3{half, 0, ahead - half}, Vec3{-half, 0, ahead + half},
                               Vec3{half, 0, ahead + half}});
    // A patch handed after the floor, off to the side: the floor lies over it
    // and is raised a millimetre, the mat two.
    const auto patch = decal_at({Vec3{5, 0, 1}, Vec3{6, 0, 1}, Vec3{5, 0, 2}, Vec3{6, 0, 2}});
    Frame alone, mat_first, floor_first, bare;
    for (Frame* f : {&alone, &mat_first, &floor_first, &bare}) f->camera = camera(pitch, {0, -1.5f, 0});
    alone.hand_item(mat);
    mat_first.hand_item(mat);
    mat_first.hand_room(floor);
    mat_first.hand_item(patch);
    floor_first.hand_room(floor);
    floor_first.hand_item(mat);
    floor_first.hand_item(patch);
    bare.hand_room(floor);
    bare.hand_item(patch);
    const auto want = drawn(r, alone);
    const auto ground = drawn(r, bare);
    const auto seen = drawn(r, mat_first);
    const auto under = drawn(r, floor_first);
    std::size_t mat_pixels = 0, wrong = 0, wrong_under = 0;
    for (std::size_t i = 0; i < want.size(); i += 4) {
      if (want[i] == 0) continue;  // outside the mat
      ++mat_pixels;
      ASSERT_NE(ground[i], want[i]) << "the floor must differ from the mat";
      wrong += seen[i] != want[i];
      wrong_under += under[i] != ground[i];
    }
    EXPECT_GE(mat_pixels, 12u) << pitch;
    EXPECT_EQ(wrong, 0u) << "pixels of the mat covered by the floor handed after it, at pitch " << pitch;
    EXPECT_EQ(wrong_under, 0u) << "pixels of the mat seen over the floor handed before it, at pitch " << pitch;
  }
}

TEST_F(OrderDrawn, StackedFacesInOneMeshKeepTheirOrder) {
  Renderer r = build();
  // Two coplanar faces of one mesh, the second numbered one step over the first.
  const Frame frame = stacked(r, "meshes/stacked", {{1, 5, 200, 0}, {0.5f, 5, 60, 1}});
  const auto first = drawn(r, frame);
  const auto at = [&](const std::vector<std::uint8_t>& b, std::uint32_t x, std::uint32_t y) { return b[(y * W + x) * 4]; };
  const std::uint8_t middle = at(first, W / 2, H / 2), side = at(first, W / 2 - 8, H / 2);
  EXPECT_LT(middle, side);  // the stacked dark face over the light one
  for (int k = 0; k < 10; ++k) ASSERT_EQ(drawn(r, frame), first);
}

// The order's steps on the card: eight of the game's units (1/256 m) to a
// step, at least 32 units. A light in order and an opaque effect farther at
// the same step: the effect's share is later, it hides the light; one step
// farther, it is drawn before the light. Both nearer than 0.125 m count 4
// steps: 0.06 m and 0.14 m share a step, 0.06 m and 0.16 m (5 steps) do not.
TEST_F(OrderDrawn, ALightInOrderIsHiddenWhereAFaceDrawnAfterItCoversItThoughFarther) {
  struct Row {
    float light, cover;  // view depths
    bool hidden;
  };
  const Row rows[] = {{5, 5.02f, true}, {5, 5.05f, false}, {0.06f, 0.14f, true}, {0.06f, 0.16f, false}};
  Renderer r = build();
  r.frame_state.logging = true;
  gpu::resources::MaterialDraw light;
  light.flat = true;
  light.see_through = true;
  light.blend = static_cast<std::uint8_t>(engine::scene::Blend::Add);
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.cover);
    const std::string mesh = "meshes/light" + std::to_string(n++);
    const float l = row.light / 5, c = row.cover / 5;  // as wide on the screen at every depth
    quad_mesh(r, mesh, {Vec3{-l, -l, row.light}, Vec3{l, -l, row.light}, Vec3{-l, l, row.light}, Vec3{l, l, row.light}},
              {0, 0, -1}, light);
    // The opaque effect covers the light's left half.
    auto cover = decal_at({Vec3{-2 * c, -2 * c, row.cover}, Vec3{0, -2 * c, row.cover}, Vec3{-2 * c, 2 * c, row.cover},
                           Vec3{0, 2 * c, row.cover}});
    cover.colour = {0.25f, 0.25f, 0.25f, 0};
    engine::scene::Model model;
    model.mesh = engine::scene::Name(mesh);
    Frame lit, covered, both;
    for (Frame* f : {&lit, &covered, &both}) f->camera = camera(0, {0, 0, 0});
    lit.hand_model(model);
    covered.hand_item(cover);
    both.hand_model(model);
    both.hand_item(cover);
    const auto want_light = drawn(r, lit);
    const auto& passes = r.frame_state.passes;
    const auto order = std::find(passes.begin(), passes.end(), "lights' order");
    ASSERT_NE(order, passes.end());
    ASSERT_NE(order + 1, passes.end());
    EXPECT_EQ(*(order + 1), "scene");
    const auto want_cover = drawn(r, covered);
    EXPECT_NE(std::find(r.frame_state.passes.begin(), r.frame_state.passes.end(), "scene"), r.frame_state.passes.end());
    EXPECT_EQ(std::find(r.frame_state.passes.begin(), r.frame_state.passes.end(), "lights' order"),
              r.frame_state.passes.end());
    const auto got = drawn(r, both);
    const auto px = [&](const std::vector<std::uint8_t>& b, std::uint32_t x, std::uint32_t y) { return b[(y * W + x) * 4]; };
    const std::uint32_t y = H / 2;
    // Left: the cover alone where it hides the light, else the light over it;
    // right: the light where no face covers it.
    for (const std::uint32_t x : {W / 2 - 6, W / 2 - 3}) {
      ASSERT_NE(px(want_light, x, y), px(want_cover, x, y));
      if (row.hidden) {
        EXPECT_EQ(px(got, x, y), px(want_cover, x, y)) << x;
      } else {
        EXPECT_GT(px(got, x, y), px(want_cover, x, y)) << x;
      }
    }
    for (const std::uint32_t x : {W / 2 + 3, W / 2 + 6}) EXPECT_EQ(px(got, x, y), px(want_light, x, y)) << x;
  }
}

// A stack step is a millimetre: a face 1.5 mm behind another of its mesh
// comes in front with 2 steps, not with 1.
TEST_F(OrderDrawn, AStackStepIsAMillimetre) {
  Renderer r = build();
  for (const std::uint8_t stack : {std::uint8_t{1}, std::uint8_t{2}}) {
    SCOPED_TRACE(int{stack});
    const Frame frame =
        stacked(r, "meshes/stack_step" + std::to_string(stack), {{1, 2, 200, 0}, {0.4f, 2.0015f, 60, stack}});
    const auto got = drawn(r, frame);
    const auto at = [&](std::uint32_t x, std::uint32_t y) { return got[(y * W + x) * 4]; };
    const std::uint8_t middle = at(W / 2, H / 2), side = at(W / 2 - 12, H / 2);
    if (stack == 2) {
      EXPECT_LT(middle, side);  // the dark face, 2 mm nearer, in front
    } else {
      EXPECT_EQ(middle, side);  // 1 mm nearer: still behind
    }
  }
}

// With lighting worked at the pixel, a light's mesh drawn in order takes the
// in-order set made with the frame's looks, and stays hidden where a face
// drawn after it covers it.
TEST_F(OrderDrawn, ALightInOrderDrawnWithLooksTakesTheLooksInOrderSet) {
  Renderer r = build();
  r.looks.base.lighting = true;
  gpu::resources::MaterialDraw light;
  light.flat = true;
  light.see_through = true;
  light.blend = static_cast<std::uint8_t>(engine::scene::Blend::Add);
  quad_mesh(r, "meshes/looked-light", {Vec3{-1, -1, 5}, Vec3{1, -1, 5}, Vec3{-1, 1, 5}, Vec3{1, 1, 5}}, {0, 0, -1},
            light);
  auto cover = decal_at({Vec3{-2, -2, 5.02f}, Vec3{0, -2, 5.02f}, Vec3{-2, 2, 5.02f}, Vec3{0, 2, 5.02f}});
  cover.colour = {0.25f, 0.25f, 0.25f, 0};
  engine::scene::Model model;
  model.mesh = engine::scene::Name("meshes/looked-light");
  Frame covered, both;
  for (Frame* f : {&covered, &both}) f->camera = camera(0, {0, 0, 0});
  covered.hand_item(cover);
  both.hand_model(model);
  both.hand_item(cover);
  const auto want_cover = drawn(r, covered);
  for (int i = 0; i < 3; ++i) {
    drawn(r, both);
    r.wait_up_front();
  }
  r.frame_state.logging = true;
  const auto got = drawn(r, both);
  ASSERT_TRUE(r.frame_state.last_look.has_value()) << "the looks are drawn";
  EXPECT_NE(std::find(r.frame_state.passes.begin(), r.frame_state.passes.end(), "lights' order"),
            r.frame_state.passes.end());
  EXPECT_NE(r.ordered_cache.get(OrderedScene{false, gpu::looks::LIGHTING}, false), nullptr);
  const auto px = [&](const std::vector<std::uint8_t>& b, std::uint32_t x, std::uint32_t y) { return b[(y * W + x) * 4]; };
  for (const std::uint32_t x : {W / 2 - 6, W / 2 - 3}) EXPECT_EQ(px(got, x, H / 2), px(want_cover, x, H / 2)) << x;
}

// With the effects' area drawing its own picture, a light in order that the
// area takes is still kept in order: the area's in-order marks set is taken
// with the others, and the covered half shows the cover.
TEST_F(OrderDrawn, ALightInOrderTakenByTheEffectsAreaStaysInOrder) {
  Renderer r = build();
  r.frame_state.logging = true;
  r.picture_settings.effects = engine::picture::Effects::Dither;
  gpu::resources::MaterialDraw light;
  light.flat = true;
  light.see_through = true;
  light.blend = static_cast<std::uint8_t>(engine::scene::Blend::Add);
  quad_mesh(r, "meshes/area-light", {Vec3{-1, -1, 5}, Vec3{1, -1, 5}, Vec3{-1, 1, 5}, Vec3{1, 1, 5}}, {0, 0, -1},
            light);
  auto cover = decal_at({Vec3{-2, -2, 5.02f}, Vec3{0, -2, 5.02f}, Vec3{-2, 2, 5.02f}, Vec3{0, 2, 5.02f}});
  cover.colour = {0.25f, 0.25f, 0.25f, 0};
  engine::scene::Model model;
  model.mesh = engine::scene::Name("meshes/area-light");
  Frame covered, both;
  for (Frame* f : {&covered, &both}) f->camera = camera(0, {0, 0, 0});
  covered.hand_item(cover);
  both.hand_model(model);
  both.hand_item(cover);
  // The frame names its light source: the flat added part is a light the area takes.
  both.light_source_kind = engine::scene::Name("lamp");
  const auto want_cover = drawn(r, covered);
  drawn(r, both);
  const auto got = drawn(r, both);
  EXPECT_NE(std::find(r.frame_state.passes.begin(), r.frame_state.passes.end(), "lights' order"),
            r.frame_state.passes.end());
  EXPECT_NE(std::find(r.frame_state.passes.begin(), r.frame_state.passes.end(), "effects' area: marks"),
            r.frame_state.passes.end());
  EXPECT_NE(r.ordered_cache.get(OrderedMarks{std::nullopt}, true), nullptr);
  const auto px = [&](const std::vector<std::uint8_t>& b, std::uint32_t x, std::uint32_t y) { return b[(y * W + x) * 4]; };
  EXPECT_EQ(px(got, W / 2 - 6, H / 2), px(want_cover, W / 2 - 6, H / 2));
}

// The order picture read back.
class OrderPicture : public OrderDrawn {
 protected:
  // The same pictures with a copy source, so that the test can read them.
  void readable_order(Renderer& r) {
    const auto w = r.order_pictures->width, h = r.order_pictures->height;
    const auto texture = [&](const char* label, gpu_backend::TextureFormat format, std::uint32_t usage) {
      gpu_backend::TextureDescriptor d;
      d.label = label;
      d.size = {w, h, 1};
      d.format = format;
      d.usage = usage;
      return gpu().device.create_texture(d);
    };
    namespace TextureUsage = gpu_backend::TextureUsage;
    OrderPictures& o = *r.order_pictures;
    o.order = texture("lights' order", gpu_backend::TextureFormat::r32float,
                      TextureUsage::TEXTURE_BINDING | TextureUsage::RENDER_ATTACHMENT | TextureUsage::COPY_SRC);
    o.depth = texture("lights' order: depth", gpu_backend::TextureFormat::depth32float, TextureUsage::RENDER_ATTACHMENT);
    o.order_view = o.order.create_view();
    o.depth_view = o.depth.create_view();
    r.scene_bind.reset();
  }

  std::vector<float> order_values(Renderer& r) {
    const OrderPictures& o = *r.order_pictures;
    const auto back = gpu::device::read_texture(gpu(), o.order, gpu_backend::TextureFormat::r32float, o.width, o.height);
    EXPECT_TRUE(back.came_back);
    std::vector<float> values(back.bytes.size() / 4);
    std::memcpy(values.data(), back.bytes.data(), values.size() * 4);
    return values;
  }
};

bool has_pass(const Renderer& r, const char* label) {
  const auto& passes = r.frame_state.passes;
  return std::find(passes.begin(), passes.end(), label) != passes.end();
}

TEST_F(OrderPicture, TheOrderPictureOutsideTheBoxStaysAsItWasAndAnEmptyBoxDrawsNothing) {
  Renderer r = build();
  r.frame_state.logging = true;
  quad_mesh(r, "meshes/wall", {Vec3{-10, -10, 0}, Vec3{10, -10, 0}, Vec3{-10, 10, 0}, Vec3{10, 10, 0}}, {0, 0, -1});
  drawn(r, Frame{});
  ASSERT_TRUE(r.order_pictures);
  readable_order(r);
  const std::uint32_t w = r.order_pictures->width, h = r.order_pictures->height;
  // A light in order behind an opaque wall across the whole view (the
  // wall is drawn after it), reaching from x0 to x1 at 8 m.
  const auto frame = [&](float wall_at, float x0, float x1) {
    Frame f;
    f.camera = camera(0, {0, 0, 0});
    engine::scene::Model wall;
    wall.mesh = engine::scene::Name("meshes/wall");
    wall.transform.move = {0, 0, wall_at};
    f.hand_model(wall);
    auto light = decal_at({Vec3{x0, -10, 8}, Vec3{x1, -10, 8}, Vec3{x0, 10, 8}, Vec3{x1, 10, 8}});
    light.blend = engine::scene::Blend::Add;
    f.hand_item_in_order(light);
    return f;
  };
  const auto time_at = [](float z) { return 0.4f - order_steps(z); };  // a model's flat face
  drawn(r, frame(5, -20, 20));
  ASSERT_TRUE(has_pass(r, "lights' order"));
  const auto whole = order_values(r);
  for (const float v : whole) ASSERT_FLOAT_EQ(v, time_at(5));
  // The light over the left half only: the right half keeps the last frame's times.
  drawn(r, frame(6, -20, 0));
  ASSERT_TRUE(has_pass(r, "lights' order"));
  const auto half = order_values(r);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const float v = half[y * w + x];
      if (x < w / 2 - 2) {
        ASSERT_FLOAT_EQ(v, time_at(6)) << x << ", " << y;
      } else if (x > w / 2 + 2) {
        ASSERT_EQ(v, whole[y * w + x]) << x << ", " << y;
      }
    }
  }
  // A light off the screen: an empty box, no pass, the picture untouched.
  drawn(r, frame(7, 100, 120));
  EXPECT_FALSE(has_pass(r, "lights' order"));
  EXPECT_TRUE(has_pass(r, "scene"));
  EXPECT_EQ(order_values(r), half);
}

TEST_F(OrderDrawn, FacesDrawnBeforeEveryLightInOrderAreLeftOutOfTheOrderPass) {
  Renderer r = build();
  r.frame_state.logging = true;
  quad_mesh(r, "meshes/wall", {Vec3{-10, -10, 0}, Vec3{10, -10, 0}, Vec3{-10, 10, 0}, Vec3{10, 10, 0}}, {0, 0, -1});
  // The light in order at 8 m, and walls at the given depths behind or before it.
  const auto frame = [&](std::vector<float> walls) {
    Frame f;
    f.camera = camera(0, {0, 0, 0});
    for (const float z : walls) {
      engine::scene::Model wall;
      wall.mesh = engine::scene::Name("meshes/wall");
      wall.transform.move = {0, 0, z};
      f.hand_model(wall);
    }
    auto light = decal_at({Vec3{-20, -10, 8}, Vec3{20, -10, 8}, Vec3{-20, 10, 8}, Vec3{20, 10, 8}});
    light.blend = engine::scene::Blend::Add;
    f.hand_item_in_order(light);
    return f;
  };
  const auto draws = [&](std::vector<float> walls) {
    drawn(r, frame(std::move(walls)));
    EXPECT_TRUE(has_pass(r, "lights' order"));
    return r.frame_state.counts.draws;
  };
  const auto none = draws({});
  // Behind the light (earlier in the order): drawn by the scene only.
  EXPECT_EQ(draws({20}), none + 1);
  // Before it (later): drawn by the order pass as well.
  EXPECT_EQ(draws({5}), none + 2);
  EXPECT_EQ(draws({20, 5}), none + 3);
}

}  // namespace
}  // namespace engine_gpu_renderer_order_test
