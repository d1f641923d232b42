#pragma once
// Test support: a synthetic data folder, as a current conversion would
// leave it: "converted.txt", every record the game data is read from, and a
// few pictures. Tests start from `DataFolder{}`, change what they need and
// write it; later tests add their own records with `add`.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/src/assets.hpp"
#include "engine/core/src/named.hpp"
#include "engine/core/src/result.hpp"
#include "game/src/data.hpp"
#include "testing/src/temp_folder.hpp"

namespace testing::data_folder {

// A fresh empty folder under the system's temporary folder, removed with
// everything in it when the value goes.
using Temp = temp_folder::Folder;

// Disc files of the synthetic file table that later code asks for by number.
inline constexpr std::uint32_t WARNING = 1;
inline constexpr std::uint32_t TORVAN_LOGO = 9;
inline constexpr std::uint32_t BRYL_LOGO = 1799;
inline constexpr std::uint32_t TITLE = 1980;
inline constexpr std::uint32_t GLOBAL_MODELS = 197;
inline constexpr std::uint32_t NOTE = 1920;
inline constexpr std::uint32_t SAVE_SCREEN = 1939;
inline constexpr std::uint32_t FIRST_MAP = 1995;  // map m is disc file 1995 + m
inline constexpr std::uint32_t DEMO_START = 2004;
inline constexpr std::uint32_t DEMO_PLAY = 2005;
inline constexpr std::uint32_t FILE_ROWS = 2010;

// The maps of the synthetic map records, map m named MAP_NAMES[m].
inline constexpr std::string_view MAP_NAMES[] = {"map0_s00", "map0_s01", "map1_s00"};

// The least game data that is whole and consistent: a file table of
// FILE_ROWS rows, a real sine table, the tables' lists with a few entries,
// two map kinds and three maps, and the texts the screens ask for.
game::data::GameData game_data();

// A w x h picture of one colour, RGBA, one layer.
engine::assets::Picture picture(std::uint32_t width, std::uint32_t height, std::uint32_t rgba);

struct DataFolder {
  game::data::GameData data = game_data();
  // The stamp's text; a current conversion's by default.
  std::string stamp = "disc=734003200 1a2b3c4d\nconverter=81\n";
  // Pictures by record name ("pictures/..." for the 2D ones, "pictures3d/..."
  // for the texture arrays).
  std::map<std::string, engine::assets::Picture> pictures = default_pictures();
  // Further records by name, already encoded: by default the global model
  // library of disc file 197 and the demo's two records.
  std::map<std::string, std::vector<std::uint8_t>> records = default_records();

  // The pictures of the warning, the two logos, the note, the save screen
  // and the title (disc files 1, 9, 1799, 1920, 1939 and 1980) and the 3D
  // picture "pictures3d/blood_0".
  static std::map<std::string, engine::assets::Picture> default_pictures();
  static std::map<std::string, std::vector<std::uint8_t>> default_records();

  // Adds a record written with the folder (replacing one of that name).
  template <engine::named::Record T>
  engine::Status add(std::string name, T value) {
    auto bytes = engine::named::encode(value);
    if (!bytes) return std::move(bytes).take_error();
    records[std::move(name)] = std::move(*bytes);
    return {};
  }

  // Writes everything into `folder` (made when missing).
  engine::Status write(const std::filesystem::path& folder) const;
};

// Writes the game data as the records GameData::read reads.
// The base folder with what the game draws from the boot warning through
// the first logo: a font and the two pictures that logo asks for beside its own.
DataFolder stepping();

engine::Status write_game_data(const std::filesystem::path& folder, const game::data::GameData& data);

}  // namespace testing::data_folder
