// The characters' step of the creature bench with the group creatures round
// the player: 12 Mirlets on a ring 9000 from him (callers that notice, run
// and bite), 4 larval Dimmets and 2 Holleks farther out, and 4 Wirenans of
// the three builds hunting from 14000, each posed on the shared figure
// through the real queries, collision and attack test. The time is the
// characters' update alone; "frame_percent" is its share of the console's
// 33 ms frame.

#include <benchmark/benchmark.h>

#include <chrono>

#include "game/bench/frame_share.hpp"
#include "game/src/world.hpp"
#include "testing/src/creatures.hpp"
#include "testing/src/roaming_tables.hpp"

namespace roamers_bench {
namespace {

namespace cr = testing::creatures;
using game::bench::frame_percent;

struct Ring {
  std::int32_t kind;
  std::uint8_t step;
  std::int32_t count, radius, turn;  // the first place's angle on the ring
};

void BM_RoamersStep(benchmark::State& state) {
  cr::Setup setup;
  setup.data = [](game::data::GameData& d) {
    testing::roaming::add_mirlet(d);
    testing::roaming::add_larval_dimmet(d);
    testing::roaming::add_hollek(d);
    testing::roaming::add_wirenan(d);
  };
  cr::Bench b(setup);
  if (!b.failed().empty()) {
    state.SkipWithError(b.failed().c_str());
    return;
  }
  for (const Ring r : {Ring{11, 3, 12, 9000, 0}, Ring{6, 0, 4, 16000, 512}, Ring{12, 3, 2, 20000, 1024},
                       Ring{16, 20, 2, 14000, 256}, Ring{17, 21, 1, 14000, 2304}, Ring{18, 19, 1, 14000, 3328}}) {
    for (std::int32_t i = 0; i < r.count; ++i) {
      b.spawn(r.kind, r.step, b.round_corve(r.turn + i * 4096 / r.count, r.radius));
    }
  }
  for (int i = 0; i < 30; ++i) b.step();  // past their set-up and into the hunt
  if (b.world().stopped) {
    state.SkipWithError(b.world().stopped->c_str());
    return;
  }
  for (auto _ : state) state.SetIterationTime(std::chrono::duration<double>(b.step()).count());
  if (b.world().stopped) {
    state.SkipWithError(b.world().stopped->c_str());
    return;
  }
  std::int64_t live = 0, states = 0;
  for (const auto& c : b.world().chars.slots) {
    live += c.health > 0 ? 1 : 0;
    states += c.control_state;
  }
  state.counters["characters"] = static_cast<double>(b.world().chars.slots.size());
  state.counters["live"] = static_cast<double>(live);
  state.counters["states"] = static_cast<double>(states);
  state.counters["frame_percent"] = frame_percent(static_cast<double>(state.iterations()), 1);
}
BENCHMARK(BM_RoamersStep)->UseManualTime();

}  // namespace

}  // namespace roamers_bench
