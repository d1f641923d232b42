#pragma once
// Lays out a place's map file and a main program holding the map kinds, as
// the disc holds them, with the facts that name where each table went, so
// that a test can patch one field.

#include <cstdint>
#include <string>
#include <vector>

#include "convert/src/disc.hpp"
#include "convert/src/facts.hpp"
#include "convert/src/maps.hpp"
#include "convert/tests/disc_maker.hpp"
#include "convert/tests/file_bytes.hpp"

namespace convert::bytes {

// A map file with every table a place can have, and its facts.
struct MapFile {
  // The console address the overlay is loaded at.
  static constexpr std::uint32_t LOADED_AT = 0x80100000;
  static constexpr std::size_t EVENTS = 4200, POINTS = 4300, TEXTS = 4400, TABLE = 4500, LIMITS = 4600, GRID = 4700,
                               LAYERS = 4720, NAMED = 4740, MUSIC = 4760, FLAGS = 4770, SETS = 4800, WORDS = 5184,
                               WYNDRA = 5200, CORVE = 5240, SPECIAL = 5280, FIRE = 5320, DIMMET = 6000,
                               VARROW = 11600, SKRELL = 17700, BONES = 21210, SCALES = 21800, FORWARD = 21840,
                               WIRENAN = 22000, TENDRAK = 25600, FREE = 25700, SIZE = 26500;
  // The four bone point lists after the first, each only an end mark.
  static constexpr std::size_t OTHER_BONES[4] = {21170, 21178, 21186, 21194};

  Buffer b;
  maps::PlaceFacts facts;

