/*
 * Checks how a conversion runs its steps into a part folder beside the data folder, syncs and
 * stamps the result and only then puts it in place of the old data. Small fake steps write one
 * file each and add their names to a shared list, so the tests can compare both what ran and what
 * lies on the disk. Failures are provoked at a step, a progress report and the sync, and the old
 * data must survive each of them. The remaining tests cover the real step table, the stamp and the
 * names of the folders used on the way.
 */
#include "convert/src/convert.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "convert/src/sources.hpp"
#include "convert/tests/disc_maker.hpp"
#include "engine/core/src/files.hpp"
#include "game/src/data.hpp"

namespace convert::convert_test {
namespace {
namespace fs = std::filesystem;
using maker::TempFolder;

// An opened disc with a single file, in a temporary folder whose other contents the tests list
// exactly: "image" is always among them. A refused disc is recorded as a failure and leaves disc
// empty, so tests assert it first.
struct Synthetic {
  TempFolder folder{"driver"};
  maker::Made made;
  std::optional<Disc> disc;
  Synthetic() {
    made = maker::make_release(folder.path / "image", {{.folder = 0, .name = "FONT16", .extension = 0, .bytes = maker::pattern(100, 1)}});
    auto opened = disc::open(made.cue, made.release);
    if (auto* refusal = std::get_if<disc::Refusal>(&opened)) ADD_FAILURE() << refusal->text();
    else disc.emplace(std::move(std::get<Disc>(opened)));
  }
};

// The fake steps are plain functions that capture nothing, so they report through this variable.
// It keeps its contents between tests; a test that compares it must clear it first.
std::vector<std::string> ran;

// Writes the name of the disc's row 1, which is FONT16 here, so that the file's contents prove the
// step was given the opened disc.
engine::Status writes(const Disc& disc, const fs::path& folder, const std::string& name) {
  ran.push_back(name);
  return engine::files::write_replacing(folder / "files" / name, std::string_view(disc.rows()[1].name));
}
engine::Status first(const Disc& d, const fs::path& f) { return writes(d, f, "first"); }
engine::Status second(const Disc& d, const fs::path& f) { return writes(d, f, "second"); }
engine::Status third(const Disc& d, const fs::path& f) { return writes(d, f, "third"); }
engine::Status broken(const Disc&, const fs::path& folder) {
  ran.push_back("broken");
  // What it wrote before failing must go with the part folder.
  (void)engine::files::write_replacing(folder / "half", std::string_view("half"));
  // The message must reach the caller of convert_with unchanged, with no step name added.
  return engine::fail("models/CHARA-HERO: a primitive past the model's own");
}

const std::array<Step, 3> GOOD = {{{"first", first}, {"second", second}, {"third", third}}};
// third stands after the failing step to show that nothing runs once a step has failed.
const std::array<Step, 3> FAILING = {{{"first", first}, {"broken", broken}, {"third", third}}};

// Names directly inside the folder, without descending. They are sorted because a directory
// iterator promises no order.
std::vector<std::string> entries_of(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(convert, runs_every_step_in_order_then_stamps_and_moves_the_result_into_place) {
  Synthetic s;
  ASSERT_TRUE(s.disc);
  ran.clear();
  // The parent folder "app" does not exist yet, so the conversion has to create it.
  const fs::path data = s.folder.path / "app" / "data";
  std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
  auto status = convert_with(GOOD, *s.disc, data, [&](std::uint64_t done, std::uint64_t of) -> engine::Status {
    reports.emplace_back(done, of);
    return {};
  });
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "third"}));
  // One report comes before the first step and one after each step, so three steps give four
  // reports, from 0 of 3 to 3 of 3.
  EXPECT_EQ(reports, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
  // The stamp holds the size of the image, a checksum of the main program as eight hex digits and
  // the converter's number, each line ended by a newline.
  EXPECT_EQ(*engine::files::read_text(data / "converted.txt", std::uint64_t{1} << 30),
            fmt::format("disc={} {:08x}\nconverter=81\n", fs::file_size(s.made.bin), disc::crc32(s.made.main)));
  EXPECT_EQ(*engine::files::read_text(data / "files" / "third", std::uint64_t{1} << 30), "FONT16");
  EXPECT_TRUE(is_current(data));
  // Neither a part folder nor an old folder may remain beside the data.
  EXPECT_EQ(entries_of(data.parent_path()), std::vector<std::string>{"data"});
  auto values = disc::records_of(data);
  ASSERT_TRUE(values);
  EXPECT_EQ(values->first, std::to_string(fs::file_size(s.made.bin)));
}

TEST(convert, a_new_conversion_replaces_the_old_data_whole) {
  Synthetic s;
  ASSERT_TRUE(s.disc);
  const fs::path data = s.folder.path / "data";
  // A file that no step writes. It has to vanish, since the new folder replaces the old one and is
  // not merged into it.
  ASSERT_TRUE(engine::files::write_replacing(data / "stale" / "old.rec", std::string_view("old")));
  ASSERT_TRUE(engine::files::write_replacing(data / "converted.txt", std::string_view("disc=1 00000000\nconverter=80\n")));
  EXPECT_FALSE(is_current(data));
  auto status = convert_with(GOOD, *s.disc, data, [](std::uint64_t, std::uint64_t) -> engine::Status { return {}; });
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(entries_of(data), (std::vector<std::string>{"converted.txt", "files"}));
  EXPECT_TRUE(is_current(data));
  EXPECT_EQ(entries_of(s.folder.path), (std::vector<std::string>{"data", "image"}));
}

// Fixes the order in which data becomes durable: records first, then the stamp. A stamp written
// earlier could outlive a power cut that lost the records it vouches for.
TEST(convert, the_steps_records_are_synced_together_in_the_part_folder_before_the_stamp) {
  Synthetic s;
  ASSERT_TRUE(s.disc);
  ran.clear();
  const fs::path data = s.folder.path / "data";
  ASSERT_TRUE(engine::files::write_replacing(data / "converted.txt", std::string_view("disc=1 00000000\nconverter=80\n")));
  int syncs = 0;
  auto status = convert_with(
      GOOD, *s.disc, data, {},
      [&](const engine::files::Contents& part) -> engine::Status {
        ++syncs;
        // After every step, before the stamp, while the old data is still in place.
        EXPECT_EQ(part.folder(), s.folder.path / fmt::format("data.part-{}", ::getpid()));
        EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "third"}));
        // Only "files" is there, so the stamp has not been written yet.
        EXPECT_EQ(entries_of(part.folder()), std::vector<std::string>{"files"});
        EXPECT_EQ(entries_of(part.folder() / "files"), (std::vector<std::string>{"first", "second", "third"}));
        // The old stamp names converter 80, so the data folder still holds the old data at this
        // moment.
        EXPECT_FALSE(is_current(data));
        return part.sync();
      });
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(syncs, 1);
  EXPECT_TRUE(is_current(data));
  EXPECT_EQ(entries_of(data), (std::vector<std::string>{"converted.txt", "files"}));
}

