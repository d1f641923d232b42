// The note badge once a drawn frame: a steady request must cost no more
// than a comparison and a shared copy of the last pixels, beside the 16.7 ms
// of a refresh. The reference is that shared copy alone.
#include <benchmark/benchmark.h>

#include "app/src/x_note.hpp"
#include "engine/core/src/named.hpp"
#include "testing/src/temp_folder.hpp"

namespace note_bench {
namespace {

using quellmoor_vantorel::x_note::NoteDraw;

struct Badge {
  ::testing::temp_folder::Folder folder{"qm-note-bench"};
  NoteDraw note;
  Badge() {
    convert::pictures::Picture buttons;
    buttons.width = 128;
    buttons.height = 256;
    buttons.texels.assign(128 * 256 * 4, 255);
    (void)engine::named::write_record(folder / "data", "pictures/buttons", buttons);
    note.data = folder / "data";
    note.record = "pictures/buttons";
  }
};

constexpr std::uint32_t SKIP_HALF_HELD = 1 | 3 << 8 | 128 << 16 | 255u << 24;

void BM_NoteSteady(benchmark::State& state) {
  Badge b;
  const std::filesystem::path file = b.folder / "note.txt";
  benchmark::DoNotOptimize(b.note.overlay(file, SKIP_HALF_HELD, 1920, 1080));
  for (auto _ : state) benchmark::DoNotOptimize(b.note.overlay(file, SKIP_HALF_HELD, 1920, 1080));
}
BENCHMARK(BM_NoteSteady);

void BM_SharedCopyOfTheLastPixels(benchmark::State& state) {
  const NoteDraw::Result last{std::pair{std::make_shared<const std::vector<std::uint8_t>>(4096, 1),
                                        std::array<std::uint32_t, 4>{1, 2, 3, 4}}};
  for (auto _ : state) {
    NoteDraw::Result copy = last;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_SharedCopyOfTheLastPixels);

// A ring that fills every frame (a new progress each call): the badge built again from its base.
void BM_NoteRingFilling(benchmark::State& state) {
  Badge b;
  const std::filesystem::path file = b.folder / "note.txt";
  std::uint32_t progress = 0;
  for (auto _ : state) {
    progress = (progress + 1) & 0xFF;
    benchmark::DoNotOptimize(b.note.overlay(file, (SKIP_HALF_HELD & ~(0xFFu << 16)) | progress << 16, 1920, 1080));
  }
}
BENCHMARK(BM_NoteRingFilling)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace note_bench