  MapFile() {
    b.grow(SIZE);
    // Header.
    b.u8(24, 0xFD);
    b.u8(25, 7);
    b.u8(26, 2);
    b.u8(27, 0xFF);
    b.u32(52, LOADED_AT + TABLE);
    b.u16(84, 5);
    b.u16(92, 9);
    b.u32(96, LOADED_AT + FIRE);
    b.put(588, {1, 2, 0xFF, 0});
    // Own spawn points: the first one set.
    b.u32(592, 1000);
    b.put(596, {3, 200, 0xFE, 9});
    b.u32(600, static_cast<std::uint32_t>(-500));
    // Camera roads: one road, then the end.
    b.u16(976, static_cast<std::uint16_t>(-10));
    b.u16(978, 10);
    b.u16(984, static_cast<std::uint16_t>(-20));
    b.u32(992, 2u | 3u << 8 | 5u << 10 | 6u << 13 | 0x7Fu << 16 | 0x80u << 24);
    b.u32(996, 12u | 9u << 8 | 15u << 12 | 30u << 16 | 0xF0u << 24);
    b.u32(976 + 24 + 16, 1);
    // Triggers: x -1, z 5, sizes 3 and 4, height 7; then the end.
    b.u32(3376, 0x3FFu << 1 | 5u << 11 | 3u << 21 | 4u << 25 | 7u << 29);
    b.u32(3380, 1);
    // Events: two, then the end entry.
    event(EVENTS, 10, -20, 2 | 5 << 4, 1, 7, 3u | 200u << 5 | 33u << 13 | 17u << 19 | 1u << 24 | 42u << 25);
    event(EVENTS + 12, 0, 0, 9, 0, 0, 0);
    event(EVENTS + 24, 0, 0, 15, 0, 0, 0);
    // Points: three.
    b.u32(POINTS, 100);
    b.u32(POINTS + 4, 3u | 9u << 5 | 5u << 9 | 0xABu << 16 | 0xCDu << 24);
    b.u32(POINTS + 8, static_cast<std::uint32_t>(-100));
    b.u32(POINTS + 12, 200);
    b.u32(POINTS + 24, 300);
    // Texts and their table: the facts know the first two.
    b.put(TEXTS, {'D', 'O', 'O', 'R', 0, 0, 'K', 'E', 'Y', 0xE9, 0});
    b.u32(TABLE, LOADED_AT + TEXTS);
    b.u32(TABLE + 4, LOADED_AT + TEXTS + 5);
    b.u32(TABLE + 8, LOADED_AT + TEXTS + 6);
    b.put(LIMITS, {1, 2, 3, 4, 5, 6, 7, 8});
    // Room grid of 3 by 2 cells and two bytes of padding.
    b.put(GRID, {1, 2, 3, 4, 5, 6});
    b.u16(LAYERS, 0x100);
    b.u16(LAYERS + 2, 2);
    b.u16(LAYERS + 4, 0xFFFF);
    b.put(NAMED, {11, 12, 13, 14, 15, 16});
    b.put(MUSIC, {21, 22, 23, 24, 25, 26, 27, 28});
    for (std::size_t i = 0; i < 7; ++i) b.u16(FLAGS + 2 * i, static_cast<std::uint16_t>(static_cast<int>(i) - 1));
    b.u32(SETS, 7);
    b.u8(WORDS, 0x42);
    // The wyndra's table: a plain entry with a playback, a variable one without.
    anim(WYNDRA, 0x80012345, 4, 0, 6, 30, 1, 9);
    anim(WYNDRA + 16, 0, 5, 1, 0, 777, 10, 20);
    // The player's table: a variable entry, a plain one, then a zero word.
    anim(CORVE, 0x80010000, 1, 1, 2, 0, 0, 4);
    anim(CORVE + 16, 0x80010010, 2, 0, 2, 60, 5, 8);
    for (std::size_t i = 0; i < 8; ++i) b.u16(SPECIAL + 2 * i, static_cast<std::uint16_t>(i + 1));
    // Shape tables: every i16 its own position's number.
    for (std::size_t at = DIMMET; at < DIMMET + 279 * 20; at += 2) b.u16(at, static_cast<std::uint16_t>(at / 2));
    for (std::size_t i = 0; i < 6; ++i) b.u32(VARROW + 4 * i, static_cast<std::uint32_t>(1000 + i));
    for (std::size_t at = VARROW + 24; at < VARROW + 24 + 301 * 20; at += 2) b.u16(at, static_cast<std::uint16_t>(at));
    skrell();
    // Kind tables: the wirenan's numbers, the tendrak's colours before its table.
    for (std::size_t i = 0; i < 4; ++i) b.u32(WIRENAN + 0x5C0 + 52 * i, static_cast<std::uint32_t>(100 + i));
    b.u16(WIRENAN + 0x944, 0xFFFE);
    b.u16(WIRENAN + 0x6A0, 0xBEEF);
    b.u8(WIRENAN + 0x6E8, 0xC8);
    b.u32(TENDRAK - 0x438, 0xFF102030);

    facts = maps::PlaceFacts{
        .name = "map0_s00",
        .file = "VIN/MAP0_S00.BIN",
        .kind = 3,
        .event_functions = 17,
        .events = EVENTS,
        .points = maps::facts::Run{POINTS, 3},
        .messages = std::vector<maps::facts::Fact<std::size_t>>{TEXTS, TEXTS + 5},
        .limit_tables = std::vector<std::size_t>{LIMITS},
        .room_layers = std::vector<maps::facts::Run>{{LAYERS, 3}},
        .rooms = std::size_t{GRID},
        .room_bounds = std::array<std::int32_t, 4>{-80, 40, 0, 80},
        .room_padding = 2,
        .named_rooms = std::size_t{NAMED},
        .named_size = std::array<std::uint32_t, 2>{2, 3},
        .special_anims = maps::facts::Run{SPECIAL, 2},
        .music_limits = std::size_t{MUSIC},
        .layer_flags = std::size_t{FLAGS},
        .fire = std::size_t{FIRE},
        .spawn_sets = maps::facts::SpawnSets{.first = SETS, .count = 1, .save_words = WORDS},
        .anim_tables = std::vector<maps::facts::AnimTable>{table("wyndra", WYNDRA, {5, 3}, {{1, 2}}),
                                                           table("wirenan", WIRENAN, {}, {}),
                                                           table("wirelath", TENDRAK, {}, {}),
                                                           table("tendrak", TENDRAK, {}, {})},
        .corve_table = table("corve", CORVE, {1, 2}, {{0, 1}}),
        .dimmet_shapes = maps::facts::dimmet_from(DIMMET),
        .air_skrell = maps::facts::Skrell{.base = SKRELL,
                                          .bone_points = {BONES, OTHER_BONES[0], OTHER_BONES[1], OTHER_BONES[2],
                                                          OTHER_BONES[3]},
                                          .scales = {SCALES, SCALES + 16},
                                          .forward_moves = FORWARD},
        .varrow = maps::facts::Varrow{.base = VARROW,
                                      .notice = 2457,
                                      .pace_cuts = std::optional<std::array<std::int32_t, 2>>{{3276, 3686}}},
    };
  }

  static maps::facts::AnimTable table(std::string name, std::size_t at, std::vector<std::uint8_t> playbacks,
                                      std::vector<std::pair<std::uint8_t, std::uint8_t>> speeds) {
    const std::size_t count = playbacks.size();
    return maps::facts::AnimTable{.name = std::move(name),
                                  .playbacks = std::move(playbacks),
                                  .speeds = std::move(speeds),
                                  .offset = at,
                                  .count = count};
  }

  void event(std::size_t at, int needed, int done, std::uint8_t packed, std::uint8_t point, std::uint8_t item,
             std::uint32_t word) {
    b.u16(at, static_cast<std::uint16_t>(needed));
    b.u16(at + 2, static_cast<std::uint16_t>(done));
    b.put(at + 4, {packed, point, item, 0});
    b.u32(at + 8, word);
  }

  void anim(std::size_t at, std::uint32_t routine, std::uint8_t status, std::uint8_t variable, std::uint8_t link,
            std::uint32_t duration, int start, int end) {
    b.u32(at, routine);
    b.put(at + 4, {status, variable, link, 0});
    b.u32(at + 8, duration);
    b.u16(at + 12, static_cast<std::uint16_t>(start));
    b.u16(at + 14, static_cast<std::uint16_t>(end));
  }

