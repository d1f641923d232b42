/*
 * Turns a map record's animation rows into the status rows the characters play, table by table and
 * in the record's order, so an index into the record's tables also fits `map_anims`.
 */
#include "game/src/chars/tables.hpp"

#include "game/src/chars.hpp"

namespace game::chars::tables {

anim::playback::StatusRow status_row(const records::maps::CharacterAnim& row) {
  anim::playback::StatusRow out;
  out.variable = row.variable ? 1u : 0u;
  out.duration = row.duration;
  out.start_keyframe = row.start_keyframe;
  out.end_keyframe = row.end_keyframe;
  out.playback = row.playback == 1 || row.playback == 2 ? row.playback : 0;
  out.status = row.status;
  out.link_status = row.link_status;
  return out;
}

void take_map_anims(Chars& chars, const records::maps::Map* map) {
  // Cleared before the null test, so no rows of the last map survive.
  chars.map_anims.clear();
  if (!map) return;
  chars.map_anims.reserve(map->anim_tables.size());
  for (const auto& table : map->anim_tables) {
    auto& rows = chars.map_anims.emplace_back();
    rows.reserve(table.size());
    for (const auto& row : table) rows.push_back(status_row(row));
  }
}

}  // namespace game::chars::tables
