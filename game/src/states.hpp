#pragma once
// The two nested state machines of the game: the top-level state and, inside
// play, the in-game state. Both are single bytes in the World; screens,
// places and events that end a state write the next one through
// `game::states::go_to`. The soft reset and the warm boot live here too.

#include <cstdint>
#include <string_view>

#include <fmt/format.h>

namespace game {

namespace world { struct World; }
struct StepIo;

// The top-level state, 22 values.
enum class GameState : std::uint8_t {
  Init = 0,
  TorvanLogo = 1,
  BrylLogo = 2,
  MovieIntroFadeIn = 3,
  AutoLoadSavegame = 4,
  MovieIntroAlternate = 5,
  MovieIntro = 6,
  MainMenu = 7,
  LoadSavegameScreen = 8,
  MovieOpening = 9,
  LoadScreen = 10,
  InGame = 11,
  MapEvent = 12,
  ExitMovie = 13,
  InventoryScreen = 14,
  PaperMapScreen = 15,
  SaveScreen = 16,
  DebugMoviePlayer = 17,
  Options = 18,
  LoadStatusScreen = 19,
  LoadMapScreen = 20,
  Credits = 21,
};

// The in-game state inside `InGame`, 15 values.
enum class PlayState : std::uint8_t {
  Gameplay = 0,
  OptionsMenu = 1,
  StatusMenu = 2,
  MapScreen = 3,
  Movie = 4,
  LoadArea = 5,
  LoadAreaNext = 6,
  ReadMessage = 7,
  SaveMenuOpen = 8,
  SaveMenu = 9,
  EventCall = 10,
  EventSetFlag = 11,
  EventPlaySound = 12,
  GameOver = 13,
  Paused = 14,
};

// The variant's name ("MainMenu"); a byte past the last value gives its
// number ("GameState(23)").
std::string name(GameState state);
std::string name(PlayState state);

}  // namespace game

template <>
struct fmt::formatter<game::GameState> : fmt::formatter<std::string_view> {
  auto format(game::GameState s, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(game::name(s), ctx);
  }
};
template <>
struct fmt::formatter<game::PlayState> : fmt::formatter<std::string_view> {
  auto format(game::PlayState s, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(game::name(s), ctx);
  }
};

namespace game::states {

// The transition to `to`: `previous` becomes the state left, the play state
// `Gameplay`, all eleven step words 0; both state bytes in one store.
void go_to(world::World& world, GameState to);

// The state pair as one 16-bit word: low byte the play state, high byte
// the game state (0x0B00 is `InGame` with `Gameplay`).
std::uint16_t pair(const world::World& world);
void set_pair(world::World& world, std::uint16_t word);

// Zeroes the play state's step words 5 to 10 (on a change of play state).
void clear_play_words(world::World& world);

// Prints the "never reaches" line and goes to `MainMenu`.
void never_reached(world::World& world);

// Whether a soft reset fires on this pass (reset request, an ended demo,
// Select and Start held over 120 steps, or the two reset chords).
bool warm_reset_step(world::World& world);

// Runs the warm boot as far as it can in this call; the stage byte is 0
// again once it has finished, with the game on the title or the intro.
void warm_boot(world::World& world, StepIo& io);

}  // namespace game::states
