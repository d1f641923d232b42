// game::step through the boot warning, the two logos and the intro up to the
// title, in nanoseconds a step (the console's budget for one is 33 ms). Only
// the step itself is timed: the loader's settle between steps is not.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "engine/core/src/assets.hpp"
#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/loads.hpp"
#include "engine/core/src/named.hpp"
#include "engine/core/src/save_files.hpp"
#include "engine/core/src/scene.hpp"
#include "engine/core/src/settings.hpp"
#include "game/src/step.hpp"
#include "game/src/text.hpp"
#include "game/src/world.hpp"
#include "testing/src/data_folder.hpp"
#include "testing/src/temp_folder.hpp"

namespace step_bench {
namespace {

namespace fs = std::filesystem;

// The test-support synthetic data folder with the game's font beside it
// and a saves folder, removed with their folder on every way out.
::testing::temp_folder::Folder folder() {
  ::testing::temp_folder::Folder root{"qm-step-bench"};
  fs::create_directories(root / "saves");
  ::testing::data_folder::DataFolder f;
  game::text::FontRecord font;
  font.atlas = {252, 64, std::vector<std::uint8_t>(252 * 64 * 4, 255)};
  font.widths.assign(84, 10);
  (void)f.add("font/font", font);
  (void)f.write(root / "data");
  return root;
}

void BM_StepThroughBootAndLogos(benchmark::State& state) {
  const auto root = folder();
  auto read = game::data::GameData::read(root / "data");
  if (!read) {
    state.SkipWithError(read.error().c_str());
    return;
  }
  auto d = std::make_shared<game::data::GameData>(std::move(*read));
  std::int64_t steps = 0;
  for (auto _ : state) {
    engine::loads::Loads loads(root / "data", 1);
    engine::draw2d::Canvas canvas;
    engine::draw2d::Textures textures;
    engine::scene::Frame frame;
    auto settings = engine::settings::Settings::open(root / "settings.txt");
    auto saves = engine::save_files::Saves::open(root / "saves");
    std::uint32_t elapsed = 0;
    game::world::World world(d);
    game::StepIo io{elapsed, loads, canvas, textures, frame, settings, saves, nullptr};
    game::input::PadReading pad{0, 0, 0, 0, 0, 1};
    std::chrono::nanoseconds spent{0};
    int n = 0;
    while (world.game_state != game::GameState::MainMenu && n < 5000) {
      loads.settle();
      saves.settle();
      canvas.clear_step();
      ++elapsed;
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(game::step(world, io, std::span(&pad, 1)));
      spent += std::chrono::steady_clock::now() - start;
      ++n;
    }
    steps += n;
    state.SetIterationTime(std::chrono::duration<double>(spent).count());
  }
  state.counters["steps"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kAvgIterations);
  state.counters["ns_per_step"] = benchmark::Counter(
      static_cast<double>(steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StepThroughBootAndLogos)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace step_bench
