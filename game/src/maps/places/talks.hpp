#pragma once
// What the places' talks and track scenes share: the player stopped in a
// control state, an action given to a character slot, a slot taken out, and
// the track time ramps the scenes run their tracks with.

#include <cstddef>
#include <cstdint>

namespace game::world { struct World; }
namespace game::chars { struct Character; }

namespace game::maps::places::talks {

// The player's control state becomes `state` with his movement stopped: the
// speed word, the step and sub-state bytes, the motion word and the move
// record cleared.
void stop_corve(world::World& world, std::int32_t state);

// Slot `slot`'s command word becomes `command` and the words its update
// reads back are cleared; nothing when the list does not hold the slot.
void slot_action(world::World& world, std::size_t slot, std::int32_t command);
// The same for the first character.
void set_action(world::World& world, std::int32_t command);
// Slot `slot` is taken out when the list holds it.
void remove_slot(world::World& world, std::size_t slot);
// The words a character's update reads back of its command are cleared.
void clear_action(chars::Character& character);

// A ramp of the track time `t` at `rate` frames a second of the step's
// `delta`: below `from` it becomes `from`; else it grows, stopping at `to`.
std::int32_t rise(std::int32_t t, std::int32_t from, std::int32_t to, std::int32_t rate, std::int32_t delta);
// The same without a stop.
std::int32_t grow(std::int32_t t, std::int32_t from, std::int32_t rate, std::int32_t delta);

// Whether the first character's animation has reached the end of its row.
bool first_animation_ended(const world::World& world);

}  // namespace game::maps::places::talks
