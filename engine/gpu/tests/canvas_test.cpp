#include "engine/gpu/src/canvas.hpp"

#include <gtest/gtest.h>

#include "engine/gpu/src/renderer/pipelines.hpp"

namespace {

using namespace gpu_backend;
using gpu::renderer::Recorded;

// The canvas set's targets by mode, recorded rather than made.
TEST(Canvas, ThePlainAndTheHdrFormsTargets) {
  for (const bool hdr : {false, true}) {
    std::vector<Recorded> made;
    gpu::renderer::RECORDING = &made;
    const auto set = gpu::canvas::canvas_pipelines(Device{}, ShaderModule{}, PipelineLayout{}, hdr);
    gpu::renderer::RECORDING = nullptr;
    ASSERT_EQ(made.size(), 8u);
    const char* plain[8] = {"fs_canvas", "fs_canvas", "fs_canvas", "fs_canvas", "fs_canvas", "fs_view", "fs_black", "fs_white"};
    const char* in_hdr[8] = {"fs_canvas_hdr", "fs_canvas_hdr", "fs_canvas_hdr", "fs_canvas_hdr",
                             "fs_canvas_hdr", "fs_view_hdr",   "fs_black",      "fs_white"};
    for (std::size_t mode = 0; mode < 8; ++mode) {
      const auto& d = made[mode].descriptor;
      EXPECT_EQ(set[mode].inner, made[mode].handle.inner);
      EXPECT_EQ(d.label, "canvas");
      EXPECT_EQ(d.vertex.entry_point, "vs_canvas");
      ASSERT_EQ(d.vertex.buffers.size(), 1u);
      EXPECT_EQ(d.vertex.buffers[0].array_stride, 44u);
      EXPECT_FALSE(d.depth_stencil.has_value());
      EXPECT_EQ(d.fragment->entry_point, hdr ? in_hdr[mode] : plain[mode]);
      ASSERT_EQ(d.fragment->targets.size(), hdr ? 2u : 1u);
      EXPECT_EQ(d.fragment->targets[0].format, TextureFormat::rgba16float);
      EXPECT_EQ(d.fragment->targets[0].write_mask, ColorWrite::ALL);
    }
    // The average reads what lies under it: no fixed blend on the first target.
    EXPECT_FALSE(made[3].descriptor.fragment->targets[0].blend.has_value());
    EXPECT_EQ(made[2].descriptor.fragment->targets[0].blend->color.operation, BlendOperation::reverse_subtract);
    EXPECT_EQ(made[6].descriptor.fragment->targets[0].blend->color.operation, BlendOperation::max);
    EXPECT_EQ(made[7].descriptor.fragment->targets[0].blend->color.operation, BlendOperation::min);
    if (hdr) {
      // Black and white never write the second target; added runs write its coverage.
      EXPECT_EQ(made[6].descriptor.fragment->targets[1].write_mask, 0u);
      EXPECT_EQ(made[7].descriptor.fragment->targets[1].write_mask, 0u);
      EXPECT_EQ(made[1].descriptor.fragment->targets[1].write_mask,
                static_cast<std::uint32_t>(ColorWrite::GREEN | ColorWrite::BLUE | ColorWrite::ALPHA));
      EXPECT_EQ(made[3].descriptor.fragment->targets[1].blend->color.dst_factor, BlendFactor::constant);
      EXPECT_EQ(made[1].descriptor.fragment->targets[1].format, TextureFormat::rgba8unorm);
    }
  }
}

TEST(Canvas, TheLightsMarksHaveAStencilFormOnlyWithStencil) {
  std::vector<Recorded> made;
  gpu::renderer::RECORDING = &made;
  const auto plain = gpu::canvas::light_marks(Device{}, ShaderModule{}, PipelineLayout{}, TextureFormat::depth32float);
  const auto both = gpu::canvas::light_marks(Device{}, ShaderModule{}, PipelineLayout{}, TextureFormat::depth32float_stencil8);
  gpu::renderer::RECORDING = nullptr;
  EXPECT_FALSE(plain.second.has_value());
  ASSERT_TRUE(both.second.has_value());
  ASSERT_EQ(made.size(), 3u);
  const auto& stencil = made[2].descriptor;
  EXPECT_EQ(stencil.label, "effects' area: the 2D lights' marks");
  EXPECT_EQ(stencil.fragment->entry_point, "fs_canvas_mark_stencil");
  EXPECT_TRUE(stencil.fragment->targets.empty());
  EXPECT_EQ(stencil.depth_stencil->stencil_read_mask, 0x80u);
  EXPECT_EQ(stencil.depth_stencil->stencil_front.pass_op, StencilOperation::replace);
  EXPECT_FALSE(stencil.depth_stencil->depth_write_enabled);
  EXPECT_EQ(made[0].descriptor.fragment->targets[0].format, TextureFormat::r8unorm);
}

}  // namespace
