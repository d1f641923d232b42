// The windowless recorded run on the software driver. First a whole
// 600-frame run (10 in the suite's run, bench_runs.hpp) at 960 × 720 over
// the synthetic data folder: wall time per simulated refresh beside the
// game's 16.7 ms step, with the run's own step, draw and ask means from its
// counters. Then keeping one picture as the run does (read back through its
// kept buffer + PNG) beside the least it could cost: one copy into a buffer
// made once and libpng writing the mapped rows in place at the same level
// and filter (aim: 1.2 times or less).

#include <benchmark/benchmark.h>
#include <png.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/src/headless.hpp"
#include "app/src/headless/outputs.hpp"
#include "engine/core/src/log.hpp"
#include "engine/gpu/src/device.hpp"
#include "engine/gpu/src/kept_read.hpp"
#include "testing/src/bench_runs.hpp"
#include "testing/src/data_folder.hpp"
#include "testing/src/temp_folder.hpp"
#include "testing/src/whole_file.hpp"

namespace headless_bench {
namespace {

namespace fs = std::filesystem;
using namespace quellmoor_vantorel::headless;
namespace BufferUsage = gpu_backend::BufferUsage;
using gpu_backend::TextureFormat;

constexpr std::uint32_t W = 960, H = 720;
constexpr double STEP_MS = 16.7;

struct Scratch {
  ::testing::temp_folder::Folder root{"qm-headless-bench"};
};

// The mean of "<name>_ms mean=…" in the counters text; 0 when absent.
double mean_of(const std::string& text, const std::string& name) {
  const std::string key = name + "_ms mean=";
  const std::size_t at = text.find(key);
  return at == std::string::npos ? 0.0 : std::stod(text.substr(at + key.size()));
}
// The value of "key=" standing first on a line or after a space.
double value_of(const std::string& text, const std::string& key) {
  for (const char before : {'\n', ' '}) {
    const std::size_t at = text.find(before + key + "=");
    if (at != std::string::npos) return std::stod(text.substr(at + key.size() + 2));
  }
  return 0.0;
}

void BM_HeadlessRun600(benchmark::State& state) {
  engine::log::Capture quiet;
  Scratch s;
  if (auto written = ::testing::data_folder::stepping().write(s.root / "data"); !written.ok()) {
    state.SkipWithError(written.error().c_str());
    return;
  }
  Options o;
  o.data = s.root / "data";
  o.frames = ::testing::bench_runs::size<std::uint64_t>(600, 10);
  double wall_ms = 0;
  std::string counters;
  for (auto _ : state) {
    o.out = s.root / ("out-" + std::to_string(state.iterations()));
    const auto start = std::chrono::steady_clock::now();
    if (engine::Status ran = run(o); !ran) {
      state.SkipWithError(ran.error().c_str());
      return;
    }
    wall_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    counters = ::testing::whole_file::read(o.out / "counters.txt");
    counters.insert(counters.begin(), '\n');
  }
  const double refreshes = value_of(counters, "callbacks");
  const double per_refresh = refreshes > 0 ? wall_ms / static_cast<double>(state.iterations()) / refreshes : 0;
  state.counters["refreshes"] = refreshes;
  state.counters["pngs"] = value_of(counters, "pngs");
  const double frames = value_of(counters, "game_frames");
  state.counters["game_frames"] = frames;
  state.counters["ms_per_game_frame"] = frames > 0 ? wall_ms / static_cast<double>(state.iterations()) / frames : 0;
  state.counters["ms_per_refresh"] = per_refresh;
  state.counters["share_of_step"] = per_refresh / STEP_MS;
  state.counters["cpu_step_ms"] = mean_of(counters, "cpu_step");
  state.counters["cpu_draw_ms"] = mean_of(counters, "cpu_draw");
  state.counters["cpu_ask_ms"] = mean_of(counters, "cpu_ask");
}
BENCHMARK(BM_HeadlessRun600)->Unit(benchmark::kSecond)->Iterations(1);

// A target holding a picture that compresses like a game screen: flat
// areas, edges and a gradient.
struct Target {
  gpu::device::Gpu gpu = std::get<gpu::device::Gpu>(gpu::device::Gpu::headless());
  gpu::device::Offscreen out = gpu::device::Offscreen::make(gpu.device, W, H, TextureFormat::rgba8unorm);
  Scratch s;