// Writes no file and only notes a source on the disc, which the sources step after it turns into a
// record.
engine::Status notes(const Disc& disc, const fs::path&) {
  disc.source("files/1ST-FONT16", "1ST/FONT16.TIM");
  return {};
}

// The notes stay on the disc object between conversions, so the second run notes the same source
// again. The record must still list it once, with the path resolved to the file's number, 1.
TEST(convert, a_second_conversion_of_one_disc_lists_each_source_once) {
  Synthetic s;
  ASSERT_TRUE(s.disc);
  const fs::path data = s.folder.path / "data";
  const std::array<Step, 2> steps = {{{"notes", notes}, {"convert::sources::convert", sources::convert}}};
  for (int run = 0; run < 2; ++run) {
    auto status = convert_with(steps, *s.disc, data, {});
    ASSERT_TRUE(status) << status.error();
    auto record = engine::named::read_record<game::data::Sources>(data, game::data::SOURCES);
    ASSERT_TRUE(record) << record.error();
    EXPECT_EQ(record->sources, (std::vector<game::data::Source>{{"files/1ST-FONT16", 1}})) << run;
  }
}

// Each case must leave the folder as it was: the old stamp and record in place, and no part
// folder. The old stamp already names converter 81, so convert_with runs its steps even over
// current data.
TEST(convert, a_failure_removes_the_part_folder_and_keeps_the_old_data) {
  struct Case {
    std::string what;
    std::span<const Step> steps;
    // Compared with the count of finished steps: 0 stops before any step has run, and 3 stops
    // after all three but still before the result replaces the old data.
    std::optional<std::uint64_t> stop_at;  // the report that answers a failure
    std::string message;
    std::vector<std::string> ran;
    // Empty in all cases but the last, which leaves the normal sync in use.
    SyncFn sync = {};
  };
  const SyncFn failing_sync = [](const engine::files::Contents& part) -> engine::Status {
    return engine::fail("{}: not synced (Input/output error)", part.folder().filename().string());
  };
  // The second step has no function. It is refused when its turn comes, after the first has run,
  // and the message counts steps from 1.
  const std::array<Step, 2> empty = {{{"first", first}, {"", nullptr}}};
  const std::vector<Case> cases = {
      {"a step's message", FAILING, std::nullopt, "models/CHARA-HERO: a primitive past the model's own", {"first", "broken"}},
      {"stopped before the first step", GOOD, 0, "stopped by the player", {}},
      {"stopped after the second step", GOOD, 2, "stopped by the player", {"first", "second"}},
      {"stopped after the last step", GOOD, 3, "stopped by the player", {"first", "second", "third"}},
      {"a step with nothing to run", empty, std::nullopt, "conversion step 2 has nothing to run", {"first"}},
      {"the records' sync fails", GOOD, std::nullopt, fmt::format("data.part-{}: not synced (Input/output error)", ::getpid()),
       {"first", "second", "third"}, failing_sync},
  };
  for (const Case& c : cases) {
    Synthetic s;
    ASSERT_TRUE(s.disc);
    ran.clear();
    const fs::path data = s.folder.path / "data";
    ASSERT_TRUE(engine::files::write_replacing(data / "converted.txt", std::string_view("disc=1 00000000\nconverter=81\n")));
    ASSERT_TRUE(engine::files::write_replacing(data / "maps" / "maps.rec", std::string_view("kept")));
    auto status = convert_with(
        c.steps, *s.disc, data,
        [&](std::uint64_t done, std::uint64_t) -> engine::Status {
          if (c.stop_at && done == *c.stop_at) return engine::fail("stopped by the player");
          return {};
        },
        c.sync);
    ASSERT_FALSE(status) << c.what;
    EXPECT_EQ(status.error(), c.message) << c.what;
    EXPECT_EQ(ran, c.ran) << c.what;
    EXPECT_EQ(entries_of(s.folder.path), (std::vector<std::string>{"data", "image"})) << c.what;
    EXPECT_EQ(*engine::files::read_text(data / "maps" / "maps.rec", std::uint64_t{1} << 30), "kept") << c.what;
    EXPECT_EQ(entries_of(data), (std::vector<std::string>{"converted.txt", "maps"})) << c.what;
  }
}

