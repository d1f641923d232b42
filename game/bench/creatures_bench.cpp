// The characters' step of the creature bench with 16 Varrows about the
// player: hunters spawned on a ring 12000 from him that chase, crouch, leap,
// bite and prowl through the real queries, collision and attack test, each
// posed on the shared figure. The time is the characters' update alone (their
// routines, drawing and defeat counts); "frame_percent" is its share of the
// console's 33 ms frame, to be read beside BM_BusyMapStep's whole step.
// "varrows" counts those still about at the end. The same for a pack of
// Dimmets with Noosels.

#include <benchmark/benchmark.h>

#include <chrono>

#include "game/bench/frame_share.hpp"
#include "game/src/maths.hpp"
#include "game/src/world.hpp"
#include "testing/src/creatures.hpp"
#include "testing/src/pack_tables.hpp"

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

// 12 Dimmets on the same ring, roused to search and hunt the player, and 4
// Noosels, two hanging over him and two on the ground, in a place whose
// ceiling holds them; "pack" counts the creatures still about at the end.
void BM_DimmetsNooselsStep(benchmark::State& state) {
  cr::Setup setup;
  setup.map = "map6_s03";
  setup.data = [](game::data::GameData& d) { testing::pack_tables::fill(d.maps.maps[0]); };
  cr::Bench b(setup);
  if (!b.failed().empty()) {
    state.SkipWithError(b.failed().c_str());
    return;
  }
  const auto& corve = b.world().corve;
  const auto& sine = b.world().data->tables.sine;
  const auto ring = [&](std::int32_t kind, std::uint8_t step, std::int32_t i, std::int32_t of, std::int32_t r) {
    const std::int32_t a = i * 4096 / of;
    b.spawn(kind, step,
            {corve.x + ((r * game::maths::sin(sine, a)) >> 12), 0, corve.z + ((r * game::maths::cos(sine, a)) >> 12),
             static_cast<std::int16_t>(a + 2048)});
  };
  for (std::int32_t i = 0; i < 12; ++i) ring(8, 11, i, 12, RING);
  for (std::int32_t i = 0; i < 4; ++i) ring(10, i < 2 ? 3 : 7, i, 4, RING / 2);
  for (int i = 0; i < 30; ++i) b.step();  // past their set-up and into the hunt
  for (auto _ : state) state.SetIterationTime(std::chrono::duration<double>(b.step()).count());
  std::int64_t about = 0;
  for (const auto& c : b.world().chars.slots) about += c.kind == 8 || c.kind == 10 ? 1 : 0;
  state.counters["pack"] = static_cast<double>(about);
  state.counters["frame_percent"] = frame_percent(static_cast<double>(state.iterations()), 1);
}
BENCHMARK(BM_DimmetsNooselsStep)->UseManualTime();

}  // namespace
