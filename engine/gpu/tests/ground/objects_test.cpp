#include "engine/gpu/src/ground/objects.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "engine/core/src/files.hpp"
#include "engine/core/src/named.hpp"
#include "engine/gpu/src/ground.hpp"
#include "engine/gpu/src/ground/placement_file.hpp"
#include "engine/gpu/src/ground/reference.hpp"
#include "engine/gpu/tests/ground_scene.hpp"
#include "testing/src/temp_folder.hpp"

namespace gpu::ground::objects {
namespace {

using Texels = std::vector<std::array<std::uint8_t, 2>>;

TEST(SeenSpread, FillsFromSeenNeighboursPassByPass) {
  // A row of four: open 10 and 21, then two closed.
  Texels t{{10, 100}, {21, 200}, {0, 0}, {0, 0}};
  seen_spread(t, {false, false, true, true}, 4);
  EXPECT_EQ(t, (Texels{{10, 100}, {21, 200}, {21, 200}, {21, 200}}));
  // 3 x 2: the closed middle of the top row takes the mean of five, rounded.
  t = {{1, 1}, {0, 0}, {2, 2}, {2, 2}, {2, 2}, {2, 2}};
  seen_spread(t, {false, true, false, false, false, false}, 3);
  EXPECT_EQ(t[1], (std::array<std::uint8_t, 2>{2, 2}));  // (9 + 2) / 5
  // All closed, or none: nothing changes.
  t = {{5, 5}, {7, 7}};
  seen_spread(t, {true, true}, 2);
  EXPECT_EQ(t, (Texels{{5, 5}, {7, 7}}));
}

}  // namespace
}  // namespace gpu::ground::objects

