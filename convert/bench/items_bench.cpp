// The items step over a synthetic disc of about a hundred item model files,
// each of three objects of 60 shapes (textured and plain triangles and
// quads) on the base and listed pictures; throughput in item file bytes.
#include <benchmark/benchmark.h>

#include <cstring>

#include "convert/src/items.hpp"
#include "convert/tests/disc_maker.hpp"
#include "convert/tests/item_bytes.hpp"

namespace items_bench {
namespace {
namespace fs = std::filesystem;
using namespace convert;
namespace item = convert::tests::item;

// ITEM is the folder number of every file put on the disc below, and TIM and TMD are the extension
// numbers of the pictures and the models.
constexpr std::uint8_t ITEM = 4, TIM = 0, TMD = 8;

// The same seed gives the same object, so runs can be compared. Unsigned arithmetic wraps, so no
// seed overflows.
item::Object object(std::uint32_t seed) {
  std::uint32_t x = seed * 2654435761u + 1;
  // Steps x and returns 0 to below - 1. The low eight bits are dropped because they repeat after
  // short cycles, and with a power of two as below the remainder would consist of just such bits.
  auto next = [&](std::uint32_t below) {
    x = x * 1664525u + 1013904223u;
    return (x >> 8) % below;
  };
  item::Object o;
  for (int i = 0; i < 64; ++i) {
    o.vertices.push_back({static_cast<std::int16_t>(next(2048) - 1024), static_cast<std::int16_t>(next(2048) - 1024),
                          static_cast<std::int16_t>(next(2048) - 1024)});
    // Normals 0, 4, 8 and so on are all zero, the others point along negative y.
    o.normals.push_back({0, static_cast<std::int16_t>(i % 4 ? -4096 : 0), 0});
  }
  for (int p = 0; p < 60; ++p) {
    // Below 64, so each index fits both the vertices and the normals; corners of one shape may
    // coincide.
    const std::uint32_t a = next(64), b = next(64), c = next(64), d = next(64);
    // u runs from 8 to 23 and v from 16 to 23, which is exactly the rectangle of the placing in
    // item_meshes.
    auto uv = [&] { return std::array<std::uint8_t, 2>{static_cast<std::uint8_t>(8 + next(16)), static_cast<std::uint8_t>(16 + next(8))}; };
    switch (p % 4) {
      case 0: o.prims.push_back(item::plain_triangle({10, 20, 30}, {a, b, c}, {a, b, c})); break;
      case 1: o.prims.push_back(item::plain_quad({40, 50, 60}, {a, b, c, d}, {a, b, c, d})); break;
      // The last argument is true for p = 2, 10, 18 and so on, and false for 6, 14, 22.
      case 2: o.prims.push_back(item::textured(3, item::colour_row(2, 4), {uv(), uv(), uv()}, {a, b, c}, {a, b, c}, p % 8 == 2)); break;
      default: o.prims.push_back(item::textured(3, item::colour_row(2, 5), {uv(), uv(), uv(), uv()}, {a, b, c, d}, {a, b, c, d})); break;
    }
  }
  return o;
}

// If the disc does not open, disc stays empty and items_step reports it. input counts the model
// files alone, not the pictures or the program.
struct ItemDisc {
  maker::TempFolder folder{"bench-items"};
  std::optional<Disc> disc;
  std::uint64_t input = 0;
  ItemDisc() {
    // Zero but for the four 8-byte entries copied in below; it must reach past each of their
    // offsets, as memcpy checks nothing.
    std::vector<std::uint8_t> program(542000, 0);
    const auto shared = item::place(5, 0, 0, 64, 20);
    const auto tim00 = item::place(3, 2, 16, 32, 4);
    const auto other = item::place(4, 0, 0, 48, 0);
    std::memcpy(program.data() + items::SHARED_PLACE, shared.data(), 8);
    std::memcpy(program.data() + items::TIM00_PLACE, tim00.data(), 8);
    std::memcpy(program.data() + items::TIM07_PLACE, other.data(), 8);
    std::memcpy(program.data() + items::FOOK_PLACE, other.data(), 8);
    std::vector<maker::DiscFile> files;
    for (const std::string& file : items::picture_files()) {
      files.push_back({.folder = ITEM, .name = items::picture_name(file), .extension = TIM, .bytes = tests::four_bit(2, 4, 8)});
    }
    for (std::uint32_t i = 0; i < 100; ++i) {
      // File i takes seeds 3i to 3i + 2, so no two files share a seed: file 1 has 3, 4 and 5.
      item::Tmd tmd{.objects = {object(3 * i), object(3 * i + 1), object(3 * i + 2)}};
      auto bytes = tmd.lay().bytes;
      input += bytes.size();
      files.push_back({.folder = ITEM, .name = i < 7 ? fmt::format("IT_{:03}", i) : fmt::format("B{:03}", i), .extension = TMD, .bytes = std::move(bytes)});
    }
    auto made = maker::make_release(folder.path / "image", std::move(files), std::move(program));
    auto opened = disc::open(made.cue, made.release);
    if (auto* d = std::get_if<Disc>(&opened)) disc.emplace(std::move(*d));
  }
};

void items_step(benchmark::State& state) {
  // Static, as the library may call this function several times while it settles the iteration
  // count; the disc is built once, outside the timed loop.
  static ItemDisc d;
  if (!d.disc) {
    state.SkipWithError("the synthetic disc did not open");
    return;
  }
  const fs::path out = d.folder.path / "data";
  for (auto _ : state) {
    // Each pass starts without the output folder, and removing the last one is not timed.
    state.PauseTiming();
    fs::remove_all(out);
    state.ResumeTiming();
    auto done = items::convert(*d.disc, out);
    if (!done) {
      state.SkipWithError(done.error().c_str());
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.input));
}
BENCHMARK(items_step)->Unit(benchmark::kMillisecond)->UseRealTime();

// One item file's models built and checked, without the disc or writing.
void item_meshes(benchmark::State& state) {
  const item::Tmd tmd{.objects = {object(1), object(2), object(3)}};
  const auto bytes = tmd.lay().bytes;
  const std::vector<items::Placed> placings = {
      {.name = "TIM00", .x = 8, .y = 16, .width = 16, .height = 8, .colour_x = 2, .first_row = 4, .rows = 2, .page = 3}};
  for (auto _ : state) {
    auto read = items::models(bytes);
    for (const auto& model : *read) {
      auto built = items::item_mesh(model, placings);
      // The check is timed along with the building; it runs only when building succeeded, since it
      // reads the built mesh.
      if (!built || !items::check_item(model, placings, built->mesh, built->sources)) {
        state.SkipWithError("an item mesh failed");
        return;
      }
      benchmark::DoNotOptimize(built->mesh.indices.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(item_meshes);

}  // namespace

}  // namespace items_bench
