// The whole conversion of a synthetic disc of the real disc's size and file
// count (about 730 MB, some 2,300 rows: the whole-conversion test's files,
// 1,760 more files of 300 KB and 50 voice files of 900 XA sectors each)
// through the twenty steps, against a plain sequential read of the same
// image. Argument: the processors the process may run on (0: all); the steps
// keep their own thread counts. Per-step wall times are counters (ms).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>

#include "convert/tests/whole_disc.hpp"

namespace {
namespace fs = std::filesystem;
using namespace convert;

whole::WholeDisc& large() {
  static whole::WholeDisc disc([](std::uint32_t row, maker::DiscFile& file) {
    static const std::vector<std::uint8_t> pool = maker::pattern(300 * 1024, 5);
    if (!file.bytes.empty()) return;  // the files the steps read keep theirs
    if (row >= 20 && row < 1780) file.bytes = pool;
    if (row >= 1800 && row < 1850) {
      file.folder = XA_FOLDER;
      file.extension = 12;
      file.bytes = maker::xa_units(900, row);
    }
  });
  return disc;
}

// Limits the process to its first `count` processors (0: all) while alive.
struct Processors {
  cpu_set_t old{};
  explicit Processors(long count) {
    sched_getaffinity(0, sizeof(old), &old);
    if (count <= 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    long taken = 0;
    for (int c = 0; c < CPU_SETSIZE && taken < count; ++c) {
      if (CPU_ISSET(c, &old)) {
        CPU_SET(c, &set);
        ++taken;
      }
    }
    sched_setaffinity(0, sizeof(set), &set);
  }
  ~Processors() { sched_setaffinity(0, sizeof(old), &old); }
};

void whole_conversion(benchmark::State& state) {
  whole::WholeDisc& d = large();
  if (!d.disc) return state.SkipWithError("the disc did not open");
  const fs::path data = d.folder.path / "data";
  std::array<double, 20> per_step{};
  Processors limit(state.range(0));
  for (auto _ : state) {
    auto last = std::chrono::steady_clock::now();
    auto done = convert_told(*d.disc, data, [&](std::uint64_t i, std::uint64_t) -> engine::Status {
      const auto now = std::chrono::steady_clock::now();
      if (i > 0) per_step[i - 1] += std::chrono::duration<double, std::milli>(now - last).count();
      last = now;
      return {};
    });
    if (!done) return state.SkipWithError(done.error().c_str());
  }
  for (std::size_t i = 0; i < per_step.size(); ++i) {
    state.counters[fmt::format("step{:02}_ms", i + 1)] = per_step[i] / static_cast<double>(state.iterations());
  }
  state.counters["image_MB"] = static_cast<double>(fs::file_size(d.made.bin)) / 1e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(d.made.bin)));
}
BENCHMARK(whole_conversion)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void plain_read_of_the_image(benchmark::State& state) {
  whole::WholeDisc& d = large();
  std::vector<std::uint8_t> buffer(1 << 20);
  for (auto _ : state) {
    int fd = ::open(d.made.bin.c_str(), O_RDONLY | O_CLOEXEC);
    std::uint64_t total = 0;
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += static_cast<std::uint64_t>(n);
    ::close(fd);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(d.made.bin)));
}
BENCHMARK(plain_read_of_the_image)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
