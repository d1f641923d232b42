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
#include <fmt/format.h>

#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/src/controller.hpp"
#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/loads.hpp"
#include "engine/core/src/save_files.hpp"
#include "engine/core/src/scene.hpp"
#include "engine/core/src/settings.hpp"
#include "game/bench/frame_share.hpp"
#include "game/src/chars/routines.hpp"
#include "game/src/map.hpp"
#include "game/src/maps/places.hpp"
#include "game/src/maths.hpp"
#include "game/src/physics/movement.hpp"
#include "game/src/records/anims.hpp"
#include "game/src/records/maps.hpp"
#include "game/src/records/models.hpp"
#include "game/src/states.hpp"
#include "game/src/step.hpp"
#include "game/src/text.hpp"
#include "game/src/world.hpp"
#include "testing/src/chunk_fixtures.hpp"
#include "testing/src/data_folder.hpp"

namespace {

namespace df = testing::data_folder;
using game::bench::frame_percent;

constexpr std::int32_t KIND = 1;  // drawn with the player's model
constexpr std::size_t CHARACTERS = 20;
constexpr std::uint8_t BONES = 18;
constexpr std::size_t KEYFRAMES = 160;

// The player's model (the kind table's disc files 10 and 11): a part on
// each of 18 bones hung one from the other, each a small box, and an
// animation that turns every bone a little more each keyframe.
game::records::models::Models bench_model() {
  game::records::models::Models m;
  for (std::uint8_t b = 0; b < BONES; ++b) {
    game::records::models::Model part;
    part.name = fmt::format("{:02}PART", b);
    part.drawing = "shaded";
    auto& mesh = part.meshes.emplace_back();
    for (std::int16_t k = 0; k < 8; ++k) {
      mesh.corners.push_back({static_cast<std::int16_t>((k & 1) ? 40 : -40), static_cast<std::int16_t>((k & 2) ? 0 : -120),
                              static_cast<std::int16_t>((k & 4) ? 40 : -40)});
    }
    for (std::uint32_t f = 0; f < 6; ++f) {
      game::records::models::Primitive p;
      p.corners = {f % 8, (f + 1) % 8, (f + 2) % 8, (f + 3) % 8};
      mesh.primitives.push_back(p);
    }
    m.draw_order.push_back(b);
    m.models.push_back(std::move(part));
  }
  return m;
}

game::records::anims::Anim bench_anim() {
  game::records::anims::Anim a;
  a.bone_count = BONES;
  a.translated_bones = 1;
  a.rotated_bones = BONES;
  a.active_bones = 0x3FFFF;
  for (std::uint8_t b = 0; b < BONES; ++b) {
    game::records::anims::Bone bone;
    bone.parent = static_cast<std::int8_t>(b - 1);
    bone.rotation = static_cast<std::int8_t>(b);
    bone.translation = static_cast<std::int8_t>(b == 0 ? 0 : -1);
    bone.initial_translation = {0, static_cast<std::int8_t>(b == 0 ? 0 : -30), 0};
    a.bones.push_back(bone);
  }
  for (std::size_t k = 0; k < KEYFRAMES; ++k) {
    game::records::anims::Keyframe f;
    f.translations = {0, static_cast<std::uint8_t>(k % 8), 0};
    for (std::uint8_t b = 0; b < BONES; ++b) {
      // A turn about y of a few degrees that grows with the keyframe, as 1/64ths.
      const auto c = static_cast<std::uint8_t>(63 - (k + b) % 4), s = static_cast<std::uint8_t>((k + b) % 8);
      const std::uint8_t turn[9] = {c, 0, s, 0, 64 - 1, 0, static_cast<std::uint8_t>(-s), 0, c};
      f.rotations.insert(f.rotations.end(), turn, turn + 9);
    }
    a.keyframes.push_back(std::move(f));
  }
  return a;
}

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
  df::Temp root{"qm-busy-bench"};
  std::shared_ptr<game::data::GameData> data;
  std::unique_ptr<engine::loads::Loads> loads;
  engine::draw2d::Canvas canvas;
  engine::draw2d::Textures textures;
  engine::scene::Frame frame;
  engine::settings::Settings settings = engine::settings::Settings::open(root.path() / "settings.txt");
  engine::save_files::Saves saves = engine::save_files::Saves::open(root.path());
  std::uint32_t elapsed = 0;
  std::unique_ptr<game::world::World> world;
  std::unique_ptr<game::StepIo> io;
  game::input::PadReading pad{};
  std::string failed;

