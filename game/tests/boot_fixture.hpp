#pragma once
// A World over a small synthetic data folder, with every host service a step
// needs, stepped the way the play driver steps it: the loads and saves
// settled, then one game step with one frame elapsed.

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/src/assets.hpp"
#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/loads.hpp"
#include "engine/core/src/named.hpp"
#include "engine/core/src/save_files.hpp"
#include "engine/core/src/scene.hpp"
#include "engine/core/src/settings.hpp"
#include "game/src/data.hpp"
#include "game/src/input.hpp"
#include "game/src/step.hpp"
#include "game/src/text.hpp"
#include "game/src/world.hpp"
#include "testing/src/data_folder.hpp"
#include "testing/src/temp_folder.hpp"

namespace game::testing {

namespace fs = std::filesystem;

// The synthetic game data of the test-support data folder.
inline std::shared_ptr<data::GameData> boot_data() {
  return std::make_shared<data::GameData>(::testing::data_folder::game_data());
}

// The synthetic data folder, with the game's font beside it.
inline void write_folder(const fs::path& folder, bool with_pictures) {
  ::testing::data_folder::DataFolder f;
  if (!with_pictures) f.pictures.clear();
  text::FontRecord font;
  font.atlas = {252, 64, std::vector<std::uint8_t>(252 * 64 * 4, 255)};
  font.widths.assign(84, 10);
  EXPECT_TRUE(f.add("font/font", font).ok());
  auto s = f.write(folder);
  EXPECT_TRUE(s.ok()) << s.error();
}

inline std::shared_ptr<data::GameData> read_data(const fs::path& folder, bool with_pictures) {
  write_folder(folder, with_pictures);
  auto d = data::GameData::read(folder);
  EXPECT_TRUE(d.ok()) << d.error();
  return std::make_shared<data::GameData>(d.ok() ? std::move(*d) : data::GameData{});
}

struct Host {
  bool pictures;
  ::testing::temp_folder::Folder root{"qm-boot"};
  std::shared_ptr<data::GameData> data = read_data(root / "data", pictures);
  engine::loads::Loads loads{root / "data", 1};
  engine::draw2d::Canvas canvas;
  engine::draw2d::Textures textures;
  engine::scene::Frame frame;
  engine::settings::Settings settings = engine::settings::Settings::open(root / "settings.txt");
  engine::save_files::Saves saves;
  std::uint32_t elapsed = 0;
  world::World world{data};
  StepIo io{elapsed, loads, canvas, textures, frame, settings, saves, nullptr};

  explicit Host(bool with_pictures = true) : pictures(with_pictures) {
    fs::create_directories(root / "saves");
    saves = engine::save_files::Saves::open(root / "saves");
  }
  // One game step as the play driver runs it.
  bool step(std::span<const input::PadReading> pads = {}) {
    loads.settle();
    saves.settle();
    canvas.clear_step();
    ++elapsed;
    return game::step(world, io, pads);
  }
};

}  // namespace game::testing
