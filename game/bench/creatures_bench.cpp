// The characters' step of the creature bench with 16 Varrows about the
// player: hunters spawned on a ring 12000 from him that chase, crouch, leap,
// bite and prowl through the real queries, collision and attack test, each
// posed on the shared figure. The time is the characters' update alone (their
// routines, drawing and defeat counts); "frame_percent" is its share of the
// console's 33 ms frame, to be read beside BM_BusyMapStep's whole step.
// "varrows" counts those still about at the end. Beside it the possessed
// Vessa's step and the making of her torn backs, each against the same frame.

#include <benchmark/benchmark.h>

#include <chrono>

#include "game/bench/frame_share.hpp"
#include "game/src/chars/monster_vessa.hpp"
#include "game/src/chars/on_back/torn.hpp"
#include "game/src/maths.hpp"
#include "game/src/world.hpp"
#include "game/tests/chars/monster_vessa_fixture.hpp"
#include "game/tests/chars/on_back/back_fixture.hpp"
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

// The possessed Vessa's step in the armed fight: 20000 in front of the
// player, seen by a camera behind him, walking, aiming, firing bursts and
// lowering her gun through the real queries, collision and attack test.
void BM_MonsterVessaStep(benchmark::State& state) {
  namespace mv = game::chars::monster_vessa;
  cr::Bench b(game::testing::vessa::setup());
  if (!b.failed().empty()) {
    state.SkipWithError(b.failed().c_str());
    return;
  }
  const std::size_t j = b.spawn(mv::KIND, 0, {96000, 0, 140000, 2048});
  b.step();
  auto& w = b.world();
  auto& v = w.chars.slots[j].extras.as<mv::Fields>();
  v.lower_action = v.upper_action = 1;
  w.view.eye = {96000 >> 4, -6000 >> 4, 100000 >> 4};
  w.view.matrix = {{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}};
  w.screen_width = 320;
  w.screen_height = 240;
  w.projection_distance = 256;
  std::int64_t steps = 0;
  for (auto _ : state) {
    // A fresh gun now and then, so that the fight goes on.
    if (++steps % 600 == 0) w.chars.slots[j].extras.as<mv::Fields>().shots_left = 10;
    state.SetIterationTime(std::chrono::duration<double>(b.step()).count());
  }
  state.counters["frame_percent"] = frame_percent(static_cast<double>(state.iterations()), 1);
}
BENCHMARK(BM_MonsterVessaStep)->UseManualTime();

// Both torn backs of a realistic model, made from their inputs: 300 back
// faces and a seam row, a 256 x 256 picture of 11 layers, a parasite of 576
// corners; the second run with layer 10 red but for its border.
void BM_VessaBacks(benchmark::State& state) {
  namespace torn = game::chars::on_back::torn;
  game::testing::back::Size size;
  size.columns = 15;
  size.rows = 10;
  size.picture = 256;
  size.texels_per_unit = 400;
  size.parasite_cuts = 4;
  size.red_half = state.range(0) != 0 ? 125 : 20;
  game::testing::back::Synthetic s(size);
  if (state.range(0) != 0) s.picture = game::testing::back::layered(256, 256, 11, 127, 127, 126);
  std::size_t texels = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const auto back = torn::build(s.inputs());
    if (!back) {
      state.SkipWithError("the back was not made");
      return;
    }
    for (const std::uint8_t key : {0, 1}) {
      const auto picture = torn::picture(*back, key);
      const auto mesh = torn::mesh(*back, s.back, key, "pictures3d/made");
      texels += picture.texels.size() + mesh.indices.size();
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  benchmark::DoNotOptimize(texels);
  state.counters["frame_percent"] = frame_percent(static_cast<double>(state.iterations()), 1);
}
BENCHMARK(BM_VessaBacks)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
