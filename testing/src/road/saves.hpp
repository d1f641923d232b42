#pragma once
// The road's saves: laid and read by the road's own reading of a save
// file's layout, never by the game's writer and reader, so that a field the
// game writes and reads alike in the wrong place (which would load its own
// saves and garble every save brought in) shows. A save file is a record
// file: "NAMEDREC", the version (u32, 2), one zstd frame of the body, the
// frame's CRC-32 (zlib's); the body a tree of named fields (a tag byte, the
// name once as text and then by its number, the value), here the save's
// fields by name and type as the road lays them out below.

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "engine/core/src/result.hpp"

namespace testing::road::saves {

inline constexpr std::uint8_t EMPTY = 255;

struct Slot {
  std::uint8_t item = EMPTY, count = 0, command = 0, sort_key = 0;
};

struct Corve {
  std::int32_t x = 0, z = 0, heading = 0;
};

struct Stats {
  std::int16_t saves_made = 0;
  std::uint8_t continues = 0;
  std::uint16_t fight_kills = 0, shot_kills = 0, items_picked_up = 0;
  std::uint8_t games_cleared = 0, endings_cleared = 0, ending_reached = 0;
  std::uint32_t aim_time = 0;
  std::uint16_t shots = 0, close_shots = 0, middle_shots = 0, far_shots = 0, dark_shots = 0;
  std::uint16_t middle_hits = 0, far_hits = 0, dark_hits = 0;
  std::uint16_t blows = 0, blow_hits = 0, strong_attacks = 0;
};

struct Save {
  std::int32_t map = 0, room = 0;
  std::int8_t location = 0;
  std::vector<std::uint8_t> story_flags;  // one byte a flag, 1 set
  Corve corve;
  std::int32_t health = 0;
  std::array<Slot, 40> items{};
  std::uint8_t slots_used = 0, equipped_weapon = 0, inventory_flags = 0;
  std::uint32_t item_toggles = 0;  // bit 1: the flashlight is off
  std::array<std::uint32_t, 45> enemy_states = all_ones();
  std::uint8_t paper_map = 0;
  std::uint32_t paper_maps = 0;
  std::int32_t health_saturation = 0;
  std::uint32_t walk_distance = 0, run_distance = 0, play_time = 0;
  std::uint8_t play_time_laps = 0;
  std::int32_t difficulty = 0;  // -1 easy, 0 normal, 1 hard
  std::uint8_t renfold = 0, special_items = 0, unnamed = 0, next_place = 0;
  std::vector<std::uint8_t> used_spawn_points;
  std::uint32_t spawn_word = 0;
  Stats stats;

  // Story flag n: byte n, 1 when set; setting grows the list with zeros.
  bool flag(std::size_t n) const { return n < story_flags.size() && (story_flags[n] & 1) != 0; }
  void set_flag(std::size_t n);
  void clear_flag(std::size_t n);
  // The flags set, in order.
  std::vector<std::size_t> flags_set() const;

 private:
  static constexpr std::array<std::uint32_t, 45> all_ones() {
    std::array<std::uint32_t, 45> a{};
    for (auto& x : a) x = 0xFFFFFFFFu;
    return a;
  }
};

// The save file's bytes.
std::vector<std::uint8_t> bytes_of(const Save& save);

// The save a save file's bytes hold, or what in them differs from the
// layout: not a record file, a check that does not match, a field missing,
// one of another type than the layout's, or one the layout does not have.
engine::Result<Save> read(std::span<const std::uint8_t> bytes);

// Every field of the save by its path ("corve.x", "items[3].count",
// "enemy_states[0]", "stats.shots"), as text: numbers in decimal, byte
// lists in two hex digits a byte.
std::map<std::string, std::string> fields(const Save& save);

}  // namespace testing::road::saves
