#pragma once
// Writing the game's own changes of host settings back into the settings
// file: the full-screen flag, the game's options and the display keys the
// game edits. A difference goes out after lasting 20 steps, or at once when
// the player leaves the screens that edit it, through the settings' writer.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/src/black_level.hpp"
#include "engine/core/src/hdr.hpp"
#include "engine/core/src/picture.hpp"
#include "engine/core/src/settings.hpp"
#include "game/src/options.hpp"
#include "game/src/screens/logos.hpp"
#include "game/src/states.hpp"

namespace quellmoor_vantorel::play::write_back {

using Pairs = std::vector<std::pair<std::string, std::string>>;

inline constexpr std::uint32_t DEBOUNCE = 20;

// The write-back's state and the host values the game edits.
struct State {
  bool enabled = false;                     // set by the game window only
  bool full_screen = false;                 // the game's wish
  std::optional<std::uint32_t> frame_rate;  // none: native
  std::uint8_t readout = 0;                 // 0 off, 1 simple, 2 full
  bool readout_left = false;
  std::uint32_t full_screen_counter = 0;
  std::uint32_t options_counter = 0;
  bool phase = false;
  std::optional<game::Options> last_written;
  // The display settings in force, which the Options screen edits, and the
  // shipped ones that its "Default" restores.
  engine::black_level::BlackLevel black_level;
  engine::hdr::Hdr hdr;
  engine::picture::Picture picture;
  engine::black_level::BlackLevel shipped_black_level;
  engine::hdr::Hdr shipped_hdr;
  // The file's display keys as last read, and the text they were read from,
  // so a bad value in the file is reported once, not at every step.
  std::string display_read_from;
  Pairs file_black_level;
  Pairs file_hdr;
  Pairs file_picture;
};

// The "game.touch_pad" value, as the options' key writer forms it.
using game::screens::logos::touch_pad_names;

// The changes that bring the file's display keys to the values in force:
// pairs to set and keys to remove (black-level keys the values in force do
// not produce).
struct DisplayChanges {
  Pairs sets;
  std::vector<std::string> removals;
};
DisplayChanges display_changes(State& state, const engine::settings::Settings& settings);

// One step of the write-back. `options_changed` is the World's flag the game
// raises when it changed its options outside the Options screen; the step
// takes and clears it, and a raised flag writes the options at once.
void step(State& state, const game::Options& options, bool& options_changed, game::GameState now,
          game::GameState previous, bool demo_plays, engine::settings::Settings& settings);

}  // namespace quellmoor_vantorel::play::write_back
