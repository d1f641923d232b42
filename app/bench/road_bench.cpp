// The road's synthetic game, side by side in one run: its whole conversion
// against one sequential read of its image, and its headless play (a new
// game by the road's pad script, drawn at 160 x 120) per game frame against
// the console's frame of 33 ms (counter "console_frames", the share of one
// console frame a game frame costs). And the software card's first play:
// the first open and a new game from an empty card cache, then both again
// with the cache the first made, in one run. The headless play takes the
// records road-records prepared when QM_ROAD_RECORDS names its folder (the
// suite's road prepares them once for every run of it), else prepares its
// own; in the suite's run the first play takes them too.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/src/headless.hpp"
#include "app/src/records.hpp"
#include "convert/src/convert.hpp"
#include "testing/src/bench_runs.hpp"
#include "testing/src/road/disc.hpp"
#include "testing/src/road/pads.hpp"
#include "testing/src/road/prepare.hpp"
#include "testing/src/temp_folder.hpp"

namespace road_bench {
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

// The records the suite's road prepared, when QM_ROAD_RECORDS names their
// folder: their data folder, or none when it holds no prepared records.
std::optional<std::optional<fs::path>> shared_records() {
  const char* shared = std::getenv("QM_ROAD_RECORDS");
  if (!shared) return std::nullopt;
  const fs::path data = fs::path(shared) / "data";
  return qv::records::prepared(data) ? std::optional<fs::path>(data) : std::nullopt;
}

// The game frames a play of the road runs: the road's new game, or in the
// suite's run (bench_runs.hpp) its first 900, through the boot, the menus,
// the new game's load and into play up to the first walk, the same path for
// half the frames (play's frames are the dear ones).
std::uint64_t play_frames() {
  return ::testing::bench_runs::size<std::uint64_t>(testing::road::NEW_GAME_FRAMES, 900);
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
BENCHMARK(road_conversion)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(::testing::bench_runs::iterations(3));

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
BENCHMARK(road_image_read)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(::testing::bench_runs::iterations(3));

void road_headless_frame(benchmark::State& state) {
  Road& r = road();
  if (!r.disc.disc) return state.SkipWithError("the disc did not open");
  if (!r.prepared) {
    if (const auto shared = shared_records()) {
      if (!*shared) return state.SkipWithError("QM_ROAD_RECORDS holds no prepared records");
      r.data = **shared;
    } else if (!std::holds_alternative<qv::records::Ready>(testing::road::prepare(r.disc, r.data))) {
      return state.SkipWithError("not prepared");
    }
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
    o.frames = play_frames();
    o.every = 100000;
    o.width = 160;
    o.height = 120;
    o.pads = r.root.path() / "pads.txt";
    const auto start = std::chrono::steady_clock::now();
    if (auto ran = qv::headless::run(o); !ran) return state.SkipWithError(ran.error().c_str());
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double per_frame_ms = 1000 * seconds / static_cast<double>(state.iterations() * play_frames());
  state.counters["ms_per_game_frame"] = per_frame_ms;
  state.counters["console_frames"] = per_frame_ms / (1000.0 / 30.0);
}
BENCHMARK(road_headless_frame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The files in the card's cache folder (the compiled entries; its index is none).
std::uint64_t card_entries(const fs::path& cache) {
  std::uint64_t n = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(cache, ec), end; it != end; it.increment(ec))
    if (it->is_regular_file(ec) && it->path().filename() != "index") ++n;
  return n;
}

// The first game frame the named values show in play.
std::optional<std::uint64_t> first_in_play(const fs::path& named) {
  std::ifstream in(named);
  for (std::string line; std::getline(in, line);) {
    if (line.find("\"moment\":\"step\"") == std::string::npos) continue;
    if (line.find("\"game_state\":\"in_game\"") == std::string::npos) continue;
    const std::size_t at = line.find("\"time\":");
    if (at != std::string::npos) return static_cast<std::uint64_t>(std::stod(line.substr(at + 7)));
  }
  return std::nullopt;
}

// One pass of the road's first play with the card's cache in `cache`.
struct FirstPlay {
  double open_seconds = 0, game_seconds = 0;
  std::uint64_t open_entries = 0, game_entries = 0;
  std::vector<double> slowest_ms;  // the refreshes in play past its first 2 s, slowest first
  double first_2s_ms = 0;          // the slowest refresh of play's first 2 s
};

std::optional<std::string> first_play(Road& r, const fs::path& cache, const std::string& name, FirstPlay& out) {
  // The card reads its cache folder when a device is made.
  ::setenv("MESA_SHADER_CACHE_DIR", cache.c_str(), 1);
  const fs::path folder = r.root.path() / name;
  fs::remove_all(folder);
  fs::create_directories(folder / "app");
  const std::uint64_t before = card_entries(cache);
  auto start = std::chrono::steady_clock::now();
  fs::path data = folder / "data";
  // The suite's run (bench_runs.hpp) plays from the records its road
  // prepared: the first open is the road's own test, its bake the dearest
  // step of the suite.
  const auto shared = ::testing::bench_runs::once() ? shared_records() : std::nullopt;
  if (shared && !*shared) return "QM_ROAD_RECORDS holds no prepared records";
  if (shared) data = **shared;
  else if (!std::holds_alternative<qv::records::Ready>(testing::road::prepare(r.disc, data))) return "not prepared";
  out.open_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::uint64_t opened = card_entries(cache);
  out.open_entries = opened - before;

  std::ofstream(folder / "pads.txt") << testing::road::NEW_GAME_PADS;
  std::ofstream(folder / "app" / "settings.txt") << "looks.lighting = off\n";
  qv::headless::Options o;
  o.data = data;
  o.out = folder / "out";
  o.app_dir = folder / "app";
  o.named = folder / "named.jsonl";
  o.frames = play_frames();
  o.every = 100000;
  o.width = 160;
  o.height = 120;
  o.pads = folder / "pads.txt";
  std::vector<std::pair<std::uint64_t, double>> refreshes;
  start = std::chrono::steady_clock::now();
  if (auto ran = qv::headless::run(o, [&](std::uint64_t steps, std::chrono::nanoseconds took) {
        refreshes.emplace_back(steps, std::chrono::duration<double, std::milli>(took).count());
      });
      !ran)
    return ran.error();
  out.game_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  out.game_entries = card_entries(cache) - opened;
  const auto play = first_in_play(*o.named);
  if (!play) return "never in play";
  // Two seconds of game frames (60 a second) into play.
  for (const auto& [steps, ms] : refreshes) {
    if (steps >= *play + 120) out.slowest_ms.push_back(ms);
    else if (steps > *play) out.first_2s_ms = std::max(out.first_2s_ms, ms);
  }
  std::sort(out.slowest_ms.rbegin(), out.slowest_ms.rend());
  return std::nullopt;
}

void road_first_play_cold_and_warm(benchmark::State& state) {
  Road& r = road();
  if (!r.disc.disc) return state.SkipWithError("the disc did not open");
  const char* given = std::getenv("MESA_SHADER_CACHE_DIR");
  const std::optional<std::string> kept = given ? std::optional<std::string>(given) : std::nullopt;
  FirstPlay cold, warm;
  for (auto _ : state) {
    const fs::path cache = r.root.path() / "card-cache";
    fs::remove_all(cache);
    fs::create_directories(cache);
    std::optional<std::string> failed = first_play(r, cache, "cold", cold);
    // The suite's run (bench_runs.hpp) plays the cold pass alone.
    if (!failed && !::testing::bench_runs::once()) failed = first_play(r, cache, "warm", warm);
    if (kept) ::setenv("MESA_SHADER_CACHE_DIR", kept->c_str(), 1);
    else ::unsetenv("MESA_SHADER_CACHE_DIR");
    if (failed) return state.SkipWithError(failed->c_str());
  }
  const auto report = [&](const char* name, const FirstPlay& p) {
    const std::string n(name);
    state.counters[n + "_open_s"] = p.open_seconds;
    state.counters[n + "_game_s"] = p.game_seconds;
    state.counters[n + "_entries"] = static_cast<double>(p.open_entries + p.game_entries);
    state.counters[n + "_game_entries"] = static_cast<double>(p.game_entries);
    for (std::size_t i = 0; i < 3; ++i)
      state.counters[n + "_slowest" + std::to_string(i + 1) + "_ms"] = i < p.slowest_ms.size() ? p.slowest_ms[i] : 0;
    state.counters[n + "_first_2s_slowest_ms"] = p.first_2s_ms;
    state.counters[n + "_over_100ms"] = static_cast<double>(
        std::count_if(p.slowest_ms.begin(), p.slowest_ms.end(), [](double ms) { return ms > 100; }));
  };
  report("cold", cold);
  report("warm", warm);
  const double warm_s = warm.open_seconds + warm.game_seconds;
  state.counters["cold_over_warm"] = warm_s > 0 ? (cold.open_seconds + cold.game_seconds) / warm_s : 0;
}
BENCHMARK(road_first_play_cold_and_warm)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

}  // namespace road_bench
