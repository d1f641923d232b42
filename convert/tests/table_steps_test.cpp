// The file table, tables, sound tables, 3D tables, texts, demos and sources
// steps over a synthetic disc whose main program holds the tables.

#include <gtest/gtest.h>

#include "convert/src/convert.hpp"
#include "convert/src/demos.hpp"
#include "convert/src/files.hpp"
#include "convert/src/sounds.hpp"
#include "convert/src/sources.hpp"
#include "convert/src/tables.hpp"
#include "convert/src/tables3d.hpp"
#include "convert/src/texts.hpp"
#include "convert/tests/tables_disc.hpp"
#include "testing/src/data_folder.hpp"

namespace convert::table_steps_test {
namespace {
namespace fs = std::filesystem;

// Codes as the file table stores them. They read back as words: folder 5 with extension 3 becomes
// MISC and DMS, folder 8 with extension 0 becomes TIM and TIM.
constexpr std::uint8_t MISC = 5, TIM_FOLDER = 8, DMS = 3, TIM = 0, DAT = 9;

// Rows: 0 "1ST/BODYPROG.BIN", 1 a picture, 2 and 3 the demo's files.
struct TablesDisc {
  // Declared before `disc`, so it is destroyed after the disc that was opened from the image
  // inside it.
  maker::TempFolder folder{"tablesteps"};
  game::data::GameData d = ::testing::data_folder::game_data();
  maker::Made made;
  // Empty until open() succeeds, so a test must assert open() before it dereferences this.
  std::optional<Disc> disc;

