#include "testing/src/road/visit.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <memory>

#include "engine/core/src/controller.hpp"
#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/loads.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/save_files.hpp"
#include "engine/core/src/scene.hpp"
#include "engine/core/src/settings.hpp"
#include "game/src/data.hpp"
#include "game/src/input.hpp"
#include "game/src/map.hpp"
#include "game/src/states.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"
#include "testing/src/temp_folder.hpp"

namespace testing::road {
namespace {

namespace fs = std::filesystem;

// The words of the log lines that tell of a refusal.
constexpr std::string_view REFUSALS[] = {
    "no record",              // a record a kind, a map or the player asked for
    "done with nothing",      // a load whose record is not in the folder or does not read
    "past the",               // a number past the game's table
    "not read",               // a record the renderer or a reader could not read
    "not in the map's table", // a special animation the place does not have
    "has no movie",           "no picture",     "has no magazine", "has no sort key",
    "not in the maps' record", "no active chunk count", "does not exist",
};

// The walk: forward, a turn to the right while walking, forward again, a
// turn back, over and over, every 480 frames.
engine::controller::Buttons pad_at(std::uint64_t frame) {
  using namespace engine::controller;
  const std::uint64_t t = frame % 480;
  if (t < 150) return UP;
  if (t < 210) return UP | RIGHT;
  if (t < 330) return UP;
  if (t < 360) return 0;
  if (t < 420) return UP | LEFT;
  return DOWN;
}

// A slot's state as its routine changes it.
using State = std::array<std::int32_t, 8>;
struct Seen {
  std::int32_t kind = 0;
  State state{};
  bool stepped = false;
};

State state_of(const game::chars::Character& c) {
  return {c.control_state, c.state_step, c.anim.time, c.anim.status, c.position[0], c.position[2], c.health,
          c.rotation[1]};
}

}  // namespace

bool refusal(std::string_view line) {
  return std::any_of(std::begin(REFUSALS), std::end(REFUSALS),
                     [&](std::string_view word) { return line.find(word) != std::string_view::npos; });
}

game::saves::record::Save start_of(std::size_t map) {
  game::saves::record::Save s;
  for (auto& slot : s.items) slot = game::saves::record::ItemSlot{255, 0, 0, 0};
  s.enemy_states.fill(~0u);
  s.map = static_cast<std::int32_t>(map);
  s.location = static_cast<std::int8_t>(map);
  s.corve = {ENTRY_X, ENTRY_Z, 0};
  s.paper_map = 1;
  s.slots_used = 8;
  s.health = 409600;
  return s;
}

Visited visit(const fs::path& data, std::size_t map, const game::saves::record::Save& save, std::uint64_t frames) {
  Visited out;
  engine::log::Capture capture;
  temp_folder::Folder root("qm-road-visit");
  auto read = game::data::GameData::read(data);
  if (!read) {
    out.stopped = read.error();
    return out;
  }
  auto shared = std::make_shared<game::data::GameData>(std::move(*read));
  out.place = shared->map_name(static_cast<std::int32_t>(map));
  engine::loads::Loads loads{data, 1};
  engine::draw2d::Canvas canvas;
  engine::draw2d::Textures textures;
  engine::scene::Frame frame;
  engine::settings::Settings settings = engine::settings::Settings::open(root / "settings.txt");
  fs::create_directories(root / "saves");
  engine::save_files::Saves saves = engine::save_files::Saves::open(root / "saves");
  std::uint32_t elapsed = 0;
  auto world = std::make_unique<game::world::World>(shared);
  game::world::World& w = *world;
  game::StepIo io{elapsed, loads, canvas, textures, frame, settings, saves, nullptr};
  w.options.music_volume = w.options.effects_volume = 128;
  w.pads.assign(1, game::input::PadState{});
  auto step = [&](engine::controller::Buttons buttons) {
    loads.settle();
    saves.settle();
    canvas.clear_step();
    ++elapsed;
    const game::input::PadReading pad{.buttons = buttons, .connected = 1};
    game::step(w, io, std::span(&pad, 1));
  };

  // As a loaded save continues: the world made ready, the save's map taken
  // over and read, then the load screen.
  w.save = save;
  game::map::enter::init_world(w, io);
  w.entry_mode = game::map::enter::CONTINUE;
  game::map::enter::take_over_map(w, save.map);
  game::map::enter::start_map_read(w, io, save.map);
  game::states::go_to(w, game::GameState::LoadScreen);
  for (int i = 0; i < 4000 && w.game_state != game::GameState::InGame && !w.stopped; ++i) step(0);
  out.entered = w.game_state == game::GameState::InGame;

  std::map<std::int32_t, Seen> seen;  // by slot id
  std::int32_t least_x = w.corve.x, most_x = w.corve.x, least_z = w.corve.z, most_z = w.corve.z;
  for (std::uint64_t f = 0; out.entered && f < frames && !w.stopped; ++f) {
    step(pad_at(f));
    ++out.frames;
    for (const auto& c : w.chars.slots) {
      // Kinds 0 and 44 are no characters: the update passes over them.
      if (c.used != 1 || c.kind == 0 || c.kind == 44) continue;
      auto [it, fresh] = seen.try_emplace(c.id, Seen{c.kind, state_of(c), false});
      if (!fresh && it->second.state != state_of(c)) it->second.stepped = true;
    }
    least_x = std::min(least_x, w.corve.x), most_x = std::max(most_x, w.corve.x);
    least_z = std::min(least_z, w.corve.z), most_z = std::max(most_z, w.corve.z);
  }
  out.walked = std::max(most_x - least_x, most_z - least_z);
  out.stopped = w.stopped;
  for (const auto& [id, s] : seen) {
    if (std::find(out.spawned.begin(), out.spawned.end(), s.kind) == out.spawned.end()) out.spawned.push_back(s.kind);
  }
  for (const auto& [id, s] : seen) {
    const bool some_stepped = std::any_of(seen.begin(), seen.end(), [&](const auto& other) {
      return other.second.kind == s.kind && other.second.stepped;
    });
    if (!some_stepped && std::find(out.unstepped.begin(), out.unstepped.end(), s.kind) == out.unstepped.end())
      out.unstepped.push_back(s.kind);
  }
  for (const std::string& line : capture.lines()) {
    if (refusal(line)) out.refusals.push_back(line);
  }
  return out;
}

}  // namespace testing::road
