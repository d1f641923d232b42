// The named-value line of one step: the World's values listed and written
// as a moment line, in nanoseconds a line (the headless run writes one a
// step), for a World in play.

#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/src/named.hpp"
#include "game/src/moments.hpp"
#include "game/src/world.hpp"
#include "testing/src/data_folder.hpp"

namespace moments_bench {
namespace {

void named_value_line(benchmark::State& state) {
  auto data = std::make_shared<game::data::GameData>(testing::data_folder::game_data());
  game::world::World world(data);
  world.game_state = game::GameState::InGame;
  world.save.story_flags.assign(900, 0);
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto line = engine::named::moment_line("step", 1.0, game::moments::values(world));
    bytes += line.size();
    benchmark::DoNotOptimize(line);
  }
  state.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
}
BENCHMARK(named_value_line);

}  // namespace

}  // namespace moments_bench
