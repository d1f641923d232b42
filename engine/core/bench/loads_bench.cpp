// Loader throughput: records a second and MB a second through the background
// loader with 1, 2 and 4 loader threads, against reading and decoding the same
// files one after another on one thread.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "engine/core/src/assets.hpp"
#include "engine/core/src/files.hpp"
#include "engine/core/src/loads.hpp"
#include "engine/core/src/named.hpp"
#include "testing/src/temp_folder.hpp"

namespace loads_bench {
namespace {
namespace fs = std::filesystem;
using engine::assets::Picture;

struct Set {
  ::testing::temp_folder::Folder folder;  // removed when the program ends
  std::vector<std::string> names;
  std::uint64_t bytes = 0;  // record-file bytes read per pass
};

// Pictures whose texels compress about as converted pictures do: runs of
// flat colour with noise in them.
Picture picture_of(std::uint32_t side, std::mt19937& random) {
  Picture picture{side, side, 1, {}};
  picture.texels.resize(std::size_t{side} * side * 4);
  std::uint8_t colour = 0;
  for (std::size_t i = 0; i < picture.texels.size(); ++i) {
    if (random() % 16 == 0) colour = static_cast<std::uint8_t>(random());
    picture.texels[i] = static_cast<std::uint8_t>(colour + (random() % 4));
  }
  return picture;
}

Set make_set(std::string_view kind, int count, std::uint32_t side) {
  Set set{::testing::temp_folder::Folder{fmt::format("qm-loads-bench-{}", kind)}, {}, 0};
  std::mt19937 random(7);
  for (int i = 0; i < count; ++i) {
    Picture picture = picture_of(side, random);
    const std::string name = fmt::format("pictures3d/{}-{}", kind, i);
    if (!engine::named::write_record(set.folder, name, picture)) std::abort();
    set.bytes += fs::file_size(*engine::named::file_of(set.folder, name));
    set.names.push_back(name);
  }
  return set;
}

const Set& small_set() {
  static const Set set = make_set("small", 1000, 16);  // 1 KiB of texels each
  return set;
}
const Set& large_set() {
  static const Set set = make_set("large", 10, 1024);  // 4 MiB of texels each
  return set;
}

void through_loader(benchmark::State& state, const Set& set) {
  engine::loads::Loads loads(set.folder, static_cast<unsigned>(state.range(0)));
  std::vector<engine::loads::LoadId> ids(set.names.size());
  std::vector<Picture> kept;
  kept.reserve(set.names.size());
  for (auto _ : state) {
    kept.clear();
    for (std::size_t i = 0; i < set.names.size(); ++i) ids[i] = loads.request<Picture>(set.names[i]);
    loads.settle();
    for (auto id : ids) {
      auto picture = loads.take<Picture>(id);
      if (!picture) std::abort();
      kept.push_back(std::move(*picture));
    }
    benchmark::DoNotOptimize(kept.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(set.names.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(set.bytes));
}

// The records of a pass are kept to its end, as the loader's askers hold
// what they take: dropping each at once would let the allocator hand the same
// pages back to the next record, which no game does.
void one_thread(benchmark::State& state, const Set& set) {
  std::vector<Picture> kept;
  kept.reserve(set.names.size());
  for (auto _ : state) {
    kept.clear();
    for (const auto& name : set.names) {
      auto picture = engine::named::read_record<Picture>(set.folder, name);
      if (!picture) std::abort();
      kept.push_back(std::move(*picture));
    }
    benchmark::DoNotOptimize(kept.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(set.names.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(set.bytes));
}

void loads_small_records(benchmark::State& state) { through_loader(state, small_set()); }
void loads_large_records(benchmark::State& state) { through_loader(state, large_set()); }
void read_small_records_in_one_thread(benchmark::State& state) { one_thread(state, small_set()); }
void read_large_records_in_one_thread(benchmark::State& state) { one_thread(state, large_set()); }

BENCHMARK(loads_small_records)->Arg(1)->Arg(2)->Arg(4)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(read_small_records_in_one_thread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(loads_large_records)->Arg(1)->Arg(2)->Arg(4)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(read_large_records_in_one_thread)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

}  // namespace loads_bench
