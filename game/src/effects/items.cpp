// Shared effect item pieces.
#include "game/src/effects/items.hpp"

#include <deque>
#include <limits>
#include <mutex>
#include <string>

namespace game::effects::items {

// Builders that effect items share: looks cut by distance, lasting picture names, and cell corners
// turned by three bits.
void looks_of(std::span<const Band> bands, List<Look>& out) {
  out.clear();
  for (std::size_t i = 0; i < bands.size(); ++i) {
    Look& look = out.add();
    look.picture = bands[i].picture;
    look.places = bands[i].places;
    look.size = bands[i].size;
    look.size_on_screen = true;
    // Bands starting at 0, 8 and 20 give looks that end at 8, 20 and infinity.
    look.distance = i + 1 < bands.size() ? bands[i + 1].from : std::numeric_limits<float>::infinity();
  }
}

Name picture(std::string_view name) {
  // The few dozen effect pictures are named once; their texts never move.
  static std::mutex lock;
  // A deque leaves its elements in place when it grows at the end; a vector would move them.
  static std::deque<std::string> texts;
  const std::lock_guard guard(lock);
  for (const auto& t : texts) {
    // The prefix "pictures3d/" is 11 characters long, so this compares the bare name.
    if (std::string_view(t).substr(11) == name) return Name::fixed(t);
  }
  texts.push_back("pictures3d/" + std::string(name));
  return Name::fixed(texts.back());
}

std::array<Place, 4> turned_cell(std::int32_t u, std::int32_t v, std::uint32_t turn) {
  // (du, dv) of corners 1 to 4, each 0 or 31, by b2 b1 b0.
  static constexpr std::array<std::array<std::uint8_t, 8>, 8> TABLE{{
      {0, 0, 31, 0, 0, 31, 31, 31},
      {31, 0, 0, 0, 31, 31, 0, 31},
      {31, 0, 31, 31, 0, 0, 0, 31},
      {0, 0, 0, 31, 31, 0, 31, 31},
      {31, 31, 0, 31, 31, 0, 0, 0},
      {0, 31, 31, 31, 0, 0, 31, 0},
      {0, 31, 0, 0, 31, 31, 31, 0},
      {31, 31, 31, 0, 0, 31, 0, 0},
  }};
  const auto& t = TABLE[turn & 7];
  // At (32, 0) turn 1 gives (63, 0), (32, 0), (63, 31), (32, 31), the cell mirrored left to right.
  return places(u + t[0], v + t[1], u + t[2], v + t[3], u + t[4], v + t[5], u + t[6], v + t[7]);
}

}  // namespace game::effects::items
