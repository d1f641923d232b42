// One in-game step of a busy map over the synthetic data folder with its
// chunks: the first map entered by the new-game road, the pad holding
// forward and right so he walks a circle (the "player_moved" counter tells
// whether he walked), the camera run (the fixture's has no roads, so its
// eye keeps to the centre chunk's corner, where he starts), the light,
// the chunks chosen and drawn, and 20 characters about him, each stepped by a bench routine that moves it
// through the collision with `move_character` and loops a row of its
// model's animation; the characters are kept, let go never, and drawn when
// seen. The player and the characters share a synthetic model of 18 parts
// on an 18-bone animation, so both are posed ("drawn" counts the drawn
// records of the last step). ns per step;
// "frame_percent" is one step's share of the console's 33 ms frame.
// BM_QuietMapStep is the reference: the same map and player standing with
// no characters.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/src/controller.hpp"
#include "game/bench/frame_share.hpp"
#include "game/src/chars/routines.hpp"
#include "game/src/maps/places.hpp"
#include "game/src/maths.hpp"
#include "game/src/physics/movement.hpp"
#include "game/src/records/maps.hpp"
#include "game/src/world.hpp"
#include "testing/src/chunk_fixtures.hpp"
#include "testing/src/creatures.hpp"
#include "testing/src/data_folder.hpp"
#include "testing/src/map_entry.hpp"

namespace busy_map_bench {
namespace {

namespace df = testing::data_folder;
using game::bench::frame_percent;

constexpr std::int32_t KIND = 1;  // drawn with the player's model
constexpr std::size_t CHARACTERS = 20;
constexpr std::uint8_t BONES = 18;
constexpr std::size_t KEYFRAMES = 160;

// The player's rows over keyframes 10 to 22 (walking's): an even status is
// a lead-in played once that links to the odd one after it, which loops, as
// the player's standing and walking wait for odd statuses before moving on;
// the walks at the speed their status asks.
std::vector<game::records::maps::CharacterAnim> bench_rows() {
  std::vector<game::records::maps::CharacterAnim> rows;
  for (std::uint8_t s = 0; s < 76; ++s) {
    const bool walks = s == 5 || s == 7 || s == 9, lead_in = s % 2 == 0;
    const auto playback = lead_in ? game::anim::playback::ONCE : game::anim::playback::LOOP;
    rows.push_back({playback, s, static_cast<std::uint8_t>(lead_in ? s + 1 : s), walks, walks ? 0 : 0x1000, 10, 22});
  }
  return rows;
}

std::int32_t no_speed(void*) { return 0; }

// Each character walks its own circle through the collision and loops the
// first keyframes of its model's animation.
void circling(game::world::World& world, game::StepIo&, std::size_t j) {
  auto& c = world.chars.slots[j];
  c.heading = static_cast<std::int16_t>((c.heading + 24) & 4095);
  c.rotation[1] = c.heading;
  c.move_speed = 0x1800;
  game::physics::movement::move_character(world, j, 0, 0);
  auto* model = game::chars::models::model_of(world.chars.models, world.chars.slots[j].kind);
  if (model == nullptr || !model->anim) return;
  game::anim::playback::StatusRow row;
  row.duration = 0x1000;
  row.start_keyframe = 0;
  row.end_keyframe = 8;
  row.playback = game::anim::playback::LOOP;
  game::anim::playback::PoseSource source;
  source.anim = model->anim;
  game::anim::playback::play(world.chars.slots[j].anim, row, source, model->bones, world.clock.delta_time, nullptr,
                             no_speed);
}
constexpr game::chars::Routine ROUTINES[] = {circling};
constexpr game::maps::places::CharacterEntry CAST[] = {{KIND, 0}};
constexpr game::maps::places::PlaceEntry PLACES[] = {{.name = "map0_s00", .characters = CAST}};

struct Busy {
  std::unique_ptr<testing::map_entry::Host> host;
  game::input::PadReading pad{};
  std::string failed;

  explicit Busy(bool crowded) {
    df::DataFolder f;
    df::add_chunks(f);
    f.data.tables.status_rows = bench_rows();
    f.data.maps.maps[0].events.clear();
    f.data.maps.maps[0].spawns.clear();
    if (auto s = f.add("models/TIM-F0011", testing::creatures::figure_model(BONES)); !s) {
      failed = s.error();
      return;
    }
    if (auto s = f.add("anims/F0010", testing::creatures::figure_anim(BONES, KEYFRAMES)); !s) {
      failed = s.error();
      return;
    }
    host = std::make_unique<testing::map_entry::Host>("qm-busy-bench", std::move(f));
    if (!host->failed.empty()) {
      failed = host->failed;
      return;
    }
    auto& w = *host->world;
    w.places = PLACES;
    w.routines = ROUTINES;
    // Near the centre chunk's corner, where the fixture's camera, with no
    // roads to follow, keeps its eye: the cast about him is then seen and drawn.
    const auto corner = [](game::world::World& n) {
      n.save.corve.x = 1500 * 16;
      n.save.corve.z = 1500 * 16;
    };
    if (!host->enter(0, corner)) {
      failed = host->failed;
      return;
    }
    w.map.physics.flags = 0xFFF7;
    w.play_flags.set(game::flag_words::play::HOLD_SPAWNS);  // the spawner held back: the bench's characters only
    w.corve.health = 409600;
    if (!crowded) return;
    pad.buttons = engine::controller::UP | engine::controller::RIGHT;
    pad.connected = 1;
    const auto& sine = host->data->tables.sine;
    for (std::size_t i = 0; i < CHARACTERS; ++i) {
      auto& c = game::chars::spawn::fresh(w.chars, i);
      c.kind = KIND;
      c.used = 1;
      c.health = 4096;
      const std::int32_t angle = static_cast<std::int32_t>(i * 4096 / CHARACTERS);
      c.position = {w.corve.x + (game::maths::sin(sine, angle) >> 1) * 6, 0,
                    w.corve.z + (game::maths::cos(sine, angle) >> 1) * 6};
      c.heading = static_cast<std::int16_t>(angle);
      c.shape.values[0] = -1600;
      c.shape.values[2] = 1600;
      c.shape.values[4] = c.shape.values[5] = 300;
      c.shape.kind = 2;
    }
  }

  // One game step as the play driver runs it. Answers the step's own time.
  std::chrono::nanoseconds step() { return host->step(std::span(&pad, 1)); }
};

void run(benchmark::State& state, bool crowded) {
  Busy busy(crowded);
  if (!busy.failed.empty()) {
    state.SkipWithError(busy.failed.c_str());
    return;
  }
  const std::int32_t x0 = busy.host->world->corve.x, z0 = busy.host->world->corve.z;
  for (auto _ : state) state.SetIterationTime(std::chrono::duration<double>(busy.step()).count());
  const auto& w = *busy.host->world;
  std::size_t live = 0;
  for (const auto& c : w.chars.slots) live += c.kind != 0 ? 1 : 0;
  state.counters["characters"] = static_cast<double>(live);
  state.counters["drawn"] = static_cast<double>(w.chars.drawn.records.size());
  state.counters["player_moved"] = (w.corve.x != x0 || w.corve.z != z0) ? 1 : 0;
  state.counters["frame_percent"] = frame_percent(static_cast<double>(state.iterations()), 1);
}

void BM_BusyMapStep(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_BusyMapStep)->UseManualTime();

void BM_QuietMapStep(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_QuietMapStep)->UseManualTime();

}  // namespace

}  // namespace busy_map_bench
