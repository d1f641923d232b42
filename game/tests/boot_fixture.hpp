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

namespace game::testing {

namespace fs = std::filesystem;

inline fs::path fresh_folder(const std::string& what) {
  std::random_device rd;
  fs::path p = fs::temp_directory_path() / ("qm-" + what + "-" + std::to_string(rd()) + std::to_string(rd()));
  fs::create_directories(p);
  return p;
}

// Game data whose disc file table names pictures for the files the boot
// and logos ask for (1, 6, 8, 9, 1799).
inline std::shared_ptr<data::GameData> boot_data() {
  auto d = std::make_shared<data::GameData>();
  d->files.resize(1800);
  for (std::size_t n = 0; n < d->files.size(); ++n) d->files[n] = {"DISC", "F" + std::to_string(n), true};
  d->startup_sounds = {1, 2, 0};
  data::Controls preset{};
  preset[13] = 1;  // "option" bound to Select only
  preset[0] = 1u << 14;
  d->default_controls = {preset};
  return d;
}

inline void write_pictures(const fs::path& folder, const data::GameData& d) {
  engine::assets::Picture p;
  p.width = 1;
  p.height = 1;
  p.layers = 1;
  p.texels = {255, 255, 255, 255};
  for (std::size_t n : {1u, 6u, 8u, 9u, 1799u}) {
    auto s = engine::named::write_record(folder, d.record_name(n), p);
    EXPECT_TRUE(s.ok()) << s.error();
  }
  text::FontRecord font;
  font.atlas = {252, 64, std::vector<std::uint8_t>(252 * 64 * 4, 255)};
  font.widths.assign(84, 10);
  auto s = engine::named::write_record(folder, "font/font", font);
  EXPECT_TRUE(s.ok()) << s.error();
}

struct Host {
  fs::path root = fresh_folder("boot");
  std::shared_ptr<data::GameData> data = boot_data();
  engine::loads::Loads loads{root / "data", 1};
  engine::draw2d::Canvas canvas;
  engine::draw2d::Textures textures;
  engine::scene::Frame frame;
  engine::settings::Settings settings = engine::settings::Settings::open(root / "settings.txt");
  engine::save_files::Saves saves;
  std::uint32_t elapsed = 0;
  world::World world{data};
  StepIo io{elapsed, loads, canvas, textures, frame, settings, saves, nullptr};

  explicit Host(bool with_pictures = true) {
    fs::create_directories(root / "data");
    fs::create_directories(root / "saves");
    if (with_pictures) write_pictures(root / "data", *data);
    saves = engine::save_files::Saves::open(root / "saves");
  }
  ~Host() {
    std::error_code ec;
    fs::remove_all(root, ec);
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
