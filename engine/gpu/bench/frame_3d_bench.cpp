// The 3D frame's cost: a synthetic place of about 10,000 room triangles, 50
// models and 200 effects in fog, drawn by the frame drawing at 960 × 720
// (gathering, records, the scene pass, the output; waited for) with the
// pipelines fitted to it and with the general ones, beside a bare draw of
// the same vertex and index data with a depth test and a shader writing one
// colour, in one pass into a target of the same size. And `gather` alone on the host, with the
// allocations it makes once warm.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/core/src/named.hpp"
#include "engine/core/tests/allocation_count.hpp"
#include "engine/gpu/src/camera.hpp"
#include "engine/gpu/src/renderer.hpp"
#include "engine/gpu/src/renderer/frame.hpp"
#include "engine/gpu/src/renderer/gather.hpp"
#include "engine/gpu/src/timing.hpp"
#include "testing/src/temp_folder.hpp"

namespace frame_3d_bench {
namespace {

using namespace gpu::renderer;
using namespace std::chrono_literals;
using engine::assets::Material;
using engine::assets::Mesh;
using gpu_backend::TextureFormat;

constexpr std::uint32_t W = 960, H = 720;
// The floor: 100 × 50 quads of two triangles each, 10,000 triangles.
constexpr int COLUMNS = 100, ROWS = 50;
constexpr int MODELS = 50;
constexpr int EFFECTS = 200;

// The place's records, removed with the folder when the program ends.
const std::filesystem::path& folder() {
  static const ::testing::temp_folder::Folder f{"qm-scene-bench"};
  return f.path();
}

// Appends one quad (a, b, c)(c, b, d) facing the camera from above or ahead.
void quad(Mesh& m, std::array<std::array<float, 3>, 4> corners, std::array<float, 3> normal, std::uint8_t shade) {
  const auto first = static_cast<std::uint32_t>(m.positions.size() / 3);
  for (std::size_t i = 0; i < 4; ++i) {
    m.positions.insert(m.positions.end(), corners[i].begin(), corners[i].end());
    m.normals.insert(m.normals.end(), normal.begin(), normal.end());
    m.places.insert(m.places.end(), {static_cast<float>(i & 1) * 31.0f, static_cast<float>(i >> 1) * 31.0f});
    m.colours.insert(m.colours.end(), {shade, shade, shade, 128});
    m.bones.push_back(0);
  }
  m.indices.insert(m.indices.end(), {first, first + 1, first + 2, first + 2, first + 1, first + 3});
}

// The floor: a grid under the camera 60 m across, from 1 m to 61 m ahead, one part.
Mesh floor_mesh() {
  Mesh m;
  const float across = 60.0f / COLUMNS, ahead = 60.0f / ROWS;
  for (int z = 0; z < ROWS; ++z) {
    for (int x = 0; x < COLUMNS; ++x) {
      const float x0 = -30.0f + x * across, z0 = 1.0f + z * ahead;
      // Seen from above, far edge first: (far left, far right, near left, near right).
      quad(m, {{{x0, 1.5f, z0 + ahead}, {x0 + across, 1.5f, z0 + ahead}, {x0, 1.5f, z0}, {x0 + across, 1.5f, z0}}},
           {0, -1, 0}, static_cast<std::uint8_t>(96 + (x + z) % 64));
    }
  }
  m.parts = {{0, 0, static_cast<std::uint32_t>(m.indices.size()), 0, 0}};
  m.materials = {Material{"pictures3d/ground", 0, 0, false, false, 0, false}};
  m.bounds = {-30, 1.5f, 1, 30, 1.5f, 1 + ROWS * ahead};
  return m;
}

// A box of six faces, a metre across.
Mesh box_mesh() {
  Mesh m;
  const float a = -0.5f, b = 0.5f;
  quad(m, {{{a, a, a}, {b, a, a}, {a, b, a}, {b, b, a}}}, {0, 0, -1}, 128);
  quad(m, {{{b, a, b}, {a, a, b}, {b, b, b}, {a, b, b}}}, {0, 0, 1}, 128);
  quad(m, {{{a, a, b}, {a, a, a}, {a, b, b}, {a, b, a}}}, {-1, 0, 0}, 110);
  quad(m, {{{b, a, a}, {b, a, b}, {b, b, a}, {b, b, b}}}, {1, 0, 0}, 110);
  quad(m, {{{a, a, b}, {b, a, b}, {a, a, a}, {b, a, a}}}, {0, -1, 0}, 140);
  quad(m, {{{a, b, a}, {b, b, a}, {a, b, b}, {b, b, b}}}, {0, 1, 0}, 90);
  m.parts = {{0, 0, static_cast<std::uint32_t>(m.indices.size()), 0, 0}};
  m.materials = {Material{"pictures3d/crate", 0, 0, false, false, 0, false}};
  m.bounds = {a, a, a, b, b, b};
  return m;
}

engine::assets::Picture picture(std::uint32_t size, std::uint8_t seed) {
  engine::assets::Picture p{size, size, 1, {}};
  for (std::uint32_t i = 0; i < size * size; ++i) {
    const auto v = static_cast<std::uint8_t>((i * 37 + seed) & 0xFF);
    p.texels.insert(p.texels.end(), {v, static_cast<std::uint8_t>(255 - v), seed, 255});
  }
  return p;
}

engine::scene::Frame place() {
  engine::scene::Frame f;
  f.step = 1;
  f.camera.projection = 256;
  f.camera.screen_width = 320;
  f.camera.screen_height = 224;
  auto& e = f.environment;
  e.fog = 1;
  e.metres_per_entry = 8;
  e.fog_ramp = {0, 0.1f, 0.2f, 0.35f, 0.5f, 0.65f, 0.8f, 0.9f};
  e.fog_colour = {0.3f, 0.3f, 0.35f};
  e.fog_intensity = 0.05f;
  e.ambient = 0.5f;
  engine::scene::Light light;
  light.place = {0, -2, 10};
  light.strength = 1;
  light.direction = {0, 0, 1};
  f.lights.push_back(light);
  engine::scene::Room room;
  room.mesh = engine::scene::Name("meshes/floor");
  room.shown_groups = {0};
  f.rooms.push_back(room);
  for (int i = 0; i < MODELS; ++i) {
    engine::scene::Model m;
    m.mesh = engine::scene::Name("meshes/crate");
    m.transform.move = {-12.0f + (i % 10) * 2.6f, 1.0f, 4.0f + (i / 10) * 6.0f};
    f.models.push_back(m);
  }
  for (int i = 0; i < EFFECTS; ++i) {
    engine::scene::Item item;
    engine::scene::Sprite s;
    s.centre = {-10.0f + (i % 20) * 1.0f, 0.5f - (i / 20) * 0.2f, 6.0f + (i % 7) * 3.0f};
    s.width = s.height = 0.6f;
    s.places = {{{0, 0}, {15, 0}, {0, 15}, {15, 15}}};
    item.shape = s;
    item.picture = engine::scene::Name("pictures3d/spark");
    item.blend = i % 4 == 0 ? engine::scene::Blend::Add : engine::scene::Blend::Opaque;
    item.id = static_cast<engine::scene::Id>(i);
    f.items.push_back(item);
  }
  return f;
}

struct Setup {
  gpu::device::Gpu gpu = std::get<gpu::device::Gpu>(gpu::device::Gpu::headless());
  Renderer renderer = [this] {
    // A record not written would time a frame drawing nothing.
    const auto put = [](std::string_view name, auto& record) {
      if (!engine::named::write_record(folder(), name, record)) std::abort();
    };
    Mesh floor = floor_mesh(), box = box_mesh();
    put("meshes/floor", floor);
    put("meshes/crate", box);
    auto ground = picture(32, 40), crate = picture(16, 90), spark = picture(16, 200);
    put("pictures3d/ground", ground);
    put("pictures3d/crate", crate);
    put("pictures3d/spark", spark);
    auto [resources, sight] = Renderer::parts(gpu.device, gpu.queue, folder());
    Renderer r = Renderer::with(gpu, std::move(resources), std::move(sight), false);
    // Only the variants this frame draws with are asked, and waited for.
    r.up_front.mode = 0;
    return r;
  }();
  engine::scene::Frame frame = place();
  gpu::device::Offscreen out = gpu::device::Offscreen::make(gpu.device, W, H, TextureFormat::rgba16float);

