// The characters' step of the creature bench with 16 Varrows about the
// player: hunters spawned on a ring 12000 from him that chase, crouch, leap,
// bite and prowl through the real queries, collision and attack test, each
// posed on the shared figure. The time is the characters' update alone (their
// routines, drawing and defeat counts); "frame_percent" is its share of the
// console's 33 ms frame, to be read beside BM_BusyMapStep's whole step.
// "varrows" counts those still about at the end. The same for a pack of
// Dimmets with Noosels, and the possessed Vessa's step and the making of her
// torn backs, each against the same frame.
//
// BM_LastFightStep: the last fight's two casters held mid-burst (the
// Vexarch and the Broodel in their casts' second step, throwing bolts and
// short bolts from their bones) with the lightning they run. BM_HovrakStep:
// the Hovrak fighting about the player beside three Sanguels over their
// meal. Both read as BM_VarrowsStep; "bolts" counts the busy bolts at the
// end, "creatures" the Hovrak and Sanguels still about.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/src/named.hpp"
#include "engine/core/src/scene.hpp"
#include "game/bench/frame_share.hpp"
#include "game/src/camera/follow.hpp"
#include "game/src/chars/broodel.hpp"
#include "game/src/chars/gorvane.hpp"
#include "game/src/chars/monster_vessa.hpp"
#include "game/src/chars/on_back/torn.hpp"
#include "game/src/chars/tendrak/dirt.hpp"
#include "game/src/chars/tendrak/mod.hpp"
#include "game/src/chars/vexarch.hpp"
#include "game/src/world.hpp"
#include "game/tests/chars/air_skrell/skrell_bench.hpp"
#include "game/tests/chars/monster_vessa_fixture.hpp"
#include "game/tests/chars/on_back/back_fixture.hpp"
#include "testing/src/creatures.hpp"
#include "testing/src/pack_tables.hpp"