namespace gpu::ground::objects {
namespace {

using gpu::testing::box;
using gpu::testing::floor4;

TEST(ObjectTexel, HeldBetweenFiveMillimetresAndTwoCentimetres) {
  auto of = [](float side) { return object_texel({Point{0, 0, 0}, Point{side, side / 2, 0}}); };
  EXPECT_FLOAT_EQ(of(1.2f), 0.02f);
  EXPECT_FLOAT_EQ(of(0.24f), 0.01f);
  EXPECT_FLOAT_EQ(of(0.12f), 0.005f);
  EXPECT_FLOAT_EQ(of(0.06f), 0.005f);
  EXPECT_FLOAT_EQ(of(2.0f), 0.02f);
}

TEST(FaceTexel, AQuarterOfWhatLiesFlatOverIt) {
  const Transform none{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  Face floor;
  floor.a = {0, 0, 0}, floor.b = {1, 0, 0}, floor.c = {0, 0, 1}, floor.d = {1, 0, 1};
  floor.facing = {0, -1, 0}, floor.quad = true;
  auto paper = [](float y) { return Triangle{Point{0.2f, y, 0.2f}, Point{0.6f, y, 0.2f}, Point{0.2f, y, 0.6f}}; };
  EXPECT_NEAR(face_texel(0.02f, floor, none, {paper(-0.012f)}), 0.003f, 1e-6);
  EXPECT_FLOAT_EQ(face_texel(0.02f, floor, none, {paper(-0.005f)}), 0.02f);  // not above 1 cm
  EXPECT_FLOAT_EQ(face_texel(0.002f, floor, none, {paper(-0.012f)}), 0.002f);
  // Standing on edge (90 degrees to the face), or beside it, it does not count.
  EXPECT_FLOAT_EQ(face_texel(0.02f, floor, none, {Triangle{Point{0.2f, -0.1f, 0.2f}, Point{0.6f, -0.1f, 0.2f}, Point{0.2f, -0.5f, 0.2f}}}), 0.02f);
  const Transform moved{1, 0, 0, 0, 1, 0, 0, 0, 1, 3, 0, 0};
  EXPECT_FLOAT_EQ(face_texel(0.02f, floor, moved, {paper(-0.012f)}), 0.02f);
  // A facing of no length gives the texel back.
  floor.facing = {0, 0, 0};
  EXPECT_FLOAT_EQ(face_texel(0.02f, floor, none, {paper(-0.012f)}), 0.02f);
}

TEST(FacesBefore, WithinReachAndInFront) {
  const Transform none{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  auto tile = [](float x0, Point n) {
    Face f;
    f.a = {x0, 0, 0}, f.b = {x0 + 1, 0, 0}, f.c = {x0, 0, 1}, f.d = {x0 + 1, 0, 1};
    f.facing = n, f.quad = true;
    return f;
  };
  const std::array<Point, 2> object{Point{0.25f, -0.5f, 0.25f}, Point{0.75f, 0, 0.75f}};
  const std::vector<Point> points{{0.25f, -0.5f, 0.25f}, {0.75f, 0.0f, 0.75f}};
  // Tiles from x = 2.2 reach within 1.5 of 0.75; from 2.3 not; one looking away has nothing in front.
  const std::vector<Face> faces{tile(0, {0, -1, 0}), tile(1.2f, {0, -1, 0}), tile(2.3f, {0, -1, 0}), tile(0, {0, 1, 0})};
  EXPECT_EQ(faces_before(faces, none, object, points), (std::vector<std::uint32_t>{0, 1}));
}

TEST(BakePlacement, BoxOnAFloorOnTheCard) {
  ::testing::temp_folder::Folder temp;
  auto floor = floor4();
  auto object = box(0.5f);
  ASSERT_TRUE(engine::named::write_record(temp.path(), "meshes/AA0000", floor));
  ASSERT_TRUE(engine::named::write_record(temp.path(), "meshes/props/box", object));
  auto baker = Baker::make(temp.path());
  ASSERT_TRUE(baker) << baker.error();
  auto& store = baker->store;
  const auto room = store.mesh_id("meshes/AA0000", true);
  const auto model = store.mesh_id("meshes/props/box", true);
  for (int k = 0; k < 240 && !(store.wait(std::chrono::milliseconds(250)) && store.meshes[room].state != resources::Slot<resources::GpuMesh>::State::Waiting && store.meshes[model].state != resources::Slot<resources::GpuMesh>::State::Waiting); ++k) {
  }
  const Transform room_at{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  // The same floor again, its nearest edge 4.1 m from the box.
  const Transform far_at{1, 0, 0, 0, 1, 0, 0, 0, 1, 0.75f + 4.1f, 0, 0};
  const Transform at{1, 0, 0, 0, 1, 0, 0, 0, 1, 0.25f, 0, 0.25f};
  const std::vector<Room> rooms{{room_at, room, "meshes/AA0000"}, {far_at, room, "meshes/AA0400"}};
  const auto baked =
      baker->ground.bake_placement(baker->gpu.device, baker->gpu.queue, baker->card, store, model, at, rooms, {}, {});
  ASSERT_TRUE(baked) << baked.error();
  const auto& got = *baked;
  ASSERT_TRUE(got);
  // Six faces of 0.5 m at 2 cm (0.5 / 24 held to 0.02f, a hair under 2 cm): 26 inside, a block of 28.
  ASSERT_EQ(got->charts.size(), 6u);
  for (const auto& c : got->charts) {
    EXPECT_EQ(c.w, 26u);
    EXPECT_EQ(c.texels.size(), 28u * 28u);
  }
  // The object's own charts as the host port traces them against the box and
  // the near floor: within 1 wherever a texel is open (closed ones are spread).
  {
    Ground& ground = baker->ground;
    std::vector<Triangle> triangles;
    std::vector<float> sides;
    for (const auto& placed : {ground.shapes_of(room, store)->placed(room_at, 1), ground.shapes_of(model, store)->placed(at, 1)})
      for (const auto& p : placed) triangles.push_back(p.corners), sides.push_back(p.side);
    const Tree tree = Tree::of_sided(triangles, sides);
    const reference::Tracer host{tree};
    const auto least = std::numeric_limits<std::int32_t>::min();
    const Baked& baked = ground.bakes.at(Key{model, least, least, least});
    int compared = 0;
    for (const Job& job : baked.jobs) {
      const auto want = host.bake_texel(baked, job, RAYS, 0);
      if (want[2] > 0.5f) continue;
      const auto& chart = got->charts[job[0]];
      const std::uint16_t texel = chart.texels[(job[1] >> 16) * (chart.w + 2) + (job[1] & 0xFFFF)];
      EXPECT_LE(std::abs(int{static_cast<std::uint8_t>(texel)} - int{reference::unorm8(want[0])}), 1) << job[0];
      EXPECT_LE(std::abs(int{static_cast<std::uint8_t>(texel >> 8)} - int{reference::unorm8(want[1])}), 1) << job[0];
      ++compared;
    }
    EXPECT_GT(compared, 3000);
  }
  // The top sees the sky whole in its middle; a side is darker at its foot than at its top.
  EXPECT_GE(got->charts[0].texels[14 * 28 + 14] >> 8, 250);
  EXPECT_LT(got->charts[2].texels[1 * 28 + 14] & 0xFF, got->charts[2].texels[26 * 28 + 14] & 0xFF);
  // Takes only from the near floor's tiles (x and z tiles 0..2), none from the far floor.
  ASSERT_FALSE(got->takes.empty());
  bool under = false;
  for (const auto& t : got->takes) {
    EXPECT_EQ(t.room, "meshes/AA0000");
    EXPECT_LT(t.face % 4, 3u);
    EXPECT_LT(t.face / 4, 3u);
    EXPECT_TRUE(t.quad);
    EXPECT_EQ(t.takes.size(), std::size_t{t.w + 2} * (t.h + 2));
    under = under || t.face == 0 || t.face == 1 || t.face == 4 || t.face == 5;
  }
  EXPECT_TRUE(under);
  // The floor right beside the box loses much of its contact.
  const auto first = std::find_if(got->takes.begin(), got->takes.end(), [](const RoomTake& t) { return t.face == 0; });
  ASSERT_NE(first, got->takes.end());
  std::uint8_t most = 0;
  for (const auto t : first->takes) most = std::max<std::uint8_t>(most, t & 0xFF);
  EXPECT_GE(most, 64);
  // What the file keeps is what was baked.
  const auto path = placement_file(temp.path(), "meshes/props/box", engine::scene::Transform{{1, 0, 0, 0, 1, 0, 0, 0, 1}, {0.25f, 0, 0.25f}});
  EXPECT_EQ(path.filename().string().substr(0, 4), "box@");
  const engine::scene::Transform placed{{1, 0, 0, 0, 1, 0, 0, 0, 1}, {0.25f, 0, 0.25f}};
  ASSERT_TRUE(write_placement(path, "meshes/props/box", placed, *got));
  const auto bytes = engine::files::read_whole(path, 1 << 24);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(read_placement(*bytes, "meshes/props/box", placed), got);
}

}  // namespace
}  // namespace gpu::ground::objects
