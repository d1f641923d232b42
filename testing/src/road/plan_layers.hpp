#pragma once
// The road's music layers: the channels of each song and the layer each
// is in, and the one place whose walk crosses between two rooms of
// different layer words, so that a room's word lost in the conversion or
// in play is heard.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "testing/src/road/plan.hpp"

namespace testing::road::plan {

// A song's channel: the key its every note sounds and its music layer.
struct Channel {
  std::uint8_t key = 0;
  std::uint8_t layer = 0;
};

// The channels of song `n`, channel j the j-th: every song's first is its
// own key (SONG_KEY + n) in layer 0; the layered song's two others sound
// keys of their own below every song's, in layers 1 and 2.
std::vector<Channel> channels_of(std::size_t n);

// The last area's song whose layers its rooms' words choose (song 22's
// swaps layers 1 and 2; 14 takes them as they are).
inline constexpr std::int8_t LAYERED_SONG = 14;
// The place of the last area that names it: map7_s01.
inline constexpr std::string_view LAYERED_PLACE = "map7_s01";

// The layered place's two rooms, south and north of the grid's row border
// across the middle of its room: entered in the south one. The routine
// sets the layers of room 21 at once and fades those of room 36 in one to
// two seconds (2048 a step, against the default 409's five to ten), so
// that the walk from one to the other is heard within the run.
inline constexpr std::uint8_t SOUTH_ROOM = 21, NORTH_ROOM = 36;
// Their words: room 21 sounds layer 1, room 36 layer 2; every other room
// none beside layer 0.
inline constexpr std::uint16_t SOUTH_WORD = 1 << 1, NORTH_WORD = 1 << 2;

// The record's room layers of the layered place, a word a room.
std::vector<std::uint16_t> layered_room_layers();
// Its grid: two columns and two rows of cells, the border of the rows at
// the middle of the room (z = FIRST, grid units, of the kind's first row
// of spots), the room in the east column.
Rooms layered_rooms();

// Whether a room's layer word sounds layer `layer`: layer 0 always (an
// even word), layer k by the word's bit k.
bool sounds(std::uint16_t word, std::uint8_t layer);

}  // namespace testing::road::plan
