// The grounding trace of one synthetic room (a floor of about 10,000 texels
// with 256 rays each, in a walled room with a ceiling and boxes): the
// ground's trace and read-back, side by side with a bare dispatch of the
// same program over buffers made once plus a bare copy, and with the host's
// port of the same functions on every core. Also the tree and the read-back
// alone, the split of a room's bake.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <thread>

#include "engine/core/src/processors.hpp"
#include "engine/gpu/src/device.hpp"
#include "engine/gpu/src/ground.hpp"
#include "engine/gpu/src/ground/reference.hpp"
#include "engine/gpu/tests/ground_scene.hpp"

namespace ground_bench {
namespace {

using namespace gpu::ground;
using namespace gpu_backend;
using gpu::testing::face;

// Times the grounding trace of one room's floor through the ground's own calls, through a bare
// dispatch of the same pipeline, and on the host's threads. One Bench, built at first use and
// shared by the benchmarks, holds the device, the room, its tree and an entry of charts and jobs
// filed under one key. The GPU runs trace into the ground's atlas and copy back a square of SIDE +
// 2 = 102 texels from layer 0, while the host run keeps no texels. Rates come from the same ray
// count, so they compare directly.
constexpr std::uint32_t SIDE = 100;  // the floor's chart inside: 6 m at 6 cm

// The y axis points down: the floor lies at y = 0 facing -y and the ceiling at y = -2.5. Six room
// faces and 36 boxes of five faces make 186 faces in all.
struct Room : gpu::testing::Scene {
  Face floor;

  // Adds five faces and leaves out the one at y1, which rests on the floor. The normals are fixed,
  // so they point outwards only when each part of lo is below that of hi; y0 is then the top.
  void box(Point lo, Point hi) {
    const float x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
    add(face({x0, y0, z0}, {x1, y0, z0}, {x0, y0, z1}, {x1, y0, z1}, {0, -1, 0}));
    add(face({x0, y0, z0}, {x0, y1, z0}, {x0, y0, z1}, {x0, y1, z1}, {-1, 0, 0}));
    add(face({x1, y0, z0}, {x1, y1, z0}, {x1, y0, z1}, {x1, y1, z1}, {1, 0, 0}));
    add(face({x0, y0, z0}, {x1, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {0, 0, -1}));
    add(face({x0, y0, z1}, {x1, y0, z1}, {x0, y1, z1}, {x1, y1, z1}, {0, 0, 1}));
  }
  Room() {
    // Kept as a member as well as added to the scene, because Bench makes the chart from this same
    // face.
    floor = face({0, 0, 0}, {6, 0, 0}, {0, 0, 6}, {6, 0, 6}, {0, -1, 0});
    add(floor);
    add(face({0, -2.5f, 0}, {6, -2.5f, 0}, {0, -2.5f, 6}, {6, -2.5f, 6}, {0, 1, 0}));
    add(face({0, 0, 0}, {0, -2.5f, 0}, {0, 0, 6}, {0, -2.5f, 6}, {1, 0, 0}));
    add(face({6, 0, 0}, {6, -2.5f, 0}, {6, 0, 6}, {6, -2.5f, 6}, {-1, 0, 0}));
    add(face({0, 0, 0}, {6, 0, 0}, {0, -2.5f, 0}, {6, -2.5f, 0}, {0, 0, 1}));
    add(face({0, 0, 6}, {6, 0, 6}, {0, -2.5f, 6}, {6, -2.5f, 6}, {0, 0, -1}));
    // Boxes standing on the floor, of a few sizes.
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 6; ++j) {
        // Boxes start 1 m apart and are at most 0.3 m wide, so they never touch; the last row ends
        // at 5.4 + 0.3 = 5.7 m, inside the 6 m walls.
        const float x = 0.4f + static_cast<float>(i), z = 0.4f + static_cast<float>(j);
        // The remainder gives five widths from 0.1 to 0.3 m, and each box is twice as tall as it
        // is wide. For i = 1, j = 2 it is 13 % 5 = 3, so 0.25 m wide and 0.5 m tall.
        const float s = 0.1f + 0.05f * static_cast<float>((i * 7 + j * 3) % 5);
        box({x, -s * 2, z}, {x + s, 0, z + s});
      }
  }
};

// Members are initialised in the order they stand here, so gpu must come before ground and card,
// which take its device, and room before tree, which is built from its triangles.
struct Bench {
  gpu::device::Gpu gpu;
  Ground ground;
  Room room;
  Tree tree;
  Key key{1, 0, 0, 0};
  std::uint64_t jobs = 0;
  gpu::device::Watch card = gpu::device::Watch::of(gpu.device);

