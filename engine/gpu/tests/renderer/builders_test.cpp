/*
 * Checks the descriptors that the pipeline builders fill in, without drawing anything. A Recording
 * is set up before each builder call and keeps every descriptor made while it lives, so the tests
 * read constants, targets, depth state and labels back from it. The output builders for grade,
 * final and shown run on empty handles. The ordered builders run on the fixture's device and are
 * also checked through the ScenePipelines they return, whose keys must match the recorded
 * descriptors.
 */
#include "engine/gpu/src/renderer/builders.hpp"

#include <gtest/gtest.h>

#include "engine/gpu/tests/recording.hpp"
#include "engine/gpu/tests/support.hpp"

namespace engine_gpu_renderer_builders_test {
namespace {

using namespace gpu::renderer;
using namespace gpu_backend;

using gpu::testing::Recording;

// Empty handles are enough for the output builders here, as only the recorded descriptor is looked
// at.
const Device NO_DEVICE{};
const ShaderModule MODULE{};
const PipelineLayout LAYOUT{};

// Reads the newest pipeline, so the builder under test must be the last one called and must have a
// fragment stage; with nothing recorded, back() has no element to give.
const Constants& constants_of(const Recording& r) { return r.made.back().descriptor.fragment->constants; }

TEST(OutputBuilders, ConstantCountsByPassAndHdr) {
  // Outside the simple mode: shown 16 and 11, final 9 and 4, grade 8.
  struct Case {
    int pass;  // 0 grade, 1 final, 2 shown
    bool hdr;
    std::size_t count;
  };
  for (const Case c : {Case{0, false, 8}, Case{0, true, 8}, Case{1, false, 4}, Case{1, true, 9}, Case{2, false, 11},
                       Case{2, true, 16}}) {
    Recording r;
    // All path bits set, so each constant must come out as 1.0; one that read the wrong value or
    // stayed off shows up by name below.
    const OutputPaths paths{0xFFFF};
    if (c.pass == 0) grade_pipeline(NO_DEVICE, MODULE, LAYOUT, paths, c.hdr);
    // The last argument says the target is linear. With false, IN_LIGHT would be added and the
    // count would be one higher.
    if (c.pass == 1) final_pipeline(NO_DEVICE, MODULE, LAYOUT, TextureFormat::rgba16float, paths, c.hdr, "fs", true);
    if (c.pass == 2) shown_pipeline(NO_DEVICE, MODULE, LAYOUT, TextureFormat::rgba16float, paths, c.hdr, "fs", true);
    EXPECT_EQ(constants_of(r).size(), c.count) << c.pass << " " << c.hdr;
    for (const auto& [name, value] : constants_of(r)) EXPECT_EQ(value, 1.0) << name;
  }
}

TEST(OutputBuilders, InLightLastOnlyForOutputsThatAreNotLinear) {
  struct Case {
    TextureFormat format;
    bool linear;
  };
  for (const Case c : {Case{TextureFormat::bgra8unorm, false}, Case{TextureFormat::bgra8unorm_srgb, true},
                       Case{TextureFormat::rgba16float, true}, Case{TextureFormat::rgba32float, true}}) {
    EXPECT_EQ(linear_target(c.format), c.linear) << format_name(c.format);
    for (bool shown : {false, true}) {
      Recording r;
      // No path bits, the reverse of the test above: every constant must be 0.0.
      const OutputPaths paths{0};
      if (shown)
        shown_pipeline(NO_DEVICE, MODULE, LAYOUT, c.format, paths, false, "fs_shown", linear_target(c.format));
      else
        final_pipeline(NO_DEVICE, MODULE, LAYOUT, c.format, paths, false, "fs_final", linear_target(c.format));
      const Constants& k = constants_of(r);
      // A target that is not linear adds one constant: shown to bgra8unorm has 11 + 1 = 12, final
      // to rgba16float stays at 4.
      EXPECT_EQ(k.size(), (shown ? 11u : 4u) + (c.linear ? 0 : 1));
      if (!c.linear) { EXPECT_EQ(k.back(), (std::pair<std::string, double>{"IN_LIGHT", 0.0})); }
      for (const auto& [name, value] : k) EXPECT_EQ(value, 0.0) << name;
      const auto& targets = r.made.back().descriptor.fragment->targets;
      // The shown pass writes a second picture, always rgba16float whatever the output's format;
      // the final pass has the output alone.
      ASSERT_EQ(targets.size(), shown ? 2u : 1u);
      EXPECT_EQ(targets[0].format, c.format);
      if (shown) { EXPECT_EQ(targets[1].format, TextureFormat::rgba16float); }
      EXPECT_EQ(r.made.back().descriptor.label, shown ? "shown" : "final");
    }
  }
}

TEST(OutputBuilders, TheGradesSecondTargetOnlyWithHdrAndNeverWritten) {
  for (bool hdr : {false, true}) {
    Recording r;
    grade_pipeline(NO_DEVICE, MODULE, LAYOUT, OutputPaths{0}, hdr);
    const auto& d = r.made.back().descriptor;
    EXPECT_EQ(d.fragment->entry_point, "fs_grade");
    ASSERT_EQ(d.fragment->targets.size(), hdr ? 2u : 1u);
    EXPECT_EQ(d.fragment->targets[0].format, TextureFormat::rgba16float);
    EXPECT_EQ(d.fragment->targets[0].write_mask, ColorWrite::ALL);
    if (hdr) {
      EXPECT_EQ(d.fragment->targets[1].format, TextureFormat::rgba8unorm);
      // The target is declared but its mask is 0, so no channel of it is written by this pipeline.
      EXPECT_EQ(d.fragment->targets[1].write_mask, 0u);
    }
    EXPECT_FALSE(d.depth_stencil.has_value());
  }
}

// The ordered builders are given a real device, so these tests need the card.
class OrderedBuilders : public gpu::testing::GpuTest {};

TEST_F(OrderedBuilders, TheOrderSetIsFiveOnDepth32floatWhateverTheDepthFormat) {
  // The order pass keeps its own depth32float, so the stencil format handed in must not reach the
  // descriptors.
  for (auto depth : {TextureFormat::depth32float, TextureFormat::depth32float_stencil8}) {
    Recording r;
    const ScenePipelines set = ordered_pipelines(gpu().device, MODULE, SceneLayouts{}, depth, Order{}, nullptr);
    ASSERT_EQ(set.pipelines.size(), 5u);
    EXPECT_FALSE(set.sky_marked || set.sky_unmarked);
    for (const auto& rec : r.made) {
      const auto& d = rec.descriptor;
      EXPECT_EQ(d.depth_stencil->format, TextureFormat::depth32float);
      ASSERT_EQ(d.fragment->targets.size(), 1u);
      EXPECT_EQ(d.fragment->targets[0].format, TextureFormat::r32float);
      // The clear is told apart by its entry point. It takes no vertex buffer, passes every depth
      // test and leaves depth alone, while the drawing pipelines test with greater and write
      // depth.
      const bool clear = d.fragment->entry_point == "fs_order_clear";
      EXPECT_EQ(d.label, clear ? "lights' order: clear" : "lights' order");
      EXPECT_EQ(d.depth_stencil->depth_write_enabled, !clear);
      EXPECT_EQ(d.depth_stencil->depth_compare, clear ? CompareFunction::always : CompareFunction::greater);
      EXPECT_EQ(d.primitive.unclipped_depth, !clear);
      EXPECT_EQ(d.vertex.buffers.size(), clear ? 0u : 1u);
    }
    // Cuts true is the pipeline made without CUTS = 0.
    for (bool mesh : {false, true}) {
      for (bool cuts : {false, true}) {
        // Mesh and cuts give four of the five keys; the remaining one, with both last flags set,
        // is looked up after the loops.
        const auto& p = set.pipelines.at(Kind{0, 0, cuts, mesh, false, false});
        const auto& d = r.of(p);
        EXPECT_EQ(d.vertex.entry_point, mesh ? "vs_mesh" : "vs_scene");
        // IN_ORDER comes first in both forms; without cuts, CUTS = 0 follows it and makes two.
        EXPECT_EQ(d.fragment->constants.size(), cuts ? 1u : 2u);
        EXPECT_EQ(d.fragment->constants.front().first, "IN_ORDER");
      }
    }
    EXPECT_TRUE(set.pipelines.contains(Kind{0, 0, false, false, true, true}));
  }
}

TEST_F(OrderedBuilders, ScenesAndMarksDropTheirSkies) {
  Recording r;
  const ScenePipelines plain = ordered_pipelines(gpu().device, MODULE, SceneLayouts{}, TextureFormat::depth32float,
                                                 OrderedScene{false, 0}, nullptr);
  EXPECT_FALSE(plain.sky_marked || plain.sky_unmarked);
  // Plain in-order pipelines for both meshes and corners.
  bool mesh = false, corners = false;
  // Records which of the two vertex forms turn up, since the number of pipelines alone would not
  // show that one is missing.
  for (const auto& [k, p] : plain.pipelines) (k.mesh ? mesh : corners) = true;
  EXPECT_TRUE(mesh && corners);
  const ScenePipelines marks = ordered_pipelines(gpu().device, MODULE, SceneLayouts{}, TextureFormat::depth32float,
                                                 OrderedMarks{std::nullopt}, nullptr);
  // Checked so that the missing skies below do not pass merely because nothing was built.
  EXPECT_FALSE(marks.pipelines.empty());
  EXPECT_FALSE(marks.sky_marked || marks.sky_unmarked);
}

}  // namespace
}  // namespace engine_gpu_renderer_builders_test
