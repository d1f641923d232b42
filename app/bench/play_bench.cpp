// One play step (settling, the game step and every host stage around it,
// with the named line off and the sound dropped) through the boot warning
// and the logos of the synthetic data folder, with nothing drawn.

#include <benchmark/benchmark.h>

#include "app/src/play.hpp"
#include "game/src/text.hpp"
#include "testing/src/data_folder.hpp"
#include "testing/src/temp_folder.hpp"

namespace play_bench {
namespace {

namespace fs = std::filesystem;
using quellmoor_vantorel::play::Play;

// The synthetic data folder and a saves folder, removed with their folder.
::testing::temp_folder::Folder folder() {
  ::testing::temp_folder::Folder root{"qm-play-bench"};
  ::testing::data_folder::DataFolder f;
  game::text::FontRecord font;
  font.atlas = {252, 64, std::vector<std::uint8_t>(252 * 64 * 4, 255)};
  font.widths.assign(84, 10);
  (void)f.add("font/font", font);
  (void)f.write(root / "data");
  fs::create_directories(root / "saves");
  return root;
}

std::unique_ptr<Play> make(const fs::path& root) {
  auto made =
      Play::make(root / "data", engine::settings::Settings::open(root / "settings.txt"),
                 engine::save_files::Saves::open(root / "saves"), quellmoor_vantorel::play::sound_out::Nothing{});
  return made.ok() ? std::move(*made) : nullptr;
}

void BM_PlayStepBootAndLogos(benchmark::State& state) {
  const auto root = folder();
  auto play = make(root);
  if (!play) {
    state.SkipWithError("no play driver");
    return;
  }
  engine::scene::Frame frame;
  platform::runner::HostClock host;
  const platform::runner::PadInput pad{0, 0, 0, 0, 0, 1};
  std::uint64_t n = 0;
  for (auto _ : state) {
    if (n == 300) {
      // Start again from the boot warning.
      state.PauseTiming();
      play.reset();
      play = make(root);
      n = 0;
      state.ResumeTiming();
    }
    host.elapsed = 1;
    frame.clear();
    benchmark::DoNotOptimize(play->step({host, frame, std::span(&pad, 1)}));
    ++n;
  }
  play.reset();
}
BENCHMARK(BM_PlayStepBootAndLogos);

}  // namespace

}  // namespace play_bench
