#pragma once
// The in-game states: plain play and the overlays that stop it (menus,
// messages, movies, area changes, save points, event calls, game over,
// pause). The main pass runs the current one once a step while the game is
// in play; each ends by choosing the next play state or by switching the
// top-level state to a screen.

#include <cstdint>
#include <string_view>

#include "game/src/states.hpp"

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::play::play_states {

// Movie numbers 0 … 17 name these movies; 18 and above are none.
inline constexpr std::int32_t MOVIES = 18;

// Runs one step of the current play state.
void run(world::World& world, StepIo& io);

// The delta time the play states see: the step's, or the uncapped one
// while the world stands still.
std::int32_t delta(const world::World& world);

// The name of movie n ("movie_0" … "movie_15", "wyndra_spotted",
// "opening"), empty past them.
std::string_view movie_name(std::int32_t n);

// The done flag of the current event: none (0) when a place script set the
// play state itself.
std::int32_t done_flag(const world::World& world);

// Enters a top-level screen state from play (the transition rule).
void enter(world::World& world, GameState to);

}  // namespace game::play::play_states
