// The characters' step of the creature bench with 16 Varrows about the
// player: hunters spawned on a ring 12000 from him that chase, crouch, leap,
// bite and prowl through the real queries, collision and attack test, each
// posed on the shared figure. The time is the characters' update alone (their
// routines, drawing and defeat counts); "frame_percent" is its share of the
// console's 33 ms frame, to be read beside BM_BusyMapStep's whole step.
// "varrows" counts those still about at the end.

#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/core/src/scene.hpp"
#include "game/src/chars/tendrak/dirt.hpp"
#include "game/src/chars/tendrak/mod.hpp"
#include "game/src/chars/gorvane.hpp"

#include "game/bench/frame_share.hpp"
#include "game/src/maths.hpp"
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

// The Tendrak walking by the player with all its broken ground busy: 16
// clouds of full density, 16 marks, 3 cracks and 2 heaps, stepped and handed
// to the frame (the clouds as their 1584 quads, none skipped). The time is
// the characters' update and the hand-over.
void BM_TendrakStep(benchmark::State& state) {
  cr::Setup setup;
  setup.data = [](game::data::GameData& d) {
    std::vector<game::records::maps::CharacterAnim> rows(48);
    for (std::uint8_t s = 0; s < rows.size(); ++s) rows[s] = {1, s, s, false, 0x1E000, 258, 270};
    d.maps.maps[0].anim_characters.emplace_back("tendrak");
    d.maps.maps[0].anim_tables.push_back(rows);
    game::records::maps::KindNumbers colours{"cloud_colours", {}};
    for (std::int32_t i = 0; i < 256; ++i) colours.values.push_back(i * 0x010101);
    for (auto& t : d.maps.maps[0].kind_tables)
      if (t.character == "tendrak") t.numbers.push_back(colours);
  };
  cr::Bench b(setup);
  if (!b.failed().empty()) {
    state.SkipWithError(b.failed().c_str());
    return;
  }
  auto& w = b.world();
  w.chars.tendraks.awake = 1;
  const auto& corve = w.corve;
  const std::size_t j = b.spawn(game::chars::tendrak::KIND, game::chars::tendrak::WALK, {corve.x, 0, corve.z - 8000, 0});
  for (int i = 0; i < 4; ++i) b.step();
  engine::scene::Frame frame;
  for (auto _ : state) {
    auto& d = w.chars.tendraks.dirt;
    for (auto& c : d.clouds) {
      c.life = 4096;
      c.size = 4096;
      c.density.fill(200);
    }
    for (auto& m : d.marks) m.life = 12288;
    for (auto& c : d.cracks) c.life = 32768;
    for (auto& r : d.rubble) r.life = 18432;
    w.chars.slots[j].control_state = game::chars::tendrak::WALK;
    const auto stepped = b.step();
    for (auto& c : d.clouds) {
      c.drawn_mark = 1;
      c.corners.fill(200);
    }
    frame.items.clear();
    const auto from = std::chrono::steady_clock::now();
    game::chars::tendrak::dirt::hand_items(w, frame);
    const auto handed = std::chrono::steady_clock::now() - from;
    state.SetIterationTime(std::chrono::duration<double>(stepped + handed).count());
  }
  state.counters["items"] = static_cast<double>(frame.items.size());
  state.counters["frame_percent"] = frame_percent(static_cast<double>(state.iterations()), 1);
}
BENCHMARK(BM_TendrakStep)->UseManualTime();

// The Gorvane closing in on the player in the school's yard: its decisions,
// the sweep and sight rays, the outline rebuilt and pushed twice and the crush.
void BM_GorvaneStep(benchmark::State& state) {
  cr::Setup setup;
  setup.map = "map1_s05";
  cr::Bench b(setup);
  if (!b.failed().empty()) {
    state.SkipWithError(b.failed().c_str());
    return;
  }
  auto& w = b.world();
  w.save.set_story_flag(game::chars::gorvane::LET_LOOSE);
  const auto& corve = w.corve;
  b.spawn(game::chars::gorvane::KIND, 0, {corve.x, 0, corve.z - 12000, 0});
  for (int i = 0; i < 10; ++i) b.step();
  for (auto _ : state) state.SetIterationTime(std::chrono::duration<double>(b.step()).count());
  state.counters["frame_percent"] = frame_percent(static_cast<double>(state.iterations()), 1);
}
BENCHMARK(BM_GorvaneStep)->UseManualTime();

}  // namespace
