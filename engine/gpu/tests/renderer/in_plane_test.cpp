#include "engine/gpu/src/renderer/in_plane.hpp"

#include "engine/gpu/src/renderer/records.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <string>

namespace engine_gpu_renderer_in_plane_test {
namespace {

using namespace gpu::renderer;
using engine::scene::Vec3;
using gpu::resources::Flat;
using gpu::resources::GpuMesh;
using gpu::resources::Patch;

constexpr Placement IDENTITY{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

Patch patch(Box6 bounds, std::uint32_t sheet = 0, std::uint8_t behind = 0, std::uint8_t stack = 0,
            std::uint32_t piece = 0) {
  Patch p;
  p.bounds = bounds;
  p.sheet = sheet;
  p.overlap = piece;
  p.behind = behind;
  p.stack = stack;
  return p;
}

// A floor at height h over x and z from 0 to `size`, one patch.
Flat floor_at(float h, float size = 1, std::uint8_t behind = 0, std::uint8_t stack = 0) {
  Flat f;
  f.plane = {0, 1, 0, h};
  f.bounds = {0, h, 0, size, h, size};
  f.patches.push_back(patch(f.bounds, 0, behind, stack));
  return f;
}

PlacedFlat placed(const Flat& flat, const Placement& p = IDENTITY) {
  PlacedFlat out;
  out.place(flat, p);
  return out;
}

std::vector<Edge> met(PlacedFlat a, PlacedFlat b, std::size_t link_a = 0, std::size_t link_b = 1,
                      std::size_t base_a = 0, std::size_t base_b = 1) {
  Found found;
  std::vector<Edge> edges;
  meet({a, link_a, base_a}, {b, link_b, base_b}, found, edges);
  return edges;
}

// ---- meeting, lying on, reach ---------------------------------------------

TEST(Meet, FloorsMeetWithinAFifthOfAMillimetre) {
  struct Row {
    float apart;
    bool meet;
  };
  for (const Row row : {Row{0.0f, true}, Row{0.0001f, true}, Row{0.0003f, false}}) {
    EXPECT_EQ(!met(placed(floor_at(0)), placed(floor_at(row.apart))).empty(), row.meet) << row.apart;
  }
}

TEST(Meet, SlopedFlatsMeetOnlyWhenTheirDistancesDifferByAtMostTheTouchingDistance) {
  // A slope rising along z (its normal's length a float's 1): its box is
  // thick on y and z, so the boxes overlap whatever the distances and the
  // planes' distance alone decides.
  Flat slope;
  slope.plane = {0, 0.6f, 0.8f, 0};
  slope.bounds = {0, -0.8f, 0, 1, 0, 0.6f};
  slope.patches.push_back(patch(slope.bounds));
  const PlacedFlat a = placed(slope);
  ASSERT_EQ(a.distance, 0.0f);
  constexpr float TOUCHING = 0.0001953125f;
  struct Row {
    float apart;
    bool meet;
  };
  const Row rows[] = {
      {0.0f, true},
      {0.0001f, true},
      {std::nextafter(TOUCHING, 0.0f), true},
      {TOUCHING, true},  // at the distance: they meet
      {std::nextafter(TOUCHING, 1.0f), false},
      {0.0003f, false},
      {-TOUCHING, true},
      {-std::nextafter(TOUCHING, 1.0f), false},
  };
  for (const Row& r : rows) {
    PlacedFlat b = placed(slope);
    b.distance = r.apart;
    EXPECT_EQ(!met(a, b).empty(), r.meet) << r.apart;
    EXPECT_EQ(!met(b, a).empty(), r.meet) << r.apart;
  }
}

TEST(Meet, BoxesTouchAcrossThePlaneAndShareAMillimetreAlongIt) {
  struct Row {
    Box6 a, b;
    bool overlap;
  };
  const Row rows[] = {
      {{0, 0, 0, 1, 0, 1}, {0, 0.0001f, 0, 1, 0.0001f, 1}, true},   // thin: within the touching distance
      {{0, 0, 0, 1, 0, 1}, {0, 0.0003f, 0, 1, 0.0003f, 1}, false},  // thin: beyond it
      {{0, 0, 0, 1, 0, 1}, {0.9995f, 0, 0, 2, 0, 1}, false},        // along: 0.0005 m shared
      {{0, 0, 0, 1, 0, 1}, {0.998f, 0, 0, 2, 0, 1}, true},          // along: 0.002 m shared
      {{0, 0, 0, 1, 0, 1}, {1, 0, 0, 2, 0, 1}, false},              // along: only touching
      // A thin axis is one of 0.001 m or less: at exactly 0.001 touching
      // counts; just over it the boxes must share more than 0.001 m.
      {{0, 0, 0, 1, 0.001f, 1}, {0, 0.001f, 0, 1, 0.002f, 1}, true},
      {{0, 0, 0, 1, 0.0011f, 1}, {0, 0.0011f, 0, 1, 0.0022f, 1}, false},
  };
  for (const Row& r : rows) EXPECT_EQ(overlap(r.a, r.b), r.overlap) << r.b[0] << " " << r.b[1];
}

TEST(Meet, AWallIsSweptAlongZAndAFloorAlongX) {
  // Two patches of side a whose order along x and along z differ; the
  // edges come in the order of the sweep.
  const auto edges_of = [](Vec3 normal) {
    Flat a, b;
    const bool wall = normal[0] != 0;
    a.plane = b.plane = {normal[0], normal[1], normal[2], 0};
    // First patch: low along the sweep's other axis, high along z.
    const Box6 first = wall ? Box6{0, 0, 1, 0, 1, 2} : Box6{1, 0, 0, 2, 0, 1};
    const Box6 second = wall ? Box6{0, 1, 0, 0, 2, 1} : Box6{0, 0, 1, 1, 0, 2};
    a.bounds = b.bounds = wall ? Box6{0, 0, 0, 0, 2, 2} : Box6{0, 0, 0, 2, 0, 2};
    a.patches = {patch(first, 0), patch(second, 1)};
    b.patches = {patch(a.bounds, 0)};
    return met(placed(a), placed(b), 1, 0, 0, 10);
  };
  const auto wall = edges_of({1, 0, 0});
  ASSERT_EQ(wall.size(), 2u);
  EXPECT_EQ(wall[0].under, 1u);  // the second patch starts lower on z
  const auto floor = edges_of({0, 1, 0});
  ASSERT_EQ(floor.size(), 2u);
  EXPECT_EQ(floor[0].under, 1u);  // the second patch starts lower on x
}

TEST(Meet, BehindDecidesFirmlyElseTheEarlierLinkIsOver) {
  struct Row {
    std::uint8_t behind_a, behind_b;
    std::size_t link_a, link_b;
    Edge want;
  };
  const Row rows[] = {
      {2, 0, 0, 1, {0, 1, 1, true}},   // a behind 2 is under, whatever the links
      {0, 2, 1, 0, {1, 0, 1, true}},
      {0, 0, 0, 1, {1, 0, 1, false}},  // equal: a linked first is over
      {0, 0, 1, 0, {0, 1, 1, false}},
  };
  for (const Row& r : rows) {
    const auto edges = met(placed(floor_at(0, 1, r.behind_a)), placed(floor_at(0, 1, r.behind_b)), r.link_a, r.link_b);
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_EQ(edges[0], r.want) << int(r.behind_a) << " " << int(r.behind_b) << " " << r.link_a;
  }
  EXPECT_TRUE(met(placed(floor_at(0)), placed(floor_at(0)), 3, 3).empty());  // one thing
}

TEST(Meet, StepsAreTheUnderStackPlusOneAndLinksKeepAPieceInOrder) {
  for (const std::uint8_t stack : {std::uint8_t{0}, std::uint8_t{7}, std::uint8_t{255}}) {
    const auto edges = met(placed(floor_at(0, 1, 0, stack)), placed(floor_at(0)), 1, 0);
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_EQ(edges[0].steps, stack + 1u);
  }
  Flat under = floor_at(0);
  under.patches.push_back(patch(under.bounds, 1, 1));
  under.overs.push_back({0, 1, 0});
  const auto edges = met(placed(under), placed(floor_at(0)), 1, 0, 4, 20);
  // The under flat's first patch under the other, then its link: sheet 5 never above sheet 4.
  ASSERT_GE(edges.size(), 2u);
  EXPECT_EQ(edges[0], (Edge{4, 20, 1, false}));
  EXPECT_EQ(edges[1], (Edge{5, 4, 0, true}));
}

TEST(Meet, AFlatPlacedAgainFindsItsNewPatches) {
  // The patches' order along the sweep is kept with the placed flat: placing
  // another flat into it must not leave the last one's order behind.
  Flat two = floor_at(0, 1);
  two.patches = {patch({0, 0, 0, 0.5f, 0, 1}, 0), patch({0.5f, 0, 0, 1, 0, 1}, 1)};
  Flat three = floor_at(0, 1);
  three.patches = {patch({0, 0, 0, 0.3f, 0, 1}, 0), patch({0.3f, 0, 0, 0.6f, 0, 1}, 1),
                   patch({0.6f, 0, 0, 1, 0, 1}, 2)};
  PlacedFlat mat = placed(floor_at(0, 0.1f), {1, 0, 0, 0, 1, 0, 0, 0, 1, 0.7f, 0, 0.45f});
  Found found;
  std::vector<Edge> edges;
  PlacedFlat reused = placed(two);
  meet({reused, 0, 0}, {mat, 1, 10}, found, edges);
  EXPECT_EQ(edges, (std::vector<Edge>{{10, 1, 1, false}}));
  reused.place(three, IDENTITY);
  edges.clear();
  meet({reused, 0, 0}, {mat, 1, 10}, found, edges);
  EXPECT_EQ(edges, (std::vector<Edge>{{10, 2, 1, false}}));
}

TEST(Place, AMirroredPlacementReversesTheNormal) {
  const PlacedFlat turned = placed(floor_at(0.5f), {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 0});
  EXPECT_FLOAT_EQ(turned.normal[1], 1);
  EXPECT_FLOAT_EQ(turned.distance, 2.5f);
  const PlacedFlat mirrored = placed(floor_at(0.5f), {-1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
  EXPECT_FLOAT_EQ(mirrored.normal[1], -1);
  EXPECT_FLOAT_EQ(mirrored.distance, -0.5f);
  EXPECT_FLOAT_EQ(mirrored.box[0], -1);
  const PlacedFlat flattened = placed(floor_at(0.5f), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_FLOAT_EQ(flattened.normal[1], 1);  // keeps its own plane
  EXPECT_FLOAT_EQ(flattened.distance, 0.5f);
}

TEST(LyingOn, OnlyAStrictlyNearerSurfaceReplacesTheBest) {
  LyingSearch search;
  search.box = {0.2f, 0.003f, 0.2f, 0.4f, 0.003f, 0.4f};
  PlacedFlat floor = placed(floor_at(0));
  lying_on({0, 1, 0}, 0.003f, search, floor);
  ASSERT_TRUE(search.best);
  EXPECT_NEAR(search.best->e, -0.003f, 1e-7);
  PlacedFlat higher = placed(floor_at(0.006f));
  lying_on({0, 1, 0}, 0.003f, search, higher);  // as near: kept
  EXPECT_NEAR(search.best->e, -0.003f, 1e-7);
  PlacedFlat far = placed(floor_at(0.008f));
  LyingSearch none;
  none.box = search.box;
  lying_on({0, 1, 0}, 0.003f, none, far);  // 5 mm away
  EXPECT_FALSE(none.best);
}

TEST(Reach, PointsAheadSpanTheirProjectionsAndOneAtTheEyeIsEverywhere) {
  const gpu::camera::ViewRows rows{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
  const Corners4 ahead{Vec3{-1, -2, 10}, Vec3{1, -2, 10}, Vec3{-1, 2, 10}, Vec3{1, 2, 10}};
  const Reach r = Reach{}.with(rows, ahead);
  EXPECT_EQ(r.tag, Reach::Tag::Area);
  EXPECT_FLOAT_EQ(r.area[0], -0.1f);
  EXPECT_FLOAT_EQ(r.area[1], -0.2f);
  EXPECT_FLOAT_EQ(r.area[2], 0.1f);
  EXPECT_FLOAT_EQ(r.area[3], 0.2f);
  const Corners4 near{Vec3{0, 0, 10}, Vec3{0, 0, 0.04f}, Vec3{1, 0, 10}, Vec3{0, 1, 10}};
  EXPECT_EQ(Reach{}.with(rows, near).tag, Reach::Tag::Everywhere);
  // A box carried 10 m ahead.
  const Reach b = Reach{}.with(rows, Box6{-1, -1, -1, 1, 1, 1}, Placement{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 11});
  EXPECT_FLOAT_EQ(b.area[0], -0.1f);
  EXPECT_FLOAT_EQ(b.area[2], 0.1f);
}

TEST(Reach, OnATargetIsClippedAndNeverOutside) {
  const gpu::camera::Lens lens{1, 1, 0.05f};
  const std::array<float, 4> viewport{0, 0, 100, 100};
  Reach area;
  area.tag = Reach::Tag::Area;
  area.area = {-0.5f, -0.5f, 0.5f, 0.5f};
  EXPECT_EQ(area.on(lens, {0, 0}, viewport, 0, {100, 100}), (PixelReach{PixelReach::Tag::Rectangle, 25, 25, 75, 75}));
  EXPECT_EQ(area.on(lens, {0, 0}, viewport, 2, {100, 100}), (PixelReach{PixelReach::Tag::Rectangle, 23, 23, 77, 77}));
  area.area = {0.5f, -2, 3, 0};
  EXPECT_EQ(area.on(lens, {0, 0}, viewport, 0, {100, 100}), (PixelReach{PixelReach::Tag::Rectangle, 75, 0, 100, 50}));
  area.area = {-5, -0.5f, -3, 0.5f};
  const PixelReach left = area.on(lens, {0, 0}, viewport, 0, {100, 100});
  EXPECT_EQ(left.x0, 0u);
  EXPECT_EQ(left.x1, 0u);
  EXPECT_EQ(area.on(std::nullopt, {0, 0}, viewport, 0, {100, 100}).tag, PixelReach::Tag::Everywhere);
  EXPECT_EQ(Reach{}.on(lens, {0, 0}, viewport, 0, {100, 100}).tag, PixelReach::Tag::Nothing);
  Reach everywhere;
  everywhere.tag = Reach::Tag::Everywhere;
  EXPECT_EQ(everywhere.on(lens, {0, 0}, viewport, 0, {100, 100}).tag, PixelReach::Tag::Everywhere);
}

TEST(Raise, ALoopDropsItsLastEdgeAndFirmEdgesWin) {
  RaiseWork work;
  std::vector<std::uint32_t> raises;
  std::vector<Edge> loop{{2, 0, 1, false}, {0, 1, 1, false}, {1, 2, 1, false}};
  raise(loop, 3, raises, work);
  EXPECT_EQ(raises, (std::vector<std::uint32_t>{0, 1, 2}));
  // A firm edge beats a link-number edge that says the opposite.
  std::vector<Edge> fight{{0, 1, 1, false}, {1, 0, 3, true}};
  raise(fight, 2, raises, work);
  EXPECT_EQ(raises, (std::vector<std::uint32_t>{3, 0}));
  // The longest chain wins; a sheet onto itself is dropped.
  std::vector<Edge> chain{{0, 2, 1, false}, {0, 1, 2, false}, {1, 2, 2, false}, {3, 3, 1, false}, {0, 1, 2, false}};
  raise(chain, 4, raises, work);
  EXPECT_EQ(raises, (std::vector<std::uint32_t>{0, 2, 4, 0}));
}

// The raise worked the plain way: each edge, in sorted order, is taken
// unless its over sheet already reaches its under sheet; then the longest
// chain of steps to each sheet.
std::vector<std::uint32_t> plain_raise(std::vector<Edge> edges, std::size_t n) {
  std::sort(edges.begin(), edges.end(), [](const Edge& x, const Edge& y) {
    return std::tuple(!x.firm, x.under, x.over, x.steps) < std::tuple(!y.firm, y.under, y.over, y.steps);
  });
  std::vector<std::vector<std::pair<std::size_t, std::uint32_t>>> taken(n);
  const auto reaches = [&](std::size_t from, std::size_t to) {
    std::vector<bool> seen(n);
    std::vector<std::size_t> stack{from};
    while (!stack.empty()) {
      const std::size_t s = stack.back();
      stack.pop_back();
      if (s == to) return true;
      if (seen[s]) continue;
      seen[s] = true;
      for (const auto& [next, steps] : taken[s]) stack.push_back(next);
    }
    return false;
  };
  for (const Edge& e : edges)
    if (!reaches(e.over, e.under)) taken[e.under].emplace_back(e.over, e.steps);
  std::vector<std::uint32_t> raises(n, 0);
  // Longest chains by relaxing n times (the graph has no loop).
  for (std::size_t round = 0; round < n; ++round)
    for (std::size_t s = 0; s < n; ++s)
      for (const auto& [over, steps] : taken[s]) raises[over] = std::max(raises[over], raises[s] + steps);
  return raises;
}

TEST(Raise, AgreesWithThePlainWayOnManyTangledOrders) {
  std::uint32_t seed = 12345;
  const auto next = [&](std::uint32_t below) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % below;
  };
  RaiseWork work;
  std::vector<std::uint32_t> raises;
  for (int round = 0; round < 400; ++round) {
    const std::size_t n = 2 + next(14);
    std::vector<Edge> edges;
    const std::uint32_t count = next(40);
    for (std::uint32_t k = 0; k < count; ++k)
      edges.push_back({next(static_cast<std::uint32_t>(n)), next(static_cast<std::uint32_t>(n)), next(4), next(3) == 0});
    const auto want = plain_raise(edges, n);
    raise(edges, n, raises, work);
    ASSERT_EQ(raises, want) << "round " << round;
  }
}

// ---- a frame's placement ------------------------------------------------------

struct Place {
  gpu::resources::Resources resources;
  engine::scene::Frame frame;
  std::vector<Corners4> quads;
  std::vector<float> sheets{0.0f};
  RoomFlats rooms;
  InPlaneWork work;

  void mesh(const std::string& name, std::vector<Flat> flats, bool bent = false) {
    const auto id = resources.mesh_id(name, false);
    GpuMesh m;
    std::uint32_t sheets = 0;
    for (const auto& f : flats)
      for (const auto& p : f.patches) sheets = std::max(sheets, p.sheet + 1);
    m.flats = std::move(flats);
    m.sheets = sheets;
    m.bent = bent;
    resources.meshes[id].item = std::move(m);
    resources.meshes[id].state = gpu::resources::Slot<GpuMesh>::State::Ready;
  }
  void room(const std::string& mesh, float up = 0) {
    engine::scene::Room r;
    r.mesh = engine::scene::Name(mesh);
    r.transform.move = {0, up, 0};
    frame.hand_room(r);
  }
  void model(const std::string& mesh) {
    engine::scene::Model m;
    m.mesh = engine::scene::Name(mesh);
    frame.hand_model(m);
  }
  // A decal quad at height h over x and z from 0.2 to 0.4.
  void decal(float h, std::optional<float> fixed = std::nullopt) {
    engine::scene::Item item;
    item.ordered_at = fixed;
    frame.hand_item(item);
    quads.push_back({Vec3{0.2f, h, 0.2f}, Vec3{0.4f, h, 0.2f}, Vec3{0.2f, h, 0.4f}, Vec3{0.4f, h, 0.4f}});
  }
  InPlane of() { return InPlane::of(resources, frame, quads, sheets, rooms, work); }
};

TEST(InPlaneOf, AnEmptyFrameGivesEmptyListsAndLeavesTheSheets) {
  Place p;
  const InPlane got = p.of();
  EXPECT_TRUE(got.rooms.empty() && got.models.empty() && got.parts.empty() && got.first_part.empty() &&
              got.item_nearer.empty() && got.item_moves.empty());
  EXPECT_EQ(p.sheets, std::vector<float>{0.0f});
}

TEST(InPlaneOf, AModelHandedBeforeItsFloorIsRaisedByTheFloorsStackPlusOne) {
  Place p;
  p.mesh("meshes/floor", {floor_at(0, 4, 0, 2)});
  p.mesh("meshes/mat", {floor_at(0, 1)});
  p.model("meshes/mat");
  p.room("meshes/floor");
  const InPlane got = p.of();
  EXPECT_EQ(got.rooms, std::vector<float>{0.0f});
  EXPECT_EQ(got.models, std::vector<float>{-2.0f});  // its values begin at index 1
  ASSERT_EQ(p.sheets.size(), 2u);
  EXPECT_FLOAT_EQ(p.sheets[1], 0.003f);
}

TEST(InPlaneOf, BehindBeatsTheLinkNumbers) {
  Place p;
  p.mesh("meshes/floor", {floor_at(0, 4, 0, 0)});
  p.mesh("meshes/mat", {floor_at(0, 1, 2, 4)});
  p.model("meshes/mat");
  p.room("meshes/floor");
  const InPlane got = p.of();
  EXPECT_EQ(got.models, std::vector<float>{0.0f});
  EXPECT_EQ(got.rooms, std::vector<float>{-2.0f});
  EXPECT_FLOAT_EQ(p.sheets[1], 0.005f);
}

TEST(InPlaneOf, DecalsAreMovedOntoTheFloorAndRaisedByHowFarTheyLie) {
  struct Row {
    float above;
    float move;
    float nearer;
  };
  const Row rows[] = {
      {0.003f, -0.003f, 0.001f},  // moved and raised
      {0.005f, 0, 0},             // too far for either
      {0.0001f, 0, 0.001f},       // too near to move, raised
      {-0.003f, 0.003f, 0.001f},  // below the floor: moved up
  };
  for (const Row& r : rows) {
    Place p;
    p.mesh("meshes/floor", {floor_at(0, 4)});
    p.decal(r.above);
    p.room("meshes/floor");
    const InPlane got = p.of();
    ASSERT_EQ(got.item_moves.size(), 1u);
    EXPECT_NEAR(got.item_moves[0][1], r.move, 1e-6) << r.above;
    EXPECT_FLOAT_EQ(got.item_nearer[0], r.nearer) << r.above;
    EXPECT_EQ(got.rooms, std::vector<float>{0.0f});
  }
}

TEST(InPlaneOf, ADecalOnACharacterIsNotMoved) {
  Place p;
  p.mesh("meshes/body", {floor_at(0, 4)});
  p.decal(0.003f);
  engine::scene::Character c;
  c.bones.resize(1);
  c.parts.push_back({engine::scene::Name("meshes/body"), 0});
  p.frame.hand_character(c);
  const InPlane got = p.of();
  EXPECT_EQ(got.item_moves[0], (Vec3{0, 0, 0}));
  EXPECT_EQ(got.item_nearer[0], 0.0f);
  EXPECT_EQ(got.first_part, std::vector<std::size_t>{0});
  EXPECT_EQ(got.parts, std::vector<float>{0.0f});
}

TEST(InPlaneOf, EqualItemsWithEqualFixedPlacesShareASheet) {
  Place p;
  p.decal(1, 5.0f);
  p.decal(1, 5.0f);
  p.decal(1, 6.0f);
  p.decal(1);
  p.decal(1);
  const InPlane got = p.of();
  EXPECT_EQ(p.work.item_sheets, (std::vector<std::size_t>{0, 0, 1, 2, 2}));
  EXPECT_EQ(got.item_nearer.size(), 5u);
}

TEST(InPlaneOf, OnlyChangedRoomsMakeTheRoomFlatsAgain) {
  Place p;
  p.mesh("meshes/floor", {floor_at(0, 4)});
  p.resources.mesh_id("meshes/late", false);  // on its way
  p.room("meshes/floor");
  p.room("meshes/late");
  p.of();
  const Edge marker{9, 9, 9, true};
  p.rooms.edges.push_back(marker);  // survives only while the rooms are reused
  p.of();
  EXPECT_EQ(p.rooms.edges.back(), marker);
  p.frame.rooms[0].transform.move[0] = 1e-6f;
  p.of();
  EXPECT_TRUE(p.rooms.edges.empty());
  p.rooms.edges.push_back(marker);
  p.mesh("meshes/late", {floor_at(1)});  // arrives on the card
  p.of();
  EXPECT_TRUE(p.rooms.edges.empty());
  EXPECT_EQ(p.rooms.flats.size(), 2u);
}

TEST(InPlaneOf, AMovedRoomIsSearchedWhereItIsNow) {
  // One place over frames: the room flats are made again in the memory of
  // the last ones, and nothing of where the floor was stays findable.
  struct Row {
    float floor;
    float move;
  };
  const Row rows[] = {{0, -0.003f}, {1, 0}, {0.006f, 0.003f}, {0, -0.003f}};
  Place p;
  p.mesh("meshes/floor", {floor_at(0, 4)});
  p.decal(0.003f);
  p.room("meshes/floor");
  for (const Row& r : rows) {
    p.frame.rooms[0].transform.move[1] = r.floor;
    p.sheets.assign(1, 0.0f);
    const InPlane got = p.of();
    EXPECT_NEAR(got.item_moves[0][1], r.move, 1e-6) << r.floor;
    EXPECT_EQ(got.item_nearer[0], r.move != 0 ? 0.001f : 0.0f) << r.floor;
  }
}

TEST(InPlaneOf, ACellLeftEmptyMeetsNothing) {
  // Two overlapping decals, the second moved away and back: the cell it
  // left stays known but empty, and empty cells never meet.
  struct Row {
    float second;
    float nearer;
  };
  const Row rows[] = {{0.5f, 0.001f}, {0.9f, 0}, {0.5f, 0.001f}, {0.9f, 0}};
  Place p;
  p.decal(0.5f);
  p.decal(0.5f);
  for (const Row& r : rows) {
    for (auto& corner : p.quads[1]) corner = {corner[0] + 0.05f, r.second, corner[2]};
    p.sheets.assign(1, 0.0f);
    const InPlane got = p.of();
    EXPECT_EQ(got.item_nearer, (std::vector<float>{r.nearer, 0})) << r.second;
    for (auto& corner : p.quads[1]) corner[0] -= 0.05f;
  }
}

TEST(InPlaneOf, NormalsInDifferentCellsNeverMeet) {
  const auto tilted = [](float x) {
    Flat f = floor_at(0, 1);
    f.plane = {x, std::sqrt(1 - x * x), 0, 0};
    return f;
  };
  for (const auto& [x, meets] : {std::pair{0.0078f, true}, std::pair{0.0079f, false}}) {
    Place p;
    p.mesh("meshes/a", {tilted(0.0078f)});
    p.mesh("meshes/b", {tilted(x)});
    p.room("meshes/a");
    p.room("meshes/b");
    const InPlane got = p.of();
    EXPECT_EQ(got.rooms[1] != 0.0f || got.rooms[0] != 0.0f, meets) << x;
  }
}

TEST(InPlaneOf, ThingsNotHandedComeAfterAndRoomsLast) {
  // Two rooms never handed, one model handed: the model is linked first and drawn over.
  Place p;
  p.mesh("meshes/floor", {floor_at(0, 4)});
  p.room("meshes/floor");
  p.frame.handed.clear();
  engine::scene::Model m;
  m.mesh = engine::scene::Name("meshes/floor");
  p.frame.hand_model(m);
  const InPlane got = p.of();
  EXPECT_EQ(got.rooms, std::vector<float>{0.0f});
  EXPECT_EQ(got.models, std::vector<float>{-2.0f});
}

// Things never handed are linked on after the hand order: characters, then
// items, then models, then rooms; of two in one plane the earlier is over.
TEST(InPlaneOf, ThingsNotHandedAreLinkedCharactersItemsModelsRooms) {
  enum Kind { CHARACTER, ITEM, MODEL, ROOM };
  struct Row {
    Kind first, second;  // in the order of the lists, neither handed
  };
  const Row rows[] = {{ITEM, CHARACTER}, {MODEL, ITEM}, {ROOM, MODEL}, {MODEL, CHARACTER}, {ROOM, ITEM}};
  for (const Row& row : rows) {
    Place p;
    p.mesh("meshes/floor", {floor_at(0, 4)});
    const auto add = [&](Kind k) {
      if (k == CHARACTER) {
        engine::scene::Character c;
        c.bones.resize(1);
        c.parts.push_back({engine::scene::Name("meshes/floor"), 0});
        p.frame.hand_character(c);
      } else if (k == ITEM) {
        p.decal(0);
      } else if (k == MODEL) {
        p.model("meshes/floor");
      } else {
        p.room("meshes/floor");
      }
    };
    add(row.first);
    add(row.second);
    p.frame.handed.clear();
    const InPlane got = p.of();
    const auto raised = [&](Kind k) {
      switch (k) {
        case CHARACTER: return got.parts.at(0) != 0.0f;
        case ITEM: return got.item_nearer.at(0) != 0.0f;
        case MODEL: return got.models.at(0) != 0.0f;
        case ROOM: return got.rooms.at(0) != 0.0f;
      }
      return false;
    };
    EXPECT_FALSE(raised(row.first)) << row.first << " under " << row.second;
    EXPECT_TRUE(raised(row.second)) << row.second << " over " << row.first;
  }
}

// An item's faces become flats only when something else lies in their
// plane: a lone quad's own two triangles (one sheet) do not; two quads of
// other sheets do, all four faces of each.
TEST(InPlaneOf, ItemFacesOfAnotherSheetMakeFlats) {
  for (const auto& [decals, slots] : {std::pair{1, 0u}, std::pair{2, 8u}}) {
    Place p;
    p.decal(0.5f);
    if (decals == 2) {
      p.decal(0.5f);
      for (auto& corner : p.quads[1]) corner[0] += 0.05f;
    }
    p.of();
    EXPECT_EQ(p.work.in_use, slots) << decals;
  }
}

// A character's flat is placed by its own bone in a bent mesh, by the
// part's bone otherwise; a bone past the character's is left out.
TEST(InPlaneOf, ABentMeshsFlatTakesItsOwnBoneAnOtherItsParts) {
  struct Row {
    bool bent;
    std::uint16_t flat_bone;
    float decal;
    bool meets;
  };
  const Row rows[] = {
      {false, 0, 1.0f, true},  {false, 0, 0.0f, false},  // by the part's bone 1, a metre up
      {true, 0, 0.0f, true},   {true, 0, 1.0f, false},   // by its own bone 0
      {true, 2, 0.0f, false},  {true, 2, 1.0f, false},   // its own bone 2 is past the two
  };
  for (const Row& r : rows) {
    Place p;
    Flat flat = floor_at(0, 4);
    flat.bone = r.flat_bone;
    p.mesh("meshes/body", {flat}, r.bent);
    p.decal(r.decal);
    engine::scene::Character c;
    c.bones.resize(2);
    c.bones[1].move = {0, 1, 0};
    c.parts.push_back({engine::scene::Name("meshes/body"), 1});
    p.frame.hand_character(c);
    const InPlane got = p.of();
    EXPECT_EQ(got.item_nearer[0] != 0.0f, r.meets) << r.bent << " " << r.flat_bone << " " << r.decal;
  }
}

// The room floors searched for a decal run from the lowest distance key
// its reach touches: a floor in that very key is found.
TEST(InPlaneOf, TheLowestDistanceKeyIsSearched) {
  struct Row {
    float floor;  // the room's height
    float above;  // the decal's height over it
    bool moved;
  };
  // 100.256 cells up: a decal 4 mm over it reaches down into the floor's key
  // 100; from 4 mm under it, up into that key.
  const Row rows[] = {{0.078325f, 0.004f, true}, {0.078325f, 0.0045f, false}, {0.0786f, -0.004f, true},
                      {0, 0.004f, true}};
  for (const Row& r : rows) {
    Place p;
    p.mesh("meshes/floor", {floor_at(0, 4)});
    p.decal(r.floor + r.above);
    p.room("meshes/floor", r.floor);
    const InPlane got = p.of();
    EXPECT_NEAR(got.item_moves[0][1], r.moved ? -r.above : 0.0f, 2e-6) << r.floor << " " << r.above;
  }
}

// On a sloped floor a decal lies on it by its distance along the floor's
// normal: moved from 4 mm, not from 4.5 mm; a room's floor and a model's
// alike. The decal's box is moved along the normal, along x too: what counts
// is where it lands on the slope, x 0.2 to 0.4 from either side. A patch
// that begins at x 0.3985 shares 1.5 mm with it there, one that begins at
// 0.4002 under a millimetre (though 2 mm with the box not moved along x).
TEST(InPlaneOf, ASlopedFloorTakesDecalsByTheirDistanceAlongItsNormal) {
  const Vec3 n{0.6f, 0.8f, 0};
  struct Row {
    bool room;
    float from;  // where the floor's patch begins along x
    float e;     // the decal's distance over the floor
    bool moved;
  };
  const Row rows[] = {
      {true, 0, 0.004f, true},       {true, 0, -0.004f, true},       {true, 0, 0.0045f, false},
      {false, 0, 0.004f, true},      {false, 0, -0.004f, true},      {false, 0, 0.0045f, false},
      {true, 0.3985f, 0.004f, true}, {true, 0.3985f, -0.004f, true}, {true, 0.4002f, 0.004f, false},
      {true, 0.4002f, -0.004f, false},
  };
  for (const Row& r : rows) {
    Flat slope;
    slope.plane = {n[0], n[1], n[2], 0};
    slope.bounds = {0, -3, 0, 4, 0, 4};
    slope.patches.push_back(patch({r.from, -3, 0, 4, 0, 4}));
    Place p;
    p.mesh("meshes/slope", {slope});
    engine::scene::Item item;
    p.frame.hand_item(item);
    const auto at = [&](float x, float z) { return Vec3{x + n[0] * r.e, -0.75f * x + n[1] * r.e, z}; };
    p.quads.push_back({at(0.2f, 0.2f), at(0.4f, 0.2f), at(0.2f, 0.4f), at(0.4f, 0.4f)});
    if (r.room) {
      p.room("meshes/slope");
    } else {
      p.model("meshes/slope");
    }
    const InPlane got = p.of();
    for (std::size_t k = 0; k < 2; ++k) {
      EXPECT_NEAR(got.item_moves[0][k], r.moved ? -n[k] * r.e : 0.0f, 2e-6)
          << r.room << " " << r.from << " " << r.e << " axis " << k;
    }
    EXPECT_EQ(got.item_nearer[0] != 0.0f, r.moved) << r.room << " " << r.from << " " << r.e;
  }
}

TEST(InPlaneOf, AResultHandedBackLendsItsMemoryNotItsValuesToTheNextFrame) {
  Place p;
  p.mesh("meshes/floor", {floor_at(0, 4)});
  p.mesh("meshes/body", {floor_at(0, 4)});
  p.decal(0.003f);
  p.decal(0.5f);
  p.room("meshes/floor");
  p.model("meshes/floor");
  engine::scene::Character c;
  c.bones.resize(1);
  c.parts.push_back({engine::scene::Name("meshes/body"), 0});
  p.frame.hand_character(c);
  InPlane first = p.of();
  const InPlane want = first;
  const float* rooms_at = first.rooms.data();
  const Vec3* moves_at = first.item_moves.data();
  p.work.keep(std::move(first));
  p.sheets.assign(1, 0.0f);
  const InPlane again = p.of();
  const auto same = [](const InPlane& a, const InPlane& b) {
    return a.rooms == b.rooms && a.models == b.models && a.parts == b.parts && a.first_part == b.first_part &&
           a.item_nearer == b.item_nearer && a.item_moves == b.item_moves;
  };
  EXPECT_TRUE(same(again, want));
  EXPECT_EQ(again.rooms.data(), rooms_at);
  EXPECT_EQ(again.item_moves.data(), moves_at);
  // A smaller frame after it keeps nothing of the larger one's values.
  p.work.keep(InPlane{again});
  p.frame = {};
  p.quads.clear();
  p.sheets.assign(1, 0.0f);
  const InPlane empty = p.of();
  EXPECT_TRUE(same(empty, InPlane{}));
}

TEST(InPlaneOf, AWideFloorMeetsWhatLiesOnItFarFromItsLowEdge) {
  // A floor 100 m wide beside a narrow one: things are found along x by
  // where the floors begin, however wide they are.
  Flat wide = floor_at(0, 1);
  wide.bounds = {-50, 0, 0, 50, 0, 1};
  wide.patches[0].bounds = wide.bounds;
  for (const auto& [x, raised] : {std::pair{40.0f, true}, std::pair{-49.5f, true}, std::pair{60.0f, false}}) {
    Place p;
    p.mesh("meshes/wide", {wide});
    p.mesh("meshes/narrow", {floor_at(0, 1)});
    p.mesh("meshes/mat", {floor_at(0, 0.5f)});
    engine::scene::Model m;
    m.mesh = engine::scene::Name("meshes/mat");
    m.transform.move = {x, 0, 0.2f};
    p.frame.hand_model(m);
    p.room("meshes/narrow");
    p.room("meshes/wide");
    p.decal(0.003f);
    p.quads.back() = {Vec3{x, 0.003f, 0.8f}, Vec3{x + 0.2f, 0.003f, 0.8f}, Vec3{x, 0.003f, 0.95f},
                      Vec3{x + 0.2f, 0.003f, 0.95f}};
    const InPlane got = p.of();
    EXPECT_EQ(got.models[0] != 0.0f, raised) << x;
    EXPECT_NEAR(got.item_moves[0][1], raised ? -0.003f : 0.0f, 1e-6) << x;
  }
}

}  // namespace
}  // namespace engine_gpu_renderer_in_plane_test
