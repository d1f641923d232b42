// The record codec against plain zstd level 3 on the same payload bytes, for
// a mesh-like record of about 1 MB: a few large number lists and a tree of a
// few thousand small structs.
#include <benchmark/benchmark.h>
#include <zstd.h>

#include <cstring>

#include "engine/core/src/assets.hpp"
#include "engine/core/src/named.hpp"

namespace named_bench {
namespace {

// Puts a mesh and a separate list of materials into one record, so a single encode call covers
// both the long number lists and the many small structs.
struct Scene {
  engine::assets::Mesh mesh;
  std::vector<engine::assets::Material> looks;
  void visit(engine::named::Visitor& v) {
    engine::named::field(v, "mesh", mesh);
    engine::named::field(v, "looks", looks);
  }
};

// Starts from the same seed on every call, so all four benchmarks work on identical content and
// their figures can be compared.
Scene make_scene() {
  Scene s;
  std::uint32_t seed = 1;
  // A linear congruential generator that relies on unsigned wrap-around. Its low bits repeat with
  // short periods, so most uses below shift down and keep the high bits. The first value is
  // 1664525 + 1013904223 = 1015568748.
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed;
  };
  const std::size_t corners = 20000;
  for (std::size_t i = 0; i < corners; ++i) {
    // The top 16 bits, read as signed and divided by 256, give -128 up to just under 128 in steps
    // of 1/256. The first value has 15496 there, which gives 60.53125.
    for (int k = 0; k < 3; ++k) s.mesh.positions.push_back(static_cast<float>(static_cast<std::int16_t>(next() >> 16)) / 256.f);
    for (int k = 0; k < 3; ++k) s.mesh.normals.push_back(static_cast<float>(next() >> 20) / 4096.f);
    for (int k = 0; k < 2; ++k) s.mesh.places.push_back(static_cast<float>(next() >> 24));
    // Three bits add 0 to 7, so a colour byte stays within 128 to 135 and cannot overflow.
    for (int k = 0; k < 4; ++k) s.mesh.colours.push_back(static_cast<std::uint8_t>(128 + (next() >> 29)));
    s.mesh.bones.push_back(static_cast<std::uint16_t>(next() >> 28));
    s.mesh.stacks.push_back(static_cast<std::uint8_t>(next() >> 30));
  }
  // The remainder keeps each of the 40000 indices below the corner count.
  for (std::size_t i = 0; i < corners * 2; ++i) s.mesh.indices.push_back(next() % corners);
  for (std::uint32_t i = 0; i < 3000; ++i) {
    // Each part takes the twelve indices after the previous part's. The last starts at 2999 * 12 =
    // 35988 and ends at 36000, inside the 40000 made above.
    s.mesh.parts.push_back({i % 40, i * 12, 12, static_cast<std::uint16_t>(i % 7), static_cast<std::uint8_t>(i % 3)});
  }
  for (std::uint32_t i = 0; i < 1500; ++i) {
    // Only 50 picture names occur, each 30 times, which gives a compressor repeated text to find.
    // For i = 53 the look has room3, layer 1, blend 5, see_through and flat set, and dither clear.
    s.looks.push_back({"pictures3d/room" + std::to_string(i % 50), i % 4, static_cast<std::uint8_t>(i % 6), (i & 1) != 0,
                       (i & 2) != 0, static_cast<float>(i), (i & 4) != 0});
  }
  s.mesh.bounds = {-1, -1, -1, 1, 1, 1};
  return s;
}

// The same payload as plain bytes: every list's contents back to back.
std::vector<std::uint8_t> payload_of(const Scene& s) {
  std::vector<std::uint8_t> out;
  auto add = [&](const void* p, std::size_t n) {
    auto* b = static_cast<const std::uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  };
  const auto& m = s.mesh;
  // The number lists from here to stacks come to 940000 bytes, so they outweigh the parts and
  // looks by far.
  add(m.positions.data(), m.positions.size() * 4);
  add(m.normals.data(), m.normals.size() * 4);
  add(m.places.data(), m.places.size() * 4);
  add(m.colours.data(), m.colours.size());
  add(m.bones.data(), m.bones.size() * 2);
  add(m.indices.data(), m.indices.size() * 4);
  add(m.stacks.data(), m.stacks.size());
  for (const auto& p : m.parts) add(&p, sizeof p);
  for (const auto& l : s.looks) {
    add(l.picture.data(), l.picture.size());
    add(&l.layer, 4);
    add(&l.ordered_at, 4);
  }
  return out;
}

// The scene and its payload size are made before the timed loop, so only encode is measured.
void codec_encode(benchmark::State& state) {
  Scene s = make_scene();
  std::size_t bytes = payload_of(s).size();
  for (auto _ : state) {
    auto file = engine::named::encode(s);
    benchmark::DoNotOptimize(file);
  }
  // Counts payload bytes, not the size of the encoded file, so the rate has the same basis as in
  // the zstd benchmarks.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(codec_encode)->Unit(benchmark::kMillisecond);

void codec_decode(benchmark::State& state) {
  Scene s = make_scene();
  std::size_t bytes = payload_of(s).size();
  auto file = *engine::named::encode(s);
  for (auto _ : state) {
    // A new Scene on each pass makes the decoder fill empty lists, so their allocation and release
    // are part of the time. zstd_decompress reuses one output buffer instead.
    Scene out;
    auto status = engine::named::decode_into(file, out);
    benchmark::DoNotOptimize(status);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  // Set this beside payload_bytes from zstd_decompress to see how far the record shrinks.
  state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(codec_decode)->Unit(benchmark::kMillisecond);

void zstd_compress(benchmark::State& state) {
  auto payload = payload_of(make_scene());
  // The bound is the worst case for this input size, so compression cannot run out of room.
  std::vector<std::uint8_t> out(ZSTD_compressBound(payload.size()));
  ZSTD_CCtx* c = ZSTD_createCCtx();
  for (auto _ : state) {
    // The context is reused between passes, so creating it is not timed.
    std::size_t n = ZSTD_compressCCtx(c, out.data(), out.size(), payload.data(), payload.size(), 3);
    benchmark::DoNotOptimize(n);
  }
  ZSTD_freeCCtx(c);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload.size()));
}
BENCHMARK(zstd_compress)->Unit(benchmark::kMillisecond);

void zstd_decompress(benchmark::State& state) {
  auto payload = payload_of(make_scene());
  std::vector<std::uint8_t> packed(ZSTD_compressBound(payload.size()));
  // Cut to the size really written, because the decompress call below takes packed.size() as the
  // exact length of the compressed data.
  packed.resize(ZSTD_compress(packed.data(), packed.size(), payload.data(), payload.size(), 3));
  std::vector<std::uint8_t> out(payload.size());
  ZSTD_DCtx* d = ZSTD_createDCtx();
  for (auto _ : state) {
    std::size_t n = ZSTD_decompressDCtx(d, out.data(), out.size(), packed.data(), packed.size());
    benchmark::DoNotOptimize(n);
  }
  ZSTD_freeDCtx(d);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload.size()));
  state.counters["payload_bytes"] = static_cast<double>(payload.size());
}
BENCHMARK(zstd_decompress)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace named_bench
