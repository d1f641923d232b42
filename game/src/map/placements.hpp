#pragma once
// The still objects the places' code can show, listed without playing: each
// place's object hooks run in a throw-away World with the player standing at
// sample points over the map's cells, the story-flag questions of the place
// code answered by this thread's listener in every combination with at most
// three answers off a default, and each shown object matched to a model of
// the map kind's libraries. Runs on the grounding bake's thread, beside a
// game if one runs: nothing here touches a running World.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "game/src/map/chunks.hpp"
#include "game/src/maps/places.hpp"
#include "game/src/saves/record.hpp"

namespace game::data { struct GameData; }

namespace game::map::placements {

// One listed still object.
struct Placement {
  std::string model;     // its model name, as its place named it
  std::string mesh;      // "meshes/" + library name + "." + model index
  std::string kind_tag;  // the map kind's chunk-name prefix
  std::string place;
  // The Q12 rotation matrix row by row, then the position in world units >> 4.
  std::array<std::int32_t, 12> transform{};
  friend bool operator==(const Placement&, const Placement&) = default;
};

struct CutShort {
  std::string place;
  std::int32_t x = 0, z = 0;
  friend bool operator==(const CutShort&, const CutShort&) = default;
};

struct Listing {
  std::vector<Placement> placements;  // in order of discovery
  std::vector<std::pair<std::string, std::string>> unheld;  // (place, model) no library holds
  std::vector<CutShort> cut_short;  // sample points whose search hit the run limit
  std::vector<std::pair<std::string, std::uint64_t>> stopped;  // places whose code failed, with the failed runs
};

// Runs a pass may make at one sample point.
inline constexpr std::uint32_t RUN_LIMIT = 0x4000;
// Answers off the default a way may hold and still be extended.
inline constexpr std::size_t MOST_OFF = 3;

// Lists every place of the place table over the converted data folder, with
// the items' model library when there is one.
Listing list(std::shared_ptr<const data::GameData> data, const std::filesystem::path& data_folder,
             std::optional<chunks::Library> items);
// The same over a given place table.
Listing list(std::shared_ptr<const data::GameData> data, const std::filesystem::path& data_folder,
             std::optional<chunks::Library> items, std::span<const maps::places::PlaceEntry> places);

// The items' model library the game holds: the models record of disc file
// 197, named without its "models/" folder; nothing when the file table is
// shorter or the record cannot be read.
std::optional<chunks::Library> items_library(const data::GameData& data, const std::filesystem::path& data_folder);

}  // namespace game::map::placements

namespace game::map::placements::ways {

// One run's story-flag answers, shared between the listener and the search.
struct Walk {
  std::vector<bool> prescribed;  // the answers for the run's first new questions
  std::vector<bool> taken;       // the answers given to new questions, in order
  std::map<std::int32_t, bool> answered;  // every flag asked so far
};

// The listener of a run: a flag asked before gets its earlier answer; a new
// one the next prescribed answer, else `default_answer`.
saves::record::Listener listener(std::shared_ptr<Walk> walk, bool default_answer);

}  // namespace game::map::placements::ways
