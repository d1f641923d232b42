// The characters' step of the creature bench with 16 Varrows about the
// player: hunters spawned on a ring 12000 from him that chase, crouch, leap,
// bite and prowl through the real queries, collision and attack test, each
// posed on the shared figure. The time is the characters' update alone (their
// routines, drawing and defeat counts); "frame_percent" is its share of the
// console's 33 ms frame, to be read beside BM_BusyMapStep's whole step.
// "varrows" counts those still about at the end.

#include <benchmark/benchmark.h>

#include <chrono>

#include "game/bench/frame_share.hpp"
#include "game/src/maths.hpp"
#include "game/tests/chars/air_skrell/skrell_bench.hpp"
#include "game/src/world.hpp"
#include "testing/src/creatures.hpp"

namespace {

namespace cr = testing::creatures;
using game::bench::frame_percent;

constexpr std::int32_t VARROW = 4;
constexpr std::int32_t COUNT = 16;
constexpr std::int32_t RING = 12000;

void BM_VarrowsStep(benchmark::State& state) {
  cr::Bench b;
  if (!b.failed().empty()) {
    state.SkipWithError(b.failed().c_str());
    return;
  }
  const auto& corve = b.world().corve;
  const auto& sine = b.world().data->tables.sine;
  for (std::int32_t i = 0; i < COUNT; ++i) {
    const std::int32_t a = i * 4096 / COUNT;
    b.spawn(VARROW, 3,
            {corve.x + ((RING * game::maths::sin(sine, a)) >> 12), 0, corve.z + ((RING * game::maths::cos(sine, a)) >> 12),
             static_cast<std::int16_t>(a + 2048)});
  }
  for (int i = 0; i < 30; ++i) b.step();  // past their set-up and into the chase
  for (auto _ : state) state.SetIterationTime(std::chrono::duration<double>(b.step()).count());
  std::int64_t about = 0;
  for (const auto& c : b.world().chars.slots) about += c.kind == VARROW ? 1 : 0;
  state.counters["varrows"] = static_cast<double>(about);
  state.counters["frame_percent"] = frame_percent(static_cast<double>(state.iterations()), 1);
}
BENCHMARK(BM_VarrowsStep)->UseManualTime();

// Five Skrells, the most their calling brings, hovering and gliding about
// the player between the bench's wall and its ceiling box: their senses,
// route planning, flight through the collision and the ceiling, posing and
// shape fitting each step. "skrells" counts those still about at the end.
void BM_SkrellsStep(benchmark::State& state) {
  namespace sk = game::chars::air_skrell::testing;
  cr::Bench b(sk::setup());
  if (!b.failed().empty()) {
    state.SkipWithError(b.failed().c_str());
    return;
  }
  b.put_corve({90000, 0, 50000, 0});
  constexpr std::uint8_t STARTS[] = {3, 3, 3, 7, 10};  // hovering home, gliding in behind and around
  for (std::int32_t i = 0; i < 5; ++i) {
    b.spawn(sk::SKRELL, STARTS[i], {70000 + 10000 * i, -12000, 40000 + 4000 * i, static_cast<std::int16_t>(i * 819)});
  }
  for (int i = 0; i < 30; ++i) b.step();  // past their start and into the air
  for (auto _ : state) state.SetIterationTime(std::chrono::duration<double>(b.step()).count());
  std::int64_t about = 0;
  for (const auto& c : b.world().chars.slots) about += c.used == 1 && c.kind == sk::SKRELL ? 1 : 0;
  state.counters["skrells"] = static_cast<double>(about);
  state.counters["frame_percent"] = frame_percent(static_cast<double>(state.iterations()), 1);
}
BENCHMARK(BM_SkrellsStep)->UseManualTime();

}  // namespace