// Step names are compared as text at chosen places, so inserting or moving a step in the table
// shows up here.
TEST(convert, the_table_has_twenty_steps_and_none_is_built_yet) {
  ASSERT_EQ(STEPS.size(), 20u);
  EXPECT_EQ(STEPS[0].name, "convert::pictures::convert");
  EXPECT_EQ(STEPS[7].name, "convert::models::convert");
  EXPECT_EQ(STEPS[12].name, "convert::maps::convert");
  EXPECT_EQ(STEPS[14].name, "convert::STEPS::{closure#0}");
  EXPECT_EQ(STEPS[17].name, "convert::paper_maps::convert");
  Synthetic s;
  ASSERT_TRUE(s.disc);
  std::vector<std::uint64_t> reports;
  auto status = convert_told(*s.disc, s.folder.path / "data", [&](std::uint64_t done, std::uint64_t of) -> engine::Status {
    // Packs both numbers into one, which works while the total is below 100. The single value 20
    // means 0 of 20; a finished first step would have added 120.
    reports.push_back(done * 100 + of);
    return {};
  });
  ASSERT_FALSE(status);
  EXPECT_EQ(reports, std::vector<std::uint64_t>{20});
  // A failed conversion with no earlier data leaves no data folder behind.
  EXPECT_FALSE(fs::exists(s.folder.path / "data"));
}

