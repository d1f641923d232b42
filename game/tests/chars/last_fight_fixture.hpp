#pragma once
// The creature bench as the fight creatures' tests want it: the running
// map holds their animation tables (row s plays keyframes 20·s … 20·s + 15,
// looping, unless a test names its own rows), and kinds 37 and 41, which the
// bench's place does not run, are drawn with the bench's figure too.

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "game/src/chars.hpp"
#include "game/src/effects.hpp"
#include "game/src/world.hpp"
#include "game/tests/maps/places/tracks.hpp"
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

// Rows whose even statuses blend into the odd one after them, which loops;
// `once` rows play once instead and lead to `next`.
struct Once {
  std::uint8_t status, next;
};
inline std::vector<CharacterAnim> chained(std::size_t count, std::initializer_list<Once> once = {}) {
  std::vector<CharacterAnim> out = rows(count);
  for (std::size_t s = 2; s + 1 < count; s += 2) {
    out[s] = {2, static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(s + 1), false, 0x8000, -1,
              out[s + 1].start_keyframe};
  }
  for (const Once& o : once) {
    out[o.status].playback = 0;
    out[o.status].link_status = o.next;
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

// A scene's run for the golden files: before step i, `each(i)` makes the
// scene's writes and answers the step's frames (0 a paused step). Kept per
// step: the changed named values, the sounds, and the counts of acid blobs
// and busy bolts when they change.
template <class Each>
void trace(std::vector<std::string>& out, std::string_view name, cr::Bench& b, int steps, Each each,
           RunLines::Keep keep = RunLines::Keep::EveryStep) {
  out.push_back(fmt::format("trace {}", name));
  RunLines lines(b.world(), keep);
  const auto counts = [&] {
    const auto& w = b.world();
    const auto blobs = std::count_if(w.effects.slots.begin(), w.effects.slots.end(),
                                     [](const effects::EffectSlot& e) { return std::holds_alternative<effects::AcidBlob>(e); });
    const auto bolts = std::count_if(w.effects.bolts.list.begin(), w.effects.bolts.list.end(),
                                     [](const effects::bolts::Bolt& bolt) { return bolt.active != 0; });
    return fmt::format("acid {} bolts {}", blobs, bolts);
  };
  std::string seen = counts();
  std::size_t asked = b.world().sound.requests.recorded.size();
  for (int i = 0; i < steps; ++i) {
    b.step(each(i));
    lines.add(b.world(), i);
    for (const auto n : b.sounds()) lines.lines.push_back(fmt::format("sound {}", n));
    const auto& tasks = b.world().sound.requests.recorded;
    for (; asked < tasks.size(); ++asked) lines.lines.push_back(fmt::format("task {}", tasks[asked]));
    if (const std::string now = counts(); now != seen) lines.lines.push_back(seen = now);
  }
  out.insert(out.end(), lines.lines.begin(), lines.lines.end());
}

}  // namespace game::testing::fight
