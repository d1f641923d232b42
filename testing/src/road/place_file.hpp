#pragma once
// One place's map file as the disc holds it (the console's overlay for the
// place: a header, the spawn points, camera roads and solid boxes at their
// fixed bytes, and every other table where the place's facts say), laid
// from a plain description, with the facts that read it back.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "convert/src/place_facts.hpp"
#include "game/src/records/maps.hpp"
#include "testing/src/road/plan.hpp"

namespace testing::road {

// One row of a character's animation table.
struct AnimRow {
  std::uint8_t playback = 1;  // 0 to 2; 3 plays no routine
  std::uint8_t status = 0;
  std::uint8_t link = 0;      // the status that follows
  std::int32_t duration = 0;  // 4096ths of a keyframe per 4096 of step time; with `speed` variable
  std::int16_t start = 0, end = 0;
  std::optional<std::uint8_t> speed;  // the speed kind of a variable row
};

// A character's animation table, under the name the game asks it by.
struct AnimTable {
  std::string name;
  std::vector<AnimRow> rows;
};

// A place's map file, described.
struct Place {
  std::string name;              // "map0_s00"
  std::uint32_t kind = 0;        // its map kind
  plan::Room room;               // its room in its kind's chunk
  std::array<std::int32_t, 2> entry{};  // where it is entered, world units
  std::int8_t song = 0;
  std::uint8_t ambience = 0;
  std::int8_t light_kind = 0;
  std::int8_t weather = -1;
  std::uint16_t effect_slots = 32, pool_slots = 8;
  std::uint32_t event_functions = 1;
  std::vector<game::records::maps::Event> events;
  std::vector<game::records::maps::MapPoint> points;
  std::vector<std::string> messages;
  std::vector<game::records::maps::Spawn> spawns;  // at most 32
  std::array<std::int8_t, 4> group_kinds{-1, -1, -1, -1};
  std::vector<game::records::maps::Trigger> triggers;
  std::vector<AnimTable> anims;
  AnimTable corve{"corve", {}};
  std::vector<game::records::maps::SpecialAnim> specials;  // at most 40
  // The room grid: bounds in units of 4096 (a multiple of 40 across) and a
  // room number a cell, row by row.
  std::array<std::int32_t, 4> room_bounds{-40, 40, -40, 40};
  std::vector<std::uint8_t> rooms;
  std::array<std::uint32_t, 2> named_size{1, 1};
  std::vector<std::uint8_t> named_rooms;
  std::array<std::uint8_t, 8> music_limits{128, 128, 128, 128, 128, 128, 128, 128};
  std::array<std::int16_t, 7> layer_flags{};
  std::vector<std::uint16_t> room_layers{0};
  // Which parts the place has, as the release's facts name them (from the
  // program's own facts table): set by `parts_of`.
  bool has_music = false, has_layer_flags = false, has_rooms = false, has_named = false;
  bool fire = false, smoke = false, water_drops = false;
  bool dimmet = false, skrell = false, varrow = false;
};

// A place of the release's list with the parts the release names for it.
Place parts_of(const convert::maps::facts::PlaceFacts& release);

struct LaidPlace {
  std::vector<std::uint8_t> bytes;
  convert::maps::facts::PlaceFacts facts;
};

// The map file and its facts (its size and CRC-32 those of the bytes).
LaidPlace lay(const Place& place, const std::string& file);

}  // namespace testing::road
