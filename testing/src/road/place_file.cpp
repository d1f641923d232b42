/*
 * Writes a place as the bytes of a map file, together with the facts that say where its tables lie
 * in them. lay fills the header and fixed tables in the first FREE bytes, then adds the tables of
 * varying length one after another, noting each offset as it goes. Pointers inside the bytes are
 * console addresses, LOADED_AT plus the offset, while the facts hold bare offsets. The size and
 * checksum come last, once nothing more is written. parts_of takes from existing facts only which
 * optional parts a place has, and lay follows those flags.
 */
#include "testing/src/road/place_file.hpp"

#include <algorithm>

#include "convert/src/disc.hpp"
#include "convert/src/maps.hpp"
#include "convert/tests/file_bytes.hpp"
#include "testing/src/road/content.hpp"
#include "testing/src/roaming_tables.hpp"

namespace testing::road {
namespace {

namespace facts = convert::maps::facts;
using convert::bytes::Buffer;

// The console address the overlay is loaded at.
constexpr std::uint32_t LOADED_AT = 0x80100000;
// The first byte past the fixed tables.
constexpr std::size_t FREE = 4200;
// Room kept around a creature's animation table for the tables its code
// keeps beside it (some before it).
constexpr std::size_t BEFORE_TABLE = 0x440, TABLE_ROOM = 0xA00;

// Keeps the low `width` bits of a signed value, so that a negative one can't spill into its
// neighbours when packed: -1 in 4 bits is 15. The width must stay below 32, or the shift is
// undefined.
std::uint32_t bits(std::int32_t v, unsigned width) { return static_cast<std::uint32_t>(v) & ((1u << width) - 1); }

void event(Buffer& b, std::size_t at, const game::records::maps::Event& e) {
  b.u16(at, static_cast<std::uint16_t>(e.needed_flag));
  b.u16(at + 2, static_cast<std::uint16_t>(e.done_flag));
  b.u8(at + 4, bits(e.trigger, 4) | static_cast<std::uint32_t>(e.start) << 4);
  b.u8(at + 5, e.point);
  b.u8(at + 6, e.needed_item);
  // From the lowest bit: play state 5 bits, parameter 8, transition flags 6, sound pair 5, camera
  // rail 1, map 6. Play state 10 with parameter 8 and transition flags 1 makes 10 + 256 + 8192 =
  // 8458 before the other fields join in.
  b.u32(at + 8, bits(e.play_state, 5) | std::uint32_t{e.parameter} << 5 | bits(e.transition_flags, 6) << 13 |
                    bits(e.sound_pair, 5) << 19 | std::uint32_t{e.camera_rail} << 24 | bits(e.map, 6) << 25);
}

// An animation table's 16-byte rows, and its facts.
facts::AnimTable anim_table(Buffer& b, std::size_t at, const AnimTable& t) {
  facts::AnimTable f{.name = t.name, .playbacks = std::vector<std::uint8_t>{},
                     .speeds = std::vector<std::pair<std::uint8_t, std::uint8_t>>{}, .offset = at,
                     .count = t.rows.size()};
  for (std::size_t i = 0; i < t.rows.size(); ++i) {
    const AnimRow& r = t.rows[i];
    const std::size_t e = at + 16 * i;
    // Of the playback only whether it is 3 reaches the bytes, as a zero word; other rows get an
    // address of their own, 16 apart. The value itself goes into the facts below.
    b.u32(e, r.playback == 3 ? 0 : 0x80010000u + 16 * static_cast<std::uint32_t>(i));
    b.put(e + 4, {r.status, static_cast<std::uint8_t>(r.speed ? 1 : 0), r.link, 0});
    // A row with a speed has its flag byte set and no duration; the speed is told only in the
    // facts, paired with the row's index. That index is kept in one byte, so a table should not
    // pass 256 rows.
    b.u32(e + 8, r.speed ? 0 : static_cast<std::uint32_t>(r.duration));
    b.u16(e + 12, static_cast<std::uint16_t>(r.start));
    b.u16(e + 14, static_cast<std::uint16_t>(r.end));
    f.playbacks->push_back(r.playback);
    if (r.speed) f.speeds->push_back({static_cast<std::uint8_t>(i), *r.speed});
  }
  return f;
}

// Shape rows that tell their place: every i16 a small value of its own.
void shapes(Buffer& b, std::size_t at, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t e = at + 20 * i;
    // Top and bottom lie as far apart as the height says, 1200. The cast stores -1200 as 0xFB50,
    // its two's complement.
    b.u16(e, static_cast<std::uint16_t>(-1200));  // top
    b.u16(e + 2, 0);                              // bottom
    b.u16(e + 4, 1200);                           // height
    b.u16(e + 8, 300);                            // radius
    b.u16(e + 10, 300);                           // extent
  }
}

// The Skrell's tables from `s`, as the creature reads them.
facts::Skrell skrell(Buffer& b, std::size_t s) {
  // The tables up to the 2-byte row at 3348 meet end to end: 39 pairs of 8 bytes from 896 end at
  // 1208, 524 words from there at 3304, and 11 rows of 4 bytes at 3348. Changing a count moves an
  // end into the next table or leaves a gap.
  for (std::size_t i = 0; i < 39; ++i) {
    b.u32(s + 896 + 8 * i, static_cast<std::uint32_t>(i * 64));
    b.u32(s + 900 + 8 * i, 64);
  }
  for (std::size_t i = 0; i < 524; ++i) b.u32(s + 1208 + 4 * i, 0);
  for (std::size_t i = 0; i < 11; ++i) b.put(s + 3304 + 4 * i, {static_cast<std::uint8_t>(i), 1, 50, 0});
  for (std::size_t i = 0; i < 10; ++i) b.u16(s + 3348 + 2 * i, static_cast<std::uint16_t>(400 + 40 * i));
  b.put(s + 3388, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  const std::size_t bones = s + 3600;
  for (std::size_t k = 0; k < 5; ++k) b.u16(bones + 8 * k + 6, 0xFFFF);
  const std::size_t scales = bones + 40;
  // Each scale takes 16 bytes, of which three words are written; the first scale is twice the
  // second.
  for (std::size_t i = 0; i < 3; ++i) {
    b.u32(scales + 4 * i, 4096);
    b.u32(scales + 16 + 4 * i, 2048);
  }
  const std::size_t forward = scales + 32;
  // These 48 bytes end 3720 past `s`, so the 3800 bytes lay adds for the whole block must not
  // shrink below that.
  for (std::size_t i = 0; i < 48; ++i) b.u8(forward + i, static_cast<std::uint32_t>(i + 1));
  return facts::Skrell{.base = s,
                       .bone_points = {bones, bones + 8, bones + 16, bones + 24, bones + 32},
                       .scales = {scales, scales + 16},
                       .forward_moves = forward};
}

// The number lists a kind's code keeps beside its animation table at `at`,
// written where the conversion reads them: the Wirenan's stats, sounds and
// stances.
void kind_numbers(Buffer& b, std::size_t at, std::string_view name, bool watch) {
  if (name != "wirenan") return;
  // A copy of its own, so blanking the senses for one watching place leaves the next place's
  // numbers alone.
  game::records::maps::KindTables made = ::testing::roaming::wirenan_numbers();
  // Watching wirekin neither see nor hear the player at any light: they
  // stand where they are laid (places.cpp).
  for (auto& list : made.numbers)
    if (watch && (list.name == "sight" || list.name == "sight_ahead" || list.name == "hearing"))
      std::fill(list.values.begin(), list.values.end(), 0);
  using convert::maps::kinds::Width;
  // The offsets, strides and widths come from the conversion's own table, so the numbers land
  // where it looks for them even when that table changes.
  for (const auto& kind : convert::maps::kinds::KINDS) {
    if (kind.name != name) continue;
    for (const auto& table : kind.numbers) {
      const auto list = std::find_if(made.numbers.begin(), made.numbers.end(),
                                     [&](const auto& n) { return n.name == table.name; });
      // A list the conversion knows but the made numbers lack is left as the buffer had it; where
      // lengths differ, the shorter one ends the copying.
      if (list == made.numbers.end()) continue;
      for (std::size_t i = 0; i < std::min(table.count, list->values.size()); ++i) {
        // The offset may be negative for a list before the animation table: the cast wraps it, and
        // adding `at` wraps it back, so -64 lands at `at` - 64. BEFORE_TABLE must cover the
        // furthest such list.
        const std::size_t e = at + static_cast<std::size_t>(table.offset) + table.stride * i;
        const auto v = static_cast<std::uint32_t>(list->values[i]);
        switch (table.width) {
          case Width::U8: b.u8(e, v & 0xFF); break;
          // Signed and unsigned halves share a case because their low 16 bits are the same.
          case Width::I16:
          case Width::U16: b.u16(e, v & 0xFFFF); break;
          case Width::U32: b.u32(e, v); break;
        }
      }
    }
  }
}

}  // namespace

// Copies the name, the kind and whether each optional part is present, never the parts' contents
// or offsets; those stay at Place's defaults until filled in elsewhere.
Place parts_of(const facts::PlaceFacts& release) {
  Place p;
  p.name = release.name;
  p.kind = release.kind;
  p.has_music = release.music_limits.has_value();
  p.has_layer_flags = release.layer_flags.has_value();
  p.has_rooms = release.rooms.has_value();
  p.has_named = release.named_rooms.has_value();
  p.fire = release.fire.has_value();
  p.smoke = release.smoke.has_value();
  p.water_drops = release.water_drops.has_value();
  p.dimmet = release.dimmet_shapes.has_value();
  p.skrell = release.air_skrell.has_value();
  p.varrow = release.varrow.has_value();
  return p;
}

LaidPlace lay(const Place& p, const std::string& file) {
  LaidPlace out;
  Buffer b;
  // The fixed part must exist before the writes below, which go to set offsets inside it; tables
  // added later then start past it.
  b.grow(FREE);
  facts::PlaceFacts& f = out.facts;
  f.name = p.name;
  f.file = file;
  f.kind = p.kind;
  f.event_functions = p.event_functions;

  // Header.
  b.u8(24, static_cast<std::uint8_t>(p.song));
  b.u8(25, p.ambience);
  b.u8(26, static_cast<std::uint8_t>(p.light_kind));
  b.u8(27, static_cast<std::uint8_t>(p.weather));
  b.u16(84, p.effect_slots);
  b.u16(92, p.pool_slots);
  for (std::size_t i = 0; i < 4; ++i) b.u8(588 + i, static_cast<std::uint8_t>(p.group_kinds[i]));
  // Spawn points: 32, the ones not given empty.
  for (std::size_t i = 0; i < 32; ++i) {
    const std::size_t e = convert::maps::SPAWNS_AT + 12 * i;
    game::records::maps::Spawn s;
    // An empty slot is marked by kind -1, stored as 0xFF. Spawns past the 32nd are not written.
    s.kind = -1;
    if (i < p.spawns.size()) s = p.spawns[i];
    b.u32(e, static_cast<std::uint32_t>(s.x));
    b.put(e + 4, {static_cast<std::uint8_t>(s.kind), s.heading, static_cast<std::uint8_t>(s.flags),
                  static_cast<std::uint8_t>(bits(s.min_difficulty, 4))});
    b.u32(e + 8, static_cast<std::uint32_t>(s.z));
  }
  // No camera roads of its own: the end entry first.
  b.u32(convert::maps::ROADS_AT + 16, 1);
  for (std::size_t i = 0; i < p.triggers.size(); ++i) {
    const auto& t = p.triggers[i];
    // Bit 0 is left clear in a trigger because the word 1 is what ends the list. x takes bits 1 to
    // 10, z 11 to 20, the sizes 4 bits each and the height the top three: an x of -1 becomes 1023
    // << 1 = 2046.
    b.u32(convert::maps::TRIGGERS_AT + 4 * i,
          bits(t.x, 10) << 1 | bits(t.z, 10) << 11 | (t.size_x & 15) << 21 | (t.size_z & 15) << 25 | t.height << 29);
  }
  b.u32(convert::maps::TRIGGERS_AT + 4 * p.triggers.size(), 1);

  // Events, then the end entry.
  f.events = b.size();
  {
    const std::size_t at = b.add(12 * (p.events.size() + 1));
    for (std::size_t i = 0; i < p.events.size(); ++i) event(b, at + 12 * i, p.events[i]);
    // The end entry is known by 15 in its trigger bits, so an event whose trigger comes to 15 in
    // four bits would end the list early.
    b.u8(at + 12 * p.events.size() + 4, 15);
  }
  // Points.
  {
    const std::size_t at = b.add(12 * p.points.size());
    // The points have no end entry; their count is known only from the facts.
    f.points = facts::Run{at, p.points.size()};
    for (std::size_t i = 0; i < p.points.size(); ++i) {
      const auto& pt = p.points[i];
      b.u32(at + 12 * i, static_cast<std::uint32_t>(pt.x));
      // The paper map takes bits 0 to 4, the room music 5 to 8 and the loading screen 9 to 11,
      // with bits 12 to 15 clear: 3, 2 and 1 pack to 3 + 64 + 512 = 579.
      b.u32(at + 12 * i + 4, (pt.paper_map & 31u) | (pt.room_music & 15u) << 5 | (pt.loading_screen & 7u) << 9 |
                                 std::uint32_t{pt.parameter_0} << 16 | std::uint32_t{pt.parameter_1} << 24);
      b.u32(at + 12 * i + 8, static_cast<std::uint32_t>(pt.z));
    }
  }
  // Messages and their table, which a zero word ends.
  {
    std::vector<facts::Fact<std::size_t>> known;
    std::vector<std::size_t> at;
    for (const std::string& m : p.messages) {
      // The extra byte is for the text's closing zero. The texts go in before their table because
      // the table holds their addresses: one at offset 4300 is entered as 0x801010CC.
      const std::size_t t = b.add(m.size() + 1);
      b.text(t, m, m.size() + 1);
      at.push_back(t);
      known.push_back(t);
    }
    const std::size_t table = b.add(4 * (at.size() + 1));
    for (std::size_t i = 0; i < at.size(); ++i) b.u32(table + 4 * i, LOADED_AT + static_cast<std::uint32_t>(at[i]));
    b.u32(52, LOADED_AT + static_cast<std::uint32_t>(table));
    f.messages = std::move(known);
  }
  // Music.
  {
    const std::size_t at = b.add(8);
    for (std::size_t i = 0; i < 8; ++i) b.u8(at + i, p.music_limits[i]);
    f.limit_tables = std::vector<std::size_t>{at};
    // The limits are written for every place and listed as a limit table; only a place with music
    // also has them named as its own.
    if (p.has_music) f.music_limits = facts::Fact<std::size_t>{at};
    if (p.has_layer_flags) {
      const std::size_t flags = b.add(14);
      for (std::size_t i = 0; i < 7; ++i) b.u16(flags + 2 * i, static_cast<std::uint16_t>(p.layer_flags[i]));
      f.layer_flags = facts::Fact<std::size_t>{flags};
    }
    const std::size_t layers = b.add(2 * p.room_layers.size());
    for (std::size_t i = 0; i < p.room_layers.size(); ++i) b.u16(layers + 2 * i, p.room_layers[i]);
    f.room_layers = std::vector<facts::Run>{{layers, p.room_layers.size()}};
  }
  // The room grid and the named rooms.
  if (p.has_rooms) {
    // The bounds are low and high along one axis, then the other, and a cell is 40 units wide: {0,
    // 400, 0, 200} gives 10 columns by 5 rows.
    const std::int32_t columns = (p.room_bounds[1] - p.room_bounds[0]) / 40;
    const std::int32_t rows = (p.room_bounds[3] - p.room_bounds[2]) / 40;
    std::vector<std::uint8_t> cells = p.rooms;
    // Cells not given become 0, and cells beyond the grid are cut off, so the bytes always match
    // the bounds.
    cells.resize(static_cast<std::size_t>(columns * rows), 0);
    // The four bytes after the cells are the padding the facts report below; the two must change
    // together.
    const std::size_t at = b.add(cells.size() + 4);
    b.put(at, cells);
    f.rooms = facts::Fact<std::size_t>{at};
    f.room_bounds = p.room_bounds;
    f.room_padding = std::size_t{4};
  } else {
    f.room_bounds = std::array<std::int32_t, 4>{0, 0, 0, 0};
  }
  if (p.has_named) {
    std::vector<std::uint8_t> cells = p.named_rooms;
    cells.resize(std::size_t{p.named_size[0]} * p.named_size[1], 0);
    const std::size_t at = b.add(cells.size());
    b.put(at, cells);
    f.named_rooms = facts::Fact<std::size_t>{at};
    f.named_size = p.named_size;
  }
  // The player's special animations, then their zero end entry.
  {
    // The end entry gets room but no write, so it relies on added bytes being zero. The count in
    // the facts leaves it out.
    const std::size_t at = b.add(8 * (p.specials.size() + 1));
    for (std::size_t i = 0; i < p.specials.size(); ++i) {
      const auto& s = p.specials[i];
      b.u16(at + 8 * i, static_cast<std::uint16_t>(s.status));
      b.u16(at + 8 * i + 2, static_cast<std::uint16_t>(s.stands_for));
      b.u16(at + 8 * i + 4, static_cast<std::uint16_t>(s.start_keyframe));
      b.u16(at + 8 * i + 6, static_cast<std::uint16_t>(s.end_keyframe));
    }
    f.special_anims = facts::Fact<facts::Run>{facts::Run{at, p.specials.size()}};
  }
  // The player's table, then its zero word.
  {
    const std::size_t at = b.add(16 * p.corve.rows.size() + 4);
    f.corve_table = anim_table(b, at, p.corve);
  }
  // The characters' tables, each with room for its kind's own tables.
  {
    std::vector<facts::AnimTable> tables;
    for (const AnimTable& t : p.anims) {
      // `at` points past the room kept in front, so the facts give the table itself, not the
      // block's start. The 0xA00 bytes from there hold at most 160 rows of 16 bytes, fewer where
      // the kind's own lists follow.
      const std::size_t at = b.add(BEFORE_TABLE + TABLE_ROOM) + BEFORE_TABLE;
      tables.push_back(anim_table(b, at, t));
      kind_numbers(b, at, t.name, wirekin_watch(p.name));
    }
    f.anim_tables = std::move(tables);
  }
  if (p.dimmet) {
    std::size_t total = 0;
    // The shape tables lie in one unbroken run of 20-byte rows, which lets a single call to shapes
    // fill them; dimmet_from works out the separate tables from the start alone.
    for (std::size_t n : facts::DIMMET_COUNTS) total += 20 * n;
    const std::size_t at = b.add(total);
    shapes(b, at, total / 20);
    f.dimmet_shapes = facts::Fact<facts::Dimmet>{facts::dimmet_from(at)};
  }
  if (p.skrell) f.air_skrell = facts::Fact<facts::Skrell>{skrell(b, b.add(3800))};
  if (p.varrow) {
    // The rows come to 301, so with the 24 bytes of word pairs in front the block is 6044 bytes.
    // Those pairs begin with 40960, 61440 and 81920.
    constexpr std::size_t VARROW_SHAPES = 30 + 12 + 1 + 8 + 3 + 11 + 18 + 18 + 19 + 36 + 30 + 31 + 12 + 9 + 19 + 16 + 14 + 14;
    const std::size_t at = b.add(24 + 20 * VARROW_SHAPES);
    for (std::size_t i = 0; i < 3; ++i) {
      b.u32(at + 8 * i, static_cast<std::uint32_t>(40960 + 20480 * i));
      b.u32(at + 8 * i + 4, 1024);
    }
    shapes(b, at + 24, VARROW_SHAPES);
    // The notice and pace figures go only into the facts; no bytes are written for them here.
    f.varrow = facts::Varrow{.base = at, .notice = 2457,
                             .pace_cuts = std::optional<std::array<std::int32_t, 2>>{{3276, 3686}}};
  }
  // The effect systems' states, which start zero.
  auto system = [&](bool has, std::size_t word, std::size_t size, facts::Part<facts::Fact<std::size_t>>& state) {
    if (!has) return;
    const std::size_t at = b.add(size);
    b.u32(word, LOADED_AT + static_cast<std::uint32_t>(at));
    state = facts::Fact<std::size_t>{at};
  };
  system(p.fire, 96, 40, f.fire);
  system(p.smoke, 128, 32, f.smoke);
  system(p.water_drops, 152, 124, f.water_drops);
  b.add(16);

  f.size = b.size();
  // The checksum covers the finished bytes, so any write must come before it; the bytes are moved
  // out only afterwards, as the move takes them from the buffer.
  f.crc = convert::disc::crc32(b.b);
  out.bytes = std::move(b.b);
  return out;
}

}  // namespace testing::road
