/*
 * Builds the record of the game's maps and writes it to a folder. The map kinds come from one
 * program, and then each place's own file is read by `place`, several at a time. A place's file
 * must match its known size and CRC-32 before any offset from its facts is used. The small readers
 * take a byte offset and check what they can about the layout: padding, end marks, counts and
 * unused bits. The first failure leaves through QM_TRY and QM_CHECK, so a record is either
 * complete or not written.
 */
#include "convert/src/maps.hpp"

#include <algorithm>
#include <cstring>

#include "convert/src/extract.hpp"
#include "convert/src/facts.hpp"
#include "convert/src/spread.hpp"
#include "convert/src/step_records.hpp"
#include "engine/core/src/named.hpp"

namespace convert::maps {
namespace rec = game::records::maps;
using facts::Fact;

// Evaluates `expr` once, returns its error from the enclosing function, or moves its value into a
// new variable `var`. It expands to several statements, so it needs a braced block, and a name can
// be used once per scope. The enclosing function or lambda must return a type that can be made
// from an error, which is why lambdas using it spell out their return type.
#define QM_TRY(var, expr)                                         \
  auto var##_result = (expr);                                     \
  if (!var##_result) return std::move(var##_result).take_error(); \
  auto var = std::move(*var##_result)

// The same for a result whose value isn't wanted. The checked value lives inside the if, so this
// can be repeated in one scope.
#define QM_CHECK(expr)                     \
  if (auto checked_ = (expr); !checked_) { \
    return std::move(checked_).take_error(); \
  }

namespace {

// The value of a fact the reading needs, or the missing-fact message.
template <typename T>
engine::Result<T> need(const Fact<T>& fact, std::string_view place, std::string_view what) {
  // The value is returned as a copy, so what a caller moves out of the result does not empty the
  // facts.
  if (!fact) return missing(place, what);
  return *fact;
}

// Whether `count` entries of `each` bytes from `offset` lie inside the
// bytes: only then is room reserved for them.
bool fits(const Bytes& bytes, std::size_t offset, std::size_t count, std::size_t each) {
  // The offset is compared first so that the subtraction cannot wrap, and dividing avoids an
  // overflow in count * each. With 100 bytes, offset 40 and entries of 16, 60 / 16 gives 3, so 3
  // entries fit and 4 do not. `each` must not be 0.
  return offset <= bytes.size() && count <= (bytes.size() - offset) / each;
}

template <typename T>
void reserve_for(std::vector<T>& list, const Bytes& bytes, std::size_t offset, std::size_t count, std::size_t each) {
  // A count too big for the bytes is no failure here. The list merely gets no room ahead, and the
  // caller's loop fails at the first entry past the end, without a huge allocation first.
  if (fits(bytes, offset, count, each)) list.reserve(count);
}

// Bits `from`..`from + width - 1` of `word` as a signed number.
std::int32_t signed_bits(std::uint32_t word, unsigned from, unsigned width) {
  // Flipping the sign bit and subtracting it extends the sign. For width 4, the value 15 becomes
  // 15 ^ 8 = 7, then 7 - 8 = -1, while 7 becomes 15 - 8 = 7. The width must be 1 to 31, as a shift
  // by 32 is undefined.
  const std::uint32_t value = (word >> from) & ((1u << width) - 1);
  const std::uint32_t sign = 1u << (width - 1);
  return static_cast<std::int32_t>(value ^ sign) - static_cast<std::int32_t>(sign);
}

// A byte as Latin-1, appended as UTF-8.
void latin1(std::string& out, std::uint8_t c) {
  // 0xFC, for example, is appended as 0xC3 0xBC.
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else {
    out.push_back(static_cast<char>(0xC0 | c >> 6));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// A zone list: entries of `each` bytes from `at`, ended by one whose first
// byte is 0; `read` reads the rest of an entry.
template <typename Zone, typename Read>
engine::Result<std::vector<Zone>> zone_list(const Bytes& bytes, std::size_t at, std::size_t each,
                                            std::string_view padding, Read read) {
  std::vector<Zone> zones;
  // No limit is set on the number of zones: a list without its end entry runs on until a read or
  // check fails. Just the first byte of the end entry is looked at, so its padding may hold
  // anything.
  for (std::size_t e = at;; e += each) {
    QM_TRY(kind, bytes.u8(e));
    if (kind == 0) return zones;
    QM_CHECK(bytes.zero(e + 1, 1, padding));
    QM_TRY(zone, read(e, kind));
    zones.push_back(zone);
  }
}

}  // namespace

engine::Error missing(std::string_view place, std::string_view fact) {
  // Joins the two into one phrase, such as a place's name followed by "'s byte size", for the
  // facts' own wording.
  return engine::Error{::convert::facts::missing(fmt::format("{}'s {}", place, fact))};
}

// ---- map kinds ------------------------------------------------------------------

engine::Result<std::vector<rec::MapKind>> map_kinds(const Bytes& program) {
  std::vector<rec::MapKind> kinds;
  kinds.reserve(KIND_COUNT);
  for (std::size_t k = 0; k < KIND_COUNT; ++k) {
    // An entry is 16 bytes: the file number at 0, a tag of up to 4 characters at 2, flags at 6,
    // padding at 7, and the addresses of the speed and water zones at 8 and 12.
    const std::size_t e = KINDS_AT + 16 * k;
    const KindZones& zones = KIND_ZONES[k];
    QM_CHECK(program.zero(e + 7, 1, "a map kind's padding"));
    QM_TRY(speed_address, program.u32(e + 8));
    // The addresses are not followed. The zones are read at the offsets in KIND_ZONES, and an
    // address merely has to be null exactly when no speed zones are named for the kind.
    if ((speed_address != 0) != zones.speed.has_value()) {
      return engine::fail("map kind {}'s zones are not the ones named for it", k);
    }
    QM_TRY(water_address, program.u32(e + 12));
    // Unlike speed zones, water zones are required for all kinds, so a null address is an error.
    if (water_address == 0) return engine::fail("map kind {}'s zones are not the ones named for it", k);
    rec::MapKind kind;
    QM_TRY(tag, program.get(e + 2, 4));
    // A tag that fills all 4 bytes has no zero, so the loop ends at whichever comes first.
    for (std::uint8_t c : tag) {
      if (c == 0) break;
      latin1(kind.tag, c);
    }
    QM_TRY(file, program.i16(e));
    QM_TRY(flags, program.u8(e + 6));
    kind.chunk_models_file = file;
    kind.flags = flags;
    if (zones.speed) {
      // A speed zone takes 10 bytes: its kind, a zero byte, then the area from byte 2.
      auto speed = zone_list<rec::SpeedZone>(
          program, *zones.speed, 10, "a speed zone's padding",
          [&](std::size_t z, std::uint8_t kind_byte) -> engine::Result<rec::SpeedZone> {
            auto area = tables3d::road_area(program, z + 2);
            if (!area) return std::move(area).take_error();
            return rec::SpeedZone{.min_x = area->min_x, .max_x = area->max_x, .min_z = area->min_z,
                                  .max_z = area->max_z, .kind = static_cast<std::int8_t>(kind_byte)};
          });
      if (!speed) return std::move(speed).take_error();
      kind.speed_zones = std::move(*speed);
    }
    // A water zone has its surface height field at byte 2, which moves the area to byte 4 and
    // makes the entry 12 bytes long.
    auto water = zone_list<rec::WaterZone>(
        program, zones.water, 12, "a water zone's padding",
        [&](std::size_t z, std::uint8_t kind_byte) -> engine::Result<rec::WaterZone> {
          QM_TRY(surface, program.i16(z + 2));
          auto area = tables3d::road_area(program, z + 4);
          if (!area) return std::move(area).take_error();
          return rec::WaterZone{.kind = kind_byte, .surface = surface, .min_x = area->min_x, .max_x = area->max_x,
                                .min_z = area->min_z, .max_z = area->max_z};
        });
    if (!water) return std::move(water).take_error();
    kind.water_zones = std::move(*water);
    kinds.push_back(std::move(kind));
  }
  return kinds;
}

engine::Result<std::vector<rec::MapKind>> map_kinds(const Disc& disc) {
  QM_TRY(program, extract::file(disc, BODY_PROGRAM));
  // The kinds and their zones are read at fixed offsets, which mean something in one particular
  // program, so the program is checked before anything is read from it.
  QM_CHECK(disc::check_program(disc, BODY_PROGRAM, program));
  return map_kinds(Bytes(std::string(BODY_PROGRAM), program));
}

// ---- small readers --------------------------------------------------------------

engine::Result<std::uint16_t> header_count(const Bytes& bytes, std::size_t offset, std::string_view padding) {
  // The two bytes after the count must be zero, so a larger 32-bit value there fails instead of
  // being cut to its low half.
  QM_CHECK(bytes.zero(offset + 2, 2, padding));
  return bytes.u16(offset);
}

// Two levels of absence meet here. No part at all says that the place lacks the system, and the
// word in the file must then be 0. A part without a value says that the system exists but its
// offset is not known, which is reported as a missing fact. If the system is there, its state
// block must be all zero in the file.
engine::Result<bool> has_system(const Bytes& bytes, std::string_view place, std::string_view system, std::size_t word,
                                const facts::Part<Fact<std::size_t>>& state, std::size_t state_size) {
  QM_TRY(value, bytes.u32(word));
  const bool has = state.has_value();
  if ((value != 0) != has) return engine::fail("{}: its {} is not as its facts name it", place, system);
  if (!has) return false;
  QM_TRY(at, need(*state, place, fmt::format("{}'s state", system)));
  QM_CHECK(bytes.zero(at, state_size, system));
  return true;
}

engine::Result<std::vector<rec::CharacterAnim>> anim_table(const Bytes& bytes, std::string_view place,
                                                          const facts::AnimTable& table) {
  const std::string_view name = table.name;
  QM_TRY(playbacks, need(table.playbacks, place, fmt::format("{} anim table's playbacks", name)));
  QM_TRY(speeds, need(table.speeds, place, fmt::format("{} anim table's speeds", name)));
  QM_TRY(offset, need(table.offset, place, fmt::format("{} anim table's offset", name)));
  QM_TRY(count, need(table.count, place, fmt::format("{} anim table's size", name)));
  // Once the counts agree, playbacks[i] can be used below without a check of its own.
  if (playbacks.size() != count) {
    return engine::fail("{}: {}'s anim table names {} playbacks for its {} entries", place, name, playbacks.size(),
                        count);
  }
  // The loop over the entries would not notice a speed for an entry past the end, so it is caught
  // here.
  for (const auto& [entry, speed] : speeds) {
    if (entry >= count) return engine::fail("{}: {}'s anim table names a speed for entry {}, past its entries", place, name, entry);
  }
  std::vector<rec::CharacterAnim> anims;
  reserve_for(anims, bytes, offset, count, 16);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t e = offset + 16 * i;
    // The byte at 5 says whether an entry's duration is variable, and the facts must list a speed
    // for exactly those entries. If speeds names entries 0 and 4, these two must have a nonzero
    // byte and the others a zero, or the table is refused.
    QM_TRY(variable, bytes.u8(e + 5));
    const bool listed =
        std::any_of(speeds.begin(), speeds.end(), [&](const auto& pair) { return pair.first == i; });
    if (variable == 0 && listed) return engine::fail("{}: {}'s anim table entry {} is not variable", place, name, i);
    if (variable != 0 && !listed) return engine::fail("{}: {}'s anim table entry {} has a variable duration", place, name, i);
    QM_TRY(routine, bytes.u32(e));
    // Playback 3 is how the facts mark an entry without a routine. The two must agree in both
    // directions, so a null routine with any other playback fails, and so does a real routine with
    // playback 3.
    if ((routine == 0) != (playbacks[i] == 3)) {
      return engine::fail("{}: {}'s anim table entry {} names {}, not as its list names it", place, name, i,
                          routine != 0 ? "a playback" : "no playback");
    }
    QM_TRY(anim, tables3d::anim_entry(bytes, e, playbacks[i]));
    anims.push_back(anim);
  }
  return anims;
}

// ---- messages -------------------------------------------------------------------

std::vector<std::size_t> message_offsets(const Bytes& bytes, std::span<const std::size_t> known) {
  // Finds the message table by trying positions. The word at 52 is the table's address in memory;
  // if the table lay at file byte p, the file would be loaded at that address minus p, and the
  // table's first words would be the load address plus the known offsets. With address 0x1600 and
  // p 0x600 the load address is 0x1000, so a known offset of 0x120 needs the word 0x1120. Without
  // a match, the known offsets are returned as they are.
  std::vector<std::size_t> offsets(known.begin(), known.end());
  auto table_address = bytes.u32(52);
  if (!table_address) return offsets;
  const std::uint32_t a = *table_address;
  const std::size_t length = bytes.size();
  // The word at 52 was read, so there are bytes here, and the range asked for is exactly all of
  // them; hence no check before the pointer is taken.
  const std::uint8_t* data = bytes.get(0, length)->data();
  // Does not check its range: both loops below make sure that 4 bytes remain from `at`.
  auto word = [&](std::size_t at) {
    return std::uint32_t{data[at]} | std::uint32_t{data[at + 1]} << 8 | std::uint32_t{data[at + 2]} << 16 |
           std::uint32_t{data[at + 3]} << 24;
  };
  const std::size_t n = known.size();
  // A match needs n whole words from p; the first is compared before the
  // rest, so that most positions cost one comparison.
  for (std::size_t p = 0; p + 4 < length; p += 4) {
    // Later positions have even less room, so the search stops rather than skipping this one.
    if (n > 0 && (n > (length - p) / 4)) break;
    // This may wrap for a wrong p, which does no harm, as the comparison below wraps the same way.
    const std::uint32_t l = a - static_cast<std::uint32_t>(p);
    bool match = true;
    for (std::size_t i = 0; i < n && match; ++i) {
      match = word(p + 4 * i) == l + static_cast<std::uint32_t>(known[i]);
    }
    if (!match) continue;
    // After the known entries the table is read on for as long as its words point into the file,
    // which adds messages that the facts do not list.
    for (std::size_t at = p + 4 * n; at <= length && length - at >= 4; at += 4) {
      const std::uint32_t offset = word(at) - l;
      // A word below the load address wraps to a large number, so this one test refuses addresses
      // on either side of the file.
      if (offset >= length) break;
      offsets.push_back(offset);
    }
    // The first position that matches is taken as the table.
    break;
  }
  return offsets;
}

engine::Result<std::vector<std::uint8_t>> text(const Bytes& bytes, std::size_t offset) {
  // An offset equal to the size is refused too, as not even the ending zero could be there.
  if (offset >= bytes.size()) return engine::fail("{} has no text at byte {}", bytes.name(), offset);
  QM_TRY(rest, bytes.get(offset, bytes.size() - offset));
  const auto* end = static_cast<const std::uint8_t*>(std::memchr(rest.data(), 0, rest.size()));
  if (!end) return engine::fail("{}: the text at {} has no end", bytes.name(), offset);
  // The zero is left out, so a text that starts with its zero comes back as an empty list, not as
  // an error.
  return std::vector<std::uint8_t>(rest.data(), end);
}

engine::Result<std::vector<rec::Message>> place_messages(const Bytes& bytes, std::span<const std::size_t> known) {
  // Messages keep the table's order, known ones first, so a message's index is its entry in the
  // table. One unreadable text fails the whole list.
  const std::vector<std::size_t> offsets = message_offsets(bytes, known);
  std::vector<rec::Message> messages;
  messages.reserve(offsets.size());
  for (std::size_t offset : offsets) {
    QM_TRY(bytes_of, text(bytes, offset));
    messages.push_back(rec::Message{std::move(bytes_of)});
  }
  return messages;
}

// ---- music, camera roads, triggers, spawns ----------------------------------------

engine::Result<rec::Music> music(const Bytes& bytes, const PlaceFacts& place) {
  rec::Music m;
  // A place without limits or layer flags leaves these lists empty; a place that has them at an
  // unknown offset fails with the missing fact.
  if (place.music_limits) {
    QM_TRY(at, need(*place.music_limits, place.name, "music limits"));
    QM_TRY(limits, bytes.get(at, 8));
    m.limits.assign(limits.begin(), limits.end());
  }
  if (place.layer_flags) {
    QM_TRY(at, need(*place.layer_flags, place.name, "layer flags"));
    for (std::size_t i = 0; i < 7; ++i) {
      QM_TRY(flag, bytes.i16(at + 2 * i));
      m.layer_flags.push_back(rec::LayerFlag{flag});
    }
  }
  return m;
}

// Roads follow one another every 24 bytes up to one with bit 0 of its flags set. That last one is
// read in full before the flag is tested, so it must lie inside the bytes, but it is not returned.
engine::Result<std::vector<rec::CameraRoad>> camera_roads(const Bytes& bytes) {
  std::vector<rec::CameraRoad> roads;
  for (std::size_t a = ROADS_AT;; a += 24) {
    QM_TRY(road, tables3d::camera_road(bytes, a));
    if (road.flags & 1) return roads;
    roads.push_back(road);
  }
}

engine::Result<std::vector<rec::Trigger>> triggers(const Bytes& bytes) {
  std::vector<rec::Trigger> list;
  for (std::size_t i = 0; i < MOST_TRIGGERS; ++i) {
    QM_TRY(word, bytes.u32(TRIGGERS_AT + 4 * i));
    // Bit 0 marks the end, and the marked word is not a trigger itself.
    if (word & 1) return list;
    // The word holds x in bits 1 to 10, z in 11 to 20, the sizes in 21 to 24 and 25 to 28, and the
    // height in 29 to 31. The word 0x20A007FE gives x = -1, z = 0, size_x = 5, size_z = 0 and
    // height = 1.
    list.push_back(rec::Trigger{.x = signed_bits(word, 1, 10),
                                .z = signed_bits(word, 11, 10),
                                .size_x = (word >> 21) & 15,
                                .size_z = (word >> 25) & 15,
                                .height = word >> 29});
  }
  // The loop is bounded because nearly any word can pass for a trigger, so a lost end mark would
  // not show itself otherwise.
  return engine::fail("{}: no collision trigger marked last in its {}", bytes.name(), MOST_TRIGGERS);
}

// Reads a block of 32 points of 12 bytes, with no end mark or count. Each has x at 0, kind,
// heading, flags and difficulty at 4 to 7, and z at 8.
engine::Result<std::vector<rec::Spawn>> spawns(const Bytes& bytes, std::size_t offset) {
  std::vector<rec::Spawn> points;
  reserve_for(points, bytes, offset, 32, 12);
  for (std::size_t i = 0; i < 32; ++i) {
    const std::size_t e = offset + 12 * i;
    QM_TRY(difficulty, bytes.u8(e + 7));
    // Just the low 4 bits of the difficulty are kept, so a value using the upper ones is refused
    // rather than cut. The 4 bits are signed: 15 is stored as -1 and 8 as -8.
    if (difficulty > 15) return engine::fail("{}: the spawn point at byte {} has bits the game does not read", bytes.name(), e);
    QM_TRY(x, bytes.i32(e));
    QM_TRY(z, bytes.i32(e + 8));
    QM_TRY(kind, bytes.i8(e + 4));
    QM_TRY(heading, bytes.u8(e + 5));
    QM_TRY(flags, bytes.i8(e + 6));
    points.push_back(rec::Spawn{.x = x,
                                .z = z,
                                .kind = kind,
                                .heading = heading,
                                .flags = flags,
                                .min_difficulty = static_cast<std::int8_t>(signed_bits(difficulty, 0, 4))});
  }
  return points;
}

// ---- per-creature tables ------------------------------------------------------------

engine::Result<rec::Shapes> shape_table(const Bytes& bytes, std::size_t offset, std::size_t count) {
  // A keyframe is ten i16 in a row, 20 bytes. The order of v is the order in the file, so the
  // fields below must stay matched to their index. The creature tables further down are read
  // through this as well.
  rec::Shapes shapes;
  reserve_for(shapes, bytes, offset, count, 20);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t e = offset + 20 * i;
    std::int16_t v[10];
    for (std::size_t k = 0; k < 10; ++k) {
      QM_TRY(value, bytes.i16(e + 2 * k));
      v[k] = value;
    }
    shapes.push_back(rec::ShapeKeyframe{.top = v[0],
                                        .bottom = v[1],
                                        .height = v[2],
                                        .offset_y = v[3],
                                        .radius = v[4],
                                        .extent = v[5],
                                        .box_offset_x = v[6],
                                        .box_offset_z = v[7],
                                        .cylinder_offset_x = v[8],
                                        .cylinder_offset_z = v[9]});
  }
  return shapes;
}

engine::Result<rec::DimmetShapes> dimmet_shapes(const Bytes& bytes, const facts::Dimmet& dimmet) {
  rec::DimmetShapes d;
  // The fields stand in the order of the facts' tables, and table i goes into field i. The
  // assertion compares the number of them, not the order, so swapping two entries would compile
  // and fill the wrong shapes.
  rec::Shapes* fields[] = {&d.base,     &d.from_353, &d.from_339, &d.from_346, &d.from_362, &d.from_378,
                           &d.from_96,  &d.from_394, &d.from_407, &d.pose_52,  &d.pose_34,  &d.pose_36,
                           &d.from_427, &d.from_461, &d.from_50,  &d.from_129, &d.from_158, &d.from_0,
                           &d.from_4,   &d.from_20,  &d.from_477};
  static_assert(std::size(fields) == std::tuple_size_v<decltype(dimmet.tables)>);
  for (std::size_t i = 0; i < dimmet.tables.size(); ++i) {
    QM_TRY(shapes, shape_table(bytes, dimmet.tables[i].offset, dimmet.tables[i].count));
    *fields[i] = std::move(shapes);
  }
  return d;
}

namespace {

// `count` entries of `each` bytes from `at`, each read by `read`, into `out`.
template <typename T, typename Read>
engine::Status read_into(std::vector<T>& out, const Bytes& bytes, std::size_t at, std::size_t count, std::size_t each,
                         Read read) {
  // Entries are appended, and on a failure those already read stay in `out`; the callers return
  // the error and drop the whole record.
  reserve_for(out, bytes, at, count, each);
  for (std::size_t i = 0; i < count; ++i) {
    engine::Result<T> entry = read(at + each * i);
    if (!entry) return std::move(entry).take_error();
    out.push_back(std::move(*entry));
  }
  return {};
}

// Two u16 one after the other.
template <typename T>
engine::Result<T> two_u16(const Bytes& bytes, std::size_t e) {
  QM_TRY(first, bytes.u16(e));
  QM_TRY(second, bytes.u16(e + 2));
  return T{first, second};
}

engine::Result<std::array<std::int32_t, 3>> scale(const Bytes& bytes, std::size_t at) {
  // A scale is stored as four words, of which three are used; the fourth must be zero.
  QM_CHECK(bytes.zero(at + 12, 4, "an Air Skrell scale's fourth word"));
  std::array<std::int32_t, 3> s{};
  for (std::size_t k = 0; k < 3; ++k) {
    QM_TRY(value, bytes.i32(at + 4 * k));
    s[k] = value;
  }
  return s;
}

engine::Result<rec::BonePoints> bone_points(const Bytes& bytes, std::size_t at) {
  rec::BonePoints list;
  // A point is 8 bytes: x, y and z, then its bone at byte 6, and the bone 0xFFFF ends the list.
  // The end mark is tested before the limit, so a list of exactly MOST_BONE_POINTS points with its
  // mark after them is accepted.
  for (std::size_t i = 0;; ++i) {
    const std::size_t e = at + 8 * i;
    QM_TRY(bone, bytes.u16(e + 6));
    if (bone == 0xFFFF) return list;
    if (i == MOST_BONE_POINTS) {
      return engine::fail("{}: an Air Skrell point list at {:#x} runs past {} points", bytes.name(), e, MOST_BONE_POINTS);
    }
    QM_TRY(x, bytes.i16(e));
    QM_TRY(y, bytes.i16(e + 2));
    QM_TRY(z, bytes.i16(e + 4));
    list.points.push_back(rec::BonePoint{x, y, z, static_cast<std::int16_t>(bone)});
  }
}

}  // namespace

// Most tables lie at fixed distances from `base`, while the point lists, the scales and the
// forward moves have offsets of their own in the file. The lambdas each read one entry and are
// handed to read_into with the entry's count and size.
engine::Result<rec::AirSkrellTables> skrell_tables(const Bytes& bytes, const facts::Skrell& skrell) {
  const std::size_t b = skrell.base;
  rec::AirSkrellTables t;
  auto move = [&](std::size_t e) -> engine::Result<rec::SkrellMove> {
    QM_TRY(target, bytes.i32(e));
    QM_TRY(rate, bytes.i32(e + 4));
    return rec::SkrellMove{target, rate};
  };
  auto flags = [&](std::size_t e) { return bytes.u32(e); };
  auto sound = [&](std::size_t e) -> engine::Result<rec::SkrellSound> {
    // A sound is a u16 number, a loudness byte and a zero byte.
    QM_CHECK(bytes.zero(e + 3, 1, "an Air Skrell sound's padding"));
    QM_TRY(number, bytes.u16(e));
    QM_TRY(loudness, bytes.u8(e + 2));
    return rec::SkrellSound{number, loudness};
  };
  auto sight = [&](std::size_t e) { return two_u16<rec::SkrellSight>(bytes, e); };
  auto reach = [&](std::size_t e) { return two_u16<rec::SkrellReach>(bytes, e); };
  auto choice = [&](std::size_t e) -> engine::Result<rec::DrawingChoice> {
    QM_TRY(six, bytes.get(e, 6));
    return rec::DrawingChoice{std::vector<std::uint8_t>(six.begin(), six.end())};
  };
  auto posture = [&](std::size_t e) -> engine::Result<rec::PostureShape> {
    QM_TRY(bottom, bytes.i16(e));
    QM_TRY(radius, bytes.i16(e + 2));
    return rec::PostureShape{bottom, radius};
  };
  // The tables run on from one another, which gives a check on counts and sizes: 39 moves of 8
  // bytes from 896 end at 1208, where the keyframe flags begin, and 524 flags of 4 bytes end at
  // 3304, where the sounds begin. The drawing choices end at 3400, and the 20 bytes from there to
  // the moving shapes are not read.
  QM_CHECK(read_into(t.moves, bytes, b + 896, 39, 8, move));
  QM_CHECK(read_into(t.keyframe_flags, bytes, b + 1208, 524, 4, flags));
  QM_CHECK(read_into(t.sounds, bytes, b + 3304, 11, 4, sound));
  QM_CHECK(read_into(t.sight, bytes, b + 3348, 4, 4, sight));
  QM_CHECK(read_into(t.hearing_reach, bytes, b + 3364, 3, 4, reach));
  QM_CHECK(read_into(t.drawing_reach, bytes, b + 3376, 3, 4, reach));
  QM_CHECK(read_into(t.drawing_choices, bytes, b + 3388, 2, 6, choice));
  for (std::size_t list : skrell.bone_points) {
    // These offsets are not relative to `base`.
    QM_TRY(points, bone_points(bytes, list));
    t.bone_points.push_back(std::move(points));
  }
  QM_CHECK(read_into(t.moving_shapes, bytes, b + 3420, 5, 4, posture));
  QM_CHECK(read_into(t.resting_shapes, bytes, b + 3440, 5, 4, posture));
  QM_TRY(large, scale(bytes, skrell.scales[0]));
  t.large_scale = large;
  QM_TRY(small, scale(bytes, skrell.scales[1]));
  t.small_scale = small;
  // Without this part forward_moves stays empty; with it the 48 bytes are kept as they are.
  if (skrell.forward_moves) {
    QM_TRY(moves, bytes.get(*skrell.forward_moves, 48));
    t.forward_moves.assign(moves.begin(), moves.end());
  }
  return t;
}

namespace {

// The Varrow's shape tables' keyframe counts, in field order.
constexpr std::array<std::size_t, 18> VARROW_COUNTS = {30, 12, 1, 8, 3, 11, 18, 18, 19, 36, 30, 31, 12, 9, 19, 16, 14, 14};

}  // namespace

engine::Result<rec::VarrowTables> varrow_tables(const Bytes& bytes, std::string_view place, const facts::Varrow& varrow) {
  // All three facts are asked for before any table is read, so a missing one is named rather than
  // hidden behind a read error.
  QM_TRY(b, need(varrow.base, place, "Varrow's tables' offset"));
  QM_TRY(notice, need(varrow.notice, place, "Varrow's notice"));
  QM_TRY(pace_cuts, need(varrow.pace_cuts, place, "Varrow's pace cuts"));
  rec::VarrowTables t;
  for (std::size_t i = 0; i < 3; ++i) {
    QM_TRY(range, bytes.i32(b + 8 * i));
    QM_TRY(ahead, bytes.i32(b + 8 * i + 4));
    t.sight.push_back(rec::VarrowSight{range, ahead});
  }
  rec::VarrowShapes& s = t.shapes;
  // Field i takes the table with VARROW_COUNTS[i] keyframes, so this order and the order of the
  // counts must change together. The assertion covers their number alone.
  rec::Shapes* fields[] = {&s.leap,         &s.crouch,       &s.to_leap,       &s.run,          &s.idle,
                           &s.walk,         &s.recoil_front, &s.recoil_right,  &s.recoil_left,  &s.to_stun_jump,
                           &s.to_stun_right, &s.to_stun_left, &s.stun_jump,     &s.stun_right,   &s.stun_left,
                           &s.death_jump,   &s.death_right,  &s.death_left};
  static_assert(std::size(fields) == VARROW_COUNTS.size());
  // The 3 sight entries of 8 bytes come first, hence 24.
  std::size_t at = b + 24;
  for (std::size_t i = 0; i < VARROW_COUNTS.size(); ++i) {
    QM_TRY(shapes, shape_table(bytes, at, VARROW_COUNTS[i]));
    *fields[i] = std::move(shapes);
    // The tables have no offsets of their own; each starts where the one before it ends. The first
    // has 30 keyframes of 20 bytes, so the second starts at b + 624. One wrong count would shift
    // all the tables after it.
    at += 20 * VARROW_COUNTS[i];
  }
  t.notice = notice;
  t.pace_cuts = pace_cuts;
  return t;
}

// ---- creature kinds -----------------------------------------------------------------

namespace kinds {
namespace {

using enum Width;

// Each entry is a name, a byte offset from the start of the creature's animation table, and a
// number of 20-byte keyframes. Neighbours can be checked against each other: 4 keyframes from
// 0x240 end at 0x290, where "biting" starts.
constexpr Shapes MIRLET_SHAPES[] = {
    {"bite_to_walk", 0x240, 4},   {"biting", 0x290, 1},     {"dead", 0x2A4, 1},      {"dead_after_run", 0x2B8, 1},
    {"stun", 0x2CC, 10},          {"stun_once_start", 0x394, 1}, {"to_run", 0x3A8, 6}, {"run_stun_start", 0x420, 1},
    {"stunned", 0x434, 1},        {"running", 0x448, 1},    {"waiting", 0x45C, 1},   {"bite_start", 0x470, 1},
    {"walking", 0x484, 1},
};
constexpr Shapes LARVAL_DIMMET_SHAPES[] = {
    {"lying_back", 0x260, 1},      {"back_end", 0x274, 1},  {"dead_front", 0x288, 1},     {"stagger_back", 0x29C, 36},
    {"stagger_front", 0x56C, 25},  {"fall_back", 0x760, 15}, {"fall_back_end", 0x88C, 1}, {"fall_front", 0x8A0, 7},
    {"fall_front_end", 0x92C, 1},  {"lying_front", 0x940, 1}, {"standing", 0x954, 1},     {"walking", 0x968, 1},
};
constexpr Shapes HOLLEK_SHAPES[] = {
    {"standing", 0x2F0, 1},      {"run_up", 0x304, 5},        {"landing", 0x368, 1},   {"landing_running", 0x37C, 5},
    {"holding", 0x3E0, 1},       {"to_run_right", 0x3F4, 11}, {"to_run_left", 0x4D0, 11}, {"stun", 0x5AC, 5},
    {"grab", 0x610, 9},          {"run", 0x6C4, 22},          {"walk", 0x87C, 12},     {"creeping", 0x96C, 1},
};
// Each entry is a name, an offset, a count, the bytes from one value to the next, and the width of
// a value. Pairs are stored interleaved, so the two walk stride lists start 4 bytes apart and both
// step by 8. Their 8 pairs end at 0x9C0, where the run stride lists begin.
constexpr Numbers HOLLEK_NUMBERS[] = {
    {"walk_stride_from", 0x980, 8, 8, U32},
    {"walk_stride_change", 0x984, 8, 8, U32},
    {"run_stride_pace", 0x9C0, 22, 8, U32},
    {"run_stride_speed", 0x9C4, 22, 8, U32},
};
// The entries with a stride of 52 are fields of the same four 52-byte blocks, which end at 0x690,
// where the hurt sounds begin. The sight and hearing lists share three blocks of 12 bytes in the
// same way.
constexpr Numbers WIRENAN_NUMBERS[] = {
    {"health", 0x5C0, 4, 52, U32},         {"flinch_damage", 0x5C4, 4, 52, U32}, {"range", 0x5C8, 4, 52, U32},
    {"walk_speed", 0x5CC, 4, 52, U32},     {"size", 0x5D8, 4, 52, U32},          {"sound_set", 0x5DC, 4, 52, U32},
    {"swing_attack", 0x5E0, 4, 52, U32},   {"push_taken", 0x5EC, 4, 52, U32},    {"hurt_sounds", 0x690, 4, 4, U32},
    {"sounds", 0x6A0, 18, 4, U16},         {"sound_loudness", 0x6A2, 18, 4, U16}, {"keyframe_sounds", 0x6E8, 580, 1, U8},
    {"fall_pools", 0x92C, 2, 4, U32},      {"fall_statuses", 0x934, 2, 4, U32},  {"sight", 0x93C, 3, 12, U32},
    {"sight_ahead", 0x940, 3, 12, U32},    {"hearing", 0x944, 3, 12, I16},       {"hunt_stances", 0x960, 4, 1, U8},
    {"hunt_twitches", 0x964, 2, 1, U8},    {"pace_stances", 0x968, 4, 1, U8},
};
constexpr Shapes HANGED_NOOSEL_SHAPES[] = {{"keyframes", 0x360, 99}};
constexpr Numbers QUORVEX_NUMBERS[] = {
    {"glow_colours", 0xA0, 256, 4, U32},
    {"heat_colours", 0x4B8, 256, 4, U32},
};
// A negative offset puts the table before the animation table. These 256 words of 4 bytes end 0x38
// bytes ahead of it.
constexpr Numbers TENDRAK_NUMBERS[] = {{"cloud_colours", -0x438, 256, 4, U32}};
constexpr Numbers BROODEL_NUMBERS[] = {{"heat_colours", -0x400, 256, 4, U32}};

// The table's byte: the animation table's offset plus a relative one, with
// wrap-around.
std::size_t relative(std::size_t at, std::int32_t offset) {
  // The offset is widened with its sign before it becomes unsigned, so the addition wraps to the
  // right place: 0x1000 with -0x400 gives 0xC00. The result is not checked against the bytes here.
  return at + static_cast<std::size_t>(static_cast<std::int64_t>(offset));
}

}  // namespace

// The names are compared with those of the animation tables in the facts, so a changed spelling
// here would silently drop that creature's tables. An entry with neither shapes nor numbers still
// yields a named, empty set.
const std::array<Kind, 9> KINDS = {{
    {"mirlet", MIRLET_SHAPES, {}},
    {"larval_dimmet", LARVAL_DIMMET_SHAPES, {}},
    {"hollek", HOLLEK_SHAPES, HOLLEK_NUMBERS},
    {"wirenan", {}, WIRENAN_NUMBERS},
    {"wirelath", {}, {}},
    {"hanged_noosel", HANGED_NOOSEL_SHAPES, {}},
    {"quorvex", {}, QUORVEX_NUMBERS},
    {"tendrak", {}, TENDRAK_NUMBERS},
    {"broodel", {}, BROODEL_NUMBERS},
}};

engine::Result<rec::KindShapes> read(const Bytes& bytes, std::size_t at, const Shapes& table) {
  QM_TRY(keyframes, shape_table(bytes, relative(at, table.offset), table.count));
  return rec::KindShapes{std::string(table.name), std::move(keyframes)};
}

engine::Result<rec::KindNumbers> read(const Bytes& bytes, std::size_t at, const Numbers& table) {
  rec::KindNumbers numbers{std::string(table.name), {}};
  const std::size_t first = relative(at, table.offset);
  numbers.values.reserve(table.count);
  for (std::size_t i = 0; i < table.count; ++i) {
    // Value i lies `stride` bytes after the one before it, whatever its width: with offset 0x5C0
    // and stride 52, value 2 is read 0x628 bytes after the animation table's start.
    const std::size_t e = first + table.stride * i;
    std::int32_t value = 0;
    switch (table.width) {
      case U8: {
        QM_TRY(v, bytes.u8(e));
        value = v;
        break;
      }
      case I16: {
        QM_TRY(v, bytes.i16(e));
        value = v;
        break;
      }
      case U16: {
        QM_TRY(v, bytes.u16(e));
        value = v;
        break;
      }
      // Read as signed because the values are kept in 32-bit signed form. The bits stay the same,
      // so a word of 0xFFFFFFFF comes out as -1.
      case U32: {
        QM_TRY(v, bytes.i32(e));
        value = v;
        break;
      }
    }
    numbers.values.push_back(value);
  }
  return numbers;
}

// The result follows the order of the place's animation tables, not that of KINDS.
engine::Result<std::vector<rec::KindTables>> tables(const Bytes& bytes, std::string_view place,
                                                    const std::vector<facts::AnimTable>& anims) {
  std::vector<rec::KindTables> list;
  for (const facts::AnimTable& anim : anims) {
    const auto kind = std::find_if(KINDS.begin(), KINDS.end(), [&](const Kind& k) { return k.name == anim.name; });
    // A creature without an entry in KINDS has no further tables to read. It is skipped before its
    // offset is asked for, so a missing offset does not fail here.
    if (kind == KINDS.end()) continue;
    QM_TRY(at, need(anim.offset, place, fmt::format("{} anim table's offset", anim.name)));
    rec::KindTables t;
    t.character = std::string(kind->name);
    for (const Shapes& shapes : kind->shapes) {
      QM_TRY(read_shapes, read(bytes, at, shapes));
      t.shapes.push_back(std::move(read_shapes));
    }
    for (const Numbers& numbers : kind->numbers) {
      QM_TRY(read_numbers, read(bytes, at, numbers));
      t.numbers.push_back(std::move(read_numbers));
    }
    list.push_back(std::move(t));
  }
  return list;
}

}  // namespace kinds

// ---- one place ------------------------------------------------------------------

namespace {

// The proof's facts: the file's size and CRC-32.
engine::Status proof_known(const PlaceFacts& facts) {
  // Both being absent has its own message, so that one run names all that is lacking.
  if (!facts.size && !facts.crc) return missing(facts.name, "size and CRC-32");
  if (!facts.size) return missing(facts.name, "byte size");
  if (!facts.crc) return missing(facts.name, "CRC-32");
  return {};
}

engine::Result<std::vector<rec::Event>> events(const Bytes& bytes, std::size_t at) {
  std::vector<rec::Event> list;
  for (std::size_t e = at;; e += 12) {
    // The padding and the top bit are checked before the end mark, so the ending entry has to pass
    // them too.
    QM_CHECK(bytes.zero(e + 7, 1, "an event's padding"));
    QM_TRY(word, bytes.u32(e + 8));
    if (word >> 31) return engine::fail("{}: the event at byte {} has its top bit set", bytes.name(), e);
    QM_TRY(packed, bytes.u8(e + 4));
    // The low 4 bits are the signed trigger and the high 4 the start: 0x21 gives trigger 1 and
    // start 2. A low half of 15 reads as -1 and ends the list, whatever the high half holds.
    const auto trigger = static_cast<std::int8_t>(signed_bits(packed, 0, 4));
    if (trigger == -1) return list;
    QM_TRY(needed_flag, bytes.i16(e));
    QM_TRY(done_flag, bytes.i16(e + 2));
    QM_TRY(point, bytes.u8(e + 5));
    QM_TRY(needed_item, bytes.u8(e + 6));
    // From the low end the word holds the play state (5 bits), parameter (8), transition flags
    // (6), sound pair (5), camera rail (1) and map (6), with the top bit unused. The parameter has
    // no mask because the cast to 8 bits cuts off what lies above it.
    list.push_back(rec::Event{.needed_flag = needed_flag,
                              .done_flag = done_flag,
                              .trigger = trigger,
                              .start = static_cast<std::uint8_t>(packed >> 4),
                              .point = point,
                              .needed_item = needed_item,
                              .play_state = static_cast<std::uint8_t>(word & 31),
                              .parameter = static_cast<std::uint8_t>(word >> 5),
                              .transition_flags = static_cast<std::uint8_t>((word >> 13) & 63),
                              .sound_pair = static_cast<std::uint8_t>((word >> 19) & 31),
                              .map = static_cast<std::uint8_t>((word >> 25) & 63),
                              .camera_rail = ((word >> 24) & 1) != 0});
  }
}

engine::Result<std::vector<rec::MapPoint>> points(const Bytes& bytes, facts::Run run) {
  std::vector<rec::MapPoint> list;
  reserve_for(list, bytes, run.offset, run.count, 12);
  for (std::size_t i = 0; i < run.count; ++i) {
    const std::size_t e = run.offset + 12 * i;
    QM_TRY(x, bytes.i32(e));
    QM_TRY(word, bytes.u32(e + 4));
    // Bits 12 to 15 belong to no field, so a point that sets one is refused instead of losing it.
    if (word & 0xF000) return engine::fail("{}: the point at byte {} has fields the game does not read", bytes.name(), e);
    QM_TRY(z, bytes.i32(e + 8));
    // The word 0x02010243 gives paper_map 3, room_music 2, loading_screen 1, parameter_0 1 and
    // parameter_1 2.
    list.push_back(rec::MapPoint{.x = x,
                                 .z = z,
                                 .paper_map = static_cast<std::uint8_t>(word & 31),
                                 .room_music = static_cast<std::uint8_t>((word >> 5) & 15),
                                 .loading_screen = static_cast<std::uint8_t>((word >> 9) & 7),
                                 .parameter_0 = static_cast<std::uint8_t>(word >> 16),
                                 .parameter_1 = static_cast<std::uint8_t>(word >> 24)});
  }
  return list;
}

engine::Result<rec::Rooms> rooms(const Bytes& bytes, const PlaceFacts& facts) {
  rec::Rooms grid;
  // A place without a room grid gets an empty one. The bounds and padding are asked for just when
  // there is a grid.
  if (!facts.rooms) return grid;
  QM_TRY(at, need(*facts.rooms, facts.name, "room grid's offset"));
  QM_TRY(bounds, need(facts.room_bounds, facts.name, "room grid's bounds"));
  QM_TRY(padding, need(facts.room_padding, facts.name, "room grid's padding"));
  // A cell is 40 units wide, so bounds of -200 and 400 give 600 / 40 = 15 cells. The subtraction
  // is done unsigned because a signed one could overflow, which is undefined.
  auto cells_across = [](std::int32_t low, std::int32_t high) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(high) - static_cast<std::uint32_t>(low)) / 40;
  };
  const std::int32_t columns = cells_across(bounds[0], bounds[1]);
  const std::int32_t rows = cells_across(bounds[2], bounds[3]);
  // A grid of a negative size cannot lie in the file.
  const std::size_t cells = columns < 0 || rows < 0 ? SIZE_MAX
                                                    : static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
  // This comes before `cells` is added to an offset, and it also refuses the SIZE_MAX that stands
  // for a negative size.
  if (cells > bytes.size()) return engine::fail("{} is too short for a table at byte {}", bytes.name(), at);
  // The bytes right after the grid must be zero, which would catch many grids taken to be too
  // small.
  QM_CHECK(bytes.zero(at + cells, padding, "the room grid's padding"));
  QM_TRY(read, bytes.get(at, cells));
  grid.min_x = bounds[0];
  grid.max_x = bounds[1];
  grid.min_z = bounds[2];
  grid.max_z = bounds[3];
  grid.rows = rows;
  grid.cells.assign(read.begin(), read.end());
  return grid;
}

engine::Result<rec::NamedRooms> named_rooms(const Bytes& bytes, const PlaceFacts& facts) {
  rec::NamedRooms named;
  if (!facts.named_rooms) return named;
  QM_TRY(at, need(*facts.named_rooms, facts.name, "named rooms' offset"));
  QM_TRY(size, need(facts.named_size, facts.name, "named rooms' size"));
  // The product is formed in 64 bits, so it isn't cut short before get checks it against the
  // bytes. The second number of the size is the count of rows.
  QM_TRY(cells, bytes.get(at, static_cast<std::size_t>(std::uint64_t{size[0]} * size[1])));
  named.rows = static_cast<std::int32_t>(size[1]);
  named.cells.assign(cells.begin(), cells.end());
  return named;
}

engine::Result<std::vector<rec::SpawnSet>> spawn_sets(const Bytes& bytes, const PlaceFacts& facts) {
  std::vector<rec::SpawnSet> sets;
  if (!facts.spawn_sets) return sets;
  QM_TRY(first, need(facts.spawn_sets->first, facts.name, "spawn sets' first list"));
  QM_TRY(count, need(facts.spawn_sets->count, facts.name, "number of spawn sets"));
  QM_TRY(words, need(facts.spawn_sets->save_words, facts.name, "spawn sets' save words"));
  for (std::size_t i = 0; i < count; ++i) {
    // A set is one block of 32 spawn points of 12 bytes, 384 in all, so set 2 starts 768 bytes
    // after the first. The save words are single bytes in a list of their own, one per set.
    QM_TRY(list, spawns(bytes, first + 384 * i));
    QM_TRY(word, bytes.u8(words + i));
    sets.push_back(rec::SpawnSet{word, std::move(list)});
  }
  return sets;
}

// Adds stricter checks for this one table and then leaves the reading to anim_table. A place
// without the table gives an empty list.
engine::Result<std::vector<rec::CharacterAnim>> corve_anims(const Bytes& bytes, const PlaceFacts& facts) {
  if (!facts.corve_table) return std::vector<rec::CharacterAnim>{};
  const facts::AnimTable& table = *facts.corve_table;
  QM_TRY(offset, need(table.offset, facts.name, "corve anim table's offset"));
  QM_TRY(count, need(table.count, facts.name, "corve anim table's size"));
  QM_TRY(speeds, need(table.speeds, facts.name, "corve anim table's speeds"));
  // The word after the last entry must be 0, which shows that the count in the facts is not too
  // small.
  QM_TRY(after, bytes.u32(offset + 16 * count));
  if (after != 0) return engine::fail("{}: Corve's anim table goes on past its {} entries", facts.name, count);
  for (const auto& pair : speeds) {
    if (pair.second != 1) return engine::fail("{}: Corve's anim table names a speed other than his own", facts.name);
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t e = offset + 16 * i;
    QM_TRY(routine, bytes.u32(e));
    // All his entries must have a routine. As anim_table pairs playback 3 with a null routine, the
    // facts cannot use that playback for him either.
    if (routine == 0) return engine::fail("{}: Corve's anim entry at byte {} names no playback", bytes.name(), e);
  }
  return anim_table(bytes, facts.name, table);
}

engine::Result<std::vector<rec::SpecialAnim>> special_anims(const Bytes& bytes, const PlaceFacts& facts) {
  std::vector<rec::SpecialAnim> list;
  if (!facts.special_anims) return list;
  QM_TRY(run, need(*facts.special_anims, facts.name, "special animations"));
  if (run.count > MOST_SPECIAL_ANIMS) {
    return engine::fail("{}: Corve's {} special animations are more than the {} searched", facts.name, run.count,
                        MOST_SPECIAL_ANIMS);
  }
  // The entry after the last must be all zero, and the loop below refuses an all-zero entry before
  // it. Together they prove that the count is the exact length of the list, neither short nor
  // long.
  QM_CHECK(bytes.zero(run.offset + 8 * run.count, 8, "Corve's special animations' end entry"));
  for (std::size_t i = 0; i < run.count; ++i) {
    const std::size_t e = run.offset + 8 * i;
    std::int16_t v[4];
    for (std::size_t k = 0; k < 4; ++k) {
      QM_TRY(value, bytes.i16(e + 2 * k));
      v[k] = value;
    }
    if (v[0] == 0 && v[1] == 0 && v[2] == 0 && v[3] == 0) {
      return engine::fail("{}: Corve's special animations end at entry {}, before their {}", facts.name, i, run.count);
    }
    list.push_back(rec::SpecialAnim{v[0], v[1], v[2], v[3]});
  }
  return list;
}

}  // namespace

engine::Result<rec::Map> place(const PlaceFacts& facts, std::span<const std::uint8_t> file) {
  const std::string_view name = facts.name;
  // The size and CRC-32 can be dereferenced below because this has made sure that both are there.
  QM_CHECK(proof_known(facts));
  const std::uint32_t crc = disc::crc32(file);
  // The offsets in the facts hold for one exact file, so nothing is read from a file that differs
  // in any way the size or hash shows.
  if (file.size() != *facts.size || crc != *facts.crc) {
    return engine::fail("{} is {} bytes with hash {:08x}, not the US version 1.1's {} bytes with hash {:08x}",
                        facts.file, file.size(), crc, *facts.size, *facts.crc);
  }
  const Bytes bytes(facts.file, file);
  rec::Map map;
  map.name = facts.name;
  map.kind = static_cast<std::int32_t>(facts.kind);
  QM_TRY(event_functions, need(facts.event_functions, name, "number of event functions"));
  map.event_functions = static_cast<std::int32_t>(event_functions);

  QM_TRY(events_at, need(facts.events, name, "event table's offset"));
  QM_TRY(event_list, events(bytes, events_at));
  map.events = std::move(event_list);
  QM_TRY(point_run, need(facts.points, name, "point table"));
  QM_TRY(point_list, points(bytes, point_run));
  map.points = std::move(point_list);
  // The check waits until both lists are read, because an event stores an index into the points.
  // After it, events can be used to look up points without a range check.
  for (const rec::Event& event : map.events) {
    if (event.point >= map.points.size()) {
      return engine::fail("{}: an event names point {}, past its {} points", name, event.point, map.points.size());
    }
  }

  QM_TRY(message_facts, need(facts.messages, name, "message offsets"));
  std::vector<std::size_t> known;
  known.reserve(message_facts.size());
  // The list and its entries are facts of their own, so an unknown offset is reported with the
  // number of its message.
  for (std::size_t i = 0; i < message_facts.size(); ++i) {
    QM_TRY(offset, need(message_facts[i], name, fmt::format("offset of message {}", i)));
    known.push_back(offset);
  }
  QM_TRY(messages, place_messages(bytes, known));
  map.messages = std::move(messages);

  QM_TRY(limit_tables, need(facts.limit_tables, name, "music limit tables"));
  // Each table is 8 bytes, the same size as the limits read by `music`.
  for (std::size_t at : limit_tables) {
    QM_TRY(limits, bytes.get(at, 8));
    map.music_limit_tables.push_back(rec::MusicLimits{std::vector<std::uint8_t>(limits.begin(), limits.end())});
  }
  QM_TRY(grid, rooms(bytes, facts));
  map.rooms = std::move(grid);
  QM_TRY(layer_runs, need(facts.room_layers, name, "room layers"));
  for (const facts::Run& run : layer_runs) {
    // A run of layers is `count` u16 values in a row; an empty run still adds an empty entry, so
    // the indexes match those of the facts.
    rec::RoomLayers layers;
    reserve_for(layers.layers, bytes, run.offset, run.count, 2);
    for (std::size_t i = 0; i < run.count; ++i) {
      QM_TRY(layer, bytes.u16(run.offset + 2 * i));
      layers.layers.push_back(layer);
    }
    map.music_room_layers.push_back(std::move(layers));
  }
  QM_TRY(named, named_rooms(bytes, facts));
  map.named_rooms = std::move(named);

  QM_TRY(anims, need(facts.anim_tables, name, "animation tables"));
  for (const facts::AnimTable& table : anims) {
    QM_TRY(speeds, need(table.speeds, name, fmt::format("{} anim table's speeds", table.name)));
    // The speeds of all tables go into one flat list, so each carries its table's name along with
    // the entry it is for.
    for (const auto& [entry, speed] : speeds) map.anim_speeds.push_back(rec::AnimSpeed{table.name, entry, speed});
  }
  QM_TRY(sets, spawn_sets(bytes, facts));
  map.spawn_sets = std::move(sets);

  // The signs matter here: a byte of 0xFF reads as -1 for the song, light kind and weather, but as
  // 255 for the ambience.
  QM_TRY(song, bytes.i8(24));
  QM_TRY(ambience, bytes.u8(25));
  QM_TRY(light_kind, bytes.i8(26));
  QM_TRY(weather, bytes.i8(27));
  map.song = song;
  map.ambience = ambience;
  map.light_kind = light_kind;
  map.weather = weather;

  QM_TRY(m, music(bytes, facts));
  map.music = std::move(m);
  QM_TRY(roads, camera_roads(bytes));
  map.camera_roads = std::move(roads);
  QM_TRY(trigger_list, triggers(bytes));
  map.triggers = std::move(trigger_list);
  // The place's own spawn points lie at a fixed offset and are kept apart from the spawn sets read
  // above, which not all places have.
  QM_TRY(own_spawns, spawns(bytes, SPAWNS_AT));
  map.spawns = std::move(own_spawns);
  QM_TRY(groups, bytes.get(588, 4));
  // The cast gives the bytes a sign, so 0xFF is stored as -1.
  for (std::uint8_t g : groups) map.group_kinds.push_back(static_cast<std::int8_t>(g));

  // The tables are added in the order of `anims`, and the names further down as well, so
  // anim_characters[i] is the owner of anim_tables[i]. The two loops must keep the same order.
  for (const facts::AnimTable& table : anims) {
    QM_TRY(list, anim_table(bytes, name, table));
    map.anim_tables.push_back(std::move(list));
  }
  QM_TRY(corve, corve_anims(bytes, facts));
  map.corve_anims = std::move(corve);
  QM_TRY(special, special_anims(bytes, facts));
  map.corve_special_anims = std::move(special);
  // The outer test asks whether the place has these tables, and `need` whether their offsets are
  // known; just the second case is an error.
  if (facts.dimmet_shapes) {
    QM_TRY(dimmet, need(*facts.dimmet_shapes, name, "Dimmet's shape tables"));
    QM_TRY(shapes, dimmet_shapes(bytes, dimmet));
    map.dimmet_shapes = std::move(shapes);
  }

  QM_TRY(effect_slots, header_count(bytes, 84, "the effect slot count's padding"));
  QM_TRY(pool_slots, header_count(bytes, 92, "the pool count's padding"));
  map.effect_slots = effect_slots;
  map.pool_slots = pool_slots;
  for (const facts::AnimTable& table : anims) map.anim_characters.push_back(table.name);
  // The numbers are the byte of the header word that tells whether the system is present and the
  // size of its zeroed state.
  QM_TRY(fire, has_system(bytes, name, "fire", 96, facts.fire, 40));
  QM_TRY(smoke, has_system(bytes, name, "smoke", 128, facts.smoke, 32));
  QM_TRY(drops, has_system(bytes, name, "water drops", 152, facts.water_drops, 124));
  map.fire = fire;
  map.smoke = smoke;
  map.water_drops = drops;

  if (facts.air_skrell) {
    QM_TRY(skrell, need(*facts.air_skrell, name, "Skrell's tables"));
    QM_TRY(tables, skrell_tables(bytes, skrell));
    map.air_skrell = std::move(tables);
  }
  if (facts.varrow) {
    // This part's values are facts themselves, so varrow_tables asks for them and needs the
    // place's name for its messages.
    QM_TRY(tables, varrow_tables(bytes, name, *facts.varrow));
    map.varrow = std::move(tables);
  }
  QM_TRY(kind_tables, kinds::tables(bytes, name, anims));
  map.kind_tables = std::move(kind_tables);
  return map;
}

engine::Result<rec::Map> place(const Disc& disc, const PlaceFacts& facts) {
  // The facts that prove the file are asked for before the disc is read.
  QM_CHECK(proof_known(facts));
  QM_TRY(file, extract::file(disc, facts.file));
  return place(facts, file);
}

// ---- the step -------------------------------------------------------------------

engine::Result<rec::Maps> maps(const Disc& disc) { return maps(disc, spread::machine()); }

engine::Result<rec::Maps> maps(const Disc& disc, unsigned threads) {
  rec::Maps record;
  // The kinds are read first, so a failure there ends the step before any place is started.
  QM_TRY(kinds, map_kinds(disc));
  record.kinds = std::move(kinds);
  const std::vector<PlaceFacts>& places = disc.release().place_facts;
  // The list gets its full size before the work is spread out. Each task then writes to its own
  // slot, no slot moves in memory meanwhile, and the maps end up in the order of the facts
  // whichever finishes first.
  record.maps.resize(places.size());
  std::vector<engine::Status> statuses;
  const std::size_t failed = spread::each(
      places.size(), threads,
      [&](std::size_t i) -> engine::Status {
        QM_TRY(map, place(disc, places[i]));
        record.maps[i] = std::move(map);
        return {};
      },
      statuses);
  // An index below the number of places is that of a failed one, and its status holds the error.
  // The maps already read are dropped with the record.
  if (failed < places.size()) return std::move(statuses[failed]).take_error();
  return record;
}

engine::Status convert(const Disc& disc, const std::filesystem::path& folder) {
  // Nothing is written until all the maps have been read, so a failure in one place leaves the
  // folder untouched by this step.
  QM_TRY(record, maps(disc));
  if (auto written = convert::write_record(folder, rec::MAPS, record); !written) {
    return engine::fail("the maps' record: {}", written.error());
  }
  return {};
}

#undef QM_CHECK
#undef QM_TRY

}  // namespace convert::maps
