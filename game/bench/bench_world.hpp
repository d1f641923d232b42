#pragma once
// A World over the synthetic game data with the engine links a game step
// takes, for the benchmarks that run a piece of the step on their own.

#include <cstdint>
#include <memory>

#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/loads.hpp"
#include "engine/core/src/save_files.hpp"
#include "engine/core/src/scene.hpp"
#include "engine/core/src/settings.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"
#include "testing/src/data_folder.hpp"

namespace game::bench {

struct BenchWorld {
  std::shared_ptr<game::data::GameData> data =
      std::make_shared<game::data::GameData>(testing::data_folder::game_data());
  game::world::World world{data};
  std::uint32_t elapsed = 0;
  engine::loads::Loads loads{"/nonexistent", 0};
  engine::draw2d::Canvas canvas;
  engine::draw2d::Textures textures;
  engine::scene::Frame frame;
  engine::settings::Settings settings;
  engine::save_files::Saves saves;
  game::StepIo io{elapsed, loads, canvas, textures, frame, settings, saves, nullptr};
};

}  // namespace game::bench
