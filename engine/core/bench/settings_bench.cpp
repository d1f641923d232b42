// The settings writer's time from a change to the file on the disk (written
// through a temporary file, synced and renamed), with the writer thread and
// without one, in a settings file of a few hundred keys and comments.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/core/src/files.hpp"
#include "engine/core/src/settings.hpp"
#include "testing/src/temp_folder.hpp"

namespace settings_bench {
namespace {
namespace fs = std::filesystem;
using engine::settings::Batch;
using engine::settings::Change;
using engine::settings::Settings;

fs::path settings_file() {
  // Removed with what the writer left in it when the program ends.
  static const ::testing::temp_folder::Folder folder{"qm-settings-bench"};
  std::string text = "# settings of the bench\n";
  for (int i = 0; i < 300; ++i) text += fmt::format("group{}.key{} = value {}\n", i % 7, i, i);
  const fs::path path = folder / "settings.txt";
  if (!engine::files::write_replacing(path, text)) std::abort();
  return path;
}

void settings_set_to_disk_with_the_writer(benchmark::State& state) {
  auto settings = Settings::open(settings_file());
  if (!settings.start_writer()) std::abort();
  int n = 0;
  for (auto _ : state) {
    const Batch batch{Change::set("game.music_volume", std::to_string(n++))};
    if (!settings.keep_or_drop(batch)) std::abort();
    if (!settings.wait_written()) std::abort();
  }
}

void settings_set_to_disk_at_once(benchmark::State& state) {
  auto settings = Settings::open(settings_file());
  int n = 0;
  for (auto _ : state) {
    const Batch batch{Change::set("game.music_volume", std::to_string(n++))};
    if (!settings.keep_or_drop(batch)) std::abort();
  }
}

// What the game's step pays: handing the batch over, not the write.
void settings_hand_over_to_the_writer(benchmark::State& state) {
  auto settings = Settings::open(settings_file());
  if (!settings.start_writer()) std::abort();
  int n = 0;
  for (auto _ : state) {
    const Batch batch{Change::set("game.music_volume", std::to_string(n++))};
    if (!settings.keep_or_drop(batch)) std::abort();
  }
  // Outside the timed loop: the writer catches up before the settings go.
  if (!settings.wait_written()) std::abort();
}

BENCHMARK(settings_set_to_disk_with_the_writer)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(settings_set_to_disk_at_once)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(settings_hand_over_to_the_writer)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

}  // namespace settings_bench