  Setup() {
    // Drawn until every mesh and picture is on the card.
    for (int i = 0; i < 4; ++i) {
      draw();
      renderer.resources.wait(10s);
    }
    draw();
  }
  void draw() {
    draw_as(renderer, frame, engine::draw2d::Canvas{}, {out.view, out.format, W, H}, 0, true);
    gpu.device.poll(gpu_backend::Maintain::wait);
  }
};

// The process's CPU time over the timed frames, every thread counted (the
// software card's among them): less swayed than the wall clock by other
// work on a shared machine. Beside it, the software card's rasterizer
// threads alone ("llvmpipe-N": raster, depth and pixel programs) and the
// drawing thread alone (the frame's host work); the rest is mostly the
// card's queue thread (corner programs, triangle setup and binning).
struct ProcessTime {
  double start = now();
  double card_start = card_now();
  double host_start = host_now();
  static double now() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
  }
  static double host_now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
  }
  // The rasterizer threads' time on a processor, from each thread's schedstat (ns).
  static double card_now() {
    double sum = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
      std::ifstream comm(task.path() / "comm");
      std::string name;
      std::getline(comm, name);
      if (name.rfind("llvmpipe-", 0) != 0) continue;
      std::ifstream stat(task.path() / "schedstat");
      double ns = 0;
      if (stat >> ns) sum += ns / 1e6;
    }
    return sum;
  }
  void report(benchmark::State& state) const {
    if (state.iterations() == 0) return;
    const auto n = static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = (now() - start) / n;
    state.counters["card_ms"] = (card_now() - card_start) / n;
    state.counters["host_ms"] = (host_now() - host_start) / n;
  }
};

