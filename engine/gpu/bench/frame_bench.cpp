// A 2D frame's cost: about 500 canvas draws over an empty scene at 960 × 720,
// drawn by the frame drawing (records, painting, grade and final passes,
// waited for), beside the same triangles (the canvas's corners and two
// whole-target triangles) drawn by one plain pipeline into a target of the
// same size through the GPU layer; and `repeats` on an unchanged 2D screen.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/gpu/src/renderer.hpp"
#include "engine/gpu/src/renderer/frame.hpp"
#include "testing/src/temp_folder.hpp"

namespace frame_bench {
namespace {

using namespace gpu::renderer;
using engine::draw2d::Blend;
using engine::draw2d::Canvas;
using engine::draw2d::Draw;
using engine::draw2d::Kind;
using gpu_backend::TextureFormat;

constexpr std::uint32_t W = 960, H = 720;

// The benchmark's records, removed with the folder when the program ends.
const std::filesystem::path& folder() {
  static const ::testing::temp_folder::Folder f{"qm-frame-bench"};
  return f.path();
}

struct Setup {
  gpu::device::Gpu gpu = std::get<gpu::device::Gpu>(gpu::device::Gpu::headless());
  Renderer renderer = [this] {
    auto [resources, sight] = Renderer::parts(gpu.device, gpu.queue, folder());
    return Renderer::with(gpu, std::move(resources), std::move(sight), false);
  }();
  Canvas canvas;
  gpu::device::Offscreen out = gpu::device::Offscreen::make(gpu.device, W, H, TextureFormat::rgba16float);

  Setup() {
    engine::draw2d::Textures textures;
    std::vector<std::uint8_t> texels(16 * 16 * 4);
    for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<std::uint8_t>(i * 37);
    const auto tex = textures.add(texels, 16, 16);
    sync_textures(renderer, textures);
    // Text-like pictures, panels and a few blended ones: a menu screen.
    for (int i = 0; i < 500; ++i) {
      Draw d;
      d.kind = i % 3 == 0 ? Kind::Rectangle : Kind::Picture;
      d.texture = tex;
      d.rect = {(i * 13) % 300, (i * 7) % 210, 8 + i % 12, 8 + i % 10};
      d.source = {0, 0, 16, 16};
      d.colour = {static_cast<std::uint8_t>(i), 80, 160};
      d.blend = i % 25 == 0 ? Blend::Add : Blend::Opaque;
      canvas.draws.push_back(d);
    }
  }
};

void frame_2d(benchmark::State& state) {
  Setup s;
  const DrawingTarget target{s.out.view, s.out.format, W, H};
  engine::scene::Frame frame;
  for (auto _ : state) {
    draw_as(s.renderer, frame, s.canvas, target, 0, true);
    s.gpu.device.poll(gpu_backend::Maintain::wait);
  }
  state.counters["runs"] = static_cast<double>(s.renderer.frame_state.counts.runs);
}

// The same triangles with a plain shader: in one draw, or (by_runs) in the
// frame's own draw calls with a pipeline switch between them, as the
// software driver's cost per switch is most of a 2D frame's.
void bare(benchmark::State& state, bool by_runs) {
  using namespace gpu_backend;
  Setup s;
  engine::scene::Frame frame;
  draw_as(s.renderer, frame, s.canvas, {s.out.view, s.out.format, W, H}, 0, true);
  const std::vector<std::byte> corners = s.renderer.painting.corners;
  const Device& d = s.gpu.device;
  const Buffer vertices = d.create_buffer_init("bare corners", BufferUsage::VERTEX, corners);
  const ShaderModule m = d.create_shader_module({"bare", R"(#version 450
#ifdef VERTEX
layout(location = 0) in vec3 position;
void vs_corners() { gl_Position = vec4(position.xy, 0.0, 1.0); }
void vs_whole() {
  const vec2 c[3] = vec2[3](vec2(-1, -1), vec2(3, -1), vec2(-1, 3));
  gl_Position = vec4(c[gl_VertexIndex], 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
layout(location = 0) out vec4 colour;
void fs_plain() { colour = vec4(0.5, 0.25, 0.125, 1.0); }
#endif
)"});
  const PipelineLayout layout = d.create_pipeline_layout({"bare", {}});
  const auto make = [&](const char* vertex, bool buffer) {
    RenderPipelineDescriptor p;
    p.layout = layout;
    p.vertex = {m, vertex, {}, {}};
    if (buffer) p.vertex.buffers = {{44, VertexStepMode::vertex, {{VertexFormat::float32x3, 0, 0}}}};
    p.fragment = FragmentState{m, "fs_plain", {}, {{TextureFormat::rgba16float, std::nullopt, ColorWrite::ALL}}};
    return d.create_render_pipeline(p);
  };
  const RenderPipeline corners_pipeline = make("vs_corners", true), whole_pipeline = make("vs_whole", false);
  const auto count = static_cast<std::uint32_t>(corners.size() / 44);
  for (auto _ : state) {
    CommandEncoder e = d.create_command_encoder("bare");
    RenderPassDescriptor pd;
    pd.color_attachments.push_back({s.out.view, LoadOp::clear, StoreOp::store, {0, 0, 0, 1}});
    RenderPass pass = e.begin_render_pass(pd);
    pass.set_pipeline(whole_pipeline);
    pass.draw(3);
    pass.set_vertex_buffer(0, vertices);
    if (by_runs) {
      for (const auto& run : s.renderer.painting.runs) {
        pass.set_pipeline(corners_pipeline);
        pass.draw(run.count, 1, run.first, 0);
        pass.set_pipeline(whole_pipeline);
      }
    } else {
      pass.set_pipeline(corners_pipeline);
      pass.draw(count);
    }
    pass.set_pipeline(whole_pipeline);
    pass.draw(3);
    pass.end();
    s.gpu.queue.submit({e.finish()});
    d.poll(Maintain::wait);
  }
}

void bare_2d(benchmark::State& state) { bare(state, false); }
void bare_2d_runs(benchmark::State& state) { bare(state, true); }

void repeats_2d(benchmark::State& state) {
  Setup s;
  engine::scene::Frame frame;
  engine::scene::Frames frames;
  for (int i = 0; i < 2; ++i) {
    engine::scene::Frame spare = frame;
    frames.hand_over(spare);
  }
  repeats(s.renderer, frames, s.canvas, W, H, TextureFormat::rgba16float, 1.0f);
  draw_coming(s.renderer, s.canvas, {s.out.view, s.out.format, W, H});
  s.gpu.device.poll(gpu_backend::Maintain::wait);
  bool shown_again = true;
  for (auto _ : state) shown_again &= repeats(s.renderer, frames, s.canvas, W, H, TextureFormat::rgba16float, 1.0f);
  if (!shown_again) state.SkipWithError("the unchanged screen was drawn again");
}

}  // namespace

BENCHMARK(frame_2d)->Unit(benchmark::kMillisecond);
BENCHMARK(bare_2d)->Unit(benchmark::kMillisecond);
BENCHMARK(bare_2d_runs)->Unit(benchmark::kMillisecond);
BENCHMARK(repeats_2d)->Unit(benchmark::kNanosecond);

}  // namespace frame_bench
