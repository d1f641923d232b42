// The GPU layer's costs: from nothing to the first pixel read back, and the
// CPU cost of recording draws and passes through the layer against the same
// work recorded with direct Vulkan calls.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <benchmark/benchmark.h>

#include <span>
#include <vector>

#include "engine/gpu/src/device.hpp"
#include "engine/gpu/src/gpu_backend.hpp"
#include "engine/gpu/src/gpu_backend/inner.hpp"
#include "engine/gpu/tests/quad.hpp"
#include "testing/src/bench_runs.hpp"

namespace gpu_backend_bench {
namespace {

using namespace gpu_backend;

// Everything a draw needs, held together for both the layer's and the direct recordings. `gpu` is
// declared first, so it is destroyed last, after the handles made from its device.
struct Scene {
  gpu::device::Gpu gpu;
  gpu::testing::Quad quad;
  RenderPipeline pipeline;
  std::vector<BindGroup> groups;
  std::vector<Buffer> corners;
  gpu::device::Offscreen target;
};

Scene make_scene(gpu::device::Gpu gpu) {
  // Aggregate initialisation fills `gpu` only and leaves the other members empty until the steps
  // below. The device is then taken from `s.gpu`, as the parameter has been moved from.
  Scene s{std::move(gpu)};
  Device& d = s.gpu.device;
  s.quad = gpu::testing::make_quad(d, s.gpu.queue);
  s.pipeline = gpu::testing::quad_pipeline(d, s.quad, 0.0);
  // Two different sets of bindings, so that a draw loop can alternate between them. Round 0 gives
  // the tint (0, 1, 0, 1) and a triangle with its apex at (0, 1); round 1 gives (1, 1, 0, 1) and
  // an apex at (0, 0).
  for (int i = 0; i < 2; ++i) {
    std::vector<float> tint = {1.0f * i, 1, 0, 1};
    Buffer b = d.create_buffer_init("tint", BufferUsage::UNIFORM, std::as_bytes(std::span(tint)));
    s.groups.push_back(gpu::testing::tint_group(d, s.quad, b));
    // Counter-clockwise with y up: front faces.
    std::vector<float> tri = {-1, -1, 1, -1, 0, 1.0f - i};
    s.corners.push_back(d.create_buffer_init("corners", BufferUsage::VERTEX, std::as_bytes(std::span(tri))));
  }
  s.target = gpu::device::Offscreen::make(d, 64, 64, TextureFormat::rgba8unorm);
  return s;
}

// One scene shared by the four recording benchmarks, built on the first call. Each of them calls
// this ahead of its timed loop, so opening the device and compiling the pipeline stay out of their
// figures.
Scene& scene() {
  static Scene s = make_scene(std::get<gpu::device::Gpu>(gpu::device::Gpu::headless()));
  return s;
}

// A pass of the layer into the scene's target with its pipeline set.
RenderPass begin_pass(CommandEncoder& e, Scene& s, const char* label, LoadOp load) {
  RenderPass pass =
      e.begin_render_pass({label, {{s.target.view, load, StoreOp::store, {}}}, std::nullopt, std::nullopt});
  pass.set_pipeline(s.pipeline);
  return pass;
}

// The same work recorded with direct Vulkan calls: one pool, a command
// buffer each round.
struct Direct {
  // A reference, not an owner: the device has to outlive this object, whose destructor still uses
  // it. The static scene does, as each `Direct` is local to one benchmark run.
  DeviceShared& d;
  VkCommandPool pool = VK_NULL_HANDLE;