  explicit Busy(bool crowded) {
    df::DataFolder f;
    game::text::FontRecord font;
    font.atlas = {252, 64, std::vector<std::uint8_t>(252 * 64 * 4, 255)};
    font.widths.assign(84, 10);
    (void)f.add("font/font", font);
    df::add_chunks(f);
    f.data.tables.status_rows = bench_rows();
    if (auto s = f.add("models/TIM-F0011", bench_model()); !s) {
      failed = s.error();
      return;
    }
    if (auto s = f.add("anims/F0010", bench_anim()); !s) {
      failed = s.error();
      return;
    }
    if (auto s = f.write(root.path() / "data"); !s) {
      failed = s.error();
      return;
    }
    auto read = game::data::GameData::read(root.path() / "data");
    if (!read) {
      failed = read.error();
      return;
    }
    data = std::make_shared<game::data::GameData>(std::move(*read));
    data->maps.maps[0].events.clear();
    data->maps.maps[0].spawns.clear();
    loads = std::make_unique<engine::loads::Loads>(root.path() / "data", 1);
    world = std::make_unique<game::world::World>(data);
    io = std::make_unique<game::StepIo>(
        game::StepIo{elapsed, *loads, canvas, textures, frame, settings, saves, nullptr});
    auto& w = *world;
    w.places = PLACES;
    w.routines = ROUTINES;
    w.text.widths.assign(84, 10);
    w.text.loaded = true;
    w.text.texture = 1;
    w.pads.assign(1, game::input::PadState{});
    game::map::enter::new_save(w, 1);
    // Near the centre chunk's corner, where the fixture's camera, with no
    // roads to follow, keeps its eye: the cast about him is then seen and drawn.
    w.save.corve.x = 1500 * 16;
    w.save.corve.z = 1500 * 16;
    // The new-game road into the first map, stepped until play.
    game::map::enter::init_world(w, *io);
    w.entry_mode = game::map::enter::NEW_GAME;
    game::map::enter::take_over_map(w, 0);
    game::states::go_to(w, game::GameState::LoadScreen);
    for (int i = 0; i < 4000 && w.game_state != game::GameState::InGame; ++i) step();
    if (w.game_state != game::GameState::InGame) {
      failed = "the map was not entered";
      return;
    }
    w.map.physics.flags = 0xFFF7;
    w.flags[0] |= 1u << 4;  // the spawner held back: the bench's characters only
    w.corve.health = 409600;
    if (!crowded) return;
    pad.buttons = engine::controller::UP | engine::controller::RIGHT;
    pad.connected = 1;
    for (std::size_t i = 0; i < CHARACTERS; ++i) {
      auto& c = game::chars::spawn::fresh(w.chars, i);
      c.kind = KIND;
      c.used = 1;
      c.health = 4096;
      const std::int32_t angle = static_cast<std::int32_t>(i * 4096 / CHARACTERS);
      c.position = {w.corve.x + (game::maths::sin(data->tables.sine, angle) >> 1) * 6, 0,
                    w.corve.z + (game::maths::cos(data->tables.sine, angle) >> 1) * 6};
      c.heading = static_cast<std::int16_t>(angle);
      c.shape.values[0] = -1600;
      c.shape.values[2] = 1600;
      c.shape.values[4] = c.shape.values[5] = 300;
      c.shape.kind = 2;
    }
  }

  // One game step as the play driver runs it: the loads and saves settled,
  // then a step with one frame elapsed. Answers the step's own time.
  std::chrono::nanoseconds step() {
    loads->settle();
    saves.settle();
    canvas.clear_step();
    ++elapsed;
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(game::step(*world, *io, std::span(&pad, 1)));
    return std::chrono::steady_clock::now() - start;
  }
};

void run(benchmark::State& state, bool crowded) {
  Busy busy(crowded);
  if (!busy.failed.empty()) {
    state.SkipWithError(busy.failed.c_str());
    return;
  }
  const std::int32_t x0 = busy.world->corve.x, z0 = busy.world->corve.z;
  for (auto _ : state) state.SetIterationTime(std::chrono::duration<double>(busy.step()).count());
  const auto& w = *busy.world;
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
