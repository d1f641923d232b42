#pragma once
// Creatures coming into the map from its spawn entries near the player,
// and the place scripts' own spawning, removal and entry overrides.

#include <cstddef>
#include <cstdint>
#include <utility>

namespace game::world { struct World; }

namespace game::chars { struct Chars; struct Character; }

namespace game::chars::spawn {

// Resets slot `index`, growing the list with empty slots up to it: every
// field cleared, its lists emptied, extras none, a new id; `used` is kept.
// Answers the slot for the caller to fill.
Character& fresh(Chars& chars, std::size_t index);

// Spawns the running map's entries near the player. With `ring` only those
// in the band between the close view and the spawn radius come; nothing
// comes while `hold_back` is set or after a slow step.
void spawn_nearby(world::World& world, bool ring, std::int32_t difficulty, bool hold_back);

// A scripted spawn: whether a slot holds the character, and which.
std::pair<bool, std::size_t> spawn(world::World& world, std::int32_t kind, std::int32_t number, std::int32_t x,
                                   std::int32_t z, std::int16_t facing, std::uint8_t step);

// Removes the character of a slot; a creature's entry may spawn again.
void despawn(world::World& world, std::size_t slot);

// Replaces the start step of entry `entry` of the kind's group.
void set_spawn_flags(world::World& world, std::int32_t kind, std::int32_t entry, std::uint8_t step);

// Moves entry 12 of the kind's group to (x, z).
void move_spawn(world::World& world, std::int32_t kind, std::int32_t x, std::int32_t z);

// The ground height under (x, z) over the held chunks and every body.
std::int32_t ground_height(world::World& world, std::int32_t x, std::int32_t z);

}  // namespace game::chars::spawn
