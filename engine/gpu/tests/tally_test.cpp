/*
 * Checks the compute shader that keeps four values for each record: its pixels, changed pixels,
 * lit pixels and a mark for touching the edge. count() fills the names, plain and shaken pictures,
 * runs the shader once and reads the counts back. The counting tests vary the size of the counts
 * buffer, which decides which records have a place of their own. The last test calls sized() alone
 * to see when the pictures are made again.
 */
#include "engine/gpu/src/tally.hpp"

#include <gtest/gtest.h>

#include "engine/gpu/tests/support.hpp"

namespace gpu::tally {
namespace {

using namespace gpu_backend;
using gpu::testing::bytes_of;

// Draws record 2054's name (5, 2, shown) over the top-left quarter.
constexpr const char* NAMES = R"(#version 450
#ifdef VERTEX
const vec2 corners[6] = vec2[](vec2(-1, 0), vec2(0, 0), vec2(0, 1), vec2(-1, 0), vec2(0, 1), vec2(-1, 1));
void vs_names() { gl_Position = vec4(corners[gl_VertexIndex], 0.0, 1.0); }
#endif
#ifdef FRAGMENT
layout(location = 0) out vec4 name;
void fs_names() { name = vec4(5.0, 2.0, 1.0, 1.0); }
#endif
)";

// Each call of count() makes its own Tally, pictures and counts buffer, so no count carries over
// from one call to the next.
class TallyTest : public gpu::testing::GpuTest {
 protected:
  // Counts an 8 × 8 picture with a counts buffer of `values` values.
  std::vector<std::uint32_t> count(std::uint32_t values) {
    auto& g = gpu();
    Tally tally = Tally::make(g.device);
    const Sized& sized = tally.sized(g.device, 8, 8, TextureFormat::rgba8unorm);

    // The names, drawn.
    Texture drawn = g.device.create_texture({"names drawn", {8, 8, 1}, 1, 1, TextureDimension::d2,
                                             TextureFormat::rgba16float,
                                             TextureUsage::RENDER_ATTACHMENT | TextureUsage::COPY_SRC});
    ShaderModule module = g.device.create_shader_module({"names", NAMES});
    RenderPipelineDescriptor d;
    d.label = "names";
    d.layout = g.device.create_pipeline_layout({"names", {}});
    d.vertex = {module, "vs_names", {}, {}};
    d.fragment = FragmentState{module, "fs_names", {}, {{TextureFormat::rgba16float, std::nullopt, ColorWrite::ALL}}};
    RenderPipeline pipeline = g.device.create_render_pipeline(d);
    CommandEncoder e = g.device.create_command_encoder("names");
    {
      RenderPass pass = e.begin_render_pass(
          {"names", {{drawn.create_view(), LoadOp::clear, StoreOp::store, {0, 0, 0, 0}}}, std::nullopt, std::nullopt});
      pass.set_pipeline(pipeline);
      pass.draw(6);
    }
    g.queue.submit({e.finish()});
    // copy() is given the queue and not the encoder above, so the drawing has to be submitted
    // before this call.
    copy(g.device, g.queue, drawn, sized.names);

    // Plain: (0,0) and (1,0) red. Shaken: (1,0) and (7,7) differ.
    std::vector<std::uint8_t> plain(8 * 8 * 4, 0), shaken;
    // Sets the alpha bytes, so the pixels start as opaque black.
    for (std::size_t i = 3; i < plain.size(); i += 4) plain[i] = 255;
    plain[0] = 200;
    plain[4] = 200;
    shaken = plain;
    // The shaken picture differs in green alone, 9 against 0, and the red of the lit pixels stays
    // the same in both.
    shaken[4 + 1] = 9;
    shaken[(7 * 8 + 7) * 4 + 1] = 9;
    g.queue.write_texture({sized.plain, 0, {}, TextureAspect::all}, bytes_of(plain), {0, 32, 8}, {8, 8, 1});
    g.queue.write_texture({sized.shaken, 0, {}, TextureAspect::all}, bytes_of(shaken), {0, 32, 8}, {8, 8, 1});
    std::vector<std::uint32_t> edge = {0, 0, 7, 7};
    g.queue.write_buffer(tally.edge, 0, bytes_of(edge));

    // Four values of 4 bytes make a record, so 8400 values have room for records 0 to 2099.
    Buffer counts = g.device.create_buffer({"tally counts", values * 4ull, BufferUsage::STORAGE | BufferUsage::COPY_SRC});
    BindGroup group = g.device.create_bind_group(
        {"tally", tally.layout,
         {{0, sized.names.create_view()}, {1, sized.shaken.create_view()}, {2, sized.plain.create_view()},
          {3, BufferBinding{counts}}, {4, BufferBinding{tally.edge}}}});
    CommandEncoder c = g.device.create_command_encoder("tally");
    {
      ComputePass pass = c.begin_compute_pass({"tally", std::nullopt});
      pass.set_pipeline(tally.pipeline);
      pass.set_bind_group(0, group);
      // One work group covers the whole 8 × 8 picture; the total of 64 pixels checked below
      // depends on it.
      pass.dispatch_workgroups(1, 1);
    }
    g.queue.submit({c.finish()});
    auto bytes = gpu::testing::read_buffer(g, counts, values * 4ull);
    std::vector<std::uint32_t> out(values);
    // A failed read-back gives an empty vector. The zeros then stay, at the full size, so the
    // tests fail on values and do not read past the end.
    if (bytes.size() == values * 4ull) std::memcpy(out.data(), bytes.data(), bytes.size());
    return out;
  }
};

TEST_F(TallyTest, CountsTheDrawnRecordsPixelsChangesLightAndEdges) {
  auto counts = count(4 * 2100);
  auto of = [&](std::uint32_t record) {
    return std::vector<std::uint32_t>(counts.begin() + 4 * record, counts.begin() + 4 * record + 4);
  };
  // The quarter is 4 × 4 = 16 pixels. It holds the change at (1,0), both red pixels and the corner
  // (0,0). Record 0 takes the other 48 pixels with the change and the corner at (7,7).
  EXPECT_EQ(of(2054), (std::vector<std::uint32_t>{16, 1, 2, 1}));
  EXPECT_EQ(of(0), (std::vector<std::uint32_t>{48, 1, 0, 1}));
  // The sum shows that no pixel is lost or counted twice: 16 + 48 = 64.
  std::uint32_t total = 0;
  for (std::uint32_t r = 0; r < 2100; ++r) total += counts[4 * r];
  EXPECT_EQ(total, 64u);
}

TEST_F(TallyTest, RecordsPastTheCountsCountForSlotZero) {
  // 4000 values hold 1000 records, so 2054 falls to slot 0 and joins the background: 16 + 48
  // pixels, 1 + 1 changes, 2 + 0 lit. The last value stays 1 because it is a mark, not a sum.
  auto counts = count(4000);
  EXPECT_EQ(std::vector<std::uint32_t>(counts.begin(), counts.begin() + 4),
            (std::vector<std::uint32_t>{64, 2, 2, 1}));
}

TEST_F(TallyTest, TheLastRecordTheCountsHoldCountsForItself) {
  // Record 2054 with room for records 0 … 2054, and with room for one fewer.
  struct Case {
    std::uint32_t values;
    std::uint32_t record;
  };
  // With 2055 records the last index is 2054 and the record keeps its own 16 pixels. With 2054 the
  // last index is 2053, so slot 0 gets all 64.
  for (Case c : {Case{4 * 2055, 2054}, Case{4 * 2054, 0}}) {
    auto counts = count(c.values);
    ASSERT_EQ(counts.size(), c.values);
    EXPECT_EQ(counts[4 * c.record], c.record == 0 ? 64u : 16u) << c.values;
  }
}

TEST_F(TallyTest, PicturesAreRemadeOnlyForANewSize) {
  auto& g = gpu();
  Tally tally = Tally::make(g.device);
  // Held as a texture of its own, because the later calls of sized() can replace the pictures it
  // refers to.
  Texture names = tally.sized(g.device, 16, 8, TextureFormat::rgba8unorm).names;
  EXPECT_EQ(tally.pictures->names.format(), TextureFormat::rgba16float);
  EXPECT_EQ(tally.pictures->plain.label(), "tally plain");
  EXPECT_TRUE(tally.sized(g.device, 16, 8, TextureFormat::rgba8unorm).names == names);
  EXPECT_TRUE(tally.sized(g.device, 16, 8, TextureFormat::rgba16float).names == names);
  EXPECT_EQ(tally.pictures->plain.format(), TextureFormat::rgba8unorm) << "a new format alone keeps them";
  // The new width makes new pictures, and only now does the format asked for take effect.
  const Sized& bigger = tally.sized(g.device, 32, 8, TextureFormat::rgba16float);
  EXPECT_FALSE(bigger.names == names);
  EXPECT_EQ(bigger.width, 32u);
  EXPECT_EQ(bigger.shaken.format(), TextureFormat::rgba16float);
}

}  // namespace
}  // namespace gpu::tally
