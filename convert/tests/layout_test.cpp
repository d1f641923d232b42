/*
 * Checks that records are read out of a raw program image at the offsets, counts and strides given
 * by a set of facts. One test writes its bytes by hand, so it pins the field widths without help
 * from a writer. The others take game data, have tables_disc lay it out as bytes with matching
 * facts, and read it back through the tables, sounds, tables3d and texts readers. The refusal
 * tests spoil one fact, byte or record first and compare the whole error message.
 */
#include "convert/src/layout.hpp"

#include <gtest/gtest.h>

#include "convert/src/sounds.hpp"
#include "convert/src/tables.hpp"
#include "convert/src/tables3d.hpp"
#include "convert/src/texts.hpp"
#include "convert/tests/tables_disc.hpp"
#include "testing/src/data_folder.hpp"

namespace convert::layout {
namespace {

using game::data::AttackKind;

struct Attacks {
  static constexpr std::string_view type_name = "test::Attacks";
  std::vector<AttackKind> attack_kinds;
  std::vector<game::data::SoundEffect> effects;
  // The reader joins each name given here to the prefix passed to read, so with "t" the first list
  // is found through the fact "t.attack_kinds". Renaming a field here means renaming its fact too.
  void visit(engine::named::Visitor& v) {
    engine::named::field(v, "attack_kinds", attack_kinds);
    engine::named::field(v, "effects", effects);
  }
};

// The 26-byte attack records and 5-byte sound effects, laid by hand.
TEST(layout, fields_are_read_one_after_another_at_their_own_widths) {
  // The 0xEE filler makes a read from an unwritten byte show up as a wrong value instead of a
  // plausible zero. The 8 leading bytes keep the first table away from offset 0.
  std::vector<std::uint8_t> b(8 + 2 * 26 + 5 * 2, 0xEE);
  auto u16 = [&](std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  for (std::size_t k = 0; k < 2; ++k) {
    const std::size_t e = 8 + 26 * k;
    u16(e + 0, static_cast<std::uint16_t>(600 + k));  // reach
    // As a signed 16-bit value, 0xFF9C is 65436 - 65536 = -100, so a reader that dropped the sign
    // would fail here.
    u16(e + 2, 0xFF9C);                                // near_reach -100
    u16(e + 4, 40);                                    // damage
    u16(e + 6, 1), u16(e + 8, 2), u16(e + 10, 3);      // least_size
    u16(e + 12, 30), u16(e + 14, 7);                   // shot_interval, push
    // Each single byte holds its own position in the record, so the value expected of a field
    // below is also its offset: shots at 16, hurt_sound at 23. Byte 25 keeps the filler.
    for (std::size_t i = 16; i < 25; ++i) b[e + i] = static_cast<std::uint8_t>(i);
  }
  const std::size_t fx = 8 + 52;
  // Two records of five bytes. The last byte of each is signed: 0xF8 is 248 - 256 = -8.
  const std::uint8_t effects[] = {1, 2, 3, 60, 0xF8, 4, 5, 6, 62, 0x04};
  std::copy(std::begin(effects), std::end(effects), b.begin() + static_cast<std::ptrdiff_t>(fx));
  facts::Release release;
  // The effects fact gives no stride, so its entries must follow each other at the record's own
  // width: the second starts at fx + 5.
  release.tables = {{.name = "t.attack_kinds", .offset = 8, .count = 2, .stride = 26},
                    {.name = "t.effects", .offset = fx, .count = 2}};
  auto read = layout::read<Attacks>(tables3d::Bytes("P", b), release, "t");
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->attack_kinds.size(), 2u);
  const AttackKind& second = read->attack_kinds[1];
  EXPECT_EQ(second.reach, 601);
  EXPECT_EQ(second.near_reach, -100);
  EXPECT_EQ(second.damage, 40);
  EXPECT_EQ(second.least_size, (std::array<std::uint16_t, 3>{1, 2, 3}));
  EXPECT_EQ(second.shot_interval, 30);
  EXPECT_EQ(second.push, 7);
  EXPECT_EQ(second.shots, 16);
  EXPECT_EQ(second.hit_start, 20);
  EXPECT_EQ(second.hurt_sound, 23);
  EXPECT_EQ(second.sound_group, 24);
  ASSERT_EQ(read->effects.size(), 2u);
  EXPECT_EQ(read->effects[0], (game::data::SoundEffect{1, 2, 3, 60, -8}));
  EXPECT_EQ(read->effects[1], (game::data::SoundEffect{4, 5, 6, 62, 4}));
}

// Game data from the data folder, with negative and mostly distinct values put in, so that a
// swapped field or a lost sign breaks the round trip.
game::data::GameData rich() {
  game::data::GameData d = ::testing::data_folder::game_data();
  game::records::maps::CameraRoad road;
  road.switch_area = {-5, 5, -6, 6};
  road.area = {1, 2, 3, 4};
  road.flags = 0x81;
  road.size = 3;
  road.kind = 5;
  road.height_mode = 6;
  road.max_y = -3;
  road.min_y = 4;
  road.look_height = -7;
  road.lens_flare = 9;
  road.mode = -1;
  road.angle_x = 12;
  road.angle_y = -12;
  d.tables3d.camera.no_roads = road;
  d.tables3d.weapon_anims = {{0, 3, 4, false, 30, 1, 29}, {0, 5, 6, true, 0, 2, 8}};
  d.tables.status_rows.push_back({0, 9, 9, true, 0, 10, 20});
  return d;
}

// The members are initialised in the order they are declared, and each is built from the ones
// above it: d, then laid, then file and release. Reordering them would read members not yet built.
// Changing d afterwards does not update the rest.
struct Laid {
  game::data::GameData d = rich();
  tables_disc::Laid laid = tables_disc::lay(d, 40);
  std::vector<std::uint8_t> file = [this] {
    std::vector<std::uint8_t> f(laid.base, 0xAB);
    f.insert(f.end(), laid.bytes.begin(), laid.bytes.end());
    return f;
  }();
  facts::Release release = [this] {
    facts::Release r;
    r.tables = laid.tables;
    return r;
  }();
  tables3d::Bytes bytes() const { return tables3d::Bytes("QMUS_415.92", file); }
  // Returns a reference into release, so a test can spoil a fact in place. An unknown name throws,
  // so a misspelt one cannot leave the test damaging nothing.
  facts::Table& fact(std::string_view name) {
    for (auto& t : release.tables) {
      if (t.name == name) return t;
    }
    throw std::runtime_error("no fact");
  }
};

TEST(layout, every_record_of_the_tables_reads_back_from_where_the_facts_place_it) {
  Laid l;
  auto tables = tables::read(l.bytes(), l.release);
  ASSERT_TRUE(tables) << tables.error();
  game::data::TablesRecord want = l.d.tables;
  // The comparison needs exactly TURN sine entries, so the expected list is brought to that length
  // first.
  want.sine.resize(game::data::TURN);
  EXPECT_EQ(*tables, want);
  auto sounds = sounds::read(l.bytes(), l.release);
  ASSERT_TRUE(sounds) << sounds.error();
  EXPECT_EQ(*sounds, l.d.sounds);
  auto t3d = tables3d::read(l.bytes(), l.release);
  ASSERT_TRUE(t3d) << t3d.error();
  EXPECT_EQ(*t3d, l.d.tables3d);
  EXPECT_EQ(t3d->camera.no_roads.mode, -1);
  auto items = texts::items(l.bytes(), l.release);
  ASSERT_TRUE(items) << items.error();
  EXPECT_EQ(*items, l.d.items);
  auto credits = texts::credits(l.bytes(), l.release);
  ASSERT_TRUE(credits) << credits.error();
  EXPECT_EQ(*credits, l.d.credits);
}

TEST(layout, a_text_byte_above_127_becomes_its_latin1_character) {
  Laid l;
  const std::size_t at = *l.fact("items.stock").offset;
  // Overwrites the first letter of the stock text. 0xE9 becomes the two UTF-8 bytes C3 A9, and the
  // rest of the word stays as it was.
  l.file[at] = 0xE9;
  auto items = texts::items(l.bytes(), l.release);
  ASSERT_TRUE(items) << items.error();
  EXPECT_EQ(items->stock, "\xC3\xA9tock");
}

TEST(layout, damaged_tables_and_missing_facts_are_refused_with_their_message) {
  const std::string missing = "the Vantorel's facts of the US version 1.1 do not hold ";
  // The message is built after the damage and from the same Laid, so it can quote offsets and
  // sizes as the damage left them.
  struct Case {
    std::string what;
    std::function<void(Laid&)> damage;
    std::function<std::string(Laid&)> message;
  };
  const std::vector<Case> cases = {
      {"no place", [](Laid& l) { l.fact("tables.sine").offset.reset(); },
       [&](Laid&) { return missing + "the place of the table tables.sine yet"; }},
      {"no length", [](Laid& l) { l.fact("tables.ease").count.reset(); },
       [&](Laid&) { return missing + "the length of the table tables.ease yet"; }},
      {"offset outside", [](Laid& l) { l.fact("tables.arc_cos").offset = l.file.size() + 1; },
       [](Laid& l) { return fmt::format("QMUS_415.92 is too short for a table at byte {}", l.file.size() + 1); }},
      {"count past the end", [](Laid& l) { l.fact("tables.ease").count = 1u << 30; },
       [](Laid& l) {
         return fmt::format("QMUS_415.92: the table tables.ease of {} entries at byte {} runs past its end", 1u << 30,
                            *l.fact("tables.ease").offset);
       }},
      {"a list past the end", [](Laid& l) { l.fact("tables.attack_kinds").count = 1u << 30; },
       [](Laid& l) {
         return fmt::format("QMUS_415.92: the table tables.attack_kinds of {} entries at byte {} runs past its end",
                            1u << 30, *l.fact("tables.attack_kinds").offset);
       }},
      {"a text without its end",
       [](Laid& l) {
         // Both of the file's last two bytes become 'x', so a text starting there reaches the end
         // of the file without meeting a zero. The error names main_heading, the text read at the
         // table's own offset.
         l.fact("tables.options").offset = l.file.size() - 2;
         l.file[l.file.size() - 1] = 'x';
         l.file[l.file.size() - 2] = 'x';
       },
       [](Laid& l) {
         return fmt::format("QMUS_415.92: the text of tables.options.main_heading at byte {} has no end", l.file.size() - 2);
       }},
      {"an anim entry's padding",
       [](Laid& l) { l.file[*l.fact("tables.status_rows").offset + 16 + 7] = 1; },
       [](Laid& l) {
         // Entries are 16 bytes long, so this is byte 7 of the second row, 23 bytes into the
         // table. Using the second row also checks that the reported position counts the rows
         // before it.
         return fmt::format("QMUS_415.92: an anim entry's padding at byte {} is not zero",
                            *l.fact("tables.status_rows").offset + 16 + 7);
       }},
  };
  for (const Case& c : cases) {
    // A fresh Laid for each case keeps one case's damage out of the next.
    Laid l;
    c.damage(l);
    auto read = tables::read(l.bytes(), l.release);
    // Stops the test if the read succeeds, since there would then be no error to compare. The
    // remaining cases are skipped as well.
    ASSERT_FALSE(read) << c.what;
    EXPECT_EQ(read.error(), c.message(l)) << c.what;
  }
}

TEST(layout, pools_outside_their_spots_are_refused) {
  Laid l;
  l.d.tables3d.blood_pools.starts = {0, 7};
  // The bytes and facts were derived from the old data, so all three are rebuilt after the change.
  // The 40 filler bytes must match the base given to lay, or every offset in the facts would be
  // shifted.
  l.laid = tables_disc::lay(l.d, 40);
  l.file.assign(40, 0);
  l.file.insert(l.file.end(), l.laid.bytes.begin(), l.laid.bytes.end());
  l.release.tables = l.laid.tables;
  auto read = tables3d::read(l.bytes(), l.release);
  ASSERT_FALSE(read);
  // With 3 spots the valid starts are 0 to 2, so group 0 at 0 passes and group 1 at 7 is the one
  // named.
  EXPECT_EQ(read.error(), "QMUS_415.92: blood_pools: group 1 starts at spot 7, outside the 3 spots");
}

}  // namespace
}  // namespace convert::layout
