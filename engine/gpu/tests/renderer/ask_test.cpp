/*
 * Checks whether a world point counts as seen, from the lens arithmetic up to answers from a built
 * renderer. The first tests need no card: they feed a camera, its rows and a point to `asked_lens`
 * and compare the numbers. The rest ask through a renderer and read the result from `sight`, where
 * the frame's step ties an answer to its question. Walls and boxes reach the renderer as records
 * in the fixture's folder, so they must be written before the ask that names them.
 */
#include "engine/gpu/src/renderer/ask.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "engine/gpu/src/renderer.hpp"
#include "engine/core/src/named.hpp"
#include "engine/gpu/tests/built.hpp"
#include "engine/gpu/tests/ground_scene.hpp"
#include "testing/src/hang.hpp"

namespace engine_gpu_renderer_ask_test {
namespace {

using namespace gpu::renderer;
using engine::scene::Camera;
using engine::scene::Frame;
using engine::scene::Vec3;
using Is = gpu::sight::Given::Is;

// Only these three fields are set; the default placement leaves a point's x, y and z as its view
// coordinates, so z is directly the depth in the tests below.
Camera camera_of(float projection, float w, float h) {
  Camera c;
  c.projection = projection;
  c.screen_width = w;
  c.screen_height = h;
  return c;
}

TEST(AskedLens, OneConsolePixelSpansTheAskedPixelWithThePointAtItsMiddle) {
  const Camera c = camera_of(160, 320, 240);
  const auto rows = gpu::camera::world_to_view(c);
  // 240 << 14 / 320 = 12288, / 3 = 4096: L = 2 × 160 / 240.
  const float L = 2 * 160.0f / 240;
  // With these numbers fx and fy are both about 320, so the point (1, 2, 4) gives a pick of 320 ×
  // 1 / 4 = 80 across and -320 × 2 / 4 = -160 down.
  const auto a = asked_lens(c, rows, Vec3{1, 2, 4});
  ASSERT_TRUE(a);
  EXPECT_FLOAT_EQ(a->lens.fx, L / 1.3333334f * 320);
  EXPECT_FLOAT_EQ(a->lens.fy, 240 * L);
  EXPECT_EQ(a->lens.near, 0.05f);
  EXPECT_FLOAT_EQ(a->depth, 4);
  EXPECT_FLOAT_EQ(a->pick[0], (1 * (L / 1.3333334f) / 4) * 320);
  EXPECT_FLOAT_EQ(a->pick[1], 240 * (-(L * 2) / 4));
  // The point's clip place is the pixel's middle.
  EXPECT_NEAR(a->lens.fx * 1 - a->pick[0] * 4, 0, 1e-4);
  EXPECT_NEAR(-a->lens.fy * 2 - a->pick[1] * 4, 0, 1e-4);
  // 320 × 224 goes through the whole-number ratio: 3822 / 4096.
  const Camera wide = camera_of(160, 320, 224);
  // Both divisions drop their fractions: (224 << 14) / 320 gives 11468, and a third of that gives
  // 3822. The height then cancels, leaving fy = 320 × 3822 / 4096, about 298.6.
  const auto b = asked_lens(wide, gpu::camera::world_to_view(wide), Vec3{0, 0, 10});
  ASSERT_TRUE(b);
  EXPECT_FLOAT_EQ(b->lens.fy, 224 * (2 * 160 * (3822.0f / 4096) / 224));
}

TEST(AskedLens, QuestionsThatCannotBeDrawn) {
  const Camera c = camera_of(160, 320, 240);
  const auto rows = gpu::camera::world_to_view(c);
  EXPECT_FALSE(asked_lens(c, rows, std::nullopt));
  EXPECT_FALSE(asked_lens(c, std::nullopt, Vec3{0, 0, 4}));
  // At the near plane's depth, and just past it.
  EXPECT_FALSE(asked_lens(c, rows, Vec3{0, 0, 0.05f}));
  EXPECT_FALSE(asked_lens(c, rows, Vec3{0, 0, -3}));
  // The bound is strict: a depth equal to the near distance of 0.05 is refused, the smallest step
  // beyond it is accepted.
  EXPECT_TRUE(asked_lens(c, rows, Vec3{0, 0, 0.0501f}));
  for (const Camera& bad : {camera_of(0, 320, 240), camera_of(160, 0.5f, 240), camera_of(160, 320, 0.5f),
                            camera_of(-1, 320, 240)})
    EXPECT_FALSE(asked_lens(bad, rows, Vec3{0, 0, 4})) << bad.projection << " " << bad.screen_width;
}

class AskTest : public gpu::testing::BuiltRenderer {
 protected:
  Frame question(std::uint64_t step, Vec3 point) { return gpu::testing::sight_frame(step, point); }
};

// The unseen answer must already be there when `ask` returns, hence `answer_now`. The pixel target
// stays unmade because this path ends before any drawing.
TEST_F(AskTest, APointAtTheNearPlaneIsAnsweredAtOnceUnseenWithoutDrawing) {
  Renderer r = build();
  EXPECT_EQ(r.ask(question(7, {0, 0, 0.05f})), 0u);
  EXPECT_EQ(r.sight.answer_now(), (gpu::sight::Given{Is::answered, 7, false}));
  EXPECT_FALSE(r.one_pixel) << "nothing was drawn";
  EXPECT_EQ(r.asked_draws, 0u);
}

TEST_F(AskTest, NothingInFrontIsSeenAndTheNewerAskWins) {
  Renderer r = build();
  EXPECT_EQ(r.ask(question(5, {0.5f, -0.25f, 6})), 0u);
  EXPECT_EQ(r.sight.answer(), (gpu::sight::Given{Is::answered, 5, true}));
  EXPECT_TRUE(r.one_pixel);
  // Step 6 is left unread and step 7 is settled without drawing; neither result may stand in for
  // step 8, the last one asked.
  r.ask(question(6, {0, 0, 3}));
  r.ask(question(7, {0, 0, 0.01f}));  // answered at once, unseen
  r.ask(question(8, {0, 0, 3}));
  EXPECT_EQ(r.sight.answer(), (gpu::sight::Given{Is::answered, 8, true}));
}

// A wall across the view at depth z, one picture of texels `texel` under corners of 128.
void put_wall(const std::filesystem::path& folder, const std::string& name, float z, std::uint8_t texel) {
  // Texels are uniform and the corners share one texture place, so the wall has the same colour
  // wherever the asked pixel looks through it.
  engine::assets::Picture p{4, 4, 1, {}};
  for (int i = 0; i < 16; ++i) p.texels.insert(p.texels.end(), {texel, texel, texel, 255});
  ASSERT_TRUE(engine::named::write_record(folder, "pictures3d/" + name, p));
  engine::assets::Mesh m;
  for (const Vec3& c : {Vec3{-5, -5, z}, Vec3{5, -5, z}, Vec3{-5, 5, z}, Vec3{5, 5, z}}) {
    m.positions.insert(m.positions.end(), c.begin(), c.end());
    m.normals.insert(m.normals.end(), {0, 0, -1});
    m.places.insert(m.places.end(), {1.5f, 1.5f});
    m.colours.insert(m.colours.end(), {128, 128, 128, 128});
    m.bones.push_back(0);
  }
  // Both triangles wind the same way, so a culling mode would treat the two halves of the wall
  // alike.
  m.indices = {0, 1, 2, 2, 1, 3};
  m.parts.push_back({0, 0, 6, 0, 0});
  m.materials = {engine::assets::Material{"pictures3d/" + name, 0, 0, false, false, 0, false}};
  m.bounds = {-5, -5, z, 5, 5, z};
  ASSERT_TRUE(engine::named::write_record(folder, "meshes/" + name, m));
}

// The point stays at depth 4 while the wall stands at 2 or 6. One renderer serves all the cases,
// so each wall has its own record name and each question its own step.
TEST_F(AskTest, OnlyWhatLiesInFrontOfThePointAndLeavesAChannelBelowWhiteHidesIt) {
  struct Case {
    const char* name;
    float z;
    std::uint8_t texel;
    bool seen;
  };
  const Case cases[] = {
      {"grey in front", 2, 128, false},
      {"white in front", 2, 255, true},  // 31 steps × 128: the game's full white
      {"grey behind", 6, 128, true},
  };
  Renderer r = build();
  std::uint64_t step = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put_wall(folder_, c.name, c.z, c.texel);
    Frame f = question(++step, {0.25f, -0.25f, 4});
    engine::scene::Room room;
    room.mesh = engine::scene::Name("meshes/" + std::string(c.name));
    room.shown_groups = {0};
    f.hand_room(room);
    // The wall's records are new to the renderer, so this call waits for them, up to the deadline.
    // The plain ask after it then finds nothing missing and draws the complete scene.
    EXPECT_TRUE(r.ask_with_records(f, std::chrono::steady_clock::now() + ::testing::hang::BOUND));
    EXPECT_EQ(r.ask(f), 0u) << "everything on the card";
    EXPECT_EQ(r.sight.answer(), (gpu::sight::Given{Is::answered, step, c.seen}));
    // The count covers a single ask: it is still 1 after several asks on the same renderer.
    EXPECT_EQ(r.asked_draws, 1u) << "drawn, behind the point too: the depth keeps it out";
  }
}

TEST_F(AskTest, AskingWithRecordsAsksOnceWhenNothingIsMissing) {
  Renderer r = build();
  EXPECT_TRUE(r.ask_with_records(question(3, {0, 0, 2}), std::chrono::steady_clock::now() + ::testing::hang::BOUND));
  EXPECT_EQ(r.sight.answer(), (gpu::sight::Given{Is::answered, 3, true}));
}

TEST_F(AskTest, AskingWithRecordsAsksAgainWhenTheMissingMeshArrives) {
  auto mesh = gpu::testing::box(1);
  ASSERT_TRUE(engine::named::write_record(folder_, "meshes/near", mesh));
  Renderer r = build();
  Frame f = question(4, {0, 0, 10});
  engine::scene::Room room;
  room.mesh = engine::scene::Name("meshes/near");
  room.transform.move = {-0.5f, 0.5f, 9.5f};
  room.shown_groups = {mesh.parts.empty() ? std::uint16_t{0} : mesh.parts[0].group};
  f.hand_room(room);
  // The counter belongs to the shared sight state, so the test compares the difference and not the
  // total.
  const auto asked_before = r.sight.shared->inner.asked;
  EXPECT_TRUE(r.ask_with_records(f, std::chrono::steady_clock::now() + ::testing::hang::BOUND));
  // The first ask left the mesh out; it arrived during the wait, so it asked again.
  EXPECT_EQ(r.sight.shared->inner.asked - asked_before, 2u);
  const auto id = r.resources.mesh_id("meshes/near", false);
  EXPECT_TRUE(r.resources.meshes[id].ready());
  // One opaque entry per part shows that the second ask took in the whole mesh.
  EXPECT_EQ(r.asking.opaque.size(), mesh.parts.size());
  // Now on the card: one ask, nothing left out.
  EXPECT_EQ(r.ask(f), 0u);
}

}  // namespace
}  // namespace engine_gpu_renderer_ask_test
