#pragma once
// The Skrell's tests' tables on the creature bench: an "air_skrell" table
// whose statuses chain as the creature's do (each even status blends into
// the odd one after it, which plays once into the steady status it leads
// to), keyframe flags that give each status its stance, and steering
// moves, sounds and sight rows of plausible sizes.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/src/chars/air_skrell/mod.hpp"
#include "game/src/world.hpp"
#include "testing/src/creatures.hpp"

namespace game::chars::air_skrell::testing {

namespace cr = ::testing::creatures;
using Fields = extras::AirSkrell;

inline constexpr std::int32_t SKRELL = 2, BIG_SKRELL = 3;
// The sound of request bit 0; bit i plays FIRST_SOUND + i.
inline constexpr std::uint16_t FIRST_SOUND = 1400;
// The keyframe flags of a stance.
inline constexpr std::uint32_t ON_FOOT = 0x0, HOVERING = 0x2, GLIDING = 0x42;

enum class Stance { Foot, Hover, Glide };

struct StatusPlan {
  std::uint8_t status;
  Stance stance;
  std::uint8_t next;  // for an odd once row; a steady status loops
};

// The statuses: steady loops 29, 35, 39, 47, 51, 53; the rest chain.
inline Stance stance_of(std::uint8_t s) {
  switch (s) {
    case 4: case 5: case 14: case 15: case 18: case 19: case 20: case 21: case 30: case 31: case 36: case 37:
    case 38: case 39: case 40: case 41: case 42: case 43: case 44: case 45: case 54: case 55:
      return Stance::Hover;
    case 6: case 7: case 16: case 17: case 22: case 23: case 32: case 33: case 34: case 35: case 48: case 49:
      return Stance::Glide;
    default: return Stance::Foot;
  }
}
inline std::uint8_t next_of(std::uint8_t odd) {
  switch (odd) {
    case 3: case 9: case 13: case 25: case 27: case 33: case 55: return 47;
    case 5: case 15: case 19: case 31: case 37: case 45: return 39;
    case 7: case 17: case 49: return 35;
    case 11: case 21: case 23: case 41: case 43: return 53;
    default: return odd;
  }
}
inline bool steady(std::uint8_t s) { return s == 29 || s == 35 || s == 39 || s == 47 || s == 51 || s == 53; }

inline std::vector<records::maps::CharacterAnim> skrell_rows() {
  std::vector<records::maps::CharacterAnim> rows(56);
  for (std::uint8_t s = 0; s < rows.size(); ++s) {
    const auto first = static_cast<std::int16_t>(8 * s), last = static_cast<std::int16_t>(8 * s + 7);
    if (steady(s)) rows[s] = {1, s, s, false, 0x1E000, first, last};
    else if (s % 2 == 1) rows[s] = {0, s, next_of(s), false, 0x1E000, first, last};
    else rows[s] = {2, s, static_cast<std::uint8_t>(s + 1), false, 0x8000, -1, static_cast<std::int16_t>(8 * (s + 1))};
  }
  return rows;
}

inline records::maps::AirSkrellTables skrell_tables() {
  records::maps::AirSkrellTables t = cr::air_skrell_tables();
  // {target, rate} by entry: speeds, fall speeds and turn speeds.
  t.moves = {{8192, 8192},  {16384, 32768}, {0, 16384},     {4096, 8192},   {0, 8192},     {20480, 16384},
             {24576, 8192}, {0, 16384},     {0, 8192},      {24576, 8192},  {16384, 8192}, {40960, 40960},
             {-8192, 16384}, {0, 8192},     {8192, 8192},   {0, 8192},      {-8192, 8192}, {-8192, 16384},
             {4096, 8192},  {40960, 40960}, {0, 8192},      {6144, 8192},   {0, 8192},     {-6144, 8192},
             {0, 8192},     {4096, 8192},   {16384, 16384}, {0, 8192},      {2048, 8192},  {4096, 16384},
             {1024, 8192},  {1024, 8192},   {512, 8192},    {2048, 8192},   {1024, 4096},  {2048, 8192},
             {0, 8192},     {1024, 8192}};
  t.sounds.clear();
  for (std::uint16_t i = 0; i < 9; ++i) t.sounds.push_back({static_cast<std::uint16_t>(FIRST_SOUND + i), 128});
  t.keyframe_flags.assign(640, 0);
  for (std::size_t k = 0; k < 56 * 8; ++k) {
    const Stance s = stance_of(static_cast<std::uint8_t>(k / 8));
    t.keyframe_flags[k] = s == Stance::Foot ? ON_FOOT : s == Stance::Hover ? HOVERING : GLIDING;
  }
  t.sight = {{0xA000, 682}, {0xC000, 512}, {0x6000, 512}, {0x4000, 341}};
  t.hearing_reach = {{8192, 2048}, {12288, 2048}, {16384, 0}};
  t.drawing_reach = {{0, 0}, {4096, 2048}, {8192, 2048}, {12288, 0}};
  t.drawing_choices = {{{1, 2, 3, 1, 2, 3}}, {{2, 3, 1, 2, 3, 1}}};
  t.forward_moves.assign(48, 6);
  for (std::size_t i = 16; i < 48; ++i) t.forward_moves[i] = i < 32 ? 5 : 7;
  return t;
}

// Puts the Skrell's table and tables into the bench's map.
inline void skrell_data(data::GameData& d) {
  auto& m = d.maps.maps[0];
  const auto at = std::find(m.anim_characters.begin(), m.anim_characters.end(), "air_skrell");
  if (at != m.anim_characters.end()) {
    m.anim_tables[static_cast<std::size_t>(at - m.anim_characters.begin())] = skrell_rows();
  }
  m.air_skrell = skrell_tables();
}

inline cr::Setup setup(std::int32_t difficulty = 0, std::string map = "map0_s00") {
  cr::Setup s;
  s.difficulty = difficulty;
  s.map = std::move(map);
  s.data = skrell_data;
  return s;
}

// The same with every sight row wide open: a Skrell facing the player
// within reach sees him.
inline cr::Setup open_sight_setup() {
  cr::Setup s = setup();
  s.data = [](data::GameData& d) {
    skrell_data(d);
    for (auto& row : d.maps.maps[0].air_skrell->sight) row = {0xFFFF, 682};
  };
  return s;
}

inline Fields& fields(cr::Bench& b, std::size_t j) { return b.world().chars.slots.at(j).extras.as<Fields>(); }
inline Character& slot(cr::Bench& b, std::size_t j) { return b.world().chars.slots.at(j); }

}  // namespace game::chars::air_skrell::testing
