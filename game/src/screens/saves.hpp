#pragma once
// The save and load screen: one screen for saving the game (SaveScreen),
// picking a save to load (LoadSavegameScreen) and the automatic continue
// (AutoLoadSavegame, driven by the game loop with the same functions). Save
// files are listed, read and written by the engine's save-files service.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/src/save_files.hpp"
#include "game/src/saves/screen.hpp"
#include "game/src/states.hpp"

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::screens::saves {

// Screen steps (step word 0) and browsing sub-steps (step word 1).
enum Step : std::int32_t { START = 0, BROWSING = 1, LOAD = 2, WRITING = 3, LOADING = 4, CONTINUING = 5 };
enum SubStep : std::int32_t { CHOOSING = 0, PROMPT = 1, LEAVING = 2 };

inline constexpr std::int32_t VISIBLE_ROWS = 6;
inline constexpr std::uint8_t FLASH_DRAWINGS = 40;
inline constexpr std::int32_t MESSAGE_STEPS = 30;
inline constexpr std::int32_t LOADED_MESSAGE_STEPS = 300;
inline constexpr std::int8_t NOT_COUNTED_LOCATION = 24;  // saving here leaves `saves_made`

// A row of the list: the new-save row, or a listed save by its index.
struct Row {
  bool new_save = false;
  std::size_t index = 0;
  bool operator==(const Row&) const = default;
};

// The last save handed to the worker, to check against the next listing.
struct LastWrite {
  std::vector<std::uint8_t> bytes;
  std::uint32_t number = 0;
  bool operator==(const LastWrite&) const = default;
};

// The screen's state in the World (the highlighted save's listing index,
// the listing seen and the choice-kept mark are the World's save choice).
struct Screen {
  bool new_row = false;  // the new-save row is highlighted
  bool yes = false;  // the overwrite prompt's choice
  game::saves::screen::Task task = game::saves::screen::Task::None;
  game::saves::screen::Outcome outcome = game::saves::screen::Outcome::Working;
  std::int32_t message_time = 0;
  bool write_failed = false;
  bool load_failed = false;
  bool just_written = false;
  bool saving = false;  // opened as SaveScreen
  GameState opened_from = GameState::Init;
  std::size_t top = 0;  // the first of the visible rows
  std::optional<LastWrite> last_write;
  std::uint8_t flash = 0;  // 1 … 40 while the row just written flashes
  std::int32_t step_seen = 0;
  bool operator==(const Screen&) const = default;
};

// The rows of the list: in SaveScreen the new-save row first; then every
// listed save, highest number first (equal numbers keep their order).
std::vector<Row> rows(GameState state, const engine::save_files::Saves& listing);

// The row the highlight stands on: the new-save row, or the chosen save's
// row; else the first save's row; else the first row.
std::size_t highlighted_row(const world::World& world, const std::vector<Row>& rows);

// The screen's opening step.
void start(world::World& world, StepIo& io);
// One step of the save or load screen.
void update(world::World& world, StepIo& io);
// Reads the highlighted save into the current save.
void load_game(world::World& world, StepIo& io);
// Enters the game from the current save.
void continue_game(world::World& world, StepIo& io);

}  // namespace game::screens::saves
