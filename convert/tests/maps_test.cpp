/*
 * Tests the reading of map kinds and places from byte images, and the conversion step that writes
 * both to a record. Synthetic program and map files hold known values, often each field's own
 * index or offset, so a read from the wrong spot shows up as a wrong number. Most tests start from
 * a good file, patch a byte or a fact, and expect either a changed record or an exact message. A
 * place is read only if its bytes match the size and CRC-32 in its facts, so patches to the bytes
 * need a new seal before the reader gets as far as the patched field. The last tests build a whole
 * disc in a temporary folder and run the single step through the driver.
 */
#include "convert/src/maps.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "convert/src/convert.hpp"
#include "convert/src/facts.hpp"
#include "convert/tests/map_bytes.hpp"
#include "engine/core/src/named.hpp"

namespace convert::maps {
namespace {
namespace rec = game::records::maps;
using bytes::BodyProgram;
using bytes::MapFile;

// Brings the size and hash facts up to date with the present bytes, then reads the place. Callers
// patch first and call this afterwards; bytes changed after the seal would be refused by their
// hash before any field is read.
engine::Result<rec::Map> read(MapFile& f) {
  f.seal();
  return place(f.facts, f.b.b);
}

// The name given to the byte view opens its error messages, which is why the faults below begin
// with the program's path.
engine::Result<std::vector<rec::MapKind>> kinds_of(const BodyProgram& p) {
  return map_kinds(Bytes(std::string(BODY_PROGRAM), p.b.b));
}

// ---- map kinds ------------------------------------------------------------------

TEST(map_kinds, the_sixteen_kinds_read_with_their_zones) {
  auto kinds = kinds_of(BodyProgram());
  ASSERT_TRUE(kinds) << kinds.error();
  ASSERT_EQ(kinds->size(), 16u);
  for (std::size_t k = 0; k < 16; ++k) {
    const rec::MapKind& kind = (*kinds)[k];
    // Each kind carries its own index in several fields, so an entry read 16 bytes too early or
    // late is off by one: kind 3 must give file 103, tag "KD" and flags 3.
    EXPECT_EQ(kind.chunk_models_file, 100 + static_cast<int>(k));
    EXPECT_EQ(kind.tag, std::string("K") + static_cast<char>('A' + k));
    EXPECT_EQ(kind.flags, k);
    // Kind 12 is empty here although a place for its speed zones is known. A known offset says
    // where a list lies, not that the list has any zones in it.
    EXPECT_EQ(kind.speed_zones.empty(), k != 11) << k;
    EXPECT_EQ(kind.water_zones.empty(), k != 0) << k;
  }
  // Mixed signs show which fields are sign-extended, while 0x81 in the water zone must stay 129
  // and not become negative.
  EXPECT_EQ((*kinds)[11].speed_zones, (std::vector<rec::SpeedZone>{{-1, 2, -3, 4, 4}}));
  EXPECT_EQ((*kinds)[0].water_zones, (std::vector<rec::WaterZone>{{0x81, -100, 1, 2, 3, 4}}));
}

TEST(map_kinds, the_zone_lists_lie_where_the_release_keeps_them) {
  // Indexed by kind. Some neighbours share one list: kinds 3 and 4 both use 620, 7 and 8 use 736,
  // 9 and 10 use 1116, 11 and 12 use 768. A repeated offset is therefore intended.
  const std::vector<std::size_t> water = {580, 788, 880, 620, 620, 672, 704, 736, 736, 1116, 1116, 768, 768, 972, 1004, 1176};
  for (std::size_t k = 0; k < KIND_COUNT; ++k) {
    EXPECT_EQ(KIND_ZONES[k].water, water[k]) << k;
    // The explicit optional around 544 is needed, since a plain number and nullopt have no common
    // type for the conditional operator. The outer 508 then converts to the same optional type.
    const std::optional<std::size_t> speed = k == 11 ? 508 : k == 12 ? std::optional<std::size_t>(544) : std::nullopt;
    EXPECT_EQ(KIND_ZONES[k].speed, speed) << k;
  }
  EXPECT_EQ(KINDS_AT, 1196u);
}

// A tag is four bytes at offset 2 of its 16-byte entry. All four may be letters with no zero after
// them, a leading zero gives an empty tag, and bytes past the first zero are dropped, as the 'X'
// is here. Latin-1 0xE9 comes out as the two UTF-8 bytes C3 A9.
TEST(map_kinds, tags_are_latin1_up_to_the_first_zero) {
  struct Row {
    std::vector<std::uint8_t> tag;
    std::string want;
  };
  for (const Row& row : std::vector<Row>{{{'A', 'B', 'C', 'D'}, "ABCD"},
                                         {{0, 'B', 'C', 'D'}, ""},
                                         {{'C', 0xE9, 0, 'X'}, "C\xC3\xA9"}}) {
    BodyProgram p;
    // Kind 5 is patched so that the entry's position counts too: 1196 + 16 * 5 + 2 = byte 1278.
    p.b.put(KINDS_AT + 16 * 5 + 2, row.tag);
    auto kinds = kinds_of(p);
    ASSERT_TRUE(kinds) << kinds.error();
    EXPECT_EQ((*kinds)[5].tag, row.want);
  }
}

TEST(map_kinds, every_fault_gives_its_message) {
  struct Case {
    std::string what;
    std::function<void(BodyProgram&)> patch;
    std::string message;
  };
  // Entry 11 starts at 1196 + 176 = byte 1372. Its word at +8 stands for the speed zones and the
  // word at +12 for the water zones.
  const std::size_t e11 = KINDS_AT + 16 * 11;
  // The zone words are checked against the known lists in both directions: a zero word where a
  // list is named is refused, and so is a nonzero word where none is named. Padding messages give
  // the absolute byte, such as 1196 + 32 + 7 = 1235 for kind 2.
  const std::vector<Case> cases = {
      {"cut short", [](BodyProgram& p) { p.b.b.resize(1200); },
       "1ST/BODYPROG.BIN is too short for a table at byte 1203"},
      {"kind padding", [](BodyProgram& p) { p.b.u8(KINDS_AT + 16 * 2 + 7, 1); },
       "1ST/BODYPROG.BIN: a map kind's padding at byte 1235 is not zero"},
      {"kind 11 without speed zones", [&](BodyProgram& p) { p.b.u32(e11 + 8, 0); },
       "map kind 11's zones are not the ones named for it"},
      {"kind 10 with speed zones", [](BodyProgram& p) { p.b.u32(KINDS_AT + 16 * 10 + 8, 4); },
       "map kind 10's zones are not the ones named for it"},
      {"no water zones", [](BodyProgram& p) { p.b.u32(KINDS_AT + 16 * 4 + 12, 0); },
       "map kind 4's zones are not the ones named for it"},
      {"speed zone padding", [](BodyProgram& p) { p.b.u8(509, 1); },
       "1ST/BODYPROG.BIN: a speed zone's padding at byte 509 is not zero"},
      {"water zone padding", [](BodyProgram& p) { p.b.u8(581, 2); },
       "1ST/BODYPROG.BIN: a water zone's padding at byte 581 is not zero"},
  };
  for (const Case& c : cases) {
    // A new program for each case, so that one patch can't cause or hide the next case's message.
    BodyProgram p;
    c.patch(p);
    auto kinds = kinds_of(p);
    ASSERT_FALSE(kinds) << c.what;
    EXPECT_EQ(kinds.error(), c.message) << c.what;
  }
}

// ---- one place ------------------------------------------------------------------

TEST(place, a_full_map_file_reads_into_its_record) {
  MapFile f;
  auto map = read(f);
  ASSERT_TRUE(map) << map.error();
  const rec::Map& m = *map;
  EXPECT_EQ(m.name, "map0_s00");
  EXPECT_EQ(m.kind, 3);
  EXPECT_EQ(m.song, -3);
  EXPECT_EQ(m.ambience, 7);
  EXPECT_EQ(m.light_kind, 2);
  EXPECT_EQ(m.weather, -1);
  EXPECT_EQ(m.event_functions, 17);

  // The file has a third, end entry after these two, 24 bytes in, which must not appear in the
  // list.
  ASSERT_EQ(m.events.size(), 2u);
  EXPECT_EQ(m.events[0], (rec::Event{.needed_flag = 10, .done_flag = -20, .trigger = 2, .start = 5, .point = 1,
                                     .needed_item = 7, .play_state = 3, .parameter = 200, .transition_flags = 33,
                                     .sound_pair = 17, .map = 42, .camera_rail = true}));
  // Triggers are signed, and a negative one other than the end mark is an ordinary event.
  EXPECT_EQ(m.events[1].trigger, -7);
  ASSERT_EQ(m.points.size(), 3u);
  EXPECT_EQ(m.points[0], (rec::MapPoint{.x = 100, .z = -100, .paper_map = 3, .room_music = 9, .loading_screen = 5,
                                        .parameter_0 = 0xAB, .parameter_1 = 0xCD}));
  EXPECT_EQ(m.points[2].x, 300);

  // Message texts stay raw bytes: 0xE9 is kept as one byte here, where a map kind's tag would turn
  // it into UTF-8. An empty text in the middle still takes its place in the list, so later
  // messages keep their index.
  const std::vector<std::vector<std::uint8_t>> texts = {{'D', 'O', 'O', 'R'}, {}, {'K', 'E', 'Y', 0xE9}};
  ASSERT_EQ(m.messages.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(m.messages[i].text, texts[i]) << i;

  EXPECT_EQ(m.music.limits, (std::vector<std::uint8_t>{21, 22, 23, 24, 25, 26, 27, 28}));
  ASSERT_EQ(m.music.layer_flags.size(), 7u);
  EXPECT_EQ(m.music.layer_flags[0].flag, -1);
  EXPECT_EQ(m.music.layer_flags[6].flag, 5);
  // The grid's cells are 40 units wide and deep. From -80 to 40 gives 3 columns and from 0 to 80
  // gives 2 rows, hence the 6 cells.
  EXPECT_EQ(m.rooms, (rec::Rooms{-80, 40, 0, 80, 2, {1, 2, 3, 4, 5, 6}}));
  EXPECT_EQ(m.named_rooms, (rec::NamedRooms{3, {11, 12, 13, 14, 15, 16}}));
  EXPECT_EQ(m.music_limit_tables, (std::vector<rec::MusicLimits>{{{1, 2, 3, 4, 5, 6, 7, 8}}}));
  // 0x100 and 0xFFFF show that the layers are read as unsigned 16-bit values: a byte-wide read
  // would lose the first, and a signed one would make the second -1.
  EXPECT_EQ(m.music_room_layers, (std::vector<rec::RoomLayers>{{{0x100, 2, 0xFFFF}}}));

  ASSERT_EQ(m.camera_roads.size(), 1u);
  const rec::CameraRoad& road = m.camera_roads[0];
  EXPECT_EQ(road.switch_area, (rec::RoadArea{-10, 10, 0, 0}));
  EXPECT_EQ(road.area.min_x, -20);
  EXPECT_EQ(road.flags, 2);
  EXPECT_EQ(road.mode, -1);
  EXPECT_EQ(road.angle_y, -16);
  EXPECT_EQ(m.triggers, (std::vector<rec::Trigger>{{.x = -1, .z = 5, .size_x = 3, .size_z = 4, .height = 7}}));
  // The spawn table has a fixed 32 entries with no end mark. Unused ones are kept as default
  // records, so that an entry's index stays the same as in the file.
  ASSERT_EQ(m.spawns.size(), 32u);
  EXPECT_EQ(m.spawns[0], (rec::Spawn{.x = 1000, .z = -500, .kind = 3, .heading = 200, .flags = -2, .min_difficulty = -7}));
  // The difficulty is kept signed; seen as an unsigned byte, -7 is 256 - 7 = 249.
  EXPECT_EQ(static_cast<std::uint8_t>(m.spawns[0].min_difficulty), 249);
  EXPECT_EQ(m.spawns[31], rec::Spawn{});
  EXPECT_EQ(m.group_kinds, (std::vector<std::int8_t>{1, 2, -1, 0}));
  ASSERT_EQ(m.spawn_sets.size(), 1u);
  EXPECT_EQ(m.spawn_sets[0].save_word, 0x42);
  EXPECT_EQ(m.spawn_sets[0].points[0].x, 7);

  EXPECT_EQ(m.anim_characters, (std::vector<std::string>{"wyndra", "wirenan", "wirelath", "tendrak"}));
  // One table for each character, in the same order as the names above. A character without
  // entries keeps an empty table, so the two lists can be walked by one index.
  ASSERT_EQ(m.anim_tables.size(), 4u);
  EXPECT_EQ(m.anim_tables[0],
            (std::vector<rec::CharacterAnim>{
                {.playback = 5, .status = 4, .link_status = 6, .variable = false, .duration = 30, .start_keyframe = 1, .end_keyframe = 9},
                {.playback = 3, .status = 5, .link_status = 0, .variable = true, .duration = 0, .start_keyframe = 10, .end_keyframe = 20}}));
  EXPECT_TRUE(m.anim_tables[1].empty());
  // Entry 1 is the variable one, and it is the one with a speed. The fault cases below hold the
  // reader to this pairing: a speed for an entry that isn't variable is refused.
  EXPECT_EQ(m.anim_speeds, (std::vector<rec::AnimSpeed>{{"wyndra", 1, 2}}));
  ASSERT_EQ(m.corve_anims.size(), 2u);
  EXPECT_TRUE(m.corve_anims[0].variable);
  EXPECT_EQ(m.corve_anims[1].duration, 60);
  EXPECT_EQ(m.corve_special_anims, (std::vector<rec::SpecialAnim>{{1, 2, 3, 4}, {5, 6, 7, 8}}));

  ASSERT_TRUE(m.dimmet_shapes);
  EXPECT_EQ(m.dimmet_shapes->base.size(), 1u);
  // The shape area is filled with 16-bit numbers that each hold half their own byte offset. A
  // keyframe takes 20 bytes, or ten such numbers, so its last field is 9 more than its first.
  EXPECT_EQ(m.dimmet_shapes->base[0].top, MapFile::DIMMET / 2);
  EXPECT_EQ(m.dimmet_shapes->base[0].cylinder_offset_z, MapFile::DIMMET / 2 + 9);
  EXPECT_EQ(m.dimmet_shapes->from_477.size(), 30u);
  // The last keyframe of the last table is number 279 counted over all tables, so its last number
  // lies 2 bytes before DIMMET + 279 * 20. If any earlier table had a wrong count or start, this
  // value would be the likeliest to show it.
  EXPECT_EQ(m.dimmet_shapes->from_477[29].cylinder_offset_z, (MapFile::DIMMET + 279 * 20 - 2) / 2);
  EXPECT_EQ(m.effect_slots, 5);
  EXPECT_EQ(m.pool_slots, 9);
  // Only the fire has both its word in the file and its facts; the smoke and the water drops have
  // neither.
  EXPECT_TRUE(m.fire);
  EXPECT_FALSE(m.smoke);
  EXPECT_FALSE(m.water_drops);

  ASSERT_TRUE(m.air_skrell);
  const rec::AirSkrellTables& s = *m.air_skrell;
  ASSERT_EQ(s.moves.size(), 39u);
  EXPECT_EQ(s.moves[38], (rec::SkrellMove{38, -38}));
  ASSERT_EQ(s.keyframe_flags.size(), 524u);
  // 523 * 3 = 1569 is too large for a byte, so this also checks that the flags are read at 16 bits
  // or more.
  EXPECT_EQ(s.keyframe_flags[523], 523u * 3);
  ASSERT_EQ(s.sounds.size(), 11u);
  EXPECT_EQ(s.sounds[10], (rec::SkrellSound{0x10A, 50}));
  EXPECT_EQ(s.sight, (std::vector<rec::SkrellSight>{{400, 401}, {402, 403}, {404, 405}, {406, 407}}));
  // All three entries are kept even when the last two are zero: the count is fixed, and zeros
  // don't end this table.
  EXPECT_EQ(s.hearing_reach, (std::vector<rec::SkrellReach>{{408, 409}, {0, 0}, {0, 0}}));
  EXPECT_EQ(s.drawing_choices, (std::vector<rec::DrawingChoice>{{{1, 2, 3, 4, 5, 6}}, {{7, 8, 9, 10, 11, 12}}}));
  ASSERT_EQ(s.bone_points.size(), 5u);
  // Point lists end at an end mark and so vary in length: the first has two points, and the last
  // has none but still keeps its slot.
  EXPECT_EQ(s.bone_points[0].points, (std::vector<rec::BonePoint>{{1, 0, 0, 0}, {2, 0, 0, 1}}));
  EXPECT_TRUE(s.bone_points[4].points.empty());
  EXPECT_EQ(s.moving_shapes[1], (rec::PostureShape{-1, 0}));
  EXPECT_EQ(s.resting_shapes[0], (rec::PostureShape{-5, 0}));
  // In the file each scale has a fourth word, which must be zero and isn't kept in the record.
  EXPECT_EQ(s.large_scale, (std::array<std::int32_t, 3>{4096, 4097, 4098}));
  EXPECT_EQ(s.small_scale, (std::array<std::int32_t, 3>{2048, 2049, 2050}));
  EXPECT_EQ(s.forward_moves.size(), 48u);
  EXPECT_EQ(s.forward_moves[47], 48);

  ASSERT_TRUE(m.varrow);
  EXPECT_EQ(m.varrow->sight, (std::vector<rec::VarrowSight>{{1000, 1001}, {1002, 1003}, {1004, 1005}}));
  EXPECT_EQ(m.varrow->shapes.leap.size(), 30u);
  // Here the filling holds the byte offset itself, not half of it. The cast wraps the expected
  // value just as a signed 16-bit field would if the offset is above 32767.
  EXPECT_EQ(m.varrow->shapes.leap[0].top, static_cast<std::int16_t>(MapFile::VARROW + 24));
  ASSERT_EQ(m.varrow->shapes.death_left.size(), 14u);
  EXPECT_EQ(m.varrow->shapes.death_left[0].top, static_cast<std::int16_t>(MapFile::VARROW + 5764));
  EXPECT_EQ(m.varrow->notice, 2457);
  EXPECT_EQ(m.varrow->pace_cuts, (std::array<std::int32_t, 2>{3276, 3686}));

  // The wirenan and the wirelath each get a kind table, the wirelath's empty.
  ASSERT_EQ(m.kind_tables.size(), 3u);
  // The wyndra comes first among the characters but has no kind table, so this list doesn't share
  // its indexes with the animation tables. Go by the character's name to match them.
  const rec::KindTables& wirenan = m.kind_tables[0];
  EXPECT_EQ(wirenan.character, "wirenan");
  EXPECT_TRUE(wirenan.shapes.empty());
  ASSERT_EQ(wirenan.numbers.size(), 20u);
  EXPECT_EQ(wirenan.numbers[0].name, "health");
  EXPECT_EQ(wirenan.numbers[0].values, (std::vector<std::int32_t>{100, 101, 102, 103}));
  EXPECT_EQ(wirenan.numbers[9].name, "sounds");
  // 0xBEEF must stay positive and the hearing value further down must be -2, so the width and sign
  // belong to each table of numbers and not to the kind as a whole.
  EXPECT_EQ(wirenan.numbers[9].values[0], 0xBEEF);
  EXPECT_EQ(wirenan.numbers[11].values.size(), 580u);
  EXPECT_EQ(wirenan.numbers[11].values[0], 0xC8);
  EXPECT_EQ(wirenan.numbers[16].name, "hearing");
  EXPECT_EQ(wirenan.numbers[16].values[0], -2);
  EXPECT_EQ(m.kind_tables[1], (rec::KindTables{"wirelath", {}, {}}));
  const rec::KindTables& tendrak = m.kind_tables[2];
  ASSERT_EQ(tendrak.numbers.size(), 1u);
  EXPECT_EQ(tendrak.numbers[0].name, "cloud_colours");
  // The values are stored as signed 32-bit numbers. A colour with its top byte set comes out
  // negative, but all its bits are kept.
  EXPECT_EQ(tendrak.numbers[0].values[0], static_cast<std::int32_t>(0xFF102030));

  // A round trip through the named format. A field that was left out of the encoding or misread
  // would make the decoded record differ from the one read.
  auto encoded = engine::named::encode(*map);
  ASSERT_TRUE(encoded);
  auto decoded = engine::named::decode<rec::Map>(*encoded);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(*decoded, *map);
}

// One fault: the patch changes the bytes or the facts of a good file, and the message must match
// in full, with its offsets.
struct Case {
  std::string what;
  std::function<void(MapFile&)> patch;
  std::string message;
};

void expect_messages(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    MapFile f;
    // Sealed before the patch, so that the size and hash facts exist and a patch can take one
    // away. Sealing only afterwards would put the removed fact back, and the missing hash could
    // not be tested.
    f.seal();
    c.patch(f);
    // Patched bytes are proven anew, unless the patch took a proof fact away.
    if (f.facts.size && f.facts.crc) f.seal();
    auto map = place(f.facts, f.b.b);
    ASSERT_FALSE(map) << c.what;
    EXPECT_EQ(map.error(), c.message) << c.what;
  }
}

// Each case breaks one rule of the reader. Some patch the bytes, others the facts, since the two
// must agree: a word for the fire without its facts fails, and so do facts for the water drops
// without their word. In the animation lists, playback 3 goes with an entry whose playback word is
// zero, so the list {3, 3} clashes with entry 0, which has one, and {5, 4} with entry 1, which has
// none.
TEST(place, every_fault_gives_its_message) {
  const std::string file = "VIN/MAP0_S00.BIN";
  // A local copy, so that the lambda below can capture it by value.
  const std::size_t S = MapFile::SKRELL;
  std::vector<Case> cases = {
      {"too short", [](MapFile& f) { f.facts.points = facts::Run{MapFile::SIZE - 12, 2}; },
       file + " is too short for a table at byte 26500"},
      {"event padding", [](MapFile& f) { f.b.u8(MapFile::EVENTS + 7, 1); },
       file + ": an event's padding at byte 4207 is not zero"},
      {"event top bit", [](MapFile& f) { f.b.u8(MapFile::EVENTS + 11, 0x80); },
       file + ": the event at byte 4200 has its top bit set"},
      {"end event top bit", [](MapFile& f) { f.b.u8(MapFile::EVENTS + 24 + 11, 0x80); },
       file + ": the event at byte 4224 has its top bit set"},
      {"point bit 12", [](MapFile& f) { f.b.u8(MapFile::POINTS + 12 + 5, 0x10); },
       file + ": the point at byte 4312 has fields the game does not read"},
      {"event point", [](MapFile& f) { f.b.u8(MapFile::EVENTS + 5, 3); }, "map0_s00: an event names point 3, past its 3 points"},
      {"unsigned event point", [](MapFile& f) { f.b.u8(MapFile::EVENTS + 5, 200); },
       "map0_s00: an event names point 200, past its 3 points"},
      {"no text", [](MapFile& f) { f.facts.messages = std::vector<facts::Fact<std::size_t>>{MapFile::SIZE}; },
       file + " has no text at byte 26500"},
      {"text without end",
       [](MapFile& f) {
         // The file's last byte is made a letter and named as a text's start, so the search for
         // the closing zero runs into the end of the file.
         f.b.u8(MapFile::SIZE - 1, 'x');
         f.facts.messages = std::vector<facts::Fact<std::size_t>>{MapFile::SIZE - 1};
       },
       file + ": the text at 26499 has no end"},
      {"room padding", [](MapFile& f) { f.b.u8(MapFile::GRID + 7, 1); },
       file + ": the room grid's padding at byte 4706 is not zero"},
      {"effect slot padding", [](MapFile& f) { f.b.u8(86, 1); },
       file + ": the effect slot count's padding at byte 86 is not zero"},
      {"pool padding", [](MapFile& f) { f.b.u8(95, 1); }, file + ": the pool count's padding at byte 94 is not zero"},
      {"fire word zero", [](MapFile& f) { f.b.u32(96, 0); }, "map0_s00: its fire is not as its facts name it"},
      {"smoke word without facts", [](MapFile& f) { f.b.u32(128, 1); }, "map0_s00: its smoke is not as its facts name it"},
      {"water drops facts without word", [](MapFile& f) { f.facts.water_drops = std::size_t{MapFile::FREE}; },
       "map0_s00: its water drops is not as its facts name it"},
      {"fire state", [](MapFile& f) { f.b.u8(MapFile::FIRE + 39, 1); }, file + ": fire at byte 5320 is not zero"},
      {"playbacks", [](MapFile& f) { (*f.facts.anim_tables)[0].playbacks = std::vector<std::uint8_t>{5}; },
       "map0_s00: wyndra's anim table names 1 playbacks for its 2 entries"},
      {"speed past", [](MapFile& f) { (*f.facts.anim_tables)[0].speeds->push_back({2, 1}); },
       "map0_s00: wyndra's anim table names a speed for entry 2, past its entries"},
      {"not variable", [](MapFile& f) { (*f.facts.anim_tables)[0].speeds->push_back({0, 1}); },
       "map0_s00: wyndra's anim table entry 0 is not variable"},
      {"variable duration", [](MapFile& f) { f.b.u8(MapFile::WYNDRA + 5, 1); },
       "map0_s00: wyndra's anim table entry 0 has a variable duration"},
      {"no playback", [](MapFile& f) { (*f.facts.anim_tables)[0].playbacks = std::vector<std::uint8_t>{5, 4}; },
       "map0_s00: wyndra's anim table entry 1 names no playback, not as its list names it"},
      {"a playback", [](MapFile& f) { (*f.facts.anim_tables)[0].playbacks = std::vector<std::uint8_t>{3, 3}; },
       "map0_s00: wyndra's anim table entry 0 names a playback, not as its list names it"},
      {"anim padding", [](MapFile& f) { f.b.u8(MapFile::WYNDRA + 7, 1); },
       file + ": an anim entry's padding at byte 5207 is not zero"},
      {"corve goes on", [](MapFile& f) { f.b.u32(MapFile::CORVE + 32, 1); },
       "map0_s00: Corve's anim table goes on past its 2 entries"},
      {"corve speed", [](MapFile& f) { f.facts.corve_table->speeds = std::vector<std::pair<std::uint8_t, std::uint8_t>>{{0, 2}}; },
       "map0_s00: Corve's anim table names a speed other than his own"},
      {"corve playback", [](MapFile& f) { f.b.u32(MapFile::CORVE + 16, 0); },
       file + ": Corve's anim entry at byte 5256 names no playback"},
      {"41 special animations", [](MapFile& f) { f.facts.special_anims = facts::Run{MapFile::SIZE, 41}; },
       "map0_s00: Corve's 41 special animations are more than the 40 searched"},
      {"special end entry", [](MapFile& f) { f.b.u8(MapFile::SPECIAL + 16 + 7, 1); },
       file + ": Corve's special animations' end entry at byte 5296 is not zero"},
      {"special ends early",
       [](MapFile& f) {
         // Zeroes the whole second entry, bytes 8 to 15. An all-zero entry is the end mark, so the
         // list now ends after one entry while the facts still promise two.
         for (std::size_t i = 8; i < 16; ++i) f.b.u8(MapFile::SPECIAL + i, 0);
       },
       "map0_s00: Corve's special animations end at entry 1, before their 2"},
      {"no trigger marked last",
       [](MapFile& f) {
         // Bit 0 of a trigger word marks the end. The value 2 has it clear, so none of the 200
         // words ends the list and the search must stop at its limit.
         for (std::size_t i = 0; i < 200; ++i) f.b.u32(TRIGGERS_AT + 4 * i, 2);
       },
       file + ": no collision trigger marked last in its 200"},
      {"spawn bits", [](MapFile& f) { f.b.u8(SPAWNS_AT + 12 * 3 + 7, 16); },
       file + ": the spawn point at byte 628 has bits the game does not read"},
      {"spawn set bits", [](MapFile& f) { f.b.u8(MapFile::SETS + 7, 0x90); },
       file + ": the spawn point at byte 4800 has bits the game does not read"},
      {"skrell sound padding", [S](MapFile& f) { f.b.u8(S + 3304 + 4 * 2 + 3, 1); },
       file + fmt::format(": an Air Skrell sound's padding at byte {} is not zero", S + 3315)},
      {"skrell scale", [](MapFile& f) { f.b.u8(MapFile::SCALES + 16 + 13, 1); },
       file + ": an Air Skrell scale's fourth word at byte 21828 is not zero"},
      {"skrell point list", [](MapFile& f) { f.bone_points(MapFile::BONES, 65); },
       file + fmt::format(": an Air Skrell point list at {:#x} runs past 64 points", MapFile::BONES + 512)},
      {"missing fact", [](MapFile& f) { f.facts.events.reset(); },
       "the Vantorel's facts of the US version 1.1 do not hold map0_s00's event table's offset yet"},
      {"missing varrow fact", [](MapFile& f) { f.facts.varrow->base.reset(); },
       "the Vantorel's facts of the US version 1.1 do not hold map0_s00's Varrow's tables' offset yet"},
      {"missing proof fact", [](MapFile& f) { f.facts.crc.reset(); },
       "the Vantorel's facts of the US version 1.1 do not hold map0_s00's CRC-32 yet"},
  };
  expect_messages(cases);
}

TEST(place, a_file_not_the_release_s_is_refused) {
  MapFile f;
  f.seal();
  // Copied before the change, as the message must name the expected hash beside the one found.
  const std::uint32_t crc = *f.facts.crc;
  // The length stays the same and only one byte differs, so the hash alone has to refuse the file.
  f.b.u8(30, 1);
  auto map = place(f.facts, f.b.b);
  ASSERT_FALSE(map);
  EXPECT_EQ(map.error(), fmt::format("VIN/MAP0_S00.BIN is 26500 bytes with hash {:08x}, not the US version 1.1's 26500 "
                                     "bytes with hash {:08x}",
                                     disc::crc32(f.b.b), crc));
  // Now the size is wrong too. The file isn't sealed again, so the facts still ask for 26500
  // bytes.
  f.b.b.pop_back();
  map = place(f.facts, f.b.b);
  ASSERT_FALSE(map);
  // The first 33 characters end just after "bytes w", which covers the new size and leaves out the
  // hash.
  EXPECT_EQ(map.error().substr(0, 33), "VIN/MAP0_S00.BIN is 26499 bytes w");
}

// Unusual input that must still be read. Each patch runs before the seal, so the changed bytes
// count as proven and the check sees the record they give.
TEST(place, edge_cases_read_as_the_game_reads_them) {
  struct Row {
    std::string what;
    std::function<void(MapFile&)> patch;
    std::function<void(const rec::Map&)> check;
  };
  const std::vector<Row> rows = {
      {"an end entry first gives no events",
       [](MapFile& f) { f.b.u8(MapFile::EVENTS + 4, 0xF0 | 15); },
       [](const rec::Map& m) { EXPECT_TRUE(m.events.empty()); }},
      {"triggers 8 and 14 are negative, not ends",
       [](MapFile& f) {
         // The trigger is the low four bits of an event's byte 4, taken as signed: 8 becomes 8 -
         // 16 = -8 and 14 becomes -2. The end mark is 15, or -1, and it holds even with the high
         // bits set, as the row above shows. Byte 16 is byte 4 of the second 12-byte event.
         f.b.u8(MapFile::EVENTS + 4, 8);
         f.b.u8(MapFile::EVENTS + 16, 14);
       },
       [](const rec::Map& m) {
         ASSERT_EQ(m.events.size(), 2u);
         EXPECT_EQ(m.events[0].trigger, -8);
         EXPECT_EQ(m.events[1].trigger, -2);
       }},
      {"a point word with every bit but 12 to 15",
       [](MapFile& f) { f.b.u32(MapFile::POINTS + 4, 0xFFFF0FFF); },
       [](const rec::Map& m) {
         // The low 12 bits hold the paper map in 5 bits, the room music in 4 and the loading
         // screen in 3, so their largest values are 31, 15 and 7. The upper 16 bits are the two
         // parameters of 8 bits each. Bits 12 to 15 stay clear here because a point with one of
         // them set is refused.
         EXPECT_EQ(m.points[0].paper_map, 31);
         EXPECT_EQ(m.points[0].room_music, 15);
         EXPECT_EQ(m.points[0].loading_screen, 7);
         EXPECT_EQ(m.points[0].parameter_1, 255);
       }},
      {"a grid of -320, 240, -240, 400",
       [](MapFile& f) {
         // The larger grid doesn't fit where the small one lies, so it is moved to the free area
         // along with its new bounds.
         f.facts.rooms = std::size_t{MapFile::FREE};
         f.facts.room_bounds = std::array<std::int32_t, 4>{-320, 240, -240, 400};
       },
       [](const rec::Map& m) {
         EXPECT_EQ(m.rooms.rows, 16);
         // (240 + 320) / 40 = 14 columns and (400 + 240) / 40 = 16 rows make 224 cells.
         EXPECT_EQ(m.rooms.cells.size(), 224u);
         EXPECT_EQ(m.rooms.min_x, -320);
       }},
      {"no grid", [](MapFile& f) { f.facts.rooms.reset(); }, [](const rec::Map& m) { EXPECT_EQ(m.rooms, rec::Rooms{}); }},
      // Its third word differs from the table at TABLE's: the one at 0 is
      // taken, so its third message is the empty text, not "KEY".
      {"the message table at p = 0",
       [](MapFile& f) {
         // The words are addresses in memory, so they include the address the file is loaded at.
         // The first text is "DOOR" with its zero, 5 bytes, which puts the empty text at + 5; both
         // the second and the third word point there.
         f.b.u32(0, MapFile::LOADED_AT + MapFile::TABLE + MapFile::TEXTS);
         f.b.u32(4, MapFile::LOADED_AT + MapFile::TABLE + MapFile::TEXTS + 5);
         f.b.u32(8, MapFile::LOADED_AT + MapFile::TABLE + MapFile::TEXTS + 5);
       },
       [](const rec::Map& m) {
         ASSERT_EQ(m.messages.size(), 3u);
         EXPECT_TRUE(m.messages[2].text.empty());
       }},
      {"a message table never matched",
       [](MapFile& f) { f.b.u32(52, 12345); },
       [](const rec::Map& m) { EXPECT_EQ(m.messages.size(), 2u); }},
      {"no effect systems anywhere",
       [](MapFile& f) {
         // The word and the facts have to go together, since either one without the other is an
         // error.
         f.b.u32(96, 0);
         f.facts.fire.reset();
       },
       [](const rec::Map& m) { EXPECT_FALSE(m.fire || m.smoke || m.water_drops); }},
      {"forty special animations",
       [](MapFile& f) {
         // Each entry is 8 bytes and gets a nonzero number, so none of them looks like the end
         // mark. Forty is the most the reader accepts; the fault cases have 41 refused.
         for (std::size_t i = 0; i < 40; ++i) f.b.u16(MapFile::FREE + 8 * i, 1);
         f.facts.special_anims = facts::Run{MapFile::FREE, 40};
       },
       [](const rec::Map& m) { EXPECT_EQ(m.corve_special_anims.size(), 40u); }},
      {"64 bone points then the end",
       [](MapFile& f) { f.bone_points(MapFile::BONES, 64); },
       [](const rec::Map& m) { EXPECT_EQ(m.air_skrell->bone_points[0].points.size(), 64u); }},
      {"one kind's table twice",
       [](MapFile& f) { f.facts.anim_tables->push_back(MapFile::table("tendrak", MapFile::TENDRAK, {}, {})); },
       [](const rec::Map& m) {
         // Kind tables aren't merged by name or offset: a table listed twice gives two equal
         // records.
         ASSERT_EQ(m.kind_tables.size(), 4u);
         EXPECT_EQ(m.kind_tables[3], m.kind_tables[2]);
       }},
      {"a trigger word 2 then 1",
       [](MapFile& f) { f.b.u32(TRIGGERS_AT, 2); },
       [](const rec::Map& m) { EXPECT_EQ(m.triggers, (std::vector<rec::Trigger>{{.x = 1, .z = 0}})); }},
      {"triggers at the ends of their signed 10 bits",
       [](MapFile& f) {
         // A trigger word has x in bits 1 to 10 and z in bits 11 to 20, both signed. 0x1FF is 511,
         // 0x200 is -512 and 0x3FF is -1; the three words together reach both ends of the range in
         // each field. The fourth word, 1, only marks the end and gives no trigger.
         f.b.u32(TRIGGERS_AT, 0x1FFu << 1 | 0x200u << 11);
         f.b.u32(TRIGGERS_AT + 4, 0x200u << 1 | 0x1FFu << 11);
         f.b.u32(TRIGGERS_AT + 8, 0x3FFu << 11);
         f.b.u32(TRIGGERS_AT + 12, 1);
       },
       [](const rec::Map& m) {
         EXPECT_EQ(m.triggers, (std::vector<rec::Trigger>{{.x = 511, .z = -512}, {.x = -512, .z = 511}, {.x = 0, .z = -1}}));
       }},
      {"a trigger word 1 first", [](MapFile& f) { f.b.u32(TRIGGERS_AT, 1); },
       [](const rec::Map& m) { EXPECT_TRUE(m.triggers.empty()); }},
      {"an odd first camera road", [](MapFile& f) { f.b.u8(ROADS_AT + 16, 3); },
       [](const rec::Map& m) { EXPECT_TRUE(m.camera_roads.empty()); }},
      {"no layer flags and no limits",
       [](MapFile& f) {
         // These two facts may be absent, and the record then holds empty music. For other facts,
         // such as the event table's offset, absence is an error.
         f.facts.layer_flags.reset();
         f.facts.music_limits.reset();
       },
       [](const rec::Map& m) { EXPECT_EQ(m.music, rec::Music{}); }},
      {"pace cuts known to be none",
       [](MapFile& f) { f.facts.varrow->pace_cuts = std::optional<std::array<std::int32_t, 2>>{}; },
       [](const rec::Map& m) { EXPECT_FALSE(m.varrow->pace_cuts); }},
  };
  for (const Row& row : rows) {
    MapFile f;
    row.patch(f);
    auto map = read(f);
    ASSERT_TRUE(map) << row.what << ": " << map.error();
    row.check(*map);
  }
}

TEST(place, kind_numbers_take_their_width) {
  bytes::Buffer b;
  b.grow(64);
  // One run of bytes read four ways. The table starts at 16 - 8 = byte 8, and its first bytes FE
  // FF FE FF give 0xFE, -2, 0xFFFE or 0xFFFEFFFE by width and sign, the lowest byte first.
  b.put(8, {0xFE, 0xFF, 0xFE, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF});
  const Bytes bytes("K", b.b);
  struct Row {
    kinds::Width width;
    std::int32_t want;
  };
  for (const Row& row : std::vector<Row>{{kinds::Width::U8, 0xFE},
                                         {kinds::Width::I16, -2},
                                         {kinds::Width::U16, 0xFFFE},
                                         {kinds::Width::U32, static_cast<std::int32_t>(0xFFFEFFFE)}}) {
    auto read = kinds::read(bytes, 16, kinds::Numbers{"n", -8, 2, 4, row.width});
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->values[0], row.want);
  }
  // The table would start at 4 - 8 = -4. As an unsigned 64-bit offset that wraps to 2^64 - 4,
  // which the length check must refuse and not wrap back into the buffer.
  auto before = kinds::read(bytes, 4, kinds::Numbers{"n", -8, 1, 4, kinds::Width::U8});
  ASSERT_FALSE(before);
  EXPECT_EQ(before.error(), "K is too short for a table at byte 18446744073709551612");
}

TEST(place, each_creature_kind_reads_its_tables_where_they_lie) {
  // The order matters: names are matched to the kinds by index, and the offsets checked below use
  // the same indexes.
  const std::vector<std::string> names = {"mirlet",        "larval_dimmet", "hollek",  "wirenan", "wirelath",
                                          "hanged_noosel", "quorvex",       "tendrak", "broodel"};
  ASSERT_EQ(kinds::KINDS.size(), names.size());
  // A few tables where the release keeps them.
  EXPECT_EQ(kinds::KINDS[0].shapes[0].offset, 0x240);
  EXPECT_EQ(kinds::KINDS[0].shapes[12].offset, 0x484);
  EXPECT_EQ(kinds::KINDS[1].shapes[3].count, 36u);
  EXPECT_EQ(kinds::KINDS[2].numbers[2].offset, 0x9C0);
  EXPECT_EQ(kinds::KINDS[5].shapes[0].count, 99u);
  EXPECT_EQ(kinds::KINDS[6].numbers[1].offset, 0x4B8);
  // Offsets are relative to the kind's animation table and may be negative, as some tables lie
  // before it.
  EXPECT_EQ(kinds::KINDS[8].numbers[0].offset, -0x400);
  // Far enough into the buffer that the offset of -0x400 still lands inside it, at 2000 - 1024 =
  // 976.
  constexpr std::size_t AT = 2000;
  for (std::size_t k = 0; k < names.size(); ++k) {
    const kinds::Kind& kind = kinds::KINDS[k];
    EXPECT_EQ(kind.name, names[k]);
    // Each table's first value is its own number.
    bytes::Buffer b;
    b.grow(6000);
    for (std::size_t j = 0; j < kind.shapes.size(); ++j) b.u16(AT + kind.shapes[j].offset, static_cast<std::uint32_t>(j + 1));
    // Only the lowest byte is written and the bytes after it are zero, so the value reads as j + 1
    // at any width. A table read from another offset, or two tables swapped, would give a
    // different number.
    for (std::size_t j = 0; j < kind.numbers.size(); ++j) b.u8(AT + kind.numbers[j].offset, static_cast<std::uint32_t>(j + 1));
    auto tables = kinds::tables(Bytes("K", b.b), "map0_s00", {MapFile::table(names[k], AT, {}, {})});
    ASSERT_TRUE(tables) << names[k] << ": " << tables.error();
    ASSERT_EQ(tables->size(), 1u);
    const rec::KindTables& t = (*tables)[0];
    EXPECT_EQ(t.character, names[k]);
    ASSERT_EQ(t.shapes.size(), kind.shapes.size());
    ASSERT_EQ(t.numbers.size(), kind.numbers.size());
    for (std::size_t j = 0; j < t.shapes.size(); ++j) {
      EXPECT_EQ(t.shapes[j].name, kind.shapes[j].name);
      EXPECT_EQ(t.shapes[j].keyframes.size(), kind.shapes[j].count);
      EXPECT_EQ(t.shapes[j].keyframes[0].top, static_cast<std::int16_t>(j + 1)) << names[k] << " " << t.shapes[j].name;
    }
    for (std::size_t j = 0; j < t.numbers.size(); ++j) {
      EXPECT_EQ(t.numbers[j].values.size(), kind.numbers[j].count);
      EXPECT_EQ(t.numbers[j].values[0], static_cast<std::int32_t>(j + 1)) << names[k] << " " << t.numbers[j].name;
    }
  }
  // Tables of other names give no kind table.
  bytes::Buffer b;
  b.grow(64);
  // A character that isn't among the kinds is skipped without an error, even though its table is
  // listed.
  auto none = kinds::tables(Bytes("K", b.b), "map0_s00", {MapFile::table("wyndra", 0, {}, {})});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

// ---- the release's own place list -----------------------------------------------------

TEST(place_facts, the_supported_list_has_the_43_places_in_order) {
  const auto& places = ::convert::facts::supported().place_facts;
  ASSERT_EQ(places.size(), 43u);
  EXPECT_EQ(places[0].name, "map0_s00");
  EXPECT_EQ(places[0].file, "VIN/MAP0_S00.BIN");
  EXPECT_EQ(places[10].name, "map2_s00");
  EXPECT_EQ(places[42].file, "VIN/MAP7_S03.BIN");
  EXPECT_EQ(places[35].kind, 6u);
  // The size is not filled in for these places, so reading any of them stops at the missing proof,
  // as the next test expects.
  for (const auto& p : places) {
    EXPECT_FALSE(p.size) << p.name;
    EXPECT_TRUE(p.corve_table) << p.name;
    EXPECT_TRUE(p.special_anims) << p.name;
  }
  EXPECT_EQ((*places[0].dimmet_shapes)->tables[0], (facts::Run{0x14630, 1}));
  // The 21st table begins after 279 - 30 = 249 keyframes of 20 bytes, 4980 bytes past the first
  // table. The tables lie end to end, and this last one holds the remaining 30.
  EXPECT_EQ((*places[0].dimmet_shapes)->tables[20].offset, 0x14630u + 20 * (279 - 30));
  EXPECT_EQ((*places[3].dimmet_shapes)->tables[0].offset, 0x120D0u);
  // The dereference matters: the outer value says that the fact is known, the inner one that there
  // are no such shapes. Without the star this would test whether the fact is known at all.
  EXPECT_FALSE(*places[4].dimmet_shapes);
  // Tested without a star, unlike the lines around it: for the rooms a plain absent value means
  // that the place has no grid, and such a place is read with empty rooms.
  EXPECT_FALSE(places[37].rooms);
  EXPECT_EQ(*places[12].varrow->notice, 4096);
  EXPECT_FALSE(*places[12].varrow->pace_cuts);
  EXPECT_EQ(*places[10].spawn_sets->count, 3u);
}

TEST(place_facts, a_place_without_its_facts_names_the_first_missing) {
  MapFile f;
  for (const auto& p : ::convert::facts::supported().place_facts) {
    // The file isn't sealed and isn't the place's own, which makes no difference: the missing size
    // and hash are reported before the contents count.
    auto map = place(p, f.b.b);
    ASSERT_FALSE(map);
    EXPECT_EQ(map.error(),
              fmt::format("the Vantorel's facts of the US version 1.1 do not hold {}'s size and CRC-32 yet", p.name));
  }
}

// ---- the step through the driver ------------------------------------------------------

// A synthetic disc of the main program with the map kinds and the 43 map
// files, opened with a release whose place list is `facts`.
struct StepDisc {
  // Declared first and so destroyed last, after the disc that was opened from the image inside it.
  maker::TempFolder folder{"maps"};
  maker::Made made;
  // Stays empty if the disc was refused, so each test asserts on it before it calls run().
  std::optional<Disc> disc;

  StepDisc(bytes::Places places, std::vector<PlaceFacts> facts) {
    made = maker::make_release(folder.path / "image", std::move(places.files), BodyProgram().b.b);
    // The place list must be replaced before the disc is opened, since the opening is given this
    // release.
    made.release.place_facts = std::move(facts);
    auto opened = disc::open(made.cue, made.release);
    if (auto* refusal = std::get_if<disc::Refusal>(&opened)) {
      // Records the failure without leaving the constructor, where a fatal assertion can't be
      // used. The refusal's text then shows up in the test's output.
      ADD_FAILURE() << refusal->text();
    } else {
      disc.emplace(std::move(std::get<Disc>(opened)));
    }
  }

  std::filesystem::path data() const { return folder.path / "data"; }

  engine::Status run() {
    // Runs just the step at index 12 of the driver's list. If a step is added or moved before it,
    // this index has to change as well. The progress callback returns success, so it doesn't stop
    // the run.
    return convert_with(std::span<const Step>(STEPS).subspan(12, 1), *disc, data(),
                        [](std::uint64_t, std::uint64_t) -> engine::Status { return {}; });
  }
};

TEST(maps_step, writes_the_kinds_and_every_place_in_the_list_s_order) {
  bytes::Places places = bytes::places();
  // Both arguments are copied here, so the files moved out inside the constructor aren't taken
  // from the local list.
  StepDisc s(places, places.facts);
  ASSERT_TRUE(s.disc);
  auto status = s.run();
  ASSERT_TRUE(status) << status.error();
  EXPECT_TRUE(is_current(s.data()));
  auto record = engine::named::read_record<rec::Maps>(s.data(), rec::MAPS);
  ASSERT_TRUE(record) << record.error();
  EXPECT_EQ(record->kinds, *kinds_of(BodyProgram()));
  const auto& release = ::convert::facts::supported().place_facts;
  ASSERT_EQ(record->maps.size(), 43u);
  for (std::size_t i = 0; i < 43; ++i) {
    EXPECT_EQ(record->maps[i].name, release[i].name);
    // Each synthetic file has its index as its song, so a file paired with another place's facts
    // would be noticed even where the names are in order.
    EXPECT_EQ(record->maps[i].song, static_cast<std::int8_t>(i));
    EXPECT_EQ(record->maps[i].kind, static_cast<std::int32_t>(release[i].kind));
  }
  const rec::Map* first = record->named("map0_s00");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->messages.size(), 3u);
  // The place points at its kind by index: the tag is "K" followed by 'A' + 10 = 'K', so this is
  // kind 10.
  EXPECT_EQ(record->kind_of(*record->named("map7_s03"))->tag, "KK");
  EXPECT_TRUE(s.disc->sources().empty());
}

TEST(maps_step, a_failing_place_leaves_no_data_folder) {
  bytes::Places places = bytes::places();
  places.files[20].bytes[MapFile::EVENTS + 7] = 1;
  // The hash is made to fit the patched bytes, so that the file passes its proof and the step
  // fails on the padding. The size hasn't changed and needs no update.
  places.facts[20].crc = disc::crc32(places.files[20].bytes);
  StepDisc s(places, places.facts);
  ASSERT_TRUE(s.disc);
  auto status = s.run();
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "VIN/MAP3_S05.BIN: an event's padding at byte 4207 is not zero");
  // Twenty places come before the bad one in the list, yet nothing of them may be left: the step's
  // output appears whole or not at all.
  EXPECT_FALSE(std::filesystem::exists(s.data()));
}

TEST(maps_step, the_release_s_own_place_list_refuses_naming_the_first_missing_fact) {
  bytes::Places places = bytes::places();
  // The files on this disc are complete, so the refusal comes from the release's facts alone, and
  // from the first place in the list.
  StepDisc s(places, ::convert::facts::supported().place_facts);
  ASSERT_TRUE(s.disc);
  auto status = s.run();
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "the Vantorel's facts of the US version 1.1 do not hold map0_s00's size and CRC-32 yet");
  EXPECT_FALSE(std::filesystem::exists(s.data()));
}

TEST(maps_step, a_place_file_missing_from_the_disc_is_named) {
  bytes::Places places = bytes::places();
  // Only the file is taken away. The facts still list all 43 places, so the last one is asked for
  // and must be reported by its path.
  places.files.pop_back();
  StepDisc s(places, places.facts);
  ASSERT_TRUE(s.disc);
  auto status = s.run();
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "the disc has no VIN/MAP7_S03.BIN");
}

}  // namespace
}  // namespace convert::maps
