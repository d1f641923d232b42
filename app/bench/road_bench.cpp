// The road's synthetic game, side by side in one run: its whole conversion
// against one sequential read of its image, and its headless play (a new
// game by the road's pad script, drawn at 160 x 120) per game frame against
// the console's frame of 33 ms (counter "console_frames", the share of one
// console frame a game frame costs).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "app/src/headless.hpp"
#include "app/src/records.hpp"
#include "convert/src/convert.hpp"
#include "testing/src/road/disc.hpp"
#include "testing/src/road/pads.hpp"
#include "testing/src/road/prepare.hpp"
#include "testing/src/temp_folder.hpp"

namespace {
namespace fs = std::filesystem;
namespace qv = quellmoor_vantorel;

struct Road {
  testing::temp_folder::Folder root{"qm-road-bench"};
  testing::road::Disc disc = testing::road::make(root.path() / "image");
  fs::path data = root.path() / "data";
  bool prepared = false;
};

Road& road() {
  static Road r;
  return r;
}

void road_conversion(benchmark::State& state) {
  Road& r = road();
  if (!r.disc.disc) return state.SkipWithError("the disc did not open");
  const fs::path data = r.root.path() / "converted";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(data);
    state.ResumeTiming();
    if (auto done = convert::convert_told(*r.disc.disc, data, {}); !done) return state.SkipWithError(done.error().c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(r.disc.made.bin)));
}
BENCHMARK(road_conversion)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void road_image_read(benchmark::State& state) {
  Road& r = road();
  std::vector<std::uint8_t> buffer(1 << 20);
  for (auto _ : state) {
    const int fd = ::open(r.disc.made.bin.c_str(), O_RDONLY | O_CLOEXEC);
    std::uint64_t total = 0;
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += static_cast<std::uint64_t>(n);
    ::close(fd);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(r.disc.made.bin)));
}
BENCHMARK(road_image_read)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void road_headless_frame(benchmark::State& state) {
  Road& r = road();
  if (!r.disc.disc) return state.SkipWithError("the disc did not open");
  if (!r.prepared) {
    const auto ended = testing::road::prepare(r.disc, r.data);
    if (!std::holds_alternative<qv::records::Ready>(ended)) return state.SkipWithError("not prepared");
    r.prepared = true;
  }
  std::ofstream(r.root.path() / "pads.txt") << testing::road::NEW_GAME_PADS;
  double seconds = 0;
  for (auto _ : state) {
    qv::headless::Options o;
    o.data = r.data;
    o.out = r.root.path() / "out";
    o.app_dir = r.root.path() / "app";
    fs::remove_all(*o.app_dir);
    fs::create_directories(*o.app_dir);
    std::ofstream(*o.app_dir / "settings.txt") << "looks.lighting = off\n";
    o.frames = testing::road::NEW_GAME_FRAMES;
    o.every = 100000;
    o.width = 160;
    o.height = 120;
    o.pads = r.root.path() / "pads.txt";
    const auto start = std::chrono::steady_clock::now();
    if (auto ran = qv::headless::run(o); !ran) return state.SkipWithError(ran.error().c_str());
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double per_frame_ms =
      1000 * seconds / static_cast<double>(state.iterations() * testing::road::NEW_GAME_FRAMES);
  state.counters["ms_per_game_frame"] = per_frame_ms;
  state.counters["console_frames"] = per_frame_ms / (1000.0 / 30.0);
}
BENCHMARK(road_headless_frame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
