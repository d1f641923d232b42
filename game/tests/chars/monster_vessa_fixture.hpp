#pragma once
// The possessed Vessa on the creature bench: her animation table, in which
// each odd status plays its keyframes once and stays on its last (the walk,
// the ride and the choke loop; the walk's speed is her callback's), each
// even status starts the odd one after it at its first keyframe, and
// getting off (23) plays backward; and the attack kinds her blows use.

#include <cstdint>
#include <vector>

#include "game/src/anim/playback.hpp"
#include "game/src/data.hpp"
#include "game/src/records/maps.hpp"
#include "testing/src/creatures.hpp"

namespace game::testing::vessa {

using records::maps::CharacterAnim;

constexpr std::uint8_t ONCE = anim::playback::ONCE, LOOP = anim::playback::LOOP;
constexpr std::int32_t SPEED = 0x1E000;  // 30 keyframes a second: about one a step of two frames

// An odd status's keyframes and playing.
struct Odd {
  std::uint8_t status;
  std::int16_t first, last;
  std::uint8_t playback = ONCE;
};
constexpr Odd ODD[] = {
    {1, 0, 7, LOOP},    {3, 0, 23, LOOP},   {5, 20, 30},         {7, 30, 40},         {9, 50, 80},
    {11, 60, 70},       {13, 90, 110, LOOP}, {15, 120, 130},     {17, 160, 180},      {19, 190, 200},
    {21, 210, 230},     {23, 240, 250},     {25, 260, 270, LOOP}, {29, 280, 320},     {31, 330, 350},
    {33, 360, 370},     {35, 380, 390},     {37, 20, 40},        {39, 30, 45},        {41, 0, 20, LOOP},
    {43, 400, 420},
};

// Statuses 0 … 44 of her table.
inline std::vector<CharacterAnim> vessa_rows() {
  std::vector<CharacterAnim> rows(45);
  for (std::uint8_t s = 0; s < rows.size(); ++s) rows[s] = {ONCE, s, s, false, SPEED, 0, 0};
  for (const Odd& o : ODD) {
    const bool walk = o.status == 3;
    const std::int32_t speed = walk ? 0 : o.status == 23 ? -SPEED : SPEED;
    rows[o.status] = {o.playback, o.status, o.status, walk, speed, o.first, o.last};
    rows[o.status - 1] = {ONCE, static_cast<std::uint8_t>(o.status - 1), o.status, false, SPEED, o.first, o.first};
  }
  return rows;
}

// A bench whose map holds her table (unless `table` is false) and her blows.
inline ::testing::creatures::Setup setup(bool table = true) {
  ::testing::creatures::Setup s;
  s.data = [table](data::GameData& d) {
    auto& record = d.maps.maps[0];
    if (table) {
      record.anim_characters.emplace_back("monster_vessa");
      record.anim_tables.push_back(vessa_rows());
    }
    auto& attacks = d.tables.attack_kinds;
    for (std::size_t k : {64, 65, 66}) attacks[k] = attacks[63];
  };
  return s;
}

}  // namespace game::testing::vessa