// The passes' own times on the card, averaged over the frames that reported them.
struct PassTimes {
  gpu::timing::Times sum{};
  int frames = 0;

  void take(const Renderer& r) {
    if (!r.timer || !r.timer->times) return;
    for (std::size_t k = 0; k < sum.size(); ++k) sum[k] += (*r.timer->times)[k];
    ++frames;
  }
  void report(benchmark::State& state) const {
    if (frames == 0) return;
    static constexpr const char* NAMES[] = {"scene_ms", "blend_ms", "grade_ms", "final_ms", "shown_ms"};
    for (std::size_t k = 0; k < 5; ++k)
      if (sum[k] > 0) state.counters[NAMES[k]] = sum[k] / frames;
  }
};

// Every fitted variant made taken as failed: the general pipelines draw.
void let_go_variants(Renderer& r) {
  const auto failed = [](auto& cache) {
    for (auto& [key, made] : cache.made) made.reset();
  };
  failed(r.scene_cache);
  failed(r.looks_cache);
  failed(r.area_marks_cache);
  failed(r.ordered_cache);
  failed(r.grade_cache);
  failed(r.final_cache);
  failed(r.shown_cache);
}

// The frame drawn with the variants fitted to it, or with the general pipelines.
void frame_3d_with(benchmark::State& state, bool fitted) {
  Setup s;
  if (!fitted) {
    let_go_variants(s.renderer);
    s.draw();
  }
  s.renderer.timer = gpu::timing::Timer::make(s.gpu);
  PassTimes times;
  const ProcessTime cpu;
  for (auto _ : state) {
    s.draw();
    times.take(s.renderer);
  }
  cpu.report(state);
  times.report(state);
  state.counters["draws"] = static_cast<double>(s.renderer.frame_state.counts.draws);
  state.counters["opaque"] = static_cast<double>(s.renderer.scratch.opaque.size());
  state.counters["blended"] = static_cast<double>(s.renderer.scratch.blended.size());
  state.counters["fitted_scene"] = s.renderer.frame_state.counts.fitted_scene ? 1 : 0;
}
void frame_3d(benchmark::State& state) { frame_3d_with(state, true); }
void frame_3d_general(benchmark::State& state) { frame_3d_with(state, false); }

// The frame's fixed part: the same renderer and target drawing a frame with
// no 3D view (the output passes alone), to set beside `frame_3d`.
void frame_without_3d(benchmark::State& state) {
  Setup s;
  s.renderer.timer = gpu::timing::Timer::make(s.gpu);
  s.frame = engine::scene::Frame{};
  s.draw();
  PassTimes times;
  const ProcessTime cpu;
  for (auto _ : state) {
    s.draw();
    times.take(s.renderer);
  }
  cpu.report(state);
  times.report(state);
}