  // Static, since it runs in the initialiser list before any member exists. Without a headless
  // device there is nothing to measure, so it aborts.
  static gpu::device::Gpu open() {
    auto opened = gpu::device::Gpu::headless();
    if (!std::holds_alternative<gpu::device::Gpu>(opened)) std::abort();
    return std::get<gpu::device::Gpu>(std::move(opened));
  }
  Bench() : gpu(open()), ground(Ground::make(gpu.device)), tree(Tree::of_sided(room.triangles, room.sides)) {
    // Creates the entry and fills it through the reference; trace is given the same key, and the
    // bare and host runs find the entry with at(), which throws if it is absent.
    Baked& baked = ground.bakes[key];
    baked.charts.push_back(chart_of(room.floor, 0, 0, SIDE, SIDE, 0, false, true));
    add_jobs(baked, 0, SIDE, SIDE);
    jobs = baked.jobs.size();
  }
  // With 256 rays for each of 10,000 jobs this is 2,560,000 rays an iteration.
  std::uint64_t rays() const { return jobs * RAYS; }
};

Bench& bench() {
  // Built on the first call and never deleted, so the device is not torn down among the static
  // destructors at exit.
  static Bench* b = new Bench();
  return *b;
}

void rays_counter(benchmark::State& state, std::uint64_t rays) {
  // The rate counter divides by the run's elapsed time, so the value handed over is the total over
  // all iterations, not the rays of one.
  state.counters["rays/s"] =
      benchmark::Counter(static_cast<double>(rays) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_GroundTraceAndReadBack(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state) {
    if (!b.ground.trace(b.gpu.device, b.gpu.queue, b.card, b.key, b.tree, 0)) state.SkipWithError("not finished");
    auto back = Ground::read_back(b.gpu.device, b.gpu.queue, b.card, b.ground.atlas.texture, 0, SIDE + 2, SIDE + 2);
    benchmark::DoNotOptimize(back);
  }
  rays_counter(state, b.rays());
}
// Wall time, because the thread mostly waits for the card and its CPU time would leave that work
// out.
BENCHMARK(BM_GroundTraceAndReadBack)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same program over the same buffers, all made once; one submission of
// the dispatch and the copy into a buffer made once, waited for and mapped.
void BM_BareDispatchAndCopy(benchmark::State& state) {
  Bench& b = bench();
  const Device& device = b.gpu.device;
  const Baked& baked = b.ground.bakes.at(b.key);
  const Tree::Bytes bytes = b.tree.bytes();
  auto storage = [&](const std::string& label, const void* data, std::size_t size) {
    return device.create_buffer_init(label, BufferUsage::STORAGE,
                                     std::span<const std::byte>(static_cast<const std::byte*>(data), size));
  };
  const Buffer nodes = storage("nodes", bytes.nodes.data(), bytes.nodes.size());
  const Buffer triangles = storage("triangles", bytes.triangles.data(), bytes.triangles.size());
  const Buffer charts = storage("charts", baked.charts.data(), baked.charts.size() * sizeof(Chart));
  const Buffer jobs = storage("jobs", baked.jobs.data(), baked.jobs.size() * sizeof(Job));
  // Binding 5 sees the atlas as an array of layers, though the copy below takes layer 0 alone.
  TextureViewDescriptor view;
  view.dimension = TextureViewDimension::d2_array;
  const BindGroup group = device.create_bind_group({"bare",
                                                    b.ground.bake_layout,
                                                    {{0, BufferBinding{nodes}},
                                                     {1, BufferBinding{triangles}},
                                                     {2, BufferBinding{b.ground.numbers}},
                                                     {3, BufferBinding{charts}},
                                                     {4, BufferBinding{jobs}},
                                                     {5, b.ground.atlas.texture.create_view(view)}}});
  const auto count = static_cast<std::uint32_t>(b.jobs);
  // Written to the buffer as raw bytes, 32 in all, so the order and types of these fields must
  // match what the program reads. The job count travels as a float, which holds whole numbers
  // exactly up to 16,777,216.
  struct {
    float reach[4];
    std::uint32_t size[4];
  } words{{CONTACT_REACH, SKY_REACH, 0, static_cast<float>(count)}, {0, 0, RAYS, 0}};
  // Written once into the ground's own buffer, which is bound at 2; every dispatch of the loop
  // reads these same values.
  b.gpu.queue.write_buffer(b.ground.numbers, 0, std::as_bytes(std::span(&words, 1)));
  // Rows in the read buffer lie this many bytes apart. The buffer's size and the copy's layout
  // must both use it, or the copy would not fit.
  const std::uint32_t pitch = row_pitch(SIDE + 2);
  const Buffer read = device.create_buffer({"bare read", std::uint64_t{pitch} * (SIDE + 2),
                                            BufferUsage::MAP_READ | BufferUsage::COPY_DST});
  for (auto _ : state) {
    CommandEncoder encoder = device.create_command_encoder("bare");
    {
      // The inner block ends the pass before the copy is recorded on the same encoder.
      ComputePass pass = encoder.begin_compute_pass({"bare", std::nullopt});
      pass.set_pipeline(b.ground.bake);
      pass.set_bind_group(0, group);
      // Rounds up to whole groups of 64 so the last jobs are not lost: 10,000 jobs give 157
      // groups, or 10,048 invocations, 48 more than there are jobs.
      pass.dispatch_workgroups((count + 63) / 64);
      pass.end();
    }
    encoder.copy_texture_to_buffer({b.ground.atlas.texture, 0, {0, 0, 0}}, {read, {0, pitch, SIDE + 2}},
                                   {SIDE + 2, SIDE + 2, 1});
    b.gpu.queue.submit({encoder.finish()});
    bool mapped = false;
    // The callback writes to a local of this iteration, so the waiting poll must come before that
    // local goes out of scope.
    read.map_async(MapMode::read, 0, 0, [&](MapStatus s) { mapped = s == MapStatus::success; });
    device.poll(Maintain::wait);
    if (!mapped) state.SkipWithError("not mapped");
    benchmark::DoNotOptimize(read.get_mapped_range().data());
    // A mapped buffer cannot be the target of a copy, so it is released before the next iteration
    // submits one.
    read.unmap();
  }
  rays_counter(state, b.rays());
}
BENCHMARK(BM_BareDispatchAndCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

// The host's port of the trace, the texels shared out over every core.
void BM_HostReference(benchmark::State& state) {
  Bench& b = bench();
  const Baked& baked = b.ground.bakes.at(b.key);
  const reference::Tracer host{b.tree};
  const unsigned threads = engine::processors::usable();
  for (auto _ : state) {
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
      workers.emplace_back([&, t] {
        // Each thread steps by the thread count, so neighbouring texels, which tend to cost alike,
        // are spread out. With 8 threads, thread 3 takes jobs 3, 11, 19 and so on, and no job is
        // taken twice.
        for (std::size_t j = t; j < baked.jobs.size(); j += threads)
          benchmark::DoNotOptimize(host.bake_texel(baked, baked.jobs[j], RAYS, 0));
      });
    // A thread still joinable when destroyed ends the program, so all are joined here. Starting
    // and joining them is part of the measured time.
    for (std::thread& w : workers) w.join();
  }
  rays_counter(state, b.rays());
  state.counters["threads"] = threads;
}
BENCHMARK(BM_HostReference)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TreeOfTheRoom(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state) benchmark::DoNotOptimize(Tree::of_sided(b.room.triangles, b.room.sides));
  state.counters["triangles"] = static_cast<double>(b.room.triangles.size());
}
BENCHMARK(BM_TreeOfTheRoom)->Unit(benchmark::kMicrosecond);

void BM_ReadBackAlone(benchmark::State& state) {
  Bench& b = bench();
  // Copies the same square as the full benchmark, so its time can be set against that one to see
  // the share of the trace.
  for (auto _ : state)
    benchmark::DoNotOptimize(Ground::read_back(b.gpu.device, b.gpu.queue, b.card, b.ground.atlas.texture, 0, SIDE + 2, SIDE + 2));
}
BENCHMARK(BM_ReadBackAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

}  // namespace ground_bench
