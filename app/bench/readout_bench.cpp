// The readout once a presented picture: the window's step must cost a few
// atomic stores and one try of a lock, beside the 16.7 ms of a refresh.
// The reference is the note badge's steady request's shared copy of the
// last pixels. One full sheet drawn on the readout's thread is quoted too.
#include <benchmark/benchmark.h>

#include "app/src/readout.hpp"
#include "app/src/window/beside.hpp"

namespace readout_bench {
namespace {

using namespace quellmoor_vantorel;

void BM_ReadoutShown(benchmark::State& state) {
  window::InForce held;
  window::Readout r;
  r.start = [](std::shared_ptr<readout::Shared>) -> engine::Status { return {}; };  // no thread: the window's side alone
  play::TwoD two_d;
  two_d.shown_values.readout = 2;
  const std::pair<std::uint32_t, std::uint32_t> size{1600, 900};
  window::readout_shown(held, r, two_d, size, 1600, std::nullopt, 1.0f, {});
  {
    std::lock_guard lock(r.shared->lock);
    r.shared->strip = readout::Strip{1, true, {1400, 8, 180, 600}, *r.sent, nullptr};
  }
  platform::runner::Instant at{};
  for (auto _ : state) {
    at += std::chrono::microseconds(16667);
    window::readout_shown(held, r, two_d, size, 1600, std::nullopt, 1.0f, at);
    benchmark::DoNotOptimize(held.readout);
  }
}
BENCHMARK(BM_ReadoutShown);

void BM_ReadoutReferenceSharedCopy(benchmark::State& state) {
  const auto last = std::make_shared<const std::vector<std::uint8_t>>(4096, 1);
  for (auto _ : state) {
    auto copy = last;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_ReadoutReferenceSharedCopy);

// One full sheet with the example readings at 2 pixels a point, 1600 × 900.
void BM_ReadoutFullPicture(benchmark::State& state) {
  const std::optional<readout::Faces> faces = readout::load_faces();
  if (!faces) {
    state.SkipWithError("no monospaced font");
    return;
  }
  const readout::Example e = readout::example();
  for (auto _ : state)
    benchmark::DoNotOptimize(readout::picture(2.0f, *faces, {2, false, {1600, 900}, {200, 1400}}, 120, &e.kept));
}
BENCHMARK(BM_ReadoutFullPicture)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace readout_bench
