/*
 * Builds a playable World over a synthetic data folder and drives it from a new game into play.
 * The constructor writes the folder, reads it back, then makes the loads, the World and the StepIo
 * in that order, since each needs what came before. A failure on the way fills failed and leaves
 * the later pointers null, so step may be called only while the constructor has succeeded; enter
 * checks this itself.
 */
#include "testing/src/map_entry.hpp"

#include <vector>

#include "game/src/map.hpp"
#include "game/src/states.hpp"
#include "game/src/step.hpp"
#include "game/src/text.hpp"
#include "game/src/world.hpp"

namespace testing::map_entry {

Host::Host(std::string_view tag, data_folder::DataFolder folder)
    : root(tag),
      settings(engine::settings::Settings::open(root.path() / "settings.txt")),
      saves(engine::save_files::Saves::open(root.path())) {
  game::text::FontRecord font;
  // A blank atlas of four bytes a pixel, 64512 bytes in all.
  font.atlas = {252, 64, std::vector<std::uint8_t>(252 * 64 * 4, 255)};
  font.widths.assign(84, 10);
  (void)folder.add("font/font", font);
  if (auto s = folder.write(root.path() / "data"); !s) {
    failed = s.error();
    return;
  }
  auto read = game::data::GameData::read(root.path() / "data");
  if (!read) {
    failed = read.error();
    return;
  }
  data = std::make_shared<game::data::GameData>(std::move(*read));
  loads = std::make_unique<engine::loads::Loads>(root.path() / "data", 1);
  world = std::make_unique<game::world::World>(data);
  io = std::make_unique<game::StepIo>(game::StepIo{elapsed, *loads, canvas, textures, frame, settings, saves, nullptr});
  auto& w = *world;
  w.text.widths.assign(84, 10);
  w.text.loaded = true;
  w.text.texture = 1;
  w.pads.assign(1, game::input::PadState{});
}

// Defined here because deleting the World and the StepIo needs their full types, which the header
// only declares.
Host::~Host() = default;

std::chrono::nanoseconds Host::step(std::span<const game::input::PadReading> pads) {
  loads->settle();
  saves.settle();
  canvas.clear_step();
  ++elapsed;
  // The clock starts after the settling, so waiting for loads and saves is not counted in the
  // step's time.
  const auto start = std::chrono::steady_clock::now();
  game::step(*world, *io, pads);
  return std::chrono::steady_clock::now() - start;
}

bool Host::enter(std::int32_t difficulty, const std::function<void(game::world::World&)>& prepare) {
  if (!failed.empty()) return false;
  auto& w = *world;
  // Shifts -1, 0 and 1 to 0, 1 and 2.
  game::map::enter::new_save(w, difficulty + 1);
  if (prepare) prepare(w);
  game::map::enter::init_world(w, *io);
  w.entry_mode = game::map::enter::NEW_GAME;
  game::map::enter::take_over_map(w, 0);
  game::states::go_to(w, game::GameState::LoadScreen);
  const game::input::PadReading pad{};
  // The limit of 4000 steps ends the loop if play is never reached; the single pad reading stays
  // at its defaults throughout.
  for (int i = 0; i < 4000 && w.game_state != game::GameState::InGame; ++i) step(std::span(&pad, 1));
  if (w.game_state != game::GameState::InGame) failed = "the map was not entered";
  return failed.empty();
}

}  // namespace testing::map_entry
