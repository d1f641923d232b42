#pragma once
// Named state values: the World after a step as an ordered list of (name,
// value) pairs, for recordings, the readout and comparisons line by line.
// The names are stable keys; their order binds.

#include <cstdint>
#include <string>

#include "engine/core/src/named.hpp"
#include "game/src/states.hpp"

namespace game::world { struct World; }

namespace game::moments {

// The World's values in their order, each group only while its condition
// holds.
engine::named::Values values(const world::World& world);

// The text of a game state ("in_game"; "state_3" for one without a name).
std::string game_state(GameState state);

// The names the headless run watches for changes (35 of them), none with a
// last value yet, and the first known value game_state = "torvan_logo".
engine::named::Moments moments();

// The buttons of a control mask among bits 0 … 15 joined with "+", or
// "none".
std::string controls_text(std::uint32_t mask);

}  // namespace game::moments