// The same triangles: the floor's and the box's own buffers (the box once
// per model, moved by its instance), and the effects' laid-out corners.
void bare_3d(benchmark::State& state) {
  using namespace gpu_backend;
  Setup s;
  const Device& d = s.gpu.device;
  const auto& res = s.renderer.resources;
  const auto* floor = res.meshes[res.mesh_ids.at("meshes/floor")].ready();
  const auto* box = res.meshes[res.mesh_ids.at("meshes/crate")].ready();
  if (!floor || !box) {
    state.SkipWithError("the place's meshes did not load");
    return;
  }
  const auto rows = *gpu::camera::world_to_view(s.frame.camera);
  const auto lens = *gpu::camera::lens_of(s.frame.camera);
  std::vector<float> numbers;
  for (const auto& row : rows) numbers.insert(numbers.end(), row.begin(), row.end());
  numbers.insert(numbers.end(), {lens.fx, lens.fy, lens.near, 0});
  std::vector<float> moves{0, 0, 0, 0};
  for (const auto& m : s.frame.models) moves.insert(moves.end(), {m.transform.move[0], m.transform.move[1], m.transform.move[2], 0});
  const Buffer view = d.create_buffer_init("bare view", BufferUsage::UNIFORM, std::as_bytes(std::span(numbers)));
  const Buffer moved = d.create_buffer_init("bare moves", BufferUsage::STORAGE, std::as_bytes(std::span(moves)));
  const ShaderModule m = d.create_shader_module({"bare", R"(#version 450
layout(set = 0, binding = 0) uniform View { vec4 rows[3]; vec4 lens; } view;
layout(set = 0, binding = 1) readonly buffer Moves { vec4 moves[]; };
#ifdef VERTEX
layout(location = 0) in vec3 position;
void vs_bare() {
  const vec4 p = vec4(position + moves[gl_InstanceIndex].xyz, 1.0);
  const vec3 v = vec3(dot(view.rows[0], p), dot(view.rows[1], p), dot(view.rows[2], p));
  const float near = view.lens.z;
  gl_Position = vec4(view.lens.x * v.x, -view.lens.y * v.y, near, v.z);
}
#endif
#ifdef FRAGMENT
layout(location = 0) out vec4 colour;
void fs_bare() { colour = vec4(0.5, 0.25, 0.125, 1.0); }
#endif
)"});
  const BindGroupLayout group_layout = d.create_bind_group_layout(
      {"bare", {{0, ShaderStage::VERTEX, BufferBindingLayout{BufferBindingType::uniform}},
                {1, ShaderStage::VERTEX, BufferBindingLayout{BufferBindingType::read_only_storage}}}});
  const BindGroup group =
      d.create_bind_group({"bare", group_layout, {{0, BufferBinding{view}}, {1, BufferBinding{moved}}}});
  RenderPipelineDescriptor p;
  p.layout = d.create_pipeline_layout({"bare", {group_layout}});
  p.vertex = {m, "vs_bare", {}, {gpu::resources::Corner::layout()}};
  p.primitive.unclipped_depth = true;
  DepthStencilState depth;
  depth.format = TextureFormat::depth32float;
  depth.depth_write_enabled = true;
  depth.depth_compare = CompareFunction::greater;
  p.depth_stencil = depth;
  p.fragment = FragmentState{m, "fs_bare", {}, {{TextureFormat::rgba16float, std::nullopt, ColorWrite::ALL}}};
  const RenderPipeline pipeline = d.create_render_pipeline(p);
  const Texture depth_texture = d.create_texture({"bare depth", {W, H, 1}, 1, 1, TextureDimension::d2,
                                                  TextureFormat::depth32float, TextureUsage::RENDER_ATTACHMENT});
  const TextureView depth_view = depth_texture.create_view();
  const auto floor_indices = static_cast<std::uint32_t>(floor->indices.size() / 4);
  const auto box_indices = static_cast<std::uint32_t>(box->indices.size() / 4);
  const auto corners = static_cast<std::uint32_t>(s.renderer.scratch.laid_corners.size() / 44);
  state.counters["room_triangles"] = floor_indices / 3.0;
  const ProcessTime cpu;
  for (auto _ : state) {
    CommandEncoder e = d.create_command_encoder("bare");
    RenderPassDescriptor pd;
    pd.color_attachments.push_back({s.out.view, LoadOp::clear, StoreOp::store, {0, 0, 0, 1}});
    RenderPassDepthStencilAttachment da;
    da.view = depth_view;
    pd.depth_stencil_attachment = da;
    RenderPass pass = e.begin_render_pass(pd);
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, group);
    pass.set_vertex_buffer(0, floor->vertices);
    pass.set_index_buffer(floor->indices, IndexFormat::uint32);
    pass.draw_indexed(floor_indices, 1, 0, 0, 0);
    pass.set_vertex_buffer(0, box->vertices);
    pass.set_index_buffer(box->indices, IndexFormat::uint32);
    pass.draw_indexed(box_indices, MODELS, 0, 0, 1);
    pass.set_vertex_buffer(0, s.renderer.effects.buffer);
    pass.draw(corners, 1, 0, 0);
    pass.end();
    s.gpu.queue.submit({e.finish()});
    d.poll(Maintain::wait);
  }
  cpu.report(state);
}