  void skrell() {
    const std::size_t s = SKRELL;
    for (std::size_t i = 0; i < 39; ++i) {
      b.u32(s + 896 + 8 * i, static_cast<std::uint32_t>(i));
      b.u32(s + 900 + 8 * i, static_cast<std::uint32_t>(-static_cast<int>(i)));
    }
    for (std::size_t i = 0; i < 524; ++i) b.u32(s + 1208 + 4 * i, static_cast<std::uint32_t>(i * 3));
    for (std::size_t i = 0; i < 11; ++i) b.put(s + 3304 + 4 * i, {static_cast<std::uint8_t>(i), 1, 50, 0});
    for (std::size_t i = 0; i < 10; ++i) b.u16(s + 3348 + 2 * i, static_cast<std::uint16_t>(400 + i));
    b.put(s + 3388, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    for (std::size_t i = 0; i < 10; ++i) b.u16(s + 3420 + 4 * i, static_cast<std::uint16_t>(-static_cast<int>(i)));
    bone_points(BONES, 2);
    for (std::size_t at : OTHER_BONES) b.u16(at + 6, 0xFFFF);
    for (std::size_t i = 0; i < 3; ++i) {
      b.u32(SCALES + 4 * i, static_cast<std::uint32_t>(4096 + i));
      b.u32(SCALES + 16 + 4 * i, static_cast<std::uint32_t>(2048 + i));
    }
    for (std::size_t i = 0; i < 48; ++i) b.u8(FORWARD + i, static_cast<std::uint32_t>(i + 1));
  }

  // `count` points from `at` (bone i, x i + 1), then the end mark.
  void bone_points(std::size_t at, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      b.u16(at + 8 * i, static_cast<std::uint16_t>(i + 1));
      b.u16(at + 8 * i + 6, static_cast<std::uint16_t>(i));
    }
    b.u16(at + 8 * count + 6, 0xFFFF);
  }

  // The facts' size and CRC-32 from the bytes as they are now.
  void seal() {
    facts.size = b.b.size();
    facts.crc = disc::crc32(b.b);
  }
};

// A main program of the release's size with the 16 map kinds: kind k's
// file k + 100, tag "K" and its letter, flags k; zone lists at their offsets
// (kind 11's speed zones and kind 0's water zones one entry each, the others
// empty).
struct BodyProgram {
  static constexpr std::size_t SIZE = 542 * 1024;
  Buffer b;

  BodyProgram() {
    b.grow(SIZE);
    for (std::size_t k = 0; k < 16; ++k) {
      const std::size_t e = maps::KINDS_AT + 16 * k;
      b.u16(e, static_cast<std::uint32_t>(100 + k));
      b.put(e + 2, {'K', static_cast<std::uint8_t>('A' + k), 0, 0});
      b.u8(e + 6, static_cast<std::uint32_t>(k));
      if (maps::KIND_ZONES[k].speed) b.u32(e + 8, 0x80010000 + static_cast<std::uint32_t>(*maps::KIND_ZONES[k].speed));
      b.u32(e + 12, 0x80010000 + static_cast<std::uint32_t>(maps::KIND_ZONES[k].water));
    }
    const std::size_t speed = *maps::KIND_ZONES[11].speed;
    b.put(speed, {4, 0});
    b.u16(speed + 2, static_cast<std::uint16_t>(-1));
    b.u16(speed + 4, 2);
    b.u16(speed + 6, static_cast<std::uint16_t>(-3));
    b.u16(speed + 8, 4);
    const std::size_t water = maps::KIND_ZONES[0].water;
    b.put(water, {0x81, 0});
    b.u16(water + 2, static_cast<std::uint16_t>(-100));
    b.u16(water + 4, 1);
    b.u16(water + 6, 2);
    b.u16(water + 8, 3);
    b.u16(water + 10, 4);
  }
};

// The release's 43 places as map files of the disc's "VIN" folder, each a
// MapFile whose song byte is its place's number, with their facts in the
// release's order.
struct Places {
  std::vector<maker::DiscFile> files;
  std::vector<maps::PlaceFacts> facts;
};

inline Places places() {
  Places out;
  const auto& release = ::convert::facts::supported().place_facts;
  for (std::size_t i = 0; i < release.size(); ++i) {
    MapFile f;
    f.b.u8(24, static_cast<std::uint32_t>(i));
    f.facts.name = release[i].name;
    f.facts.file = release[i].file;
    f.facts.kind = release[i].kind;
    f.seal();
    const std::string& file = release[i].file;  // "VIN/MAP0_S00.BIN"
    out.files.push_back(maker::DiscFile{.folder = 9,
                                        .name = file.substr(4, file.size() - 8),
                                        .extension = 2,
                                        .bytes = std::move(f.b.b)});
    out.facts.push_back(std::move(f.facts));
  }
  return out;
}

}  // namespace convert::bytes
