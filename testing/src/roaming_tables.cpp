#include "testing/src/roaming_tables.hpp"

#include <utility>

#include "game/src/anim/playback.hpp"
#include "testing/src/creatures.hpp"

namespace testing::roaming {

namespace {

using game::records::maps::CharacterAnim;
using game::records::maps::KindTables;

constexpr std::uint8_t ONCE = game::anim::playback::ONCE, LOOP = game::anim::playback::LOOP, BLEND = 2;
constexpr std::int32_t PLAYED_SPEED = 0x1E000;  // 30 keyframes a second
constexpr std::int32_t BLEND_SPEED = 0x8000;

struct List {
  const char* name;
  std::int32_t count;
};

KindTables kind(const char* character, std::int32_t first, std::initializer_list<List> lists) {
  KindTables t;
  t.character = character;
  std::int32_t n = first;
  for (const List& l : lists) t.shapes.push_back({l.name, creatures::shape_list(n++, l.count)});
  return t;
}

// Attack kind `kind` as the bench's blades, its window from keyframe
// `start` of the status row for `length` keyframes.
void set_attack(game::data::GameData& data, std::size_t kind, std::uint8_t start, std::uint8_t length) {
  auto& attacks = data.tables.attack_kinds;
  if (attacks.size() <= kind) attacks.resize(kind + 1);
  attacks[kind] = attacks[48];
  attacks[kind].hit_start = start;
  attacks[kind].hit_length = length;
}

}  // namespace

std::vector<CharacterAnim> rows(std::size_t count, const std::vector<Played>& played) {
  std::vector<CharacterAnim> table(count);
  for (std::size_t s = 0; s < count; ++s) {
    const auto st = static_cast<std::uint8_t>(s);
    table[s] = {LOOP, st, st, false, PLAYED_SPEED, 0, 0};
  }
  for (const Played& p : played) {
    table[p.status] = {p.playback, p.status, p.next, false, PLAYED_SPEED, p.first, p.last};
    const auto even = static_cast<std::uint8_t>(p.status - 1);
    if ((p.status & 1) != 0) table[even] = {BLEND, even, p.status, false, BLEND_SPEED, -1, p.first};
  }
  return table;
}

void set_anim_table(game::records::maps::Map& record, std::string_view name, std::vector<CharacterAnim> table) {
  for (std::size_t i = 0; i < record.anim_characters.size(); ++i) {
    if (record.anim_characters[i] == name) {
      record.anim_tables[i] = std::move(table);
      return;
    }
  }
  record.anim_characters.emplace_back(name);
  record.anim_tables.push_back(std::move(table));
}

void set_kind_tables(game::records::maps::Map& record, KindTables table) {
  for (KindTables& k : record.kind_tables) {
    if (k.character == table.character) {
      k = std::move(table);
      return;
    }
  }
  record.kind_tables.push_back(std::move(table));
}

std::vector<CharacterAnim> mirlet_rows() {
  return rows(36, {
                      {3, 0, 3, ONCE, 26},        // bite to walk
                      {5, 4, 12, ONCE, 2},        // the bite: closing in 4 to 7, biting at 9 and 10
                      {7, 110, 117, LOOP, 7},     // dead
                      {9, 126, 133, LOOP, 9},     // dead after the run
                      {15, 50, 63, ONCE, 18},     // the stun
                      {17, 64, 69, ONCE, 20},     // stunned, to the run
                      {19, 102, 109, ONCE, 6},    // lying stunned
                      {21, 118, 125, ONCE, 8},    // the stunned run
                      {23, 94, 101, LOOP, 23},    // waiting
                      {25, 14, 17, ONCE, 4},      // bite start
                      {27, 18, 25, LOOP, 27},     // walking
                      {29, 110, 117, LOOP, 29},   // dead after a second hit
                      {31, 126, 133, LOOP, 31},
                      {33, 50, 63, ONCE, 28},     // the stun of a second hit
                      {35, 64, 69, ONCE, 30},
                  });
}

KindTables mirlet_shapes() {
  return kind("mirlet", 200,
              {{"biting", 1}, {"bite_to_walk", 5}, {"bite_start", 1}, {"stun_once_start", 1}, {"stunned", 1},
               {"dead", 1}, {"run_stun_start", 1}, {"running", 1}, {"dead_after_run", 1}, {"stun", 12}, {"to_run", 7},
               {"walking", 1}, {"waiting", 1}});
}

void add_mirlet(game::data::GameData& data) {
  auto& record = data.maps.maps.at(0);
  set_anim_table(record, "mirlet", mirlet_rows());
  set_kind_tables(record, mirlet_shapes());
  set_attack(data, 53, 5, 2);
}

std::vector<CharacterAnim> wirenan_rows() {
  // The statuses its code sets are the even ones, each a blend into the odd
  // status after it.
  return rows(46, {
                      {3, 0, 15, ONCE, 36},       // the swing
                      {5, 16, 25, ONCE, 36},      // the flinch
                      {11, 46, 55, LOOP, 11},     // up again
                      {13, 70, 77, LOOP, 13},     // holding close
                      {15, 78, 85, ONCE, 36},     // the twitches
                      {17, 86, 93, ONCE, 36},
                      {19, 94, 101, LOOP, 19},    // closing in
                      {21, 102, 111, ONCE, 36},   // backing away
                      {29, 36, 39, LOOP, 29},     // lying after a fall ahead
                      {31, 36, 39, LOOP, 31},     // lying after a fall back
                      {35, 120, 127, LOOP, 35},   // the stances
                      {37, 136, 143, LOOP, 37},
                      {39, 144, 151, LOOP, 39},   // watching
                      {41, 94, 101, LOOP, 41},
                      {43, 0, 15, ONCE, 36},      // the swing at a held player
                      {45, 60, 69, ONCE, 29},     // the second fall's death throes, lying again
                  });
}

KindTables wirenan_numbers() {
  KindTables t;
  t.character = "wirenan";
  std::vector<std::int32_t> sounds, loudness, keyframes(160, 0);
  for (std::int32_t i = 0; i < 36; ++i) {
    sounds.push_back(1500 + i);
    loudness.push_back(100 + i);
  }
  keyframes[8] = 1;  // in the swing
  keyframes[20] = 2;  // in the flinch
  t.numbers = {
      {"health", {0x96000, 0xC8000, 0xC8000, 0xC8000}},
      {"walk_speed", {3000, 3500, 4000, 4500}},
      {"range", {4096, 4096, 4505, 4915}},
      {"size", {4096, 4096, 4300, 4505}},
      {"swing_attack", {57, 58, 58, 58}},
      {"sound_set", {0, 1, 2, 3}},
      {"flinch_damage", {0x50000, 0x50000, 0x50000, 0x50000}},
      {"push_taken", {4096, 4096, 3072, 2048}},
      {"sight", {16384, 24576, 8192}},
      {"sight_ahead", {32768, 40960, 16384}},
      {"hearing", {8192, 8192, 8192}},
      {"sounds", sounds},
      {"sound_loudness", loudness},
      {"hurt_sounds", {3, 4}},
      {"keyframe_sounds", keyframes},
      {"fall_statuses", {28, 30}},
      {"fall_pools", {11, 12}},
      {"hunt_stances", {34, 35, 34, 37}},
      {"pace_stances", {35, 34, 37, 35}},
      {"hunt_twitches", {14, 16}},
  };
  return t;
}

void add_wirenan(game::data::GameData& data) {
  auto& record = data.maps.maps.at(0);
  set_attack(data, 57, 8, 4);
  set_attack(data, 58, 8, 4);
  set_anim_table(record, "wirenan", wirenan_rows());
  set_anim_table(record, "wirelath", wirenan_rows());
  set_kind_tables(record, wirenan_numbers());
}

std::vector<CharacterAnim> hollek_rows() {
  auto table = rows(42, {
                            {5, 2, 14, ONCE, 8},        // the leap
                            {7, 8, 14, ONCE, 10},       // landing on the player
                            {9, 15, 20, ONCE, 26},      // landing while running
                            {11, 20, 27, LOOP, 11},     // the bite loop
                            {13, 30, 31, LOOP, 13},     // dead
                            {15, 39, 49, ONCE, 24},     // the staggers' second parts
                            {17, 50, 60, ONCE, 24},
                            {19, 61, 63, ONCE, 24},     // the holding pose
                            {21, 98, 99, LOOP, 21},     // the wounded collapse
                            {23, 93, 97, ONCE, 20},     // the crawl
                            {25, 100, 108, LOOP, 25},   // the idle
                            {27, 109, 130, LOOP, 27},   // the run
                            {29, 131, 146, LOOP, 29},   // the turn
                            {31, 147, 162, LOOP, 31},   // the walk
                            {33, 30, 31, LOOP, 33},
                            {35, 120, 126, ONCE, 27},   // hit while running
                            {37, 110, 115, ONCE, 27},
                            {39, 109, 130, ONCE, 27},   // walk to run
                            {41, 109, 130, ONCE, 27},   // turn to run
                        });
  table[14].end_keyframe = 127;  // the staggers' first parts end where the code takes them on
  table[16].end_keyframe = 116;
  table[26].end_keyframe = 60;  // the run start
  return table;
}

KindTables hollek_tables() {
  KindTables t = kind("hollek", 300,
                      {{"standing", 1}, {"run_up", 12}, {"landing", 1}, {"landing_running", 6}, {"stun", 5},
                       {"to_run_right", 11}, {"to_run_left", 11}, {"holding", 1}, {"grab", 9}, {"run", 22},
                       {"creeping", 1}, {"walk", 12}});
  std::vector<std::int32_t> pace, speed;
  for (std::int32_t i = 0; i < 22; ++i) {
    pace.push_back((i % 3 - 1) * 40);
    speed.push_back(200 + 10 * i);
  }
  t.numbers = {
      {"walk_stride_from", {0, 0x2000, 0x4000, 0x6000, 0x8000, 0xA000, 0xC000, 0x10000}},
      {"walk_stride_change", {40, -40, 60, -60, 40, -40, 0}},
      {"run_stride_pace", pace},
      {"run_stride_speed", speed},
  };
  return t;
}

void add_hollek(game::data::GameData& data) {
  auto& record = data.maps.maps.at(0);
  set_anim_table(record, "hollek", hollek_rows());
  set_kind_tables(record, hollek_tables());
  set_attack(data, 54, 3, 2);
}

std::vector<CharacterAnim> larval_dimmet_rows() {
  return rows(38, {
                      {3, 0, 7, LOOP, 3},         // the bite
                      {5, 138, 140, LOOP, 5},     // lying on its back
                      {7, 24, 30, ONCE, 28},      // stirring, then dead on its back
                      {9, 156, 160, ONCE, 26},    // dying on its front
                      {11, 41, 65, ONCE, 20},     // staggering back
                      {13, 86, 118, ONCE, 20},    // staggering forward, or the stumble
                      {15, 121, 137, ONCE, 4},    // falling backward
                      {17, 143, 151, ONCE, 18},   // falling forward
                      {19, 152, 155, LOOP, 19},   // lying on its front
                      {21, 162, 169, LOOP, 21},   // standing
                      {23, 170, 177, LOOP, 23},   // walking
                      {25, 178, 185, LOOP, 25},   // running
                      {27, 160, 160, LOOP, 27},   // dead on its front
                      {29, 30, 30, LOOP, 29},     // dead on its back
                      {31, 61, 78, ONCE, 20},
                      {33, 95, 104, ONCE, 20},
                      {35, 152, 155, ONCE, 18},   // hit while lying on its front
                      {37, 24, 30, ONCE, 4},      // hit while lying on its back
                  });
}

KindTables larval_dimmet_shapes() {
  return kind("larval_dimmet", 400,
              {{"stagger_back", 30}, {"back_end", 1}, {"fall_back_end", 1}, {"lying_back", 2}, {"lying_front", 1},
               {"dead_front", 1}, {"stagger_front", 30}, {"fall_back", 16}, {"fall_front", 9}, {"fall_front_end", 1},
               {"standing", 1}, {"walking", 1}});
}

void add_larval_dimmet(game::data::GameData& data) {
  auto& record = data.maps.maps.at(0);
  set_anim_table(record, "larval_dimmet", larval_dimmet_rows());
  set_kind_tables(record, larval_dimmet_shapes());
}

}  // namespace testing::roaming
