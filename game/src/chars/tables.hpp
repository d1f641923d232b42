#pragma once
// The running map's animation tables as the characters play them: the map
// record's rows turned into status rows when a map is taken over.

#include <vector>

#include "game/src/anim/playback.hpp"
#include "game/src/records/maps.hpp"

namespace game::chars { struct Chars; }

namespace game::chars::tables {

// One row of a map record's table as a status row: playback 1 and 2 kept,
// any other value plays once.
anim::playback::StatusRow status_row(const records::maps::CharacterAnim& row);

// Fills the list's `map_anims` from the map record's tables, in its order;
// no map record empties them. Map take-over calls this on entering a map.
void take_map_anims(Chars& chars, const records::maps::Map* map);

}  // namespace game::chars::tables
