// The disc's reading speed: the CRC-32 of the release check, and extracting
// every file of a large synthetic image against reading the image file from
// start to end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include "convert/src/disc.hpp"
#include "convert/src/extract.hpp"
#include "convert/tests/disc_maker.hpp"
#include "testing/src/bench_runs.hpp"

namespace disc_bench {
namespace {
namespace fs = std::filesystem;
using namespace convert;

void crc32_throughput(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = maker::pattern(64 * 1024 * 1024, 1);
  std::uint32_t crc = 0;
  for (auto _ : state) {
    crc ^= disc::crc32(bytes);
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(crc32_throughput)->Unit(benchmark::kMillisecond);

// An image of about 620 MB: 1400 files of sizes from 1 KB to 640 KB in the
// folders of the file table, and 40 XA files of 2 MB of units; in the
// suite's run (bench_runs.hpp) 100 files and 4 XA files, about 40 MB.
struct Large {
  maker::TempFolder folder{"bench-disc"};
  maker::Made made;
  std::optional<Disc> disc;
  std::uint64_t file_bytes = 0;
  Large() {
    std::vector<maker::DiscFile> files;
    const std::vector<std::uint8_t> pool = maker::pattern(700 * 1024, 5);
    for (int i = 0; i < ::testing::bench_runs::size(1400, 100); ++i) {
      const std::size_t size = 1024 + (static_cast<std::size_t>(i) * 7919 * 97) % (640 * 1024);
      files.push_back({.folder = static_cast<std::uint8_t>(i % 10),
                       .name = fmt::format("F{:05}", i),
                       .extension = static_cast<std::uint8_t>(i % 12),
                       .bytes = std::vector<std::uint8_t>(pool.begin(), pool.begin() + static_cast<std::ptrdiff_t>(size))});
    }
    for (int i = 0; i < ::testing::bench_runs::size(40, 4); ++i) {
      files.push_back({.folder = XA_FOLDER, .name = fmt::format("X{:05}", i), .extension = 12, .bytes = maker::xa_units(900, static_cast<std::uint32_t>(i))});
    }
    made = maker::make_release(folder.path, std::move(files));
    made.iso.bytes.clear();
    made.iso.bytes.shrink_to_fit();
    auto opened = disc::open(made.cue, made.release);
    if (auto* refusal = std::get_if<disc::Refusal>(&opened)) {
      fmt::print(stderr, "{}\n", refusal->text());
      std::abort();
    }
    disc.emplace(std::move(std::get<Disc>(opened)));
  }
};

Large& large() {
  static Large l;
  return l;
}

void extract_every_file(benchmark::State& state) {
  Large& l = large();
  const auto names = l.disc->files();
  for (auto _ : state) {
    std::uint64_t total = 0;
    for (const auto& [name, row] : names) {
      auto bytes = extract::file(*l.disc, name);
      if (!bytes) state.SkipWithError(bytes.error().c_str());
      total += bytes->size();
    }
    benchmark::DoNotOptimize(total);
  }
  // Measured against the image's own bytes, as the plain read is.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(l.made.bin)));
  state.counters["image_MB"] = static_cast<double>(fs::file_size(l.made.bin)) / 1e6;
}
BENCHMARK(extract_every_file)->Unit(benchmark::kMillisecond)->UseRealTime();

void read_image_sequentially(benchmark::State& state) {
  Large& l = large();
  std::vector<std::uint8_t> buffer(1 << 20);
  for (auto _ : state) {
    int fd = ::open(l.made.bin.c_str(), O_RDONLY | O_CLOEXEC);
    std::uint64_t total = 0;
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += static_cast<std::uint64_t>(n);
    ::close(fd);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(l.made.bin)));
}
BENCHMARK(read_image_sequentially)->Unit(benchmark::kMillisecond)->UseRealTime();

// The plain read under extraction's own rules: the same files' whole raw
// sectors, in the same order, each into a vector of its own that the caller
// would keep. Reusing one buffer, as above, skips the allocation and zeroing
// that every extracted file pays.
void plain_read_into_fresh_vectors(benchmark::State& state) {
  Large& l = large();
  const auto names = l.disc->files();
  std::vector<std::pair<std::uint64_t, std::size_t>> spans;
  for (const auto& [name, row] : names) {
    const Extent& extent = l.disc->extent(row);
    const std::uint64_t sectors = l.disc->rows()[row].folder == XA_FOLDER ? extent.sectors : (extent.bytes + disc::DATA - 1) / disc::DATA;
    spans.emplace_back(std::uint64_t{extent.sector} * disc::SECTOR, sectors * disc::SECTOR);
  }
  int fd = ::open(l.made.bin.c_str(), O_RDONLY | O_CLOEXEC);
  for (auto _ : state) {
    std::uint64_t total = 0;
    for (const auto& [at, size] : spans) {
      std::vector<std::uint8_t> bytes(size);
      for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::pread(fd, bytes.data() + done, size - done, static_cast<off_t>(at + done));
        if (n <= 0) {
          state.SkipWithError("the image ends early");
          break;
        }
        done += static_cast<std::size_t>(n);
      }
      total += bytes.size();
      benchmark::DoNotOptimize(bytes.data());
    }
    benchmark::DoNotOptimize(total);
  }
  ::close(fd);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(l.made.bin)));
}
BENCHMARK(plain_read_into_fresh_vectors)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

}  // namespace disc_bench
