#pragma once
// Test support: the host services a World's game step borrows, over a
// synthetic data folder written for it, and the new-game road into the
// folder's first map, stepped as the play driver steps it until play.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/loads.hpp"
#include "engine/core/src/save_files.hpp"
#include "engine/core/src/scene.hpp"
#include "engine/core/src/settings.hpp"
#include "game/src/input.hpp"
#include "testing/src/data_folder.hpp"

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace testing::map_entry {

struct Host {
  // Writes `folder` with the game's font into a fresh temporary folder named
  // after `tag`, reads its game data and makes the World over it, its text
  // as if the font had come and one pad.
  Host(std::string_view tag, data_folder::DataFolder folder);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // One game step as the play driver runs it: the loads and saves settled,
  // then the step with one frame elapsed. Answers the step's own time.
  std::chrono::nanoseconds step(std::span<const game::input::PadReading> pads);
  // A new game on `difficulty` (-1 easy, 0 normal, 1 hard) entered into
  // map 0 by the new-game road through the load screen, stepped until play;
  // `prepare` changes the new save before the road starts. False, with
  // `failed` saying so, when play is not reached.
  bool enter(std::int32_t difficulty, const std::function<void(game::world::World&)>& prepare = {});

  data_folder::Temp root;
  std::shared_ptr<game::data::GameData> data;
  std::unique_ptr<engine::loads::Loads> loads;
  engine::draw2d::Canvas canvas;
  engine::draw2d::Textures textures;
  engine::scene::Frame frame;
  engine::settings::Settings settings;
  engine::save_files::Saves saves;
  std::uint32_t elapsed = 0;
  std::unique_ptr<game::world::World> world;
  std::unique_ptr<game::StepIo> io;
  std::string failed;  // empty while all is well
};

}  // namespace testing::map_entry