namespace creatures_bench {
namespace {

namespace cr = testing::creatures;
using game::bench::FRAME_SECONDS;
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
  for (std::int32_t i = 0; i < COUNT; ++i) b.spawn(VARROW, 3, b.round_corve(i * 4096 / COUNT, RING));
  for (int i = 0; i < 30; ++i) b.step();  // past their set-up and into the chase
  for (auto _ : state) state.SetIterationTime(std::chrono::duration<double>(b.step()).count());
  std::int64_t about = 0;
  for (const auto& c : b.world().chars.slots) about += c.kind == VARROW ? 1 : 0;
  state.counters["varrows"] = static_cast<double>(about);
  state.counters["frame_percent"] = frame_percent(static_cast<double>(state.iterations()), 1);
}
BENCHMARK(BM_VarrowsStep)->UseManualTime();

// The running map's tables for the fight creatures: `count` looping rows
// each, and the perch's player (slots far from him are let go).
cr::Setup fight_setup(std::string map, std::initializer_list<const char*> tables) {
  cr::Setup s;
  s.map = std::move(map);
  s.data = [names = std::vector<std::string>(tables.begin(), tables.end())](game::data::GameData& d) {
    auto& m = d.maps.maps[0];
    for (const std::string& name : names) {
      std::vector<game::records::maps::CharacterAnim> rows;
      for (std::uint8_t r = 0; r < 28; ++r) {
        const auto first = static_cast<std::int16_t>(20 * r);
        rows.push_back({1, r, r, false, 0x1E000, first, static_cast<std::int16_t>(first + 15)});
      }
      m.anim_characters.emplace_back(name);
      m.anim_tables.push_back(std::move(rows));
    }
  };
  return s;
}

void BM_LastFightStep(benchmark::State& state) {
  cr::Bench b(fight_setup("map7_s03", {"vexarch", "broodel"}));
  if (!b.failed().empty()) {
    state.SkipWithError(b.failed().c_str());
    return;
  }
  auto& w = b.world();
  w.save.items = {{160, 5, 0, 0}};  // a gun: neither gives in
  const std::size_t vexarch = b.spawn(22, game::chars::vexarch::FIGHT_BEGINS, {96000, 0, 40000, 0});
  w.last_fight = 1;
  const std::size_t broodel = b.spawn(36, game::chars::broodel::TURNING, {60000, 0, 40000, 0});
  b.step();
  const auto mid_burst = [&] {
    auto& v = w.chars.slots[vexarch];
    v.control_state = game::chars::vexarch::CASTING;
    v.state_step = 2;
    v.extras.as<game::chars::extras::Vexarch>().timer = 1 << 30;
    auto& d = w.chars.slots[broodel];
    d.control_state = game::chars::broodel::CASTING;
    d.state_step = 2;
    d.extras.as<game::chars::extras::Broodel>().timer = 1 << 30;
  };
  mid_burst();
  for (int i = 0; i < 30; ++i) b.step();  // the bolt list filled
  for (auto _ : state) {
    mid_burst();
    state.SetIterationTime(std::chrono::duration<double>(b.step()).count());
  }
  std::int64_t busy = 0;
  for (const auto& bolt : w.effects.bolts.list) busy += bolt.active != 0 ? 1 : 0;
  state.counters["bolts"] = static_cast<double>(busy);
  state.counters["frame_percent"] = frame_percent(static_cast<double>(state.iterations()), 1);
}
BENCHMARK(BM_LastFightStep)->UseManualTime();

void BM_HovrakStep(benchmark::State& state) {
  cr::Setup s = fight_setup("map3_s03", {"hovrak", "sanguel"});
  s.corve = {-470000, 8192, 452000, 2048};
  cr::Bench b(s);
  if (!b.failed().empty()) {
    state.SkipWithError(b.failed().c_str());
    return;
  }
  b.spawn(15, 4, {-468992, 0, 442368, 0});
  for (std::int32_t i = 0; i < 3; ++i) b.spawn(21, static_cast<std::uint8_t>(18 + i), {-470000 + 8192 * i, 0, 446000, 0});
  for (int i = 0; i < 30; ++i) b.step();
  for (auto _ : state) state.SetIterationTime(std::chrono::duration<double>(b.step()).count());
  std::int64_t about = 0;
  for (const auto& c : b.world().chars.slots) about += c.kind == 15 || c.kind == 21 ? 1 : 0;
  state.counters["creatures"] = static_cast<double>(about);
  state.counters["frame_percent"] = frame_percent(static_cast<double>(state.iterations()), 1);
}
BENCHMARK(BM_HovrakStep)->UseManualTime();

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
  const auto ring = [&](std::int32_t kind, std::uint8_t step, std::int32_t i, std::int32_t of, std::int32_t r) {
    b.spawn(kind, step, b.round_corve(i * 4096 / of, r));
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
  game::camera::follow::publish(w.view, {{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}}, {96000 >> 4, -6000 >> 4, 100000 >> 4}}, true);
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
// corners; the second run with layer 10 red but for its border. The making
// is spread over steps, a fixed share each, each look encoded as records
// in the step that ends it, as the loader takes it: the time is that of the
// heaviest step, "frame_percent" that step's share of the console's frame,
// "whole_percent" the whole making's and "steps" the steps it takes.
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
  std::size_t bytes = 0, steps = 0;
  double whole = 0;
  for (auto _ : state) {
    torn::Making making(s.inputs(), {{0, "pictures3d/made-0"}, {1, "pictures3d/made-1"}});
    std::chrono::steady_clock::duration heaviest{};
    std::size_t handed = 0;
    steps = 0;
    for (bool ended = false; !ended; ++steps) {
      const auto start = std::chrono::steady_clock::now();
      ended = making.step();
      for (; handed < making.looks.size() && making.looks[handed].done; ++handed) {
        const auto picture = engine::named::encode(making.looks[handed].picture);
        const auto mesh = engine::named::encode(making.looks[handed].mesh);
        bytes += (picture ? picture->size() : 0) + (mesh ? mesh->size() : 0);
      }
      const auto took = std::chrono::steady_clock::now() - start;
      heaviest = std::max(heaviest, took);
      whole += std::chrono::duration<double>(took).count();
    }
    if (!making.made()) {
      state.SkipWithError("the back was not made");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(heaviest).count());
  }
  benchmark::DoNotOptimize(bytes);
  state.counters["frame_percent"] = frame_percent(static_cast<double>(state.iterations()), 1);
  state.counters["whole_percent"] = whole / static_cast<double>(state.iterations()) / FRAME_SECONDS * 100;
  state.counters["steps"] = static_cast<double>(steps);
}
BENCHMARK(BM_VessaBacks)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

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

}  // namespace creatures_bench