  Target() {
    std::vector<std::byte> pixels(std::size_t{W} * H * 4);
    for (std::uint32_t y = 0; y < H; ++y)
      for (std::uint32_t x = 0; x < W; ++x) {
        std::byte* p = pixels.data() + (std::size_t{y} * W + x) * 4;
        const bool box = (x / 80 + y / 60) % 3 == 0;
        p[0] = std::byte(box ? 200 : x * 255 / W);
        p[1] = std::byte(box ? 40 : y * 255 / H);
        p[2] = std::byte((x ^ y) & 0x30);
        p[3] = std::byte{255};
      }
    gpu.queue.write_texture({out.texture, 0, {0, 0, 0}, gpu_backend::TextureAspect::all}, pixels, {0, W * 4, H},
                            {W, H, 1});
    gpu::device::settle(gpu.device);
  }
};

void BM_KeepPicture(benchmark::State& state) {
  Target t;
  const fs::path png = t.s.root / "kept.png";
  gpu::device::ReadBuffer kept;  // as the run keeps it from picture to picture
  for (auto _ : state) {
    auto back = gpu::device::read_texture_kept(t.gpu, kept, t.out.texture, t.out.format, W, H);
    if (engine::Status written = write_png(png, W, H, back.bytes); !written) {
      state.SkipWithError(written.error().c_str());
      return;
    }
  }
}
BENCHMARK(BM_KeepPicture)->Unit(benchmark::kMillisecond)->MinTime(::testing::bench_runs::min_time(3.0));

// libpng straight from mapped rows with their stride: no buffer made, no
// rows gathered, no error callbacks beyond the library's own.
void bare_png(const fs::path& path, const std::byte* rows, std::uint64_t stride) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_IHDR(png, info, W, H, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (std::uint32_t y = 0; y < H; ++y)
    png_write_row(png, reinterpret_cast<png_const_bytep>(rows + y * stride));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

void BM_BareCopyAndPng(benchmark::State& state) {
  Target t;
  const fs::path png = t.s.root / "bare.png";
  const std::uint64_t stride = (std::uint64_t{W} * 4 + 255) / 256 * 256;
  gpu_backend::Buffer buffer =
      t.gpu.device.create_buffer({"bare read", stride * H, BufferUsage::MAP_READ | BufferUsage::COPY_DST, false});
  for (auto _ : state) {
    gpu_backend::CommandEncoder encoder = t.gpu.device.create_command_encoder("bare read");
    encoder.copy_texture_to_buffer({t.out.texture, 0, {0, 0, 0}, gpu_backend::TextureAspect::all},
                                   {buffer, {0, static_cast<std::uint32_t>(stride), H}}, {W, H, 1});
    t.gpu.queue.submit({encoder.finish()});
    auto mapped = std::make_shared<std::atomic<bool>>(false);
    buffer.map_async(gpu_backend::MapMode::read, 0, 0, [mapped](gpu_backend::MapStatus status) {
      mapped->store(status == gpu_backend::MapStatus::success, std::memory_order_release);
    });
    gpu::device::settle(t.gpu.device);
    if (!mapped->load(std::memory_order_acquire)) {
      state.SkipWithError("the buffer was not mapped");
      return;
    }
    bare_png(png, buffer.get_mapped_range().data(), stride);
    buffer.unmap();
  }
}
BENCHMARK(BM_BareCopyAndPng)->Unit(benchmark::kMillisecond)->MinTime(::testing::bench_runs::min_time(3.0));

}  // namespace

}  // namespace headless_bench
