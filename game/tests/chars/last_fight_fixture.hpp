#pragma once
// The creature bench as the fight creatures' tests want it: the running
// map holds their animation tables (row s plays keyframes 20·s … 20·s + 15,
// looping, unless a test names its own rows), and kinds 37 and 41, which the
// bench's place does not run, are drawn with the bench's figure too.

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/src/chars.hpp"
#include "game/src/world.hpp"
#include "testing/src/creatures.hpp"

namespace game::testing::fight {

namespace cr = ::testing::creatures;
using records::maps::CharacterAnim;

inline constexpr std::int32_t ROW_SPEED = 0x1E000;  // 30 keyframes a second

inline std::vector<CharacterAnim> rows(std::size_t count) {
  std::vector<CharacterAnim> out;
  for (std::size_t s = 0; s < count; ++s) {
    const auto first = static_cast<std::int16_t>(20 * s);
    out.push_back({1, static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(s), false, ROW_SPEED, first,
                   static_cast<std::int16_t>(first + 15)});
  }
  return out;
}

// Adds (or replaces) the map's table `name`.
inline void table(records::maps::Map& map, const std::string& name, std::vector<CharacterAnim> table_rows) {
  const auto at = std::find(map.anim_characters.begin(), map.anim_characters.end(), name);
  if (at != map.anim_characters.end()) {
    map.anim_tables[static_cast<std::size_t>(at - map.anim_characters.begin())] = std::move(table_rows);
    return;
  }
  map.anim_characters.push_back(name);
  map.anim_tables.push_back(std::move(table_rows));
}

// A bench on `map` and `difficulty`; `more` changes the data further.
inline cr::Setup setup(std::string map, std::int32_t difficulty = 0,
                       std::function<void(records::maps::Map&)> more = {}) {
  cr::Setup s;
  s.map = std::move(map);
  s.difficulty = difficulty;
  s.data = [more = std::move(more)](data::GameData& d) {
    auto& characters = d.tables3d.characters;
    characters.resize(42);
    characters[37] = characters[41] = characters[36];
    auto& map = d.maps.maps[0];
    map.group_kinds.push_back(37);
    map.group_kinds.push_back(41);
    for (const char* name : {"vexarch", "broodel", "broodel_cutscene", "bloody_broodel", "little_vexarch", "hovrak",
                             "sanguel"}) {
      table(map, name, rows(28));
    }
    if (more) more(map);
  };
  return s;
}

}  // namespace game::testing::fight