  // `change` runs before any byte is laid, so it can alter the game data that goes onto the disc.
  // It can't usefully touch `made`, which is assigned further down; a test edits the release facts
  // between construction and open() instead.
  explicit TablesDisc(const std::function<void(TablesDisc&)>& change = {}) {
    // The rows of the demo's start and play files. Set before `change` runs, so that a test can
    // put a bad row here.
    d.tables.demos = {{2, 3}};
    if (change) change(*this);
    game::records::demos::DemoStart start;
    start.length = 2;
    start.random_seed = 0x1234;
    start.options.music_volume = 9;
    start.save.map = 1;
    game::records::demos::DemoPlay play;
    play.frames = {{true, 1u << 14, 1, 5, -5, 0, 0, 11, 2, 7}, {true, 0, 0, 0, 0, 0, 0, 11, 2, 8}};
    // Kept apart until the release exists, because make_release replaces the whole of `made`,
    // facts included.
    std::vector<facts::Table> demo_facts;
    tables_disc::DemoFiles demo = tables_disc::lay_demo(start, play, demo_facts);
    demo_start = start;
    demo_play = play;
    // The first 4096 bytes of the main program are left to the file table, and the offsets in the
    // facts count from the program's start, so the first table is placed at 4096.
    const tables_disc::Laid laid = tables_disc::lay(d, 4096);
    // The three listed files become rows 1 to 3, and the 5000-byte pattern becomes row 0. The size
    // field of 77 is given to one row only, so the file table test can tell it from the zeros of
    // the others.
    made = maker::make_release(folder.path / "image",
                               {{.folder = TIM_FOLDER, .name = "F0001", .extension = TIM, .bytes = maker::pattern(64, 1)},
                                {.folder = MISC, .name = "DEMO0000", .extension = DMS, .bytes = demo.start},
                                {.folder = MISC, .name = "DEMO0001", .extension = DMS, .bytes = demo.play, .size_field = 77}},
                               maker::pattern(5000, 7), "QUELLMOOR", tables_disc::holding(laid));
    tables_disc::tell(made, laid);
    made.release.tables.insert(made.release.tables.end(), demo_facts.begin(), demo_facts.end());
  }
  // Separate from the constructor because disc::open takes the release facts as they stand now: a
  // change to `made.release` has to come before this call. A refusal is turned into a failed
  // status that carries its text.
  engine::Status open() {
    auto opened = disc::open(made.cue, made.release);
    if (auto* refusal = std::get_if<disc::Refusal>(&opened)) return engine::fail("{}", refusal->text());
    disc.emplace(std::move(std::get<Disc>(opened)));
    return {};
  }
  game::records::demos::DemoStart demo_start;
  game::records::demos::DemoPlay demo_play;
};

// Steps 3, 4, 5, 14, 17, 19 and 20 of the table.
std::vector<Step> ours() {
  // The indices are one less than the step numbers and stay in ascending order, which the failure
  // test relies on when it maps a progress count back to a step.
  std::vector<Step> steps;
  for (std::size_t i : {2, 3, 4, 13, 16, 18, 19}) steps.push_back(STEPS[i]);
  return steps;
}

TEST(table_steps, the_seven_steps_stand_at_their_places_in_the_table) {
  const std::vector<std::pair<std::size_t, StepFn>> want = {
      {3, files::convert},     {4, tables::convert}, {5, sounds::convert},  {14, tables3d::convert},
      {17, texts::convert},    {19, demos::convert}, {20, sources::convert},
  };
  // The number is the one used in messages and comments, counted from one, hence the subtraction.
  for (const auto& [number, fn] : want) EXPECT_EQ(STEPS[number - 1].run, fn) << number;
  EXPECT_EQ(STEPS[2].name, "convert::files::convert");
  EXPECT_EQ(STEPS[13].name, "convert::tables3d::convert");
  EXPECT_EQ(STEPS[19].name, "convert::sources::convert");
}

TEST(table_steps, each_record_reads_back_as_the_tables_it_was_made_from) {
  TablesDisc t;
  ASSERT_TRUE(t.open());
  const fs::path data = t.folder.path / "data";
  const std::vector<Step> steps = ours();
  std::vector<std::uint64_t> told;
  auto status = convert_with(steps, *t.disc, data, [&](std::uint64_t done, std::uint64_t of) -> engine::Status {
    told.push_back(done * 100 + of);
    return {};
  });
  ASSERT_TRUE(status) << status.error();
  // Each report is packed as done * 100 + total: 7 is 0 of 7 before any step is done, 107 is 1 of
  // 7, and 707 is the last. Eight reports for seven steps.
  EXPECT_EQ(told, (std::vector<std::uint64_t>{7, 107, 207, 307, 407, 507, 607, 707}));

  auto files = engine::named::read_record<game::data::FileTable>(data, game::data::FILES);
  ASSERT_TRUE(files) << files.error();
  ASSERT_EQ(files->files.size(), 4u);
  EXPECT_EQ(files->files[0], (game::data::FileEntry{"1ST", "BODYPROG", "BIN", "file", 0}));
  EXPECT_EQ(files->files[1], (game::data::FileEntry{"TIM", "F0001", "TIM", "picture", 0}));
  EXPECT_EQ(files->files[3], (game::data::FileEntry{"MISC", "DEMO0001", "DMS", "file", 77}));

  auto tables = engine::named::read_record<game::data::TablesRecord>(data, game::data::TABLES);
  ASSERT_TRUE(tables) << tables.error();
  game::data::TablesRecord want = t.d.tables;
  // lay() sizes its own copy of the sine table to TURN before writing it, so `t.d` still has the
  // old length and the expected record needs the same resize.
  want.sine.resize(game::data::TURN);
  EXPECT_EQ(*tables, want);
  auto sounds = engine::named::read_record<game::data::SoundTables>(data, game::data::SOUNDS);
  ASSERT_TRUE(sounds) << sounds.error();
  EXPECT_EQ(*sounds, t.d.sounds);
  auto t3d = engine::named::read_record<game::records::tables3d::Tables3d>(data, game::data::TABLES3D);
  ASSERT_TRUE(t3d) << t3d.error();
  EXPECT_EQ(*t3d, t.d.tables3d);
  auto items = engine::named::read_record<game::records::items::ItemTexts>(data, game::data::ITEMS);
  ASSERT_TRUE(items) << items.error();
  EXPECT_EQ(*items, t.d.items);
  auto credits = engine::named::read_record<game::records::credits::Credits>(data, game::data::CREDITS);
  ASSERT_TRUE(credits) << credits.error();
  EXPECT_EQ(*credits, t.d.credits);

  auto start = engine::named::read_record<game::records::demos::DemoStart>(data, "files/MISC-DEMO0000");
  ASSERT_TRUE(start) << start.error();
  EXPECT_EQ(*start, t.demo_start);
  auto play = engine::named::read_record<game::records::demos::DemoPlay>(data, "files/MISC-DEMO0001");
  ASSERT_TRUE(play) << play.error();
  // The number of frames is not stored as a fact: lay_demo gives a stride and no count, so the two
  // frames must follow from the file's size.
  EXPECT_EQ(*play, t.demo_play);

  // The records made from rows of the file table name their rows.
  auto sources = engine::named::read_record<game::data::Sources>(data, game::data::SOURCES);
  ASSERT_TRUE(sources) << sources.error();
  // Only the demo records appear. The other tables were read from the main program, which is not a
  // row of the file table.
  EXPECT_EQ(sources->sources,
            (std::vector<game::data::Source>{{"files/MISC-DEMO0000", 2}, {"files/MISC-DEMO0001", 3}}));
}

TEST(table_steps, the_tables_can_lie_in_a_file_of_the_table_which_each_record_then_names) {
  TablesDisc t;
  // The same tables, this time in row 0's file.
  tables_disc::Laid laid = tables_disc::lay(t.d, 0);
  t.made = maker::make_release(t.folder.path / "other", {}, laid.bytes);
  // The new release has none of the constructor's facts, so the tables and the file that holds
  // them are both set again.
  t.made.release.tables = laid.tables;
  t.made.release.tables_file = "1ST/BODYPROG.BIN";
  ASSERT_TRUE(t.open());
  const fs::path data = t.folder.path / "data";
  const std::vector<Step> steps = {STEPS[4], STEPS[19]};
  auto status = convert_with(steps, *t.disc, data, {});
  ASSERT_TRUE(status) << status.error();
  auto sounds = engine::named::read_record<game::data::SoundTables>(data, game::data::SOUNDS);
  ASSERT_TRUE(sounds) << sounds.error();
  EXPECT_EQ(*sounds, t.d.sounds);
  auto sources = engine::named::read_record<game::data::Sources>(data, game::data::SOURCES);
  ASSERT_TRUE(sources) << sources.error();
  // Now that the tables lie in row 0, the sound record names that row.
  EXPECT_EQ(sources->sources, (std::vector<game::data::Source>{{"tables/sounds", 0}}));
}

TEST(table_steps, each_step_fails_with_its_message_and_nothing_is_kept) {
  const std::string missing = "the Vantorel's facts of the US version 1.1 do not hold ";
  struct Case {
    std::string what;
    std::size_t step;  // its number
    std::function<void(TablesDisc&)> change;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"the real release's unknown tables file", 4, [](TablesDisc& t) { t.made.release.tables_file.reset(); },
       missing + "the file that holds the game's tables yet"},
      {"a tables file not on the disc", 4,
       [](TablesDisc& t) { t.made.release.tables_file = "1ST/MISSING.BIN"; }, "the disc has no 1ST/MISSING.BIN"},
      {"a tables file the release does not prove", 4,
       [](TablesDisc& t) { t.made.release.tables_file = "MISC/DEMO0000.DMS"; },
       missing + "the size and CRC-32 of MISC/DEMO0000.DMS yet"},
      {"a missing sound table", 5,
       [](TablesDisc& t) {
         // Only the fact goes; the table's bytes are still on the disc. The step must refuse
         // because it has no place to read from.
         std::erase_if(t.made.release.tables, [](const facts::Table& f) { return f.name == "sounds.pitches"; });
       },
       missing + "the place of the table sounds.pitches yet"},
      {"a missing 3D table", 14,
       [](TablesDisc& t) {
         // The fact for the whole struct is removed, and the message names a field inside it,
         // tables3d.light.presets.
         std::erase_if(t.made.release.tables, [](const facts::Table& f) { return f.name == "tables3d.light"; });
       },
       missing + "the place of the table tables3d.light.presets yet"},
      {"a missing place", 17,
       [](TablesDisc& t) {
         std::erase_if(t.made.release.tables, [](const facts::Table& f) { return f.name == "credits.rolls"; });
       },
       missing + "the place of the table credits.rolls yet"},
      {"a demo past the file table", 19, nullptr, "a demo names disc file 9, past the 4 files"},
      {"a demo file too short for its table", 19,
       [](TablesDisc& t) {
         for (auto& f : t.made.release.tables) {
           // 1 << 20 is 1048576, far past the end of the small demo file, and the message repeats
           // it as the byte offset.
           if (f.name == "demo_start.length") f.offset = 1u << 20;
         }
       },
       "MISC/DEMO0000.DMS (demo_start): MISC/DEMO0000.DMS is too short for a table at byte 1048576"},
  };
  for (const Case& c : cases) {
    // The bad demo row has to go in through the constructor, since the tables are laid there. Row
    // 9 is past rows 0 to 3. The other cases alter only the release, after construction.
    TablesDisc t([&](TablesDisc& d) {
      if (c.what == "a demo past the file table") d.d.tables.demos = {{9, 3}};
    });
    if (c.change) c.change(t);
    ASSERT_TRUE(t.open()) << c.what;
    const fs::path data = t.folder.path / "data";
    std::vector<Step> steps = ours();
    std::uint64_t reached = 0;
    auto status = convert_with(steps, *t.disc, data, [&](std::uint64_t done, std::uint64_t) -> engine::Status {
      // Holds the last count of finished steps, which is also the index of the step that was
      // running when the conversion failed. For step 14, steps 3, 4 and 5 are done, so the count
      // is 3 and steps[3] is STEPS[13].
      reached = done;
      return {};
    });
    ASSERT_FALSE(status) << c.what;
    EXPECT_EQ(status.error(), c.message) << c.what;
    // It stopped at its own step.
    EXPECT_EQ(steps[reached].run, STEPS[c.step - 1].run) << c.what;
    // Holds even when earlier steps succeeded: a failure in step 19 comes after five finished
    // ones, and their records must not remain either.
    EXPECT_FALSE(fs::exists(data)) << c.what;
  }
}

}  // namespace
}  // namespace convert::table_steps_test
