#pragma once
// The results page after an ending: the finished game scored from the
// save's statistics and shown on one page, the question whether to save, and
// the save made ready for the next, harder game.

#include <array>
#include <cstdint>
#include <cstddef>

#include "engine/core/src/draw2d.hpp"

namespace game::world { struct World; }
namespace game::saves::record { struct Save; }
namespace game { struct StepIo; }

namespace game::screens::results {

// The scored lines, each shown in colour 0 when it earned its best score.
enum Line : std::size_t { ENDING, SAVES, CONTINUES, TIME, ITEMS, GAMES, SPECIAL, SHOOTING, KILLS, LINES };

// The finished game's scores, kept from the scoring step on.
struct Record {
  std::int32_t close = 0, middle = 0, far = 0, missed = 0;  // shares of the shots, in per cent
  std::int32_t saves = 0;
  std::int32_t hours = 0, minutes = 0, seconds = 0;
  std::int32_t walk_km = 0, walk_m = 0, run_km = 0, run_m = 0;
  std::int32_t items = 0, special_items = 0;
  std::int32_t shot_kills = 0, fight_kills = 0;
  std::int32_t difficulty = 0, continues = 0, games = 1, endings = 0, ending_reached = 0, location = 0;
  std::int32_t score = 0;  // before the clamp
  std::int32_t rank = 0;   // 0 … 100
  std::int32_t flags = 0;
  bool flag_61 = false, flag_183 = false;
  bool shots_fired = false;
  std::array<std::uint8_t, LINES> colours{};  // 0 best, 7 otherwise
  std::int32_t choice = 0;  // the save question: 0 save, 1 do not
  std::int32_t frame = 0;   // the page's animation counter
  friend bool operator==(const Record&, const Record&) = default;
};

// Scores a finished game. `extras` are the options' unlocked extras;
// `carries_163` whether item 163 is in the inventory.
Record score(const game::saves::record::Save& save, std::uint8_t extras, bool carries_163);
// Makes the save ready for the next game, one step harder.
void next_game(world::World& world, const Record& record);
// The results steps 21 to 25 of the inventory screen.
void update(world::World& world, StepIo& io);

// Label `label` at (x − 160, y − 112) (y −1 keeps the cursor's), at most
// `limit` glyphs, layer 6; a label past the list draws nothing, with a line.
void write(world::World& world, engine::draw2d::Canvas& canvas, std::int32_t x, std::int32_t y, std::size_t label,
           std::size_t limit);
// A label at the cursor, at most 5 glyphs.
void more(world::World& world, engine::draw2d::Canvas& canvas, std::size_t label);
// A distance row: its label, the kilometres ending at x 79, then the metres
// as three digits.
void distance_line(world::World& world, engine::draw2d::Canvas& canvas, std::int32_t y, std::size_t label,
                   std::int32_t km, std::int32_t m);

}  // namespace game::screens::results
