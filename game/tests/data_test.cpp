/*
 * Writes synthetic game data to a temporary folder, reads it back through GameData::read, and
 * compares the two. Reading gives either the data or an error text, so both whole and damaged
 * folders are tried. The lookup tests (file names, map names, sine, sounds, magazines, sources)
 * skip the disk and ask a GameData built in memory. Such data holds the sine table as it was
 * written, so the tests that need the full table call complete_sine first.
 */
#include "game/src/data.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"
#include "testing/src/data_folder.hpp"
#include "testing/src/fill.hpp"

namespace game::data {
namespace {

namespace fs = std::filesystem;
using ::testing::data_folder::DataFolder;
using ::testing::data_folder::Temp;

TEST(data, the_game_data_records_round_trip) {
  // The fault comes back as text, empty when there is none, so a failing check prints what went
  // wrong with the record.
  EXPECT_EQ(::testing::fill::record_fault<FileTable>(), "");
  EXPECT_EQ(::testing::fill::record_fault<TablesRecord>(), "");
  EXPECT_EQ(::testing::fill::record_fault<SoundTables>(), "");
  EXPECT_EQ(::testing::fill::record_fault<Sources>(), "");
}

TEST(data, reads_the_synthetic_data_folder) {
  Temp temp;
  DataFolder folder;
  ASSERT_TRUE(folder.write(temp.path()));
  auto data = GameData::read(temp.path());
  ASSERT_TRUE(data) << data.error();
  GameData want = ::testing::data_folder::game_data();
  // The tables read back are expected with a completed sine table, so the wanted copy is completed
  // the same way before the comparison.
  complete_sine(want.tables.sine);
  EXPECT_EQ(data->files, want.files);
  EXPECT_EQ(data->tables, want.tables);
  EXPECT_EQ(data->sounds, want.sounds);
  EXPECT_EQ(data->tables3d, want.tables3d);
  EXPECT_EQ(data->maps, want.maps);
  EXPECT_EQ(data->paper_maps, want.paper_maps);
  EXPECT_EQ(data->pictures3d, want.pictures3d);
  EXPECT_EQ(data->items, want.items);
  EXPECT_EQ(data->credits, want.credits);
  EXPECT_EQ(data->sources, want.sources);
  EXPECT_EQ(data->demo_count(), 1u);
}

TEST(data, a_game_without_a_sine_table_reads_zero) {
  Temp temp;
  DataFolder folder;
  // An empty table is accepted, while one of 100 entries is refused in the damaged-record cases
  // below.
  folder.data.tables.sine.clear();
  ASSERT_TRUE(folder.write(temp.path()));
  auto data = GameData::read(temp.path());
  ASSERT_TRUE(data) << data.error();
  // With a table both of these angles give 4096, so a zero here can only come from the missing
  // table.
  EXPECT_EQ(data->sin(1024), 0);
  EXPECT_EQ(data->cos(0), 0);
}

TEST(data, record_names_of_disc_files) {
  GameData d = ::testing::data_folder::game_data();
  // A number without a row in the file table gets a name made from the number itself, as for 2010.
  // 4000000000 does not fit a signed 32-bit integer, so the number must stay unsigned all the way
  // into the text.
  const struct {
    std::uint32_t n;
    std::string_view want;
  } cases[] = {
      {0, "files/1ST-BODYPROG"},
      {1, "pictures/TIM-F0001"},
      {1920, "pictures/TIM-F1920"},
      {197, "files/ITEM-MODELS"},
      {::testing::data_folder::FILE_ROWS, "files/file-2010"},
      {4000000000u, "files/file-4000000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(d.record_name(c.n), c.want);
  EXPECT_EQ(d.disc_name(0), "1ST/BODYPROG.BIN");
  // Without an extension the name ends before the dot instead of keeping a bare one.
  d.files[2].extension.clear();
  EXPECT_EQ(d.disc_name(2), "TIM/F0002");
  EXPECT_EQ(d.disc_name(99999), "");
}

TEST(data, map_names_come_from_the_file_table) {
  GameData d = ::testing::data_folder::game_data();
  EXPECT_EQ(d.map_name(0), "map0_s00");
  EXPECT_EQ(d.map_name(2), "map1_s00");
  EXPECT_EQ(d.map_name(-1), "");
  EXPECT_EQ(d.map_name(100), "");
  // The lookup gives a pointer, so this assertion stops the test before the next line reads
  // through a null one.
  ASSERT_NE(d.map(d.map_name(2)), nullptr);
  EXPECT_EQ(d.map(d.map_name(2))->kind, 1);
}

TEST(data, sine_reads_both_ways_and_zero_outside) {
  GameData d = ::testing::data_folder::game_data();
  complete_sine(d.tables.sine);
  // The completed table runs a quarter turn (1024 entries) past the full turn of 4096. A cosine
  // can then be read 1024 entries further on without wrapping: that of 4095 is entry 5119, which
  // equals entry 1023.
  ASSERT_EQ(d.tables.sine.size(), SINE_ENTRIES);
  EXPECT_EQ(d.sine(0), 0);
  EXPECT_EQ(d.sine(1024), 4096);
  EXPECT_EQ(d.sine(3072), -4096);
  EXPECT_EQ(d.sine(4096 + 1023), d.sine(1023));  // unmasked cosine of 4095
  // Wrapped to the turn, 5120 would be 1024 and give 4096. The zero shows that sine checks its
  // range and does not mask.
  EXPECT_EQ(d.sine(5120), 0);
  EXPECT_EQ(d.sine(-1), 0);
  EXPECT_EQ(d.cos(0), 4096);
  EXPECT_EQ(d.cos(4095), d.sine(1023));
  // Here the angle is masked first: 5120 & 4095 is 1024, the top of the wave.
  EXPECT_EQ(d.sin(4096 + 1024), 4096);  // masked
  GameData empty;
  EXPECT_EQ(empty.sine(5), 0);
}

TEST(data, records_made_from_a_disc_file_by_kind_in_name_order) {
  GameData d;
  // Three records come from disc file 12 and one from 13, so a filter that looked at the prefix
  // alone would also return pictures3d/x.
  d.sources = {{"meshes/CHARA-HERO.0", 12}, {"pictures3d/hero", 12}, {"pictures3d/hero.p1", 12}, {"pictures3d/x", 13}};
  EXPECT_EQ(d.records_from(12, "pictures3d/"), (std::vector<std::string_view>{"pictures3d/hero", "pictures3d/hero.p1"}));
  EXPECT_EQ(d.records_from(12, ""), (std::vector<std::string_view>{"meshes/CHARA-HERO.0", "pictures3d/hero",
                                                                    "pictures3d/hero.p1"}));
  EXPECT_TRUE(d.records_from(14, "pictures3d/").empty());
}

TEST(data, sound_effects_and_magazines_by_number) {
  // The capture has to exist before the lookups, since their messages are compared at the end. The
  // two sound numbers outside the list give null and add no line there.
  engine::log::Capture log;
  GameData d = ::testing::data_folder::game_data();
  EXPECT_EQ(d.sound_effect(1279), nullptr);
  ASSERT_NE(d.sound_effect(1280), nullptr);
  EXPECT_EQ(d.sound_effect(1281)->note, 62);
  EXPECT_EQ(d.sound_effect(1283), nullptr);
  EXPECT_EQ(d.magazine(1), 10);
  EXPECT_EQ(d.magazine(5), 0);
  EXPECT_EQ(d.magazine(-1), 0);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"[items] attack 5 has no magazine; 0",
                                                   "[items] attack -1 has no magazine; 0"}));
}

// A record in the place of the map records whose first map stores its kind as a text.
struct BadMap {
  std::string name = "map0_s00";
  // The field has the name the reader asks for but holds text where an i32 is wanted, so the error
  // is about the type and not about a missing field.
  std::string kind = "zero";
  void visit(engine::named::Visitor& v) {
    engine::named::field(v, "name", name);
    engine::named::field(v, "kind", kind);
  }
};
struct BadMaps {
  // One default map, not a list holding the number 1: an int does not convert to BadMap, so the
  // braces pick the vector's size constructor.
  std::vector<BadMap> maps{1};
  void visit(engine::named::Visitor& v) { engine::named::field(v, "maps", maps); }
};

// A case fills in the step it does not need with one of these two, so the loop can call both
// pointers without a null check.
void no_change(DataFolder&) {}
void no_file_change(const fs::path&) {}

TEST(data, a_missing_or_damaged_record_is_named_with_what_is_wrong) {
  const struct {
    std::string_view what;
    // Runs before the folder is written, so its wrong values are stored in a well-formed record.
    // The files step runs afterwards and damages the bytes on disk.
    void (*contents)(DataFolder&);
    void (*files)(const fs::path&);
    std::string want;  // after "the record "; {} is the folder
  } cases[] = {
      {"missing", no_change, [](const fs::path& p) { fs::remove(p / "tables/tables.rec"); },
       "tables/tables: {}/tables/tables.rec: not read (No such file or directory)"},
      {"cut short", no_change,
       [](const fs::path& p) {
         auto bytes = engine::files::read_whole(p / "maps/maps.rec", std::uint64_t{1} << 30);
         ASSERT_TRUE(bytes);
         // Losing five bytes at the end leaves a file that is still taken for a record but fails
         // its check. The five letters of the next case are not taken for a record at all.
         bytes->resize(bytes->size() - 5);
         ASSERT_TRUE(engine::files::write_replacing(p / "maps/maps.rec", *bytes));
       },
       "maps/maps: {}/maps/maps.rec: a damaged record: its bytes do not match its check"},
      {"not a record", no_change,
       [](const fs::path& p) {
         ASSERT_TRUE(engine::files::write_replacing(p / "tables/credits.rec", std::string_view("hello")));
       },
       "tables/credits: {}/tables/credits.rec: not a record file"},
      {"a field of another type", [](DataFolder& f) { ASSERT_TRUE(f.add("maps/maps", BadMaps{})); }, no_file_change,
       "maps/maps: {}/maps/maps.rec: a damaged record: the field 'kind' is stored as text where i32 was asked"},
      {"a short sine table", [](DataFolder& f) { f.data.tables.sine.resize(100); }, no_file_change,
       "tables/tables: its field 'sine' holds 100 entries, not 4096 or 5120"},
      {"blood pools outside their spots", [](DataFolder& f) { f.data.tables3d.blood_pools.starts = {9}; },
       no_file_change, "tables/tables3d: blood_pools: group 0 starts at spot 9, outside the 3 spots"},
      {"a vibration step going nowhere", [](DataFolder& f) { f.data.tables.vibration_steps[1].next = 7; },
       no_file_change, "tables/tables: its field 'vibration_steps' entry 1 goes on to step 7 of 2"},
  };
  for (const auto& c : cases) {
    // A new folder for each case keeps the damage of one from showing in the next.
    Temp temp;
    DataFolder folder;
    c.contents(folder);
    ASSERT_TRUE(folder.write(temp.path()));
    c.files(temp.path());
    auto data = GameData::read(temp.path());
    ASSERT_FALSE(data) << c.what;
    // The pattern comes from the case and is not a constant, so fmt has to be told to parse it at
    // run time. Cases without {} ignore the path argument.
    EXPECT_EQ(data.error(), "the record " + fmt::format(fmt::runtime(c.want), temp.path().string())) << c.what;
  }
}

}  // namespace
}  // namespace game::data