// The gathering alone, on the host, with its allocations per run.
void gather_3d(benchmark::State& state) {
  Setup s;
  const auto rows = *gpu::camera::world_to_view(s.frame.camera);
  Scratch& scratch = s.renderer.scratch;
  gather(scratch, s.renderer.resources, s.frame, rows);
  const long before = engine::counted::allocations.load();
  for (auto _ : state) {
    gather(scratch, s.renderer.resources, s.frame, rows);
    scratch.lay_out_items();
  }
  state.counters["allocations"] = benchmark::Counter(
      static_cast<double>(engine::counted::allocations.load() - before), benchmark::Counter::kAvgIterations);
  state.counters["records"] = static_cast<double>(scratch.record_count());
}

// The effects' area drawing its own picture ("dither" effects) for the
// place's effects taken as light layers, beside the same frame whose effects
// are no lights (no area).
void frame_3d_area(benchmark::State& state, bool lights) {
  Setup s;
  s.renderer.picture_settings.effects = engine::picture::Effects::Dither;
  for (auto& item : s.frame.items)
    if (lights) item.light = engine::scene::Name("spark");
  s.draw();
  for (auto _ : state) s.draw();
  state.counters["passes"] = static_cast<double>(s.renderer.frame_state.counts.passes);
}
void frame_3d_area_on(benchmark::State& state) { frame_3d_area(state, true); }
void frame_3d_area_off(benchmark::State& state) { frame_3d_area(state, false); }

// The place drawn with a look: the light worked at each pixel, shadows
// (the cube, or the beam pictures of a carried light) and grounding with
// nothing laid (the placeholders), beside `frame_3d`.
void frame_3d_looks(benchmark::State& state, bool beam) {
  Setup s;
  engine::looks::Look& look = s.renderer.looks.base;
  look.lighting = true;
  look.shadows = true;
  look.grounding = !beam;
  look.shadow_system = beam ? engine::looks::ShadowSystem::Beam : engine::looks::ShadowSystem::Cube;
  s.frame.lights[0].shadows = true;
  if (beam) {
    s.frame.lights[0].bearer = 0;
    engine::scene::Character bearer;
    bearer.bones.push_back({});
    s.frame.characters.push_back(bearer);
  }
  for (int i = 0; i < 3; ++i) {
    s.draw();
    s.renderer.wait_up_front();
  }
  const ProcessTime cpu;
  for (auto _ : state) s.draw();
  cpu.report(state);
  state.counters["passes"] = static_cast<double>(s.renderer.frame_state.counts.passes);
}
void frame_3d_looks_cube(benchmark::State& state) { frame_3d_looks(state, false); }
void frame_3d_looks_beam(benchmark::State& state) { frame_3d_looks(state, true); }

}  // namespace

// The card's work is waited for: timed by the wall clock.
BENCHMARK(frame_3d)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(frame_3d_general)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(frame_3d_area_on)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(frame_3d_area_off)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(frame_3d_looks_cube)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(frame_3d_looks_beam)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(frame_without_3d)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bare_3d)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(gather_3d)->Unit(benchmark::kMicrosecond);

}  // namespace frame_3d_bench