// Lines may come in either order, with spaces around them or a carriage return at the end. Both
// are required, and the converter's number must match whole: 811 begins with 81 but does not
// count. The disc's values are not checked here.
TEST(convert, is_current_wants_a_disc_line_and_this_converter) {
  TempFolder folder("current");
  struct Case {
    std::optional<std::string> stamp;
    bool current;
  };
  const std::vector<Case> cases = {
      {"disc=1 00000000\nconverter=81\n", true},
      {"converter=81\r\ndisc=1 2\r\n", true},
      {"  disc=1 2\n  converter=81  \n", true},
      {"disc=1 2\nconverter=80\n", false},
      {"disc=1 2\nconverter=811\n", false},
      {"converter=81\n", false},
      {"", false},
      {std::nullopt, false},
  };
  for (const Case& c : cases) {
    // Removes the stamp of the case before, so that the case without a stamp really has none.
    fs::remove(folder.path / "converted.txt");
    if (c.stamp) {
      // Binary mode keeps the carriage returns as given. The stream is a temporary, so the file is
      // closed before is_current reads it.
      std::ofstream(folder.path / "converted.txt", std::ios::binary) << *c.stamp;
    }
    EXPECT_EQ(is_current(folder.path), c.current) << (c.stamp ? *c.stamp : "no stamp");
  }
  EXPECT_FALSE(is_current(folder.path / "none"));
}

// A trailing slash does not hide the last component, so "records/" gives "records". An empty path,
// the root and "." have no name to use and fall back to "data".
TEST(convert, beside_name_takes_the_data_folders_last_component) {
  struct Case {
    fs::path data;
    std::string word;
    std::string name;
  };
  const std::vector<Case> cases = {
      {"data", "part", "data.part-"},
      {"/home/someone/.local/share/Quellmoor/data", "old", "data.old-"},
      {"records/", "part", "records.part-"},
      {"", "part", "data.part-"},
      {"/", "old", "data.old-"},
      {".", "part", "data.part-"},
  };
  for (const Case& c : cases) EXPECT_EQ(beside_name(c.data, c.word), c.name) << c.data;
}

// Only a real folder with the prefix and a plain decimal process number counts, and only if that
// process is neither this one nor still running. So 12a, +5 and an empty number are passed over,
// and 4294967296 is too, being one more than 32 bits hold.
TEST(convert, left_by_ended_runs_lists_only_folders_of_ended_processes) {
  TempFolder folder("leftovers");
  const std::string own = std::to_string(::getpid());
  for (const std::string& name : std::vector<std::string>{"data.part-1", "data.part-0007", "data.part-2", "data.part-" + own, "data.part-12a", "data.part-",
                                 "data.part-+5", "data.part-4294967296", "data.part-4294967295", "data.old-3", "d\xE9.part-8"}) {
    fs::create_directories(folder.path / name);
  }
  std::ofstream(folder.path / "data.part-9") << "a file";
  // A link to a folder would pass a test that follows links. Process 10 counts as ended here, so
  // only its being a link keeps it out.
  fs::create_directory_symlink(folder.path / "data.part-1", folder.path / "data.part-10");
  std::vector<std::uint32_t> asked;
  // Stands in for the real process check: process 2 alone is running. It answers false for this
  // process too, so the function itself must leave its own folder out.
  auto running = [&](std::uint32_t pid) {
    asked.push_back(pid);
    return pid == 2;
  };
  const auto found = left_by_ended_runs(folder.path, "data.part-", running);
  // The result is sorted by path, and 0007 keeps its spelling although it is read as the number 7.
  EXPECT_EQ(found, (std::vector<fs::path>{folder.path / "data.part-0007", folder.path / "data.part-1", folder.path / "data.part-4294967295"}));
  EXPECT_EQ(std::count(asked.begin(), asked.end(), 2u), 1);
  // The folder d\xE9.part-8 exists, but its name is not valid UTF-8 and is passed over.
  EXPECT_TRUE(left_by_ended_runs(folder.path, "d\xE9.part-", running).empty());
  EXPECT_EQ(left_by_ended_runs(folder.path, "data.old-", running), std::vector<fs::path>{folder.path / "data.old-3"});
  // A missing folder gives an empty list and no exception.
  EXPECT_TRUE(left_by_ended_runs(folder.path / "none", "data.part-", running).empty());
}

}  // namespace
}  // namespace convert::convert_test
