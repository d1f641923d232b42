#include "convert/src/facts.hpp"

#include <cctype>

namespace convert::facts {
namespace {

using maps::facts::Fact;
using maps::facts::PlaceFacts;

// A place's row with what the place has beyond the common parts, each a
// letter: M music limits, L layer flags, R a room grid, N named rooms,
// F fire, S smoke, W water drops, D the Dimmet's shapes, K the Skrell's
// tables, V the Varrow's tables. What is known of each is entered after.
PlaceFacts place(std::string name, std::uint32_t kind, std::string_view parts) {
  PlaceFacts p;
  std::string file = name;
  for (char& c : file) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  p.file = "VIN/" + file + ".BIN";
  p.name = std::move(name);
  p.kind = kind;
  auto has = [&](char letter) { return parts.find(letter) != std::string_view::npos; };
  const Fact<std::size_t> unknown;
  if (has('M')) p.music_limits = unknown;
  if (has('L')) p.layer_flags = unknown;
  if (has('R')) {
    p.rooms = unknown;
  } else {
    p.room_bounds = std::array<std::int32_t, 4>{0, 0, 0, 0};
  }
  if (has('N')) p.named_rooms = unknown;
  if (has('F')) p.fire = unknown;
  if (has('S')) p.smoke = unknown;
  if (has('W')) p.water_drops = unknown;
  if (has('D')) p.dimmet_shapes = Fact<maps::facts::Dimmet>{};
  if (has('K')) p.air_skrell = Fact<maps::facts::Skrell>{};
  if (has('V')) p.varrow = maps::facts::Varrow{};
  // Every place has special animations and the player's table.
  p.special_anims = Fact<maps::facts::Run>{};
  p.corve_table = maps::facts::AnimTable{.name = "corve"};
  return p;
}

std::vector<PlaceFacts> places() {
  std::vector<PlaceFacts> list = {
      place("map0_s00", 0, "MLRND"), place("map0_s01", 0, "RNK"),    place("map0_s02", 9, "R"),
      place("map1_s00", 1, "MRD"),   place("map1_s01", 1, "MRSD"),   place("map1_s02", 2, "MRWD"),
      place("map1_s03", 2, "MRWD"),  place("map1_s04", 2, "R"),      place("map1_s05", 2, "MRF"),
      place("map1_s06", 1, "MR"),    place("map2_s00", 0, "MRNKV"),  place("map2_s01", 9, "R"),
      place("map2_s02", 3, "MRNKV"), place("map2_s03", 0, "RN"),     place("map2_s04", 9, "R"),
      place("map3_s00", 13, "R"),    place("map3_s01", 13, "R"),     place("map3_s02", 14, "MR"),
      place("map3_s03", 14, "MR"),   place("map3_s04", 14, "MR"),    place("map3_s05", 14, "MRF"),
      place("map3_s06", 13, "R"),    place("map4_s00", 3, "MRN"),    place("map4_s01", 9, "RF"),
      place("map4_s02", 4, "RNKV"),  place("map4_s03", 4, "RN"),     place("map4_s04", 14, "MR"),
      place("map4_s05", 4, "RN"),    place("map4_s06", 3, "MRN"),    place("map5_s00", 11, "MR"),
      place("map5_s01", 5, "MRNKV"), place("map5_s02", 9, "RD"),     place("map5_s03", 9, "R"),
      place("map6_s00", 6, "MRKV"),  place("map6_s01", 9, "R"),      place("map6_s02", 6, "MR"),
      place("map6_s03", 12, "MD"),   place("map6_s04", 8, "SD"),     place("map6_s05", 8, ""),
      place("map7_s00", 10, "R"),    place("map7_s01", 10, "R"),     place("map7_s02", 10, "RD"),
      place("map7_s03", 10, "R"),
  };
  auto named = [&](std::string_view name) -> PlaceFacts& {
    for (PlaceFacts& p : list) {
      if (p.name == name) return p;
    }
    return list.front();
  };

  // map0_s00: what is known of its row.
  PlaceFacts& first = named("map0_s00");
  first.event_functions = 17;
  first.events = 0x161DC;
  first.points = maps::facts::Run{0x15DA8, 71};
  std::vector<Fact<std::size_t>> messages(39);
  messages[0] = 0x1F30;
  first.messages = std::move(messages);
  first.rooms = std::size_t{0x15C84};
  first.room_bounds = std::array<std::int32_t, 4>{-320, 240, -240, 400};
  first.room_padding = 0;
  first.named_rooms = std::size_t{0x15D64};
  first.named_size = std::array<std::uint32_t, 2>{5, 5};
  first.special_anims = maps::facts::Run{0x13F74, 17};
  first.music_limits = std::size_t{0x15D80};
  first.layer_flags = std::size_t{0x15D88};
  first.anim_tables = std::vector<maps::facts::AnimTable>{
      {.name = "wyndra", .offset = 0x15BFC, .count = 8},
      {.name = "dimmet", .offset = 0x14030, .count = 96},
  };
  first.corve_table = maps::facts::AnimTable{.name = "corve", .offset = 0x13D44, .count = 34};
  first.dimmet_shapes = maps::facts::dimmet_from(0x14630);

  named("map1_s00").dimmet_shapes = maps::facts::dimmet_from(0x120D0);
  named("map2_s00").spawn_sets = maps::facts::SpawnSets{.count = 3};
  named("map2_s00").varrow =
      maps::facts::Varrow{.notice = 2457, .pace_cuts = std::optional<std::array<std::int32_t, 2>>{{3276, 3686}}};
  named("map2_s02").varrow =
      maps::facts::Varrow{.notice = 4096, .pace_cuts = std::optional<std::array<std::int32_t, 2>>{}};
  return list;
}

}  // namespace

std::string missing(std::string_view fact) {
  return fmt::format("the Vantorel's facts of the US version 1.1 do not hold {} yet", fact);
}

engine::Result<std::uint64_t> Release::table(std::string_view name) const {
  for (const Table& t : tables) {
    if (t.name == name && t.offset) return *t.offset;
  }
  return engine::Error{missing(fmt::format("the offset of the table {}", name))};
}

const Table* Release::find(std::string_view name) const {
  for (const Table& t : tables) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

// The one table of facts. Only the main program's name is known; the other
// values come from the release's own files and are entered by whoever works
// from such a disc.
const Release& supported() {
  static const Release release{
      .main_program = "QMUS_415.92",
      .proofs = {Proof{.name = "QMUS_415.92", .size = std::nullopt, .crc32 = std::nullopt},
                 Proof{.name = "1ST/BODYPROG.BIN", .size = std::nullopt, .crc32 = std::nullopt}},
      .file_table = FileTable{.file = std::nullopt, .offset = std::nullopt, .rows = std::nullopt, .layout = std::nullopt},
      .tables_file = std::nullopt,
      .tables = {},
      .place_facts = places(),
  };
  return release;
}

}  // namespace convert::facts
