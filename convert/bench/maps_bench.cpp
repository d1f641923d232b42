// The maps step over a synthetic disc of 43 map files of 100 KB each (every
// table a place can have, the message table near the end as in an overlay
// whose data follows its code), beside a plain read of the same files from
// the disc and the message-table search alone. The step is timed from the
// opened disc to its record written, on one thread and on the machine's
// processors; throughput is in the map files' bytes.
#include <benchmark/benchmark.h>

#include "convert/src/extract.hpp"
#include "convert/src/maps.hpp"
#include "convert/src/spread.hpp"
#include "convert/tests/disc_maker.hpp"
#include "convert/tests/map_bytes.hpp"
#include "engine/core/src/named.hpp"

namespace maps_bench {
namespace {
namespace fs = std::filesystem;
using namespace convert;

constexpr std::size_t FILE_SIZE = 100 * 1024;
// Where the message table lies in each file.
constexpr std::size_t TABLE_AT = FILE_SIZE - 1024;

struct Synthetic {
  maker::TempFolder folder{"bench-maps"};
  maker::Made made;
  std::optional<Disc> disc;
  std::vector<std::vector<std::uint8_t>> files;
  std::uint64_t bytes = 0;

  Synthetic() {
    bytes::Places places = bytes::places();
    for (std::size_t i = 0; i < places.files.size(); ++i) {
      bytes::Buffer b{std::move(places.files[i].bytes)};
      // Code-like words after the tables, then the message table.
      const std::vector<std::uint8_t> code = maker::pattern(FILE_SIZE - b.size(), static_cast<std::uint32_t>(i));
      b.put(b.size(), code);
      b.u32(52, bytes::MapFile::LOADED_AT + TABLE_AT);
      for (std::size_t k = 0; k < 3; ++k) {
        b.u32(TABLE_AT + 4 * k, bytes::MapFile::LOADED_AT + static_cast<std::uint32_t>(bytes::MapFile::TEXTS) +
                                    (k == 0 ? 0 : k == 1 ? 5 : 6));
      }
      b.u32(TABLE_AT + 12, 0);
      places.facts[i].size = b.size();
      places.facts[i].crc = disc::crc32(b.b);
      bytes += b.size();
      files.push_back(b.b);
      places.files[i].bytes = std::move(b.b);
    }
    made = maker::make_release(folder.path / "image", std::move(places.files), bytes::BodyProgram().b.b);
    made.release.place_facts = std::move(places.facts);
    auto opened = disc::open(made.cue, made.release);
    if (auto* d = std::get_if<Disc>(&opened)) disc.emplace(std::move(*d));
  }
};

Synthetic& synthetic() {
  static Synthetic s;
  return s;
}

// The maps record built from the opened disc, and, when `write`, encoded and
// written as the step writes it.
void maps_run(benchmark::State& state, bool write) {
  Synthetic& s = synthetic();
  if (!s.disc) {
    state.SkipWithError("the synthetic disc did not open");
    return;
  }
  const unsigned threads = state.range(0) == 0 ? spread::machine() : static_cast<unsigned>(state.range(0));
  const fs::path out = s.folder.path / "out";
  for (auto _ : state) {
    auto record = maps::maps(*s.disc, threads);
    if (!record) {
      state.SkipWithError(record.error().c_str());
      return;
    }
    if (!write) continue;
    if (auto written = engine::named::write_record(out, game::records::maps::MAPS, *record); !written) {
      state.SkipWithError(written.error().c_str());
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.bytes));
  state.counters["threads"] = threads;
}

void maps_step(benchmark::State& state) { maps_run(state, true); }
// The reading alone: not encoded or written.
void maps_read(benchmark::State& state) { maps_run(state, false); }

// The reference: the same 43 files only extracted from the disc.
void plain_read(benchmark::State& state) {
  Synthetic& s = synthetic();
  if (!s.disc) {
    state.SkipWithError("the synthetic disc did not open");
    return;
  }
  for (auto _ : state) {
    for (const auto& p : s.disc->release().place_facts) {
      auto file = extract::file(*s.disc, p.file);
      benchmark::DoNotOptimize(file);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.bytes));
}

// The message-table search over the 43 files in memory.
void message_search(benchmark::State& state) {
  Synthetic& s = synthetic();
  const std::vector<std::size_t> known = {bytes::MapFile::TEXTS, bytes::MapFile::TEXTS + 5};
  for (auto _ : state) {
    for (const auto& file : s.files) {
      auto offsets = maps::message_offsets(maps::Bytes("VIN/MAP.BIN", file), known);
      benchmark::DoNotOptimize(offsets);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.bytes));
}

}  // namespace

BENCHMARK(maps_step)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(maps_read)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(plain_read)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(message_search)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace maps_bench