  explicit Direct(DeviceShared& device) : d(device) {
    VkCommandPoolCreateInfo pool_info{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    // Transient marks the buffers as short-lived. Without the flag for resetting single buffers,
    // recordings are recycled through the whole pool, as `end` does.
    pool_info.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
    pool_info.queueFamilyIndex = d.family;
    vkCreateCommandPool(d.device, &pool_info, nullptr, &pool);
  }
  ~Direct() { vkDestroyCommandPool(d.device, pool, nullptr); }

  VkCommandBuffer begin(VkCommandBufferUsageFlags flags) {
    VkCommandBufferAllocateInfo alloc{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    alloc.commandPool = pool;
    alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    alloc.commandBufferCount = 1;
    VkCommandBuffer cmd;
    vkAllocateCommandBuffers(d.device, &alloc, &cmd);
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = flags;
    vkBeginCommandBuffer(cmd, &begin);
    return cmd;
  }

  // Closes the recording and throws it away unsubmitted, so only the CPU's work is measured.
  // Freeing at once is allowed because the buffer was never pending on a queue. The reset, with no
  // release flag, lets the pool keep its memory for the next round.
  void end(VkCommandBuffer cmd) {
    vkEndCommandBuffer(cmd);
    vkFreeCommandBuffers(d.device, pool, 1, &cmd);
    vkResetCommandPool(d.device, pool, 0);
  }

  // Rendering into the scene's 64 × 64 target with the layer's viewport and
  // scissor, its pipeline bound.
  static void begin_rendering(VkCommandBuffer cmd, const Scene& s, VkAttachmentLoadOp load) {
    VkRenderingAttachmentInfo colour{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    colour.imageView = s.target.view.inner->view;
    // The general layout is named here and no transition is recorded, so the image must already be
    // in that layout when such commands run.
    colour.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
    colour.loadOp = load;
    colour.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    VkRenderingInfo info{VK_STRUCTURE_TYPE_RENDERING_INFO};
    info.renderArea = {{0, 0}, {64, 64}};
    info.layerCount = 1;
    info.colorAttachmentCount = 1;
    info.pColorAttachments = &colour;
    vkCmdBeginRendering(cmd, &info);
    // The negative height turns y upwards: clip y = -1 lands on row 64 and y = 1 on row 0. This
    // keeps the scene's counter-clockwise triangles front-facing.
    VkViewport viewport{0, 64, 64, -64, 0, 1};
    vkCmdSetViewport(cmd, 0, 1, &viewport);
    VkRect2D scissor{{0, 0}, {64, 64}};
    vkCmdSetScissor(cmd, 0, 1, &scissor);
    vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, s.pipeline.inner->pipeline);
  }
};

// Instance, adapter, device, shader compile, pipeline, one draw, read-back.
void nothing_to_first_pixel(benchmark::State& state) {
  // Each round opens its own device and scene instead of using `scene()`. Both are destroyed
  // inside the loop body, so the teardown is part of the measured time too.
  for (auto _ : state) {
    auto opened = gpu::device::Gpu::headless();
    Scene s = make_scene(std::get<gpu::device::Gpu>(std::move(opened)));
    CommandEncoder e = s.gpu.device.create_command_encoder("first");
    {
      // The enclosing block destroys the pass before `finish` is called on the encoder it records
      // into.
      RenderPass pass = begin_pass(e, s, "first", LoadOp::clear);
      pass.set_bind_group(0, s.groups[1]);
      pass.set_vertex_buffer(0, s.corners[0]);
      pass.draw(3);
    }
    s.gpu.queue.submit({e.finish()});
    auto read = gpu::device::read_texture(s.gpu, s.target.texture, s.target.format, 64, 64);
    benchmark::DoNotOptimize(read.bytes.data());
    // A failed read-back marks the run as an error, so that no time is reported for a pixel that
    // never arrived.
    if (!read.came_back) state.SkipWithError("no read-back");
  }
}
// The first run in the process pays for the shader compiler's start.
BENCHMARK(nothing_to_first_pixel)->Name("first_pixel/cold")->Iterations(1)->Unit(benchmark::kMillisecond);
// Must stay registered after the cold run: both time the same function, and benchmarks run in the
// order of registration by default.
BENCHMARK(nothing_to_first_pixel)->Name("first_pixel/warm")->Iterations(::testing::bench_runs::iterations(5))->Unit(benchmark::kMillisecond);

// N draws in one pass, each with its own bind group and vertex buffer.
void layer_draws(benchmark::State& state) {
  Scene& s = scene();
  const auto draws = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    CommandEncoder e = s.gpu.device.create_command_encoder("draws");
    {
      RenderPass pass = begin_pass(e, s, "draws", LoadOp::clear);
      // Odd and even draws take different groups and buffers, so no bind repeats the one before it
      // and none could be skipped as redundant.
      for (std::uint32_t i = 0; i < draws; ++i) {
        pass.set_bind_group(0, s.groups[i & 1]);
        pass.set_vertex_buffer(0, s.corners[i & 1]);
        pass.draw(3);
      }
    }
    CommandBuffer done = e.finish();
    benchmark::DoNotOptimize(done.inner.get());
  }
  // Counts draws, not rounds, for the items-per-second figure. With 1000 draws a round, a round of
  // 250 µs means 250 ns a draw.
  state.SetItemsProcessed(state.iterations() * draws);
}
BENCHMARK(layer_draws)->Name("draws/layer")->Arg(1000)->Unit(benchmark::kMicrosecond);

void direct_draws(benchmark::State& state) {
  Scene& s = scene();
  const auto draws = static_cast<std::uint32_t>(state.range(0));
  // Built before the loop, like the raw handles below it, so that pool creation and handle
  // look-ups are not timed. The loop then mirrors `layer_draws` bind for bind.
  Direct direct(*s.gpu.device.shared);
  VkPipelineLayout layout = s.quad.pipeline_layout.inner->layout;
  VkDescriptorSet sets[2] = {s.groups[0].inner->set, s.groups[1].inner->set};
  VkBuffer buffers[2] = {s.corners[0].inner->buffer, s.corners[1].inner->buffer};
  for (auto _ : state) {
    VkCommandBuffer cmd = direct.begin(VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT);
    Direct::begin_rendering(cmd, s, VK_ATTACHMENT_LOAD_OP_CLEAR);
    for (std::uint32_t i = 0; i < draws; ++i) {
      vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 0, 1, &sets[i & 1], 0, nullptr);
      VkDeviceSize offset = 0;
      vkCmdBindVertexBuffers(cmd, 0, 1, &buffers[i & 1], &offset);
      vkCmdDraw(cmd, 3, 1, 0, 0);
    }
    vkCmdEndRendering(cmd);
    direct.end(cmd);
  }
  state.SetItemsProcessed(state.iterations() * draws);
}
BENCHMARK(direct_draws)->Name("draws/direct")->Arg(1000)->Unit(benchmark::kMicrosecond);

// Passes of one draw each: what a pass costs on its own.
void layer_passes(benchmark::State& state) {
  Scene& s = scene();
  const auto passes = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    CommandEncoder e = s.gpu.device.create_command_encoder("passes");
    for (std::uint32_t i = 0; i < passes; ++i) {
      // Loading keeps what the earlier passes drew. The pass is destroyed at the end of each turn,
      // before the next one begins on the same encoder.
      RenderPass pass = begin_pass(e, s, "pass", LoadOp::load);
      pass.set_bind_group(0, s.groups[0]);
      pass.set_vertex_buffer(0, s.corners[0]);
      pass.draw(3);
    }
    CommandBuffer done = e.finish();
    benchmark::DoNotOptimize(done.inner.get());
  }
  state.SetItemsProcessed(state.iterations() * passes);
}
BENCHMARK(layer_passes)->Name("passes/layer")->Arg(100)->Unit(benchmark::kMicrosecond);

void direct_passes(benchmark::State& state) {
  Scene& s = scene();
  const auto passes = static_cast<std::uint32_t>(state.range(0));
  Direct direct(*s.gpu.device.shared);
  VkPipelineLayout layout = s.quad.pipeline_layout.inner->layout;
  VkDescriptorSet set = s.groups[0].inner->set;
  VkBuffer buffer = s.corners[0].inner->buffer;
  for (auto _ : state) {
    VkCommandBuffer cmd = direct.begin(0);
    for (std::uint32_t i = 0; i < passes; ++i) {
      // Each pass loads and writes the image the previous one wrote, so Vulkan needs a dependency
      // between them. It is recorded before rendering begins, outside any pass; `direct_draws` has
      // a single pass and records none.
      full_barrier(cmd);
      Direct::begin_rendering(cmd, s, VK_ATTACHMENT_LOAD_OP_LOAD);
      vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 0, 1, &set, 0, nullptr);
      VkDeviceSize offset = 0;
      vkCmdBindVertexBuffers(cmd, 0, 1, &buffer, &offset);
      vkCmdDraw(cmd, 3, 1, 0, 0);
      vkCmdEndRendering(cmd);
    }
    direct.end(cmd);
  }
  // Here an item is a whole pass with its one draw: at 100 passes a round, 250 µs a round means
  // 2.5 µs a pass.
  state.SetItemsProcessed(state.iterations() * passes);
}
BENCHMARK(direct_passes)->Name("passes/direct")->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace gpu_backend_bench
