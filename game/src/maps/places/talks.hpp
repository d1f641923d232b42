#pragma once
// What the talks of the cafe and the church share: the player stopped in a
// control state, an action given to the first character, and the track time
// ramps the scenes run their tracks with.

#include <cstdint>

namespace game::world { struct World; }
namespace game::chars { struct Character; }

namespace game::maps::places::talks {

// The player's control state becomes `state` with his movement stopped: the
// speed word, the step and sub-state bytes, the motion word and the move
// record cleared.
void stop_corve(world::World& world, std::int32_t state);

// The first character's command word becomes `command` and the words its
// update reads back are cleared; nothing with an empty character list.
void set_action(world::World& world, std::int32_t command);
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
