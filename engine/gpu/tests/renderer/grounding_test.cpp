/*
 * Checks when a frame runs the grounding steps and what they leave behind. A table first tries the
 * decision function alone, without a device; the fixture then draws a small scene and reads the
 * result from frame_state, the ground part's frame counter and the scratch arrays. Those hold what
 * the latest draw left, so each check belongs right after its draw call.
 */
#include "engine/gpu/src/renderer/looks_frame.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/named.hpp"
#include "engine/gpu/src/renderer.hpp"
#include "engine/gpu/src/renderer/frame.hpp"
#include "engine/gpu/tests/built.hpp"
#include "testing/src/hang.hpp"

namespace engine_gpu_renderer_grounding_test {
namespace {

using namespace gpu::renderer;
using gpu::looks::NO_PLACES;

TEST(GroundingSteps, WhenAFrameLeavesThemOut) {
  engine::looks::Look on;
  on.grounding = true;
  engine::looks::Look off;
  engine::looks::Look reference = on;
  reference.reference = true;
  // These two frames have nothing in them and differ only in the screen flag. An empty frame is
  // skipped only when that flag is set, and a single room or model is enough to run the steps
  // despite it.
  engine::scene::Frame empty;
  engine::scene::Frame skipped;
  skipped.screen = true;
  engine::scene::Frame with_room = skipped;
  with_room.rooms.push_back({});
  engine::scene::Frame with_model = skipped;
  with_model.models.push_back({});
  struct Case {
    const char* name;
    bool drawn, made;
    const engine::looks::Look* look;
    const engine::scene::Frame* frame;
    bool skip;
  };
  // Each skipping row changes one input of the "runs" row, so a failure points to one condition.
  const Case cases[] = {
      {"runs", true, true, &on, &with_room, false},
      {"no looks drawn", false, true, &on, &with_room, true},
      {"parts not made", true, false, &on, &with_room, true},
      {"grounding off", true, true, &off, &with_room, true},
      {"reference on", true, true, &reference, &with_room, true},
      {"nothing, skip flag set", true, true, &on, &skipped, true},
      {"nothing, skip flag clear", true, true, &on, &empty, false},
      {"a model, skip flag set", true, true, &on, &with_model, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(grounding_skipped(c.drawn, c.made, *c.look, *c.frame), c.skip) << c.name;
}

class GroundingOnCard : public gpu::testing::BuiltRenderer {
 protected:
  // A floor and a box: a room and a model, neither with grounding on the disk.
  engine::scene::Frame place() {
    // Four corners of a flat square at y = 1, split into two triangles that share the edge between
    // corners 1 and 2. The arrays run in step per corner: three floats of position and normal, two
    // of places, four colour bytes and one bone.
    engine::assets::Mesh m;
    m.positions = {-1, 1, 2, 1, 1, 2, -1, 1, 1, 1, 1, 1};
    m.normals = {0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0};
    m.places = {0, 0, 15, 0, 0, 15, 15, 15};
    m.colours = std::vector<std::uint8_t>(16, 128);
    m.bones = {0, 0, 0, 0};
    m.indices = {0, 1, 2, 2, 1, 3};
    m.parts = {{0, 0, 6, 0, 0}};
    m.materials = {engine::assets::Material{"", 0, 0, false, false, 0, false}};
    // The least corner, then the greatest. They must match the positions above.
    m.bounds = {-1, 1, 1, 1, 1, 2};
    // Written to the fixture's folder so that the renderer can load it by name. The room and the
    // model both use this one mesh.
    EXPECT_TRUE(engine::named::write_record(folder_, "meshes/floor", m));
    engine::scene::Frame f;
    f.step = 4;
    f.camera.projection = 256;
    f.camera.screen_width = 320;
    f.camera.screen_height = 224;
    engine::scene::Room room;
    room.mesh = engine::scene::Name("meshes/floor");
    room.name = engine::scene::Name("R01");
    room.shown_groups = {0};
    f.rooms.push_back(room);
    engine::scene::Model model;
    model.mesh = engine::scene::Name("meshes/floor");
    // Lifts the model's copy from y = 1 to y = 0.5, on the side the normals point to, so the two
    // do not coincide.
    model.transform.move = {0, -0.5f, 0};
    f.models.push_back(model);
    return f;
  }
  // A draw can ask for loads and pipelines that are not ready yet. Waiting for both after each
  // pass lets the next one use them, so tests that need a settled scene pass more than one.
  void draw(Renderer& r, const engine::scene::Frame& f, int times) {
    auto out = gpu::device::Offscreen::make(gpu().device, 64, 48, gpu_backend::TextureFormat::rgba8unorm);
    for (int i = 0; i < times; ++i) {
      draw_as(r, f, engine::draw2d::Canvas{}, DrawingTarget{out.view, out.format, 64, 48}, 0, true);
      // The wait is bounded, so a load that never arrives fails the test instead of hanging it.
      EXPECT_TRUE(r.resources.wait(::testing::hang::BOUND)) << "the loads never came";
      r.wait_up_front();
    }
  }
};

TEST_F(GroundingOnCard, AFrameAsksItsRoomsAndHandsTheGatheringNoPlaceWhileNoneIsIn) {
  Renderer r = build();
  r.looks.base.grounding = true;
  const engine::scene::Frame f = place();
  draw(r, f, 3);
  ASSERT_TRUE(r.looks_gpu && r.looks_gpu->ground);
  ASSERT_TRUE(r.frame_state.grounding.has_value()) << "the steps ran";
  EXPECT_TRUE(r.frame_state.grounding->first);
  EXPECT_TRUE(r.looks_gpu->ground->rooms.contains("R01")) << "the room is asked";
  // One entry for each room drawn, holding NO_PLACES because the room has no grounding loaded.
  EXPECT_EQ(r.scratch.room_places, std::vector<std::uint32_t>{NO_PLACES});
  EXPECT_EQ(r.scratch.model_places, std::vector<std::uint32_t>{NO_PLACES});
  // Every draw's record: no place; the model's flags name it (model 0, plus one).
  ASSERT_EQ(r.scratch.looks.size(), r.scratch.record_count());
  // The room's record comes first and the model's second.
  ASSERT_EQ(r.scratch.looks.size(), 2u);
  EXPECT_EQ(r.scratch.looks[0][0], NO_PLACES);
  EXPECT_EQ(r.scratch.looks[0][1], gpu::looks::CASTS);
  // The model number sits above the low eight bits, plus one so that zero can mean no model: model
  // 0 gives 1 << 8, or 256, added to CASTS. The room's record has only CASTS.
  EXPECT_EQ(r.scratch.looks[1][1], gpu::looks::CASTS | (1u << 8));
}

TEST_F(GroundingOnCard, TheReferenceLookDoesNoGroundingWork) {
  Renderer r = build();
  r.looks.base.grounding = true;
  // Grounding stays on, so only the reference flag can be what stops the steps.
  r.looks.base.reference = true;
  const engine::scene::Frame f = place();
  draw(r, f, 3);
  // The ground parts are made even so, which rules out missing parts as the reason for the skip.
  ASSERT_TRUE(r.looks_gpu && r.looks_gpu->ground);
  EXPECT_FALSE(r.frame_state.grounding.has_value());
  EXPECT_TRUE(r.looks_gpu->ground->rooms.empty()) << "nothing asked";
  EXPECT_EQ(r.looks_gpu->ground->frame, 0u) << "nothing aged";
  EXPECT_TRUE(r.scratch.room_places.empty());
  for (const auto& look : r.scratch.looks) EXPECT_EQ(look[0], NO_PLACES);
}

TEST_F(GroundingOnCard, TheSkipFlagLeavesAnEmptyFrameOutAndCountsNothing) {
  Renderer r = build();
  r.looks.base.grounding = true;
  engine::scene::Frame f = place();
  draw(r, f, 2);
  ASSERT_TRUE(r.looks_gpu && r.looks_gpu->ground);
  // The number of counted draws is not fixed by the test, so later checks compare with this value.
  const std::uint64_t counted = r.looks_gpu->ground->frame;
  EXPECT_GT(counted, 0u);
  f.rooms.clear();
  f.models.clear();
  // With the rooms and models gone, this flag makes the frame one to skip. The mark left by the
  // earlier draws must then be cleared, or readers would take old grounding for this frame's.
  f.screen = true;
  draw(r, f, 1);
  EXPECT_EQ(r.looks_gpu->ground->frame, counted);
  EXPECT_FALSE(r.frame_state.grounding.has_value()) << "the ran mark cleared";
  f.screen = false;
  draw(r, f, 1);
  EXPECT_EQ(r.looks_gpu->ground->frame, counted + 1) << "an empty frame without the flag still counts";
}

}  // namespace
}  // namespace engine_gpu_renderer_grounding_test
