#pragma once
// The shape of the facts the maps step holds about each place's map file:
// where each table of the place's overlay lies, how many entries it has and
// what the file's size and CRC-32 must be. The values are the release's and
// live in the one facts table (facts.cpp); tests hand in their own.
//
// Two kinds of emptiness are kept apart: a `Fact` that is empty is a value
// the table does not hold yet (a real disc is then refused, naming it); a
// `Part` that is empty is something the place does not have at all.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace convert::maps::facts {

// A value of the release: known, or empty while the table does not hold it.
template <typename T>
using Fact = std::optional<T>;
// Something a place may lack: empty when the place has none.
template <typename T>
using Part = std::optional<T>;

// A table's byte offset in the file and its number of entries.
struct Run {
  std::size_t offset = 0;
  std::size_t count = 0;
  friend bool operator==(const Run&, const Run&) = default;
};

// One of the place's animation tables.
struct AnimTable {
  std::string name;                                                  // "wyndra", "dimmet", "corve" ...
  Fact<std::vector<std::uint8_t>> playbacks{};                         // one per entry; 3: no playback routine
  Fact<std::vector<std::pair<std::uint8_t, std::uint8_t>>> speeds{};  // (entry, speed kind) of variable entries
  Fact<std::size_t> offset{};
  Fact<std::size_t> count{};
};

// The spawn sets: the first set's spawn list, the number of sets, and where
// the sets' save words lie (one byte a set).
struct SpawnSets {
  Fact<std::size_t> first{};
  Fact<std::size_t> count{};
  Fact<std::size_t> save_words{};
};

// The Dimmet's 21 shape tables, in the record's field order.
struct Dimmet {
  std::array<Run, 21> tables{};
};

// The Skrell's tables: the animation table's offset (the base of the fixed
// offsets), its five bone point lists, its two scale triples and its
// optional forward moves.
struct Skrell {
  std::size_t base = 0;
  std::array<std::size_t, 5> bone_points{};
  std::array<std::size_t, 2> scales{};
  std::optional<std::size_t> forward_moves{};
};

// The Varrow's tables' offset and two constants of the place.
struct Varrow {
  Fact<std::size_t> base{};
  Fact<std::int32_t> notice{};
  Fact<std::optional<std::array<std::int32_t, 2>>> pace_cuts{};
};

// One place (a row of the step's place list).
struct PlaceFacts {
  std::string name;  // "map0_s00"
  std::string file;  // "VIN/MAP0_S00.BIN"
  Fact<std::uint64_t> size{};
  Fact<std::uint32_t> crc{};
  std::uint32_t kind = 0;
  Fact<std::uint32_t> event_functions{};
  Fact<std::size_t> events{};
  Fact<Run> points{};
  Fact<std::vector<Fact<std::size_t>>> messages{};  // the first messages' offsets, in table order
  Fact<std::vector<std::size_t>> limit_tables{};
  Fact<std::vector<Run>> room_layers{};
  Part<Fact<std::size_t>> rooms{};
  Fact<std::array<std::int32_t, 4>> room_bounds{};  // min_x, max_x, min_z, max_z
  Fact<std::size_t> room_padding{};
  Part<Fact<std::size_t>> named_rooms{};
  Fact<std::array<std::uint32_t, 2>> named_size{};  // columns, rows
  Part<Fact<Run>> special_anims{};
  Part<Fact<std::size_t>> music_limits{};
  Part<Fact<std::size_t>> layer_flags{};
  Part<Fact<std::size_t>> fire{};
  Part<Fact<std::size_t>> smoke{};
  Part<Fact<std::size_t>> water_drops{};
  Part<SpawnSets> spawn_sets{};
  Fact<std::vector<AnimTable>> anim_tables{};
  Part<AnimTable> corve_table{};
  Part<Fact<Dimmet>> dimmet_shapes{};
  Part<Fact<Skrell>> air_skrell{};
  Part<Varrow> varrow{};
};

// The Dimmet's tables' keyframe counts, in field order; the tables lie one
// after the other.
inline constexpr std::array<std::size_t, 21> DIMMET_COUNTS = {1,  9,  7,  7,  16, 16, 11, 13, 11, 1, 1,
                                                              1,  16, 16, 42, 29, 18, 15, 5,  14, 30};

// The Dimmet's tables from the first one's offset.
inline Dimmet dimmet_from(std::size_t base) {
  Dimmet d;
  std::size_t at = base;
  for (std::size_t i = 0; i < d.tables.size(); ++i) {
    d.tables[i] = Run{at, DIMMET_COUNTS[i]};
    at += 20 * DIMMET_COUNTS[i];
  }
  return d;
}

}  // namespace convert::maps::facts
