/*
 * Checks the GPU objects behind the looks: which parts make_parts creates for which bits, how the
 * shadow and beam pipelines are described, and the depth ranges computed for the beam. The part
 * tests follow the held bind group, which is dropped when a part is added. The pipeline test reads
 * back recorded descriptors and draws nothing. The range test runs the real pass on a made-up
 * depth picture and compares each block with a CPU reference.
 */
#include "engine/gpu/src/looks/parts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/gpu/src/looks.hpp"
#include "engine/gpu/src/resources/meshes.hpp"
#include "engine/gpu/src/renderer/states.hpp"
#include "engine/gpu/src/resources/pictures.hpp"
#include "engine/gpu/tests/recording.hpp"
#include "engine/gpu/tests/support.hpp"

namespace engine_gpu_looks_parts_test {
namespace {

using namespace gpu::looks;
using namespace gpu_backend;

class Parts : public gpu::testing::GpuTest {
 protected:
  // Layouts shaped like the renderer's: the looks' programs read the scene's groups.
  RendererLayouts layouts() {
    using namespace gpu::renderer::states;
    const Device& d = gpu().device;
    return {scene_group_layout(d),
            gpu::resources::make_picture_layout(d), gpu::resources::make_faces_layout(d),
            d.create_bind_group_layout({"marks", {texture(7)}})};
  }
};

TEST_F(Parts, EachPartIsMadeOnceAndOnlyWhenItsBitAsks) {
  LooksGpu g = LooksGpu::make(gpu().device, layouts());
  EXPECT_EQ(g.module.label(), "scene looks");
  EXPECT_EQ(g.numbers.size(), 544u);
  EXPECT_EQ(g.look_draws.size(), 256u);
  EXPECT_EQ(g.occluders.size(), 256u);
  EXPECT_EQ(g.no_ground_places.size(), 16u);
  EXPECT_EQ(g.no_shadow_map.texture().size().depth_or_array_layers, 6u);
  // Lighting alone needs none of the optional parts, so nothing is made and the result is false.
  EXPECT_FALSE(g.make_parts(gpu().device, LIGHTING));
  EXPECT_FALSE(g.shadows || g.ground || g.beam);

  // An empty group is enough here, since only its presence is checked after each call.
  g.bind = gpu().device.create_bind_group({"held", gpu().device.create_bind_group_layout({"none", {}}), {}});
  EXPECT_TRUE(g.make_parts(gpu().device, LIGHTING | SHADOWS | BEAM));
  EXPECT_FALSE(g.bind.has_value()) << "a new part drops the held bind group";
  ASSERT_TRUE(g.shadows && g.beam);
  EXPECT_FALSE(g.ground.has_value());
  const Texture map = g.shadows->map;
  EXPECT_EQ(map.size().width, 2048u);
  EXPECT_EQ(map.size().depth_or_array_layers, 6u);
  EXPECT_EQ(map.format(), TextureFormat::depth32float);
  EXPECT_EQ(g.shadows->faces.size(), 1536u);
  const Texture beam = g.beam->beams[1].depth.texture();
  EXPECT_EQ(beam.size().width, 1024u);
  // The beam's 1024 texels a side fall into blocks of 16, which gives 64 ranges a side.
  EXPECT_EQ(g.beam->beams[0].ranges.texture().size().width, 64u);
  EXPECT_EQ(g.beam->beams[0].ranges.texture().format(), TextureFormat::rg32float);

  g.bind = gpu().device.create_bind_group({"held", gpu().device.create_bind_group_layout({"none", {}}), {}});
  // Both parts exist already, so the call returns false and the held group, which still names the
  // right resources, stays.
  EXPECT_FALSE(g.make_parts(gpu().device, SHADOWS | BEAM));
  EXPECT_TRUE(g.bind.has_value());
  EXPECT_TRUE(g.shadows->map == map) << "made once";
  EXPECT_TRUE(g.make_parts(gpu().device, GROUNDING));
  EXPECT_TRUE(g.ground.has_value());
}

TEST_F(Parts, ShadowAndBeamPipelinesWriteNearerDepthWithoutColour) {
  // The recording has to exist before the pipelines are made, because their descriptors are looked
  // up in it afterwards.
  gpu::testing::Recording recording;
  LooksGpu g = LooksGpu::make(gpu().device, layouts());
  const Shadows s = make_shadows(gpu().device, g);
  const Beam b = make_beam(gpu().device, g);
  struct Case {
    const RenderPipeline* pipeline;
    const char* vertex;
    const char* fragment;  // "" none
    bool cuts_given_off;
  };
  const Case cases[] = {{&s.whole, "vs_shadow", "", false},
                        {&s.cut, "vs_shadow", "fs_shadow", false},
                        {&b.whole, "vs_beam_shadow", "fs_beam_shadow", true},
                        {&b.cut, "vs_beam_shadow", "fs_beam_shadow", false}};
  for (const Case& c : cases) {
    const RenderPipelineDescriptor& d = recording.of(*c.pipeline);
    EXPECT_EQ(d.vertex.entry_point, c.vertex);
    ASSERT_EQ(d.vertex.buffers.size(), 1u);
    EXPECT_EQ(d.vertex.buffers[0].array_stride, 44u);
    EXPECT_EQ(d.vertex.buffers[0].attributes.size(), 6u);
    EXPECT_EQ(d.primitive.cull_mode, CullMode::none);
    ASSERT_TRUE(d.depth_stencil.has_value());
    EXPECT_EQ(d.depth_stencil->format, TextureFormat::depth32float);
    EXPECT_TRUE(d.depth_stencil->depth_write_enabled);
    // Nearer surfaces have the larger depth, so greater keeps the nearest caster.
    EXPECT_EQ(d.depth_stencil->depth_compare, CompareFunction::greater);
    EXPECT_EQ(d.depth_stencil->depth_bias, 0);
    // depth32float has no stencil, so the stencil state must neither test nor write.
    EXPECT_EQ(d.depth_stencil->stencil_write_mask, 0u);
    EXPECT_EQ(d.depth_stencil->stencil_front.compare, CompareFunction::always);
    // The whole shadow pipeline writes depth from the vertex stage alone. The beam's whole
    // pipeline does have a fragment stage, the same one as its cut pipeline.
    if (*c.fragment == 0) {
      EXPECT_FALSE(d.fragment.has_value());
    } else {
      ASSERT_TRUE(d.fragment.has_value());
      EXPECT_EQ(d.fragment->entry_point, c.fragment);
      EXPECT_TRUE(d.fragment->targets.empty());
      // BEAM_CUTS = 0 is what tells the beam's two pipelines apart, so it must be present on the
      // whole one and absent on the cut one.
      const bool off = std::find(d.fragment->constants.begin(), d.fragment->constants.end(),
                                 std::pair<std::string, double>{"BEAM_CUTS", 0.0}) != d.fragment->constants.end();
      EXPECT_EQ(off, c.cuts_given_off) << c.vertex;
    }
  }
}

// ---- The beam's ranges, against the same rule worked out here ------------------

using Range = std::pair<float, float>;  // nearest (largest), farthest (least)

// Works in two passes: first the largest and least depth in each block, then the same over each
// block and its eight neighbours. A block's range therefore also takes in casters just across its
// edge.
std::vector<Range> reference_ranges(const std::vector<float>& depth) {
  constexpr int N = BLOCKS_SIDE, B = BLOCK, S = BEAM_SIDE;
  // The start values lose to any real depth: 0 is the least a depth can be, and 3.0e38 is far
  // above 1.
  std::vector<Range> blocks(N * N, {0.0f, 3.0e38f});
  for (int y = 0; y < S; ++y)
    for (int x = 0; x < S; ++x) {
      Range& r = blocks[(y / B) * N + x / B];
      r.first = std::max(r.first, depth[y * S + x]);
      r.second = std::min(r.second, depth[y * S + x]);
    }
  std::vector<Range> ranges(N * N, {0.0f, 3.0e38f});
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          // Clamping at the border repeats an edge block, which cannot change a maximum or a
          // minimum.
          const Range& b = blocks[std::clamp(y + dy, 0, N - 1) * N + std::clamp(x + dx, 0, N - 1)];
          Range& r = ranges[y * N + x];
          r.first = std::max(r.first, b.first);
          r.second = std::min(r.second, b.second);
        }
  return ranges;
}

TEST_F(Parts, BeamRangesEqualTheReferenceOnAWholeDepthPicture) {
  const Device& device = gpu().device;
  // A depth picture with a few near casters over a far ground, and noise.
  std::vector<float> depth(BEAM_SIDE * BEAM_SIDE);
  // A fixed seed gives the same noise on every run, so a failing block can be found again.
  std::uint32_t seed = 12345;
  for (std::uint32_t y = 0; y < BEAM_SIDE; ++y)
    for (std::uint32_t x = 0; x < BEAM_SIDE; ++x) {
      seed = seed * 1664525u + 1013904223u;
      // The upper 24 bits over 2^24 give a fraction below 1, so the ground lies between 0.05 and
      // about 0.15.
      float d = 0.05f + static_cast<float>(seed >> 8) / 16777216.0f * 0.1f;
      // Columns 301 to 339 touch blocks 18 to 21 and fill only 19 and 20, so partly covered blocks
      // are tested too.
      if (x > 300 && x < 340 && y > 500 && y < 700) d = 0.9f;  // a caster across block edges
      if (x == 0 && y == 1023) d = 1.0f;                        // a corner block
      if (x >= 512 && y < 16) d = 0.0f;                         // nothing drawn
      depth[y * BEAM_SIDE + x] = d;
    }
  const Texture picture = device.create_texture({"depth picture", {BEAM_SIDE, BEAM_SIDE, 1}, 1, 1,
                                                 TextureDimension::d2, TextureFormat::depth32float,
                                                 TextureUsage::TEXTURE_BINDING | TextureUsage::COPY_DST});
  gpu().queue.write_texture({picture, 0, {}, TextureAspect::depth_only}, gpu::testing::bytes_of(depth),
                            {0, BEAM_SIDE * 4, BEAM_SIDE}, {BEAM_SIDE, BEAM_SIDE, 1});
  const BeamRanges ranges = BeamRanges::make(device);
  // COPY_SRC is asked for only because the test copies the ranges out below.
  const BeamPicture beam = ranges.picture(device, picture.create_view(), TextureUsage::COPY_SRC);
  const Buffer out = device.create_buffer({"ranges read", BLOCKS_SIDE * BLOCKS_SIDE * 8,
                                           BufferUsage::COPY_DST | BufferUsage::COPY_SRC});
  CommandEncoder e = device.create_command_encoder("beam ranges");
  ranges.record(e, beam);
  // Recorded after the ranges pass in the same encoder, so the copy sees its results. A row is 64
  // × 8 = 512 bytes, already a multiple of 256, so the rows come back without padding.
  e.copy_texture_to_buffer({beam.ranges.texture(), 0, {}, TextureAspect::all}, {out, {0, BLOCKS_SIDE * 8, BLOCKS_SIDE}},
                           {BLOCKS_SIDE, BLOCKS_SIDE, 1});
  gpu().queue.submit({e.finish()});
  const auto back = gpu::testing::read_buffer(gpu(), out, BLOCKS_SIDE * BLOCKS_SIDE * 8);
  ASSERT_EQ(back.size(), BLOCKS_SIDE * BLOCKS_SIDE * 8u);
  const std::vector<Range> want = reference_ranges(depth);
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < want.size(); ++i) {
    float got[2];
    std::memcpy(got, back.data() + i * 8, 8);
    // Exact comparison is right here, since a maximum or minimum picks one of the input depths and
    // rounds nothing.
    if (got[0] != want[i].first || got[1] != want[i].second) {
      // Every wrong block is counted, but only the first five are printed.
      if (++wrong <= 5) ADD_FAILURE() << "block " << i << ": " << got[0] << ", " << got[1] << " want " << want[i].first << ", " << want[i].second;
    }
  }
  EXPECT_EQ(wrong, 0u);
  // The reference itself sees the caster and the empty strip.
  EXPECT_EQ(want[(600 / 16) * 64 + 320 / 16].first, 0.9f);
  // Block 40 of the top row covers columns 640 to 655, inside the empty strip, so its farthest
  // depth is 0.
  EXPECT_EQ(want[0 * 64 + 40].second, 0.0f);
  // The single texel at (0, 1023) lies in block row 1023 / 16 = 63, column 0, and alone raises
  // that block's nearest depth to 1.
  EXPECT_EQ(want[63 * 64 + 0].first, 1.0f);
}

}  // namespace
}  // namespace engine_gpu_looks_parts_test
