// TIM decoding speed by pixel depth, in texels a second, and the picture step
// over a made disc image of every picture the step reads, each with sixteen
// palettes: 2,592 picture records.
#include <benchmark/benchmark.h>

#include <optional>

#include "convert/src/pictures.hpp"
#include "convert/tests/disc_maker.hpp"
#include "convert/tests/tim_maker.hpp"
#include "testing/src/bench_runs.hpp"

namespace pictures_bench {
namespace {

// Fills a TIM from a generator that starts at 1 on each call, so equal arguments give equal bytes
// from run to run. The width counts 16-bit words, not texels: a word holds four texels at depth 0,
// two at depth 1 and one at depth 2.
std::vector<std::uint8_t> tim_of(std::uint32_t depth, std::uint32_t palettes, std::uint32_t width_words,
                                 std::uint32_t height) {
  convert::tests::Tim tim;
  tim.depth = depth;
  const std::uint32_t colours = depth == 0 ? 16 : 256;
  std::uint32_t x = 1;
  auto next = [&] {
    x = x * 1664525u + 1013904223u;
    // The upper half is kept because the low bits of such a generator repeat quickly: the lowest
    // one just alternates.
    return static_cast<std::uint16_t>(x >> 16);
  };
  // Depths 2 and 3 hold colours directly, so their table stays empty. Sixteen palettes at depth 0
  // give 16 * 16 = 256 entries.
  for (std::uint32_t i = 0; i < (depth <= 1 ? colours * palettes : 0); ++i) tim.table.push_back(next());
  tim.table_width = colours;
  tim.width = width_words;
  tim.height = height;
  for (std::uint32_t i = 0; i < width_words * height; ++i) tim.words.push_back(next());
  return tim.bytes();
}

// A 1024 x 512 picture at each depth (the 24-bit one 1023 x 512), one palette.
void decode(benchmark::State& state) {
  const auto depth = static_cast<std::uint32_t>(state.range(0));
  const std::uint32_t words = depth == 0 ? 256 : depth == 1 ? 512 : depth == 2 ? 1024 : 1536;
  const auto bytes = tim_of(depth, 1, words, 512);
  std::size_t texels = 0;
  for (auto _ : state) {
    auto pictures = convert::pictures::from_tim(bytes);
    // The size comes from the decoded picture, so the rate counts the texels that were really made
    // at each depth.
    texels += std::size_t{pictures->front().width} * pictures->front().height;
    benchmark::DoNotOptimize(pictures);
  }
  state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(texels) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(decode)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->ArgNames({"depth"})->Unit(benchmark::kMicrosecond);

// A 256 x 256 4-bit picture of sixteen palettes: sixteen pictures a call.
void decode_palettes(benchmark::State& state) {
  const auto bytes = tim_of(0, 16, 64, 256);
  std::size_t texels = 0;
  for (auto _ : state) {
    auto pictures = convert::pictures::from_tim(bytes);
    // The 64 words of a row are 256 texels, and the picture counts once for each palette: 16 * 256
    // * 256 = 1,048,576 texels a call.
    texels += pictures->size() * 256 * 256;
    benchmark::DoNotOptimize(pictures);
  }
  state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(texels) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(decode_palettes)->Unit(benchmark::kMicrosecond);

void picture_step(benchmark::State& state) {
  using namespace convert;
  maker::TempFolder folder("pictures-bench");
  std::vector<maker::DiscFile> rows;
  // Cuts a disc name at the slash and the dot: for "AB/CD.EF" these are at 2 and 5, so the name is
  // the 5 - 2 - 1 = 2 characters from 3 on, "CD". The folder becomes its index in FOLDERS.
  auto add = [&](std::string_view disc_name) {
    maker::DiscFile file;
    const std::size_t slash = disc_name.find('/');
    for (std::size_t i = 0; i < FOLDERS.size(); ++i) {
      if (FOLDERS[i] == disc_name.substr(0, slash)) file.folder = static_cast<std::uint8_t>(i);
    }
    file.name = std::string(disc_name.substr(slash + 1, disc_name.find('.') - slash - 1));
    file.extension = 0;
    file.bytes = tim_of(0, 16, 32, 128);  // 128 x 128 texels, sixteen palettes
    rows.push_back(std::move(file));
  };
  std::size_t records = 0;
  for (const auto& set : pictures::SETS) {
    for (std::string_view name : set) add(name), records += 16;
  }
  // These files also carry sixteen palettes, but the step makes a record of the first alone, so
  // each counts as one.
  for (std::string_view name : pictures::FIRST_PALETTE_ONLY) add(name), records += 1;
  const auto made = maker::make_release(folder.path / "image", std::move(rows));
  auto opened = disc::open(made.cue, made.release);
  if (!std::holds_alternative<Disc>(opened)) {
    state.SkipWithError("the made disc does not open");
    return;
  }
  const Disc& disc = std::get<Disc>(opened);
  int run = 0;
  for (auto _ : state) {
    // A new folder for each iteration keeps a run from meeting the output of the one before; its
    // removal is kept off the clock.
    const auto out = folder.path / fmt::format("data{}", run++);
    auto done = pictures::convert(disc, out);
    if (!done) state.SkipWithError(done.error().c_str());
    state.PauseTiming();
    std::filesystem::remove_all(out);
    state.ResumeTiming();
  }
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(records * state.iterations()), benchmark::Counter::kIsRate);
  state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(picture_step)->Unit(benchmark::kMillisecond)->Iterations(::testing::bench_runs::iterations(3));

// The step's own work on the same pictures without the disc and the files:
// decoding and encoding each record.
void picture_step_in_memory(benchmark::State& state) {
  const auto bytes = tim_of(0, 16, 32, 128);
  std::size_t files = 0;
  for (const auto& set : convert::pictures::SETS) files += set.size();
  std::size_t records = 0;
  for (auto _ : state) {
    // The made disc holds these same bytes under each name, so decoding one buffer once per file
    // of SETS matches that work. The files of FIRST_PALETTE_ONLY are not counted in.
    for (std::size_t f = 0; f < files; ++f) {
      auto pictures = convert::pictures::from_tim(bytes);
      for (auto& picture : *pictures) {
        auto encoded = engine::named::encode(picture);
        benchmark::DoNotOptimize(encoded);
        ++records;
      }
    }
  }
  // The count already runs over all iterations, so it is not multiplied by them as in
  // picture_step.
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
}
BENCHMARK(picture_step_in_memory)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace pictures_bench
