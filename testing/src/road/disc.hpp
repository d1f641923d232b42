#pragma once
// Test support: the synthetic game disc, in the console's own formats as
// the conversion reads them. It holds every file the twenty conversion
// steps read and the content the game asks for as it is played: the game's
// tables at their true lengths, each place's map file with its rooms,
// events and spawns, the casts' models, skeletons and animations, cutscene
// tracks, sounds, voice lines, pictures, paper maps and the credits. The
// release facts are the disc's own, given the way the tests give them; the
// program's own facts still refuse it. One generator serves the road test,
// the whole-conversion test and the whole-disc benchmark (which fills rows
// to a real disc's volume).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "convert/src/disc.hpp"
#include "convert/tests/disc_maker.hpp"
#include "game/src/data.hpp"

namespace testing::road {

// Rows of the file table the road's game data names: the player's
// animation, model library and picture, and a second character's model
// library.
inline constexpr std::uint32_t HERO_ANIM = 10, HERO_MODELS = 11, HERO_PICTURE = 12, LAMP_MODELS = 13;

// Where the game's tables start in the main program: past its file table
// and the voice streams' table.
inline constexpr std::size_t TABLES_AT = 1u << 17;

// A voice line of the body program's table.
struct Line {
  std::uint8_t slot = 0;
  std::uint32_t sector = 0;
  std::uint8_t channel = 0;
  std::uint32_t length = 0;
  std::uint8_t file = 0;
};

struct Options {
  // May give rows more bytes (a benchmark's disc of a real disc's size),
  // whose voice file `lines` then read; row 0 is the body program.
  std::function<void(std::uint32_t row, convert::maker::DiscFile&)> fill;
  std::optional<std::vector<Line>> lines;
};

struct Disc {
  // What its conversion gives the game: its tables over its file table.
  game::data::GameData d;
  convert::maker::Made made;
  // Opened with its own release facts; empty, with `refusal`, when it would not open.
  std::optional<convert::Disc> disc;
  std::string refusal;
};

// Makes the disc image in `folder` ("disc.cue" and "disc.bin").
Disc make(const std::filesystem::path& folder, const Options& options = {});

}  // namespace testing::road
