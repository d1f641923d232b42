/*
 * Runs the GPU layer on a device and checks the bytes that come back, so the tests judge results
 * rather than the calls made. The drawing and compute tests go one way: create objects, record a
 * pass into an encoder, close the pass, finish and submit the encoder, then copy the target or
 * buffer back to the CPU. Tests on the Backend fixture take their device and queue from gpu(); the
 * BackendLife test opens its own because it watches that device die, and the format test needs
 * none. Mapping and work-done callbacks are driven by poll, so those tests submit first, then
 * register, then poll.
 */
#include "engine/gpu/src/gpu_backend.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <thread>

#include "engine/gpu/src/device.hpp"
#include "engine/gpu/src/gpu_backend/inner.hpp"
#include "engine/gpu/src/gpu_backend/pipeline_cache.hpp"
#include "engine/gpu/tests/quad.hpp"
#include "engine/gpu/tests/support.hpp"

namespace gpu_backend::gpu_backend_test {
namespace {

using gpu::testing::bytes_of;

using gpu::testing::make_quad;
using gpu::testing::Quad;
using gpu::testing::quad_pipeline;

// Rows are taken as tightly packed, four bytes a pixel, with row 0 first. At width 8, pixel (3, 2)
// starts at byte (2 * 8 + 3) * 4 = 76. There is no bounds check, so callers must have made sure
// the read came back.
std::array<std::uint8_t, 4> pixel(const std::vector<std::uint8_t>& bytes, std::uint32_t width,
                                  std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = &bytes[(y * width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

class Backend : public gpu::testing::GpuTest {};

// Clip space has y up while the read-back has row 0 at the top, so a flipped axis would move the
// quad to the bottom half. The check covers all 64 pixels: the 16 with x < 4 and y < 4 must hold
// the drawn colour, the other 48 the clear colour.
TEST_F(Backend, DrawsInTheStandardsClipSpaceAndReadsBackPixelForPixel) {
  auto& g = gpu();
  Quad q = make_quad(g.device, g.queue);
  RenderPipeline red = quad_pipeline(g.device, q, 0.0);
  RenderPipeline green = quad_pipeline(g.device, q, 1.0);
  constexpr std::uint32_t W = 8, H = 8;
  // Each round has a fresh target and one of two pipelines that share the same quad and differ
  // only in the number given to quad_pipeline. The different expected colours show that the number
  // reached that pipeline and that the two are not mixed up.
  for (int variant = 0; variant < 2; ++variant) {
    auto target = gpu::device::Offscreen::make(g.device, W, H, TextureFormat::rgba8unorm);
    CommandEncoder e = g.device.create_command_encoder("quad");
    {
      // The pass lives in its own block so that it is gone before the encoder is finished below;
      // recording into the encoder has to be over by then.
      RenderPass pass = e.begin_render_pass(
          {"quad", {{target.view, LoadOp::clear, StoreOp::store, {0, 0, 0, 1}}}, std::nullopt, std::nullopt});
      pass.set_pipeline(variant == 0 ? red : green);
      pass.set_bind_group(0, q.group);
      pass.set_vertex_buffer(0, q.corners);
      pass.draw(6);
      pass.end();
    }
    g.queue.submit({e.finish()});
    auto read = gpu::device::read_texture(g, target.texture, target.format, W, H);
    ASSERT_TRUE(read.came_back);
    // Checked before any indexing, since pixel() reads without bounds checks: 8 * 8 * 4 = 256
    // bytes, with no row padding left in.
    ASSERT_EQ(read.bytes.size(), W * H * 4);
    std::array<std::uint8_t, 4> drawn = variant == 0 ? std::array<std::uint8_t, 4>{255, 0, 255, 255}
                                                     : std::array<std::uint8_t, 4>{0, 255, 255, 255};
    std::array<std::uint8_t, 4> clear = {0, 0, 0, 255};
    for (std::uint32_t y = 0; y < H; ++y) {
      for (std::uint32_t x = 0; x < W; ++x) {
        bool inside = x < W / 2 && y < H / 2;
        EXPECT_EQ(pixel(read.bytes, W, x, y), inside ? drawn : clear) << "at " << x << "," << y;
      }
    }
  }
}

// A group set for a pipeline with more groups stays set, unbound, while a
// pipeline with fewer draws (as the standard has it).
TEST_F(Backend, GroupsPastThePipelinesLayoutWaitForAPipelineThatHasThem) {
  auto& g = gpu();
  Quad q = make_quad(g.device, g.queue);
  RenderPipeline red = quad_pipeline(g.device, q, 0.0);
  auto target = gpu::device::Offscreen::make(g.device, 8, 8, TextureFormat::rgba8unorm);
  CommandEncoder e = g.device.create_command_encoder("quad");
  {
    RenderPass pass = e.begin_render_pass(
        {"quad", {{target.view, LoadOp::clear, StoreOp::store, {0, 0, 0, 1}}}, std::nullopt, std::nullopt});
    // Both groups are set before any pipeline, so the backend can't yet know which layout they go
    // with. It has to remember them and settle the binding once the pipeline is known: group 0 is
    // needed by the draw, and group 1 must not disturb it.
    pass.set_bind_group(1, q.group);
    pass.set_bind_group(0, q.group);
    pass.set_pipeline(red);
    pass.set_vertex_buffer(0, q.corners);
    pass.draw(6);
    pass.end();
  }
  g.queue.submit({e.finish()});
  auto read = gpu::device::read_texture(g, target.texture, target.format, 8, 8);
  ASSERT_TRUE(read.came_back);
  // One pixel inside the quad is enough here: had group 0 been lost or the draw dropped, it would
  // show the black clear colour.
  EXPECT_EQ(pixel(read.bytes, 8, 0, 0), (std::array<std::uint8_t, 4>{255, 0, 255, 255}));
}

// Depth, stencil, indexed draws with a base vertex and first instance, and
// uniform records picked by dynamic offsets.
constexpr const char* LAYERS = R"(#version 450
layout(set = 0, binding = 0) uniform Record { vec4 colour; float depth; } record;
#ifdef VERTEX
layout(location = 0) in vec2 place;
layout(location = 0) flat out uint instance;
void vs_layer() {
  gl_Position = vec4(place, record.depth, 1.0);
  instance = uint(gl_InstanceIndex);
}
#endif
#ifdef FRAGMENT
layout(location = 0) flat in uint instance;
layout(location = 0) out vec4 colour;
void fs_layer() { colour = vec4(record.colour.rgb, float(instance) / 255.0); }
#endif
)";

// Four indexed draws in one pass build the picture, and each feature leaves its own trace: colour
// tells which uniform record was picked, alpha tells the first instance, and the covered half
// tells the base vertex. The final image is right only if depth and stencil tests act in draw
// order.
TEST_F(Backend, DepthStencilIndexedDrawsAndDynamicOffsetsFollowTheStandard) {
  auto& g = gpu();
  constexpr std::uint32_t W = 8, H = 8;
  // The true marks the binding as taking a dynamic offset, so every set_bind_group for it passes
  // one. The 32 bytes are the shader's Record: a vec4 at 0 to 15 and the float at 16, rounded up
  // to a multiple of 16.
  BindGroupLayout layout = g.device.create_bind_group_layout(
      {"record", {{0, ShaderStage::VERTEX | ShaderStage::FRAGMENT, BufferBindingLayout{BufferBindingType::uniform, true, 32}}}});
  PipelineLayout pipeline_layout = g.device.create_pipeline_layout({"layers", {layout}});
  ShaderModule module = g.device.create_shader_module({"layers", LAYERS});
  // Three 256-byte records: red far, green near, blue in between.
  std::vector<float> records(3 * 64, 0.0f);
  // Record i starts at float 64 * i, which is byte 256 * i. The fifth float lands at byte 16,
  // where the shader block has its depth, right after the vec4.
  auto put = [&](int i, float r, float gr, float b, float depth) {
    records[i * 64 + 0] = r;
    records[i * 64 + 1] = gr;
    records[i * 64 + 2] = b;
    records[i * 64 + 3] = 1;
    records[i * 64 + 4] = depth;
  };
  put(0, 1, 0, 0, 0.2f);
  put(1, 0, 1, 0, 0.8f);
  put(2, 0, 0, 1, 0.5f);
  Buffer uniform = g.device.create_buffer_init("records", BufferUsage::UNIFORM, bytes_of(records));
  // The bound range is one record, not the whole buffer; the dynamic offset slides this 32-byte
  // window. Binding everything would leave no room for an offset above zero.
  BindGroup group = g.device.create_bind_group({"records", layout, {{0, BufferBinding{uniform, 0, 32}}}});
  // Corners: a whole-target quad at 10..13 (the base vertex finds them), the left half at 14..17.
  std::vector<float> corners(2 * 10, 0.0f);
  // Ten zero corners already stand in front, so these eight become vertices 10 to 17. Were the
  // base vertex ignored, indices 0 to 3 would find four equal points and the triangles would cover
  // nothing.
  for (float v : {-1.f, -1.f, 1.f, -1.f, 1.f, 1.f, -1.f, 1.f, -1.f, -1.f, 0.f, -1.f, 0.f, 1.f, -1.f, 1.f})
    corners.push_back(v);
  Buffer vertices = g.device.create_buffer_init("corners", BufferUsage::VERTEX, bytes_of(corners));
  std::vector<std::uint32_t> indices = {0, 1, 2, 0, 2, 3};
  Buffer index = g.device.create_buffer_init("indices", BufferUsage::INDEX, bytes_of(indices));

  // The pipelines built here share shader, layout and formats and differ only in the depth test,
  // the depth write, the stencil test and what happens to the stencil when both tests pass. The
  // formats must match the attachments of the pass below.
  auto pipeline = [&](CompareFunction depth, bool write_depth, CompareFunction stencil, StencilOperation pass_op) {
    RenderPipelineDescriptor d;
    d.label = "layer";
    d.layout = pipeline_layout;
    d.vertex = {module, "vs_layer", {}, {{8, VertexStepMode::vertex, {{VertexFormat::float32x2, 0, 0}}}}};
    DepthStencilState ds;
    ds.format = TextureFormat::depth32float_stencil8;
    ds.depth_write_enabled = write_depth;
    ds.depth_compare = depth;
    ds.stencil_front = {stencil, StencilOperation::keep, StencilOperation::keep, pass_op};
    // Both faces get the same state, so the winding of the corners has no say in the result.
    ds.stencil_back = ds.stencil_front;
    d.depth_stencil = ds;
    d.fragment = FragmentState{module, "fs_layer", {}, {{TextureFormat::rgba8unorm, std::nullopt, ColorWrite::ALL}}};
    return g.device.create_render_pipeline(d);
  };
  // Only this pipeline writes depth. With the buffer cleared to 0, green passes as 0.8 > 0 and
  // stores 0.8; red then fails, as 0.2 is not greater than 0.8.
  RenderPipeline nearer = pipeline(CompareFunction::greater, true, CompareFunction::always, StencilOperation::keep);
  // Replace stores the pass's stencil reference wherever the draw lands. Depth is always passed,
  // or red at 0.2 would be stopped by the stored 0.8 and mark nothing. It writes colour too, so
  // the left half is red until blue covers it.
  RenderPipeline mark = pipeline(CompareFunction::always, false, CompareFunction::always, StencilOperation::replace);
  // Depth is left out of the decision: blue at 0.5 lies behind green at 0.8 and would lose a
  // greater test. What keeps it off the right half is the stencil alone.
  RenderPipeline marked = pipeline(CompareFunction::always, false, CompareFunction::equal, StencilOperation::keep);

  auto target = gpu::device::Offscreen::make(g.device, W, H, TextureFormat::rgba8unorm);
  Texture depth = g.device.create_texture({"depth", {W, H, 1}, 1, 1, TextureDimension::d2,
                                           TextureFormat::depth32float_stencil8, TextureUsage::RENDER_ATTACHMENT});
  CommandEncoder e = g.device.create_command_encoder("layers");
  {
    RenderPassDepthStencilAttachment ds;
    ds.view = depth.create_view();
    // Zero is the far end when greater means nearer. Cleared to 1, the greater test would reject
    // even the first draw.
    ds.depth_clear_value = 0.0f;
    RenderPass pass = e.begin_render_pass(
        {"layers", {{target.view, LoadOp::clear, StoreOp::store, {0, 0, 0, 0}}}, ds, std::nullopt});
    pass.set_vertex_buffer(0, vertices);
    pass.set_index_buffer(index, IndexFormat::uint32);
    // Reversed depth (greater is nearer): green (0.8) stays in front of red (0.2) drawn after it.
    pass.set_pipeline(nearer);
    // Byte offsets of the records: green is record 1, red record 0, blue record 2. They are
    // multiples of 256, the largest offset alignment a device may ask for uniform buffers.
    std::uint32_t green = 256, red = 0, blue = 512;
    pass.set_bind_group(0, group, std::span(&green, 1));
    // Six indices from index 0, base vertex 10 and first instance 7: indices 0 to 3 become
    // vertices 10 to 13, the whole-target quad. The shader writes instance / 255 to alpha, so 7
    // reads back as byte 7.
    pass.draw_indexed(6, 1, 0, 10, 7);
    pass.set_bind_group(0, group, std::span(&red, 1));
    pass.draw_indexed(6, 1, 0, 10, 7);
    // The left half marks the stencil with 5; blue then lands only where it is 5.
    pass.set_pipeline(mark);
    pass.set_stencil_reference(5);
    pass.set_bind_group(0, group, std::span(&red, 1));
    // Base vertex 14 turns the same six indices into vertices 14 to 17, the left half, without a
    // second index buffer.
    pass.draw_indexed(6, 1, 0, 14, 7);
    pass.set_pipeline(marked);
    pass.set_bind_group(0, group, std::span(&blue, 1));
    // First instance 9 sets this draw apart from the earlier ones, which used 7. The stencil
    // reference is still 5 from the marking draw and is now what the stored value is compared
    // with, so it has to outlast the pipeline change.
    pass.draw_indexed(6, 1, 0, 10, 9);
  }
  g.queue.submit({e.finish()});
  auto read = gpu::device::read_texture(g, target.texture, target.format, W, H);
  ASSERT_TRUE(read.came_back);
  for (std::uint32_t y = 0; y < H; ++y) {
    for (std::uint32_t x = 0; x < W; ++x) {
      // On the left blue won through the stencil, with alpha 9. On the right green is left from
      // the first draw, with alpha 7. Red anywhere means a failed depth test or a missing blue
      // draw.
      std::array<std::uint8_t, 4> want = x < W / 2 ? std::array<std::uint8_t, 4>{0, 0, 255, 9}
                                                   : std::array<std::uint8_t, 4>{0, 255, 0, 7};
      EXPECT_EQ(pixel(read.bytes, W, x, y), want) << "at " << x << "," << y;
    }
  }
}

// The Out block is read back by fixed offsets: four tightly packed uints at 0, texel at 16,
// sampled at 32. Sampling at u = 0.5 of a width of 2 is texel position 1.0, the border between
// texels 0 and 1, and v = 0.25 is the centre of row 0, so only those two texels mix.
constexpr const char* READS = R"(#version 450
#extension GL_EXT_samplerless_texture_functions : require
layout(local_size_x = 1) in;
layout(set = 0, binding = 0) uniform texture2DArray layers;
layout(set = 0, binding = 1) uniform utexture2D marks;
layout(set = 0, binding = 2) uniform sampler smooth_sampler;
layout(set = 0, binding = 3) buffer Out { uint stencil[4]; vec4 texel; vec4 sampled; };
void cs_read() {
  for (int x = 0; x < 4; ++x) stencil[x] = texelFetch(marks, ivec2(x, 0), 0).r;
  texel = texelFetch(layers, ivec3(1, 0, 1), 0);
  // Halfway between texels 0 and 1 of layer 1's first row.
  sampled = textureLod(sampler2DArray(layers, smooth_sampler), vec3(0.5, 0.25, 1.0), 0.0);
}
)";

// One compute dispatch reads an array texture by fetch and by filtering, and the stencil part of a
// depth texture, into one buffer. The stencil can't be uploaded from here, so a small render pass
// fills it first; that pass is submitted before the dispatch that reads it.
TEST_F(Backend, ShadersReadArrayLayersStencilAndFilteredSamples) {
  auto& g = gpu();
  // Two 2 x 2 layers; layer 1's first row is 0 and 200.
  Texture layers = g.device.create_texture({"layers", {2, 2, 2}, 1, 1, TextureDimension::d2, TextureFormat::rgba8unorm,
                                            TextureUsage::TEXTURE_BINDING | TextureUsage::COPY_DST});
  std::vector<std::uint8_t> texels(2 * 2 * 2 * 4, 0);
  // The first 16 bytes are layer 0 and the next 4 are texel (0, 0) of layer 1, so bytes 20 to 23
  // are texel (1, 0) of layer 1. Reading the wrong layer or texel would give 0.
  for (int c = 0; c < 4; ++c) texels[16 + 4 + c] = 200;
  // The layout says 8 bytes a row and 2 rows a layer, which puts layer 1 at byte 16 of the source.
  g.queue.write_texture({layers, 0, {}, TextureAspect::all}, bytes_of(texels), {0, 8, 2}, {2, 2, 2});
  // Stencil 3 in the left half, by a pass.
  Texture depth = g.device.create_texture({"depth", {4, 1, 1}, 1, 1, TextureDimension::d2,
                                           TextureFormat::depth32float_stencil8,
                                           TextureUsage::RENDER_ATTACHMENT | TextureUsage::TEXTURE_BINDING});
  {
    // The triangle reaches past the target on the left and at the top, and its upright edge is at
    // x = 0. At y = 1 its slanted edge is at x = -1.5, still outside, so the left half is fully
    // covered and the right not at all.
    ShaderModule m = g.device.create_shader_module({"half", R"(#version 450
#ifdef VERTEX
const vec2 c[3] = vec2[](vec2(-3, -1), vec2(0, -1), vec2(0, 3));
void vs() { gl_Position = vec4(c[gl_VertexIndex], 0.5, 1.0); }
#endif
)"});
    RenderPipelineDescriptor d;
    d.label = "mark";
    d.layout = g.device.create_pipeline_layout({"none", {}});
    d.vertex = {m, "vs", {}, {}};
    DepthStencilState ds;
    ds.format = TextureFormat::depth32float_stencil8;
    // Only the pass operation is changed, and on both faces, so the reference is stored whichever
    // way the triangle winds.
    ds.stencil_front.pass_op = StencilOperation::replace;
    ds.stencil_back.pass_op = StencilOperation::replace;
    d.depth_stencil = ds;
    RenderPipeline mark = g.device.create_render_pipeline(d);
    RenderPassDepthStencilAttachment a;
    a.view = depth.create_view();
    CommandEncoder e = g.device.create_command_encoder("mark");
    // No colour attachments and no fragment stage: rasterizing alone is enough to write the
    // stencil.
    RenderPass pass = e.begin_render_pass({"mark", {}, a, std::nullopt});
    pass.set_pipeline(mark);
    pass.set_stencil_reference(3);
    pass.draw(3);
    pass.end();
    g.queue.submit({e.finish()});
  }
  BindGroupLayout layout = g.device.create_bind_group_layout(
      {"reads",
       {{0, ShaderStage::COMPUTE, TextureBindingLayout{TextureSampleType::float_, TextureViewDimension::d2_array}},
        {1, ShaderStage::COMPUTE, TextureBindingLayout{TextureSampleType::uint, TextureViewDimension::d2}},
        {2, ShaderStage::COMPUTE, SamplerBindingLayout{SamplerBindingType::filtering}},
        {3, ShaderStage::COMPUTE, BufferBindingLayout{BufferBindingType::storage}}}});
  // 48 bytes are three blocks of 16: the four stencil uints, texel and sampled.
  Buffer out = g.device.create_buffer({"out", 48, BufferUsage::STORAGE | BufferUsage::COPY_SRC});
  SamplerDescriptor sd;
  sd.label = "smooth";
  sd.mag_filter = sd.min_filter = FilterMode::linear;
  TextureViewDescriptor stencil_view;
  // A shader can read just one aspect of a combined depth-stencil texture through a view. The
  // stencil aspect holds integers, hence the uint sample type in the layout and utexture2D in the
  // shader.
  stencil_view.aspect = TextureAspect::stencil_only;
  BindGroup group = g.device.create_bind_group(
      {"reads", layout,
       {{0, layers.create_view()}, {1, depth.create_view(stencil_view)}, {2, g.device.create_sampler(sd)},
        {3, BufferBinding{out}}}});
  ComputePipeline read = g.device.create_compute_pipeline(
      {"read", g.device.create_pipeline_layout({"reads", {layout}}),
       g.device.create_shader_module({"reads", READS}), "cs_read", {}});
  CommandEncoder e = g.device.create_command_encoder("read");
  {
    ComputePass pass = e.begin_compute_pass({"read", std::nullopt});
    pass.set_pipeline(read);
    pass.set_bind_group(0, group);
    pass.dispatch_workgroups(1);
  }
  g.queue.submit({e.finish()});
  auto bytes = gpu::testing::read_buffer(g, out, 48);
  ASSERT_EQ(bytes.size(), 48u);
  std::uint32_t stencil[4];
  float texel[4], sampled[4];
  std::memcpy(stencil, bytes.data(), 16);
  std::memcpy(texel, bytes.data() + 16, 16);
  std::memcpy(sampled, bytes.data() + 32, 16);
  // The left half of a target 4 wide is texels 0 and 1; the others keep the cleared stencil.
  EXPECT_THAT(stencil, ::testing::ElementsAre(3u, 3u, 0u, 0u));
  EXPECT_FLOAT_EQ(texel[0], 200.0f / 255.0f);
  // Halfway between 0 and 200 is 100. The wide tolerance is there because hardware filters with
  // weights of limited precision, while the plain fetch above is compared as an exact float.
  EXPECT_NEAR(sampled[0], 100.0f / 255.0f, 0.01f);
  // A cube view of a square texture of six layers is allowed.
  Texture cube = g.device.create_texture({"cube", {4, 4, 6}, 1, 1, TextureDimension::d2, TextureFormat::depth32float,
                                          TextureUsage::TEXTURE_BINDING | TextureUsage::RENDER_ATTACHMENT});
  TextureViewDescriptor cube_view;
  cube_view.dimension = TextureViewDimension::cube;
  EXPECT_TRUE(cube.create_view(cube_view).inner->view != VK_NULL_HANDLE);
}

// Two draws in one pass land in places that don't overlap, so each state is checked on its own.
// The expected pixels are not mirrored top to bottom, which would expose a viewport counted from
// the bottom.
TEST_F(Backend, ViewportAndScissorAreInTargetPixelsFromTheTop) {
  auto& g = gpu();
  Quad q = make_quad(g.device, g.queue);
  RenderPipeline red = quad_pipeline(g.device, q, 0.0);
  constexpr std::uint32_t W = 8, H = 8;
  auto target = gpu::device::Offscreen::make(g.device, W, H, TextureFormat::rgba8unorm);
  CommandEncoder e = g.device.create_command_encoder("viewport");
  {
    RenderPass pass = e.begin_render_pass(
        {"viewport", {{target.view, LoadOp::clear, StoreOp::store, {0, 0, 0, 0}}}, std::nullopt, std::nullopt});
    pass.set_pipeline(red);
    pass.set_bind_group(0, q.group);
    pass.set_vertex_buffer(0, q.corners);
    // The quad fills the top-left quarter of the viewport: pixels 4-5 across, 2-3 down.
    pass.set_viewport(4, 2, 4, 4, 0, 1);
    pass.draw(6);
    // The scissor leaves only column 0 of a whole-target draw's quarter.
    pass.set_viewport(0, 0, W, H, 0, 1);
    // The quad's quarter of the full viewport is columns 0 to 3 and rows 0 to 3; a scissor one
    // pixel wide cuts that to column 0, rows 0 to 3. It is set after the first draw, which it must
    // not affect.
    pass.set_scissor_rect(0, 0, 1, 8);
    pass.draw(6);
  }
  g.queue.submit({e.finish()});
  auto read = gpu::device::read_texture(g, target.texture, target.format, W, H);
  ASSERT_TRUE(read.came_back);
  for (std::uint32_t y = 0; y < H; ++y) {
    for (std::uint32_t x = 0; x < W; ++x) {
      bool inside = (x >= 4 && x < 6 && y >= 2 && y < 4) || (x == 0 && y < 4);
      EXPECT_EQ(pixel(read.bytes, W, x, y)[0], inside ? 255 : 0) << "at " << x << "," << y;
    }
  }
}

// The same module and entry point become two pipelines with different values for one constant. The
// expected values contain the size, so the second round can't pass on results left in the buffer
// by the first.
TEST_F(Backend, ComputeWritesAStorageBufferWithAWorkgroupSizeChosenPerPipeline) {
  auto& g = gpu();
  Quad q = make_quad(g.device, g.queue);
  constexpr std::uint32_t N = 100;
  Buffer values = g.device.create_buffer({"values", N * 4, BufferUsage::STORAGE | BufferUsage::COPY_SRC});
  Buffer tint = g.device.create_buffer({"tint", 16, BufferUsage::UNIFORM});
  BindGroup group =
      g.device.create_bind_group({"values", q.layout, {{0, BufferBinding{tint}}, {1, BufferBinding{values}}}});
  for (std::uint32_t size : {8u, 32u}) {
    ComputePipeline pipeline = g.device.create_compute_pipeline(
        {"squares", q.pipeline_layout, q.module, "cs_squares", {{"WORKGROUP_SIZE", double(size)}}});
    CommandEncoder e = g.device.create_command_encoder("squares");
    {
      ComputePass pass = e.begin_compute_pass({"squares", std::nullopt});
      pass.set_pipeline(pipeline);
      pass.set_bind_group(0, group);
      // Rounds up so the last values are covered: 100 values take 13 groups of 8 (104 invocations)
      // or 4 groups of 32 (128). Rounding down would leave values 96 to 99 unwritten.
      pass.dispatch_workgroups((N + size - 1) / size);
    }
    g.queue.submit({e.finish()});
    auto back = gpu::testing::read_buffer(g, values, N * 4);
    ASSERT_EQ(back.size(), N * 4);
    for (std::uint32_t i = 0; i < N; ++i) {
      std::uint32_t v;
      std::memcpy(&v, &back[i * 4], 4);
      // With size 8, value 3 is 9 + 8 = 17; with size 32 it is 41.
      ASSERT_EQ(v, i * i + size) << "value " << i;
    }
  }
}

// Follows one buffer through its mapping states: pending, mapped, refused a second time, unmapped.
// The mapped range is empty except while the mapping holds, and the status variables start at the
// opposite of what is expected, so a callback that never ran can't pass.
TEST_F(Backend, MappingWaitsForTheWorkSubmittedBeforeAndRunsFromPoll) {
  auto& g = gpu();
  Buffer source = g.device.create_buffer({"source", 256, BufferUsage::COPY_SRC | BufferUsage::COPY_DST});
  Buffer back = g.device.create_buffer({"back", 256, BufferUsage::MAP_READ | BufferUsage::COPY_DST});
  std::vector<std::uint32_t> words(64);
  for (std::uint32_t i = 0; i < 64; ++i) words[i] = 0xA0000000u + i;
  // The write is only queued here; it has to take effect ahead of the copy submitted after it, or
  // the read-back would not match.
  g.queue.write_buffer(source, 0, bytes_of(words));
  CommandEncoder e = g.device.create_command_encoder("copy");
  e.copy_buffer_to_buffer(source, 0, back, 0, 256);
  g.queue.submit({e.finish()});
  MapStatus status = MapStatus::error;
  bool called = false;
  // Offset 0 with size 0 stands for the whole buffer, as the 256-byte range below shows. The
  // callback writes to locals by reference, so they must live until poll has run it.
  back.map_async(MapMode::read, 0, 0, [&](MapStatus s) {
    called = true;
    status = s;
  });
  EXPECT_FALSE(called) << "callbacks run only from poll";
  EXPECT_TRUE(back.get_mapped_range().empty());
  g.device.poll(Maintain::wait);
  ASSERT_TRUE(called);
  ASSERT_EQ(status, MapStatus::success);
  auto range = back.get_mapped_range();
  ASSERT_EQ(range.size(), 256u);
  EXPECT_EQ(std::memcmp(range.data(), words.data(), 256), 0);
  // A second mapping while mapped is refused through its callback.
  MapStatus second = MapStatus::success;
  back.map_async(MapMode::read, 0, 0, [&](MapStatus s) { second = s; });
  g.device.poll(Maintain::wait);
  EXPECT_EQ(second, MapStatus::error);
  back.unmap();
  EXPECT_TRUE(back.get_mapped_range().empty());
}

// The second poll shows that a callback is dropped once it has run and is not kept for the next
// poll.
TEST_F(Backend, WorkDoneCallbacksRunOnceTheQueueIsDone) {
  auto& g = gpu();
  CommandEncoder e = g.device.create_command_encoder("nothing");
  g.queue.submit({e.finish()});
  int calls = 0;
  g.queue.on_submitted_work_done([&] { ++calls; });
  PollResult r = g.device.poll(Maintain::wait);
  EXPECT_TRUE(r.queue_empty);
  EXPECT_FALSE(r.error);
  EXPECT_EQ(calls, 1);
  g.device.poll(Maintain::wait);
  EXPECT_EQ(calls, 1);
}

// The texture's last handle goes while submitted work may still read it, so the backend must keep
// the memory until that work is done. The 7s coming back show the copy read live memory, and the
// empty list at the end shows that nothing was kept for good.
TEST_F(Backend, ObjectsDroppedWhileTheCardUsesThemStayUntilItIsDone) {
  auto& g = gpu();
  Buffer back = g.device.create_buffer({"back", 64 * 64 * 4, BufferUsage::MAP_READ | BufferUsage::COPY_DST});
  {
    TextureDescriptor d{"short-lived", {64, 64, 1}, 1, 1, TextureDimension::d2, TextureFormat::rgba8unorm,
                        TextureUsage::COPY_SRC | TextureUsage::COPY_DST};
    Texture t = g.device.create_texture(d);
    std::vector<std::uint8_t> texels(64 * 64 * 4, 7);
    // A row is 64 * 4 = 256 bytes, which also meets the 256-byte row alignment that
    // texture-to-buffer copies require in the standard.
    g.queue.write_texture({t, 0, {}, TextureAspect::all}, bytes_of(texels), {0, 256, 64}, {64, 64, 1});
    CommandEncoder e = g.device.create_command_encoder("copy");
    e.copy_texture_to_buffer({t, 0, {}, TextureAspect::all}, {back, {0, 256, 64}}, {64, 64, 1});
    g.queue.submit({e.finish()});
  }  // the texture is let go here, before the card has run the copy
  bool ok = false;
  back.map_async(MapMode::read, 0, 0, [&](MapStatus s) { ok = s == MapStatus::success; });
  g.device.poll(Maintain::wait);
  ASSERT_TRUE(ok);
  auto range = back.get_mapped_range();
  EXPECT_EQ(std::to_integer<int>(range[0]), 7);
  EXPECT_EQ(std::to_integer<int>(range[range.size() - 1]), 7);
  back.unmap();
  g.device.poll(Maintain::wait);
  // The list of postponed work is shared by all handles of the device, so it is looked at only
  // under its mutex.
  std::lock_guard lock(g.device.shared->later_mutex);
  EXPECT_TRUE(g.device.shared->later.empty()) << "everything let go once the card is done";
}

// Work the device keeps for the card (unsubmitted writes, a dropped bind
// group's buffer, a map callback) points back at the device; once the last
// handle is gone none of it may keep the device alive, and it all still runs.
TEST(BackendLife, ADeviceIsLetGoWhenItsLastHandleGoesEvenWithWorkPending) {
  // Not one of the devices the tests' pipeline cache holds for the process.
  struct Unheld {
    // The member initializer runs before the constructor body, so the old setting is saved before
    // it is changed. The destructor puts it back even when an ASSERT leaves the test early.
    bool was = pipeline_cache::holds_devices();
    Unheld() { pipeline_cache::hold_devices(false); }
    ~Unheld() { pipeline_cache::hold_devices(was); }
  } unheld;
  auto opened = gpu::device::Gpu::headless();
  ASSERT_TRUE(std::holds_alternative<gpu::device::Gpu>(opened));
  // A weak pointer watches the shared device state without adding an owner; a shared one would
  // itself keep the device alive and defeat the test.
  std::weak_ptr<DeviceShared> seen;
  Buffer kept;
  bool mapped = false;
  {
    // Moved, not copied: opened lives to the end of the test, and a copy left in it would keep the
    // device from expiring.
    gpu::device::Gpu g = std::get<gpu::device::Gpu>(std::move(opened));
    seen = g.device.shared;
    Buffer written = g.device.create_buffer({"written", 256, BufferUsage::UNIFORM | BufferUsage::COPY_DST});
    std::vector<std::uint8_t> bytes(256, 3);
    g.queue.write_buffer(written, 0, bytes_of(bytes));  // never submitted
    BindGroupLayout layout = g.device.create_bind_group_layout(
        {"one", {{0, ShaderStage::FRAGMENT, BufferBindingLayout{BufferBindingType::uniform, false, 0}}}});
    { BindGroup dropped = g.device.create_bind_group({"dropped", layout, {{0, BufferBinding{written, 0, 256}}}}); }
    kept = g.device.create_buffer({"kept", 64, BufferUsage::MAP_READ | BufferUsage::COPY_DST});
    // No poll follows, so this callback is still waiting when the block closes. It writes to
    // mapped, which is declared outside the block for that reason.
    kept.map_async(MapMode::read, 0, 0, [&](MapStatus s) { mapped = s == MapStatus::success; });
  }
  EXPECT_TRUE(mapped) << "a callback still waiting runs when the handles go";
  EXPECT_FALSE(seen.expired()) << "a buffer still held keeps its device";
  // Overwriting the handle drops the last owner. If pending work held a strong pointer back to the
  // device, the two would keep each other alive and the weak pointer would not expire.
  kept = Buffer{};
  EXPECT_TRUE(seen.expired()) << "nothing the device kept for the card holds it";
}

// The texture and the buffer are read with nothing written first. The texture's only usage is as a
// copy source, so clearing it is up to the backend. A texel of rgba16float is 8 bytes, so 4 * 4 *
// 8 = 128 zeros are expected.
TEST_F(Backend, NewTexturesAndBuffersReadAsZeros) {
  auto& g = gpu();
  Texture t = g.device.create_texture({"fresh", {4, 4, 1}, 1, 1, TextureDimension::d2,
                                       TextureFormat::rgba16float, TextureUsage::COPY_SRC});
  auto read = gpu::device::read_texture(g, t, TextureFormat::rgba16float, 4, 4);
  ASSERT_TRUE(read.came_back);
  EXPECT_EQ(read.bytes, std::vector<std::uint8_t>(4 * 4 * 8, 0));
  Buffer b = g.device.create_buffer({"fresh", 64, BufferUsage::STORAGE | BufferUsage::COPY_SRC});
  EXPECT_EQ(gpu::testing::read_buffer(g, b, 64), std::vector<std::byte>(64, std::byte{0}));
}

// Four threads share one device and queue with no lock of their own, so creating, writing,
// submitting and polling must be synchronized inside the backend. Each thread checks its own
// values, so a mix-up between threads shows as a mismatch.
TEST_F(Backend, SeveralThreadsMakeAndSubmitAtOnce) {
  auto& g = gpu();
  constexpr int THREADS = 4;
  std::vector<std::thread> threads;
  // Each thread writes only its own element, and the main thread reads after the joins. These are
  // separate bools; a std::vector<bool> would pack them into shared words and make the writes
  // race.
  std::array<bool, THREADS> ok{};
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 10; ++round) {
        Buffer source = g.device.create_buffer({"source", 16, BufferUsage::COPY_SRC | BufferUsage::COPY_DST});
        std::vector<std::uint32_t> v = {std::uint32_t(t), std::uint32_t(round), 3, 4};
        g.queue.write_buffer(source, 0, bytes_of(v));
        Buffer back = g.device.create_buffer({"back", 16, BufferUsage::MAP_READ | BufferUsage::COPY_DST});
        CommandEncoder e = g.device.create_command_encoder("thread");
        e.copy_buffer_to_buffer(source, 0, back, 0, 16);
        g.queue.submit({e.finish()});
        // Atomic because another thread's poll may be the one that runs this callback. The loop
        // below doesn't leave before the callback has set it, so the captured reference stays
        // valid.
        std::atomic<bool> mapped{false};
        back.map_async(MapMode::read, 0, 0, [&](MapStatus s) { mapped = s == MapStatus::success; });
        while (!mapped) g.device.poll(Maintain::poll);
        auto r = back.get_mapped_range();
        ok[t] = std::memcmp(r.data(), v.data(), 16) == 0;
        back.unmap();
        if (!ok[t]) return;
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < THREADS; ++t) EXPECT_TRUE(ok[t]) << "thread " << t;
}

// A failing create call returns an object all the same, and its error goes to the open scope. The
// message has to name the module's label and the entry point, so that a broken shader can be found
// from the text alone.
TEST_F(Backend, ErrorScopesCatchTheErrorsOfTheCallsInside) {
  auto& g = gpu();
  g.device.push_error_scope();
  ComputePipeline p = g.device.create_compute_pipeline(
      {"bad", g.device.create_pipeline_layout({"none", {}}),
       g.device.create_shader_module({"broken", "#version 450\nvoid cs() { nonsense; }\n"}), "cs", {}});
  auto error = g.device.pop_error_scope();
  ASSERT_TRUE(error.has_value());
  EXPECT_THAT(*error, ::testing::HasSubstr("\"broken\""));
  EXPECT_THAT(*error, ::testing::HasSubstr("cs"));
  // An empty scope yields nothing, which shows the earlier error was taken out by its pop and
  // doesn't leak into the next scope.
  g.device.push_error_scope();
  EXPECT_FALSE(g.device.pop_error_scope().has_value());

  // A constant no shader knows is an error, as in the standard.
  Quad q = make_quad(g.device, g.queue);
  g.device.push_error_scope();
  ComputePipeline unknown = g.device.create_compute_pipeline(
      {"unknown", q.pipeline_layout, q.module, "cs_squares", {{"NO_SUCH_CONSTANT", 1.0}}});
  auto constant = g.device.pop_error_scope();
  ASSERT_TRUE(constant.has_value());
  EXPECT_THAT(*constant, ::testing::HasSubstr("NO_SUCH_CONSTANT"));
  // The returned handle is usable as an object but holds no pipeline, so code that goes on after
  // an error must not expect one.
  EXPECT_FALSE(unknown.inner->pipeline);
}

// Formats with no single texel size for copies give an empty optional rather than 0. Plain
// depth32float has one, 4 bytes, but loses it once a stencil is combined with it.
TEST(Formats, TexelCopySizesFollowTheStandard) {
  struct Case {
    TextureFormat format;
    std::optional<std::uint32_t> size;
  };
  for (Case c : {Case{TextureFormat::r8unorm, 1}, Case{TextureFormat::rgba8unorm, 4},
                 Case{TextureFormat::rgba16float, 8}, Case{TextureFormat::rgba32float, 16},
                 Case{TextureFormat::rg32float, 8}, Case{TextureFormat::depth32float, 4},
                 Case{TextureFormat::depth24plus, std::nullopt},
                 Case{TextureFormat::depth24plus_stencil8, std::nullopt},
                 Case{TextureFormat::depth32float_stencil8, std::nullopt}}) {
    EXPECT_EQ(texel_copy_size(c.format), c.size) << format_name(c.format);
  }
  EXPECT_TRUE(is_srgb(TextureFormat::bgra8unorm_srgb));
  EXPECT_FALSE(is_srgb(TextureFormat::bgra8unorm));
}

}  // namespace
}  // namespace gpu_backend::gpu_backend_test
