#pragma once
// Test support: one place of a prepared data folder entered from a save at
// its start, the way a loaded save enters it, and played for some hundreds
// of game frames under a scripted walk. What the game refused on the way is
// kept: the log lines that tell of a record not there or a number past its
// table, a stop of the game, and the creatures that came and were never
// stepped by their routine.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/src/saves/record.hpp"

namespace testing::road {

// Whether a log line tells of a refusal: a record asked for and not there,
// a number past the table it indexes, a picture or movie missing.
bool refusal(std::string_view line);

struct Visited {
  std::string place;
  bool entered = false;                  // play reached in the place
  std::optional<std::string> stopped;    // the game's stop
  std::vector<std::string> refusals;     // the log lines of `refusal`
  std::vector<std::int32_t> spawned;     // the kinds that came, once each
  std::vector<std::int32_t> unstepped;   // of those, the kinds never stepped
  std::int32_t walked = 0;               // how far the player went (world units, the larger axis)
  std::uint64_t frames = 0;              // game frames played in the place
};

// The save a place is entered from: at its map number, the player at the
// place's entry point facing along z.
game::saves::record::Save start_of(std::size_t map);

// Enters map `map` from `save` over the data folder and plays `frames`
// game frames, the pad walking forward, turning and walking on.
Visited visit(const std::filesystem::path& data, std::size_t map, const game::saves::record::Save& save,
              std::uint64_t frames);

// The place's entry point (world units) where the road's places are entered.
inline constexpr std::int32_t ENTRY_X = 4096, ENTRY_Z = 2048;

}  // namespace testing::road
