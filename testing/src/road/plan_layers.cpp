#include "testing/src/road/plan_layers.hpp"

namespace testing::road::plan {

std::vector<Channel> channels_of(std::size_t n) {
  std::vector<Channel> out{{static_cast<std::uint8_t>(SONG_KEY + n), 0}};
  // Keys 0 and 4: 8 and 4 semitones below the lowest song key, so that
  // neither is taken for a song's.
  if (n == static_cast<std::size_t>(LAYERED_SONG)) {
    out.push_back({0, 1});
    out.push_back({4, 2});
  }
  return out;
}

std::vector<std::uint16_t> layered_room_layers() {
  std::vector<std::uint16_t> words(NORTH_ROOM + 1, 0);
  words[SOUTH_ROOM] = SOUTH_WORD;
  words[NORTH_ROOM] = NORTH_WORD;
  return words;
}

Rooms layered_rooms() {
  // The rows' border 6 units of 4096 north of the origin: 1536 grid units,
  // the middle of the rooms of a kind's first three spots (the layered
  // place is its kind's second).
  constexpr std::int32_t BORDER = 6;
  return Rooms{.bounds = {-40, 40, BORDER - 40, BORDER + 40}, .cells = {1, 2, SOUTH_ROOM, NORTH_ROOM}};
}

bool sounds(std::uint16_t word, std::uint8_t layer) {
  if (word & 1) return false;
  return layer == 0 || ((word >> layer) & 1) != 0;
}

}  // namespace testing::road::plan
