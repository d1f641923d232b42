#pragma once
// Test support: the animation and kind tables of the creatures that live in
// groups or roam the larger maps (the Mirlet, the larval Dimmet, the Hollek,
// the Wirenan), made in code for the creature bench. Each status plays a
// keyframe range of its own and leads on as the creature's code expects;
// shape rows tell their list and row as the bench's rows do
// (`creatures::list_of`, `creatures::row_of`).

#include <cstdint>
#include <string_view>
#include <vector>

#include "game/src/data.hpp"
#include "game/src/records/maps.hpp"

namespace testing::roaming {

// One played status of a made table: its keyframes, how it plays (0 once, 1
// loop) and the status it leads on to; the even status before it blends
// into it.
struct Played {
  std::uint8_t status;
  std::int16_t first, last;
  std::uint8_t playback;
  std::uint8_t next;
};

// An animation table of `count` statuses from its played ones; every other
// status is a still loop.
std::vector<game::records::maps::CharacterAnim> rows(std::size_t count, const std::vector<Played>& played);
// Replaces the record's animation table named `name`.
void set_anim_table(game::records::maps::Map& record, std::string_view name,
                    std::vector<game::records::maps::CharacterAnim> table);
// Replaces (or adds) the record's kind tables of `table.character`.
void set_kind_tables(game::records::maps::Map& record, game::records::maps::KindTables table);

// The Mirlet's statuses 0 … 35 and its shape lists, list n numbered 200 + n
// in this order: "biting", "bite_to_walk", "bite_start", "stun_once_start",
// "stunned", "dead", "run_stun_start", "running", "dead_after_run", "stun",
// "to_run", "walking", "waiting".
std::vector<game::records::maps::CharacterAnim> mirlet_rows();
game::records::maps::KindTables mirlet_shapes();
// Both into the bench's map record (the first), and its bite (attack kind
// 53) landing at keyframes 9 and 10.
void add_mirlet(game::data::GameData& data);

// The Wirenan's and Wirelath's statuses 0 … 45 (both tables alike) and its
// number lists: builds 0 (the Wirelath) to 3, light modes, its sounds
// (1500 + index, at loudness 100 + index), stances, falls and pools.
std::vector<game::records::maps::CharacterAnim> wirenan_rows();
game::records::maps::KindTables wirenan_numbers();
// All three into the bench's map record, and its swings (attack kinds 57
// and 58) landing from keyframe 8 of the swing.
void add_wirenan(game::data::GameData& data);

// The Hollek's statuses 0 … 41 (the staggers blending to keyframes 127 and
// 116, the crawl, the run of keyframes 109 to 130, the turn from 131, the
// walk of 147 to 162), its shape lists and its stride lists.
std::vector<game::records::maps::CharacterAnim> hollek_rows();
game::records::maps::KindTables hollek_tables();
// Both into the bench's map record, and its leap's bite (attack kind 54)
// landing at keyframes 5 and 6 of the leap.
void add_hollek(game::data::GameData& data);

// The larval Dimmet's statuses 0 … 37 (the staggers from keyframes 41 and
// 86, the falls from 121 and 143, standing from 162, walking and running)
// and its shape lists.
std::vector<game::records::maps::CharacterAnim> larval_dimmet_rows();
game::records::maps::KindTables larval_dimmet_shapes();
// Both into the bench's map record.
void add_larval_dimmet(game::data::GameData& data);

}  // namespace testing::roaming
