#pragma once
// What every piece of the player's step shares: entering a control state,
// his status rows and the held weapon's number.

#include <cstdint>

#include "game/src/anim/playback.hpp"

namespace game::world { struct World; }

namespace game::corve {

struct Corve;

// Enters control state n: the state set, both halves' per-state fields cleared.
void enter(Corve& corve, std::int32_t n);

// Clears every input word.
void clear_inputs(Corve& corve);

// The status row the player plays for a status, or nothing when absent.
const anim::playback::StatusRow* row_of(const Corve& corve, std::int32_t status);

// The held weapon's number, 255 for none.
std::uint8_t held_weapon(const world::World& world);
// Takes the held weapon again from the Save's equipped item (0 none, else v XOR 0x80).
void weapon_from_save(world::World& world);

}  // namespace game::corve
