/*
 * Checks the repeat logic of Again on a real device: when a frame is drawn straight, drawn into a
 * held picture, or answered by showing that picture again. The way call decides and changes the
 * state (valid, last_repeat, held and the counters), so the order of calls is part of what is
 * tested. A hold result carries the view the frame must be drawn into, and that drawing has to be
 * submitted before show puts the picture on another target. The remaining tests read back the
 * shown texels, the pass's timestamps and the case with nothing held.
 */
#include "engine/gpu/src/again.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/gpu/tests/present.hpp"

namespace engine_gpu_again_test {
namespace {

using namespace gpu::again;
using gpu_backend::TextureFormat;
using Is = Way::Is;

class AgainTest : public gpu::testing::GpuTest {};

TEST_F(AgainTest, TheWayFollowsRepeatsAndSizes) {
  // One Again runs through the whole table, since each answer depends on the state left by the
  // step before; reordering the rows changes what is expected.
  Again a = Again::make(gpu().device, TextureFormat::rgba8unorm);
  EXPECT_EQ(a.pipeline.label(), "again");
  EXPECT_FALSE(a.held);
  const std::pair<std::uint32_t, std::uint32_t> size{8, 4};
  struct Step {
    bool repeat;
    std::pair<std::uint32_t, std::uint32_t> size;
    Is is;
    bool valid, last_repeat;
  };
  // direct, then a repeat is drawn into the held picture, then shown again;
  // the first new frame after repeats is held too; a resize holds anew.
  const Step steps[] = {
      {false, size, Is::direct, false, false}, {true, size, Is::hold, true, true},
      {true, size, Is::again, true, true},     {false, size, Is::hold, true, false},
      {false, size, Is::direct, false, false}, {true, size, Is::hold, true, true},
      {true, {9, 4}, Is::hold, true, true},    {true, {9, 4}, Is::again, true, true},
  };
  // Starting from null makes the first held view count as a replacement. The holds in rows two,
  // four and six share that view, and the 9 by 4 hold in row seven brings a new one, which gives
  // 2.
  const void* last_view = nullptr;
  int replaced = 0;
  for (const Step& s : steps) {
    const Way w = a.way(gpu().device, s.repeat, s.size);
    EXPECT_EQ(w.is, s.is);
    EXPECT_EQ(a.valid, s.valid);
    EXPECT_EQ(a.last_repeat, s.last_repeat);
    if (w.is == Is::hold) {
      ASSERT_TRUE(w.held);
      if (w.held.inner.get() != last_view) replaced += 1;
      last_view = w.held.inner.get();
    }
  }
  EXPECT_EQ(replaced, 2);  // made once, replaced once by the resize
  // Rows two, four, six and seven hold; rows three and eight show again.
  EXPECT_EQ(a.held_count, 4u);
  EXPECT_EQ(a.shown_again, 2u);
  EXPECT_EQ(a.held->size, (std::pair<std::uint32_t, std::uint32_t>{9, 4}));
}

TEST_F(AgainTest, ShowGivesTheHeldPictureTexelForTexel) {
  using namespace gpu_backend;
  // Both sides are odd and unequal, so swapped axes or a wrong row length would show up. The
  // largest values are 12 * 17 = 204, 6 * 31 = 186 and (12 ^ 3) * 9 = 135, so no channel passes
  // 255 and the bytes compare exactly.
  constexpr std::uint32_t W = 13, H = 7;
  Again a = Again::make(gpu().device, TextureFormat::rgba8unorm);
  const Way w = a.way(gpu().device, true, {W, H});
  ASSERT_EQ(w.is, Is::hold);
  // Draw a pattern into the held picture, as a frame would be.
  const ShaderModule pattern = gpu().device.create_shader_module({"pattern", R"(#version 450
#ifdef VERTEX
void vs() {
  vec2 c = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
  gl_Position = vec4(c * 2.0 - 1.0, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
layout(location = 0) out vec4 colour;
void fs() {
  uvec2 p = uvec2(gl_FragCoord.xy);
  colour = vec4(float(p.x * 17u) / 255.0, float(p.y * 31u) / 255.0, float((p.x ^ p.y) * 9u) / 255.0, 1.0);
}
#endif
)"});
  RenderPipelineDescriptor d;
  d.layout = gpu().device.create_pipeline_layout({"pattern", {}});
  d.vertex = {pattern, "vs", {}, {}};
  d.fragment = FragmentState{pattern, "fs", {}, {{TextureFormat::rgba8unorm, std::nullopt, ColorWrite::ALL}}};
  const RenderPipeline p = gpu().device.create_render_pipeline(d);
  CommandEncoder e = gpu().device.create_command_encoder("pattern");
  {
    RenderPassDescriptor rd;
    rd.color_attachments.push_back({w.held, LoadOp::clear, StoreOp::store, {}});
    RenderPass pass = e.begin_render_pass(rd);
    pass.set_pipeline(p);
    // Three vertices without a buffer: the indices 0, 1 and 2 give (-1, -1), (3, -1) and (-1, 3),
    // one triangle that covers the whole target.
    pass.draw(3);
    pass.end();
  }
  // The pattern must be on the queue before show, which is handed the same queue and reads the
  // held picture.
  gpu().queue.submit({e.finish()});

  auto output = gpu::device::Offscreen::make(gpu().device, W, H, TextureFormat::rgba8unorm);
  a.show(gpu().device, gpu().queue, output.view);
  const auto back = gpu::device::read_texture(gpu(), output.texture, TextureFormat::rgba8unorm, W, H);
  ASSERT_TRUE(back.came_back);
  for (std::uint32_t y = 0; y < H; ++y) {
    for (std::uint32_t x = 0; x < W; ++x) {
      // The bytes read back are tightly packed, 13 * 4 = 52 to a row, with no padding between
      // rows.
      const std::uint8_t* t = &back.bytes[(y * W + x) * 4];
      ASSERT_EQ(t[0], x * 17) << x << "," << y;
      ASSERT_EQ(t[1], y * 31) << x << "," << y;
      ASSERT_EQ(t[2], (x ^ y) * 9) << x << "," << y;
      ASSERT_EQ(t[3], 255);
    }
  }
}

TEST_F(AgainTest, ShowWithTimingTimesItsPass) {
  using namespace gpu_backend;
  Again a = Again::make(gpu().device, TextureFormat::rgba8unorm);
  // Two timestamps of 8 bytes make the 16 bytes of both buffers. They are resolved into the first
  // buffer and copied to the second, because a buffer that can be mapped for reading may not also
  // be a resolve target.
  a.timing = Timing{gpu().device.create_query_set({"again: times", QueryType::timestamp, 2}),
                    gpu().device.create_buffer({"again: times resolved", 16, BufferUsage::QUERY_RESOLVE | BufferUsage::COPY_SRC}),
                    gpu().device.create_buffer({"again: times read", 16, BufferUsage::MAP_READ | BufferUsage::COPY_DST})};
  // The answer is not needed here; the call is made so that a held picture exists, as show does
  // nothing without one.
  a.way(gpu().device, true, {4, 4});
  auto output = gpu::device::Offscreen::make(gpu().device, 4, 4, TextureFormat::rgba8unorm);
  a.show(gpu().device, gpu().queue, output.view);
  bool mapped = false;
  a.timing->read.map_async(MapMode::read, 0, 16, [&](MapStatus s) { mapped = s == MapStatus::success; });
  // The callback runs while the device is polled, so mapped may be read only after this wait.
  gpu().device.poll(Maintain::wait);
  ASSERT_TRUE(mapped);
  std::uint64_t ticks[2];
  // The ticks are copied out before unmap, which ends the life of the mapped range.
  std::memcpy(ticks, a.timing->read.get_mapped_range(0, 16).data(), 16);
  a.timing->read.unmap();
  EXPECT_GT(ticks[0], 0u);
  EXPECT_GE(ticks[1], ticks[0]);
}

TEST_F(AgainTest, ShowWithNothingHeldDoesNothing) {
  Again a = Again::make(gpu().device, TextureFormat::rgba8unorm);
  auto output = gpu::device::Offscreen::make(gpu().device, 2, 2, TextureFormat::rgba8unorm);
  a.show(gpu().device, gpu().queue, output.view);
  EXPECT_FALSE(a.held);
}

}  // namespace
}  // namespace engine_gpu_again_test
