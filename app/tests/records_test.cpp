/*
 * Checks how a disc becomes a folder of converted, baked records, and how each failure on the way
 * is told. A synthetic release stands in for the disc and a fake bake for the real one, while
 * opening, converting and reading the stamp go through the convert library. Most tests hand these
 * four operations as a Work to ready_with or prepare_with, then look at the log lines, the
 * reported events and the files left behind. Steps within a test build on each other, since one
 * fixture's data folder is carried from call to call. The later tests cover marks for a new bake,
 * the player's own files in the data folder, and process numbers.
 */
#include "app/src/records.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "convert/tests/disc_maker.hpp"
#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"
#include "testing/src/whole_file.hpp"

namespace quellmoor_vantorel::records {
namespace {

namespace fs = std::filesystem;
namespace maker = convert::maker;

// Writes the name of the disc's second row, not the file's bytes, so it needs a disc with at least
// two rows.
engine::Status copies_font(const convert::Disc& disc, const fs::path& folder) {
  return engine::files::write_replacing(folder / "files" / "font", std::string_view(disc.rows()[1].name));
}
engine::Status refuses(const convert::Disc&, const fs::path&) { return engine::fail("models/CHARA: a bad model"); }

// Both steps write the same file, the second over the first.
const std::array<convert::Step, 2> STEPS = {{{"copies", copies_font}, {"copies again", copies_font}}};
const std::array<convert::Step, 1> FAILING = {{{"refuses", refuses}}};

// A synthetic release with its own facts, converted by a two-step table.
struct Synthetic {
  // Declared first because the later members build their paths from it, and members are
  // initialised in the order they are declared.
  maker::TempFolder folder{"records"};
  maker::Made made = maker::make_release(
      folder.path / "image", {{.folder = 0, .name = "FONT16", .extension = 0, .bytes = maker::pattern(100, 1)}});
  fs::path data = folder.path / "app" / "data";
  std::vector<std::string> baked;
  // A span does not own its steps. A test that puts others here must use an array that outlives
  // the fixture, as the namespace-level ones do.
  std::span<const convert::Step> steps = STEPS;
  engine::Status bake_answer;

  // The first three lambdas hold this, so the fixture must outlive the Work, and a change to steps
  // or bake_answer is seen even by a Work taken earlier.
  Work work() {
    return Work{
        [this](const fs::path& disc) { return convert::disc::open(disc, made.release); },
        [this](const convert::Disc& disc, const fs::path& to, const convert::Report& report) {
          return convert::convert_with(steps, disc, to, report);
        },
        [this](const fs::path& to, const grounding::Told& told) {
          // Noted before anything can fail, so a bake that is stopped or answers with an error
          // still counts as run.
          baked.push_back(to.string());
          // One progress report, whose refusal ends the bake. Through prepare_with these numbers
          // reach the caller as Now{2, 1, 2}.
          if (engine::Status t = told(0, 1, 2); !t) return t;
          return bake_answer;
        },
        [](const fs::path& to) { return convert::is_current(to); },
    };
  }
};

TEST(Records, ReadyConvertsASyntheticDiscInTheTerminalWithItsTwoLines) {
  Synthetic s;
  {
    // One capture at a time: a second one would take the first one's place.
    engine::log::Capture capture;
    ASSERT_TRUE(ready_with(s.work(), s.made.cue, s.data).ok());
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "[app] converting " + s.made.cue.string() + " into " + s.data.string() + " (once)");
    EXPECT_EQ(lines[1].rfind("[app] converted in ", 0), 0u);
    // The time between differs from run to run, so only the line's start and its unit are
    // compared.
    EXPECT_EQ(lines[1].substr(lines[1].size() - 2), " s");
    EXPECT_TRUE(convert::is_current(s.data));
    EXPECT_EQ(s.baked, std::vector<std::string>{s.data.string()});
  }

  // Current now: nothing is printed, also without a disc.
  engine::log::Capture again;
  EXPECT_TRUE(ready_with(s.work(), std::nullopt, s.data).ok());
  EXPECT_TRUE(again.lines().empty());
}

TEST(Records, ABakeFailureIsOnlyReported) {
  Synthetic s;
  s.bake_answer = engine::fail("no graphics card");
  engine::log::Capture capture;
  // The call still succeeds: the records are usable without the bake, and its error only becomes a
  // third line after the two of the conversion.
  ASSERT_TRUE(ready_with(s.work(), s.made.cue, s.data).ok());
  auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "[app] the rooms' grounding: no graphics card");
}

// No attempt here may leave current data behind, or the next call would find nothing to convert
// and succeed without reaching the failure it is meant to show.
TEST(Records, ReadyFailures) {
  Synthetic s;
  auto no_disc = ready_with(s.work(), std::nullopt, s.data);
  ASSERT_FALSE(no_disc.ok());
  EXPECT_EQ(no_disc.error(), "no converted records in " + s.data.string() +
                                 ": point the app at your Quellmoor disc (--disc <the .cue>, or QM_DISC)");

  // Held outside the block so the status can be examined after the capture has ended.
  std::optional<engine::Status> refused_status;
  {
    // A refused disc is not announced as being converted.
    engine::log::Capture capture;
    refused_status = ready_with(s.work(), s.folder.path / "missing.cue", s.data);
    EXPECT_EQ(capture.lines(), std::vector<std::string>{});
  }
  const engine::Status& refused = *refused_status;
  ASSERT_FALSE(refused.ok());
  // The expected words come from opening the same missing path directly, so the test demands that
  // the refusal is passed on unchanged without fixing its wording.
  auto opened = convert::disc::open(s.folder.path / "missing.cue", s.made.release);
  EXPECT_EQ(refused.error(), std::get<convert::disc::Refusal>(opened).text());

  s.steps = FAILING;
  auto failed = ready_with(s.work(), s.made.cue, s.data);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "models/CHARA: a bad model");

  // A conversion that says it succeeded but leaves no stamp that reads back.
  Work unstamped = s.work();
  // Only the conversion is replaced. The stamp is still looked for on disk, where none of the
  // attempts above has left one.
  unstamped.convert = [](const convert::Disc&, const fs::path&, const convert::Report&) { return engine::Status{}; };
  auto stale = ready_with(unstamped, s.made.cue, s.data);
  ASSERT_FALSE(stale.ok());
  EXPECT_EQ(stale.error(), s.data.string() + ": converted, but its stamp does not read back");
}

TEST(Records, PrepareReportsEachStepAndEnds) {
  Synthetic s;
  std::vector<Now> events;
  Ended ended = prepare_with(s.work(), s.made.cue, s.data, [&](const Now& now) {
    events.push_back(now);
    return engine::Status{};
  });
  EXPECT_EQ(debug_text(ended), "Ready");
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), (Now{0, 0, 0}));
  EXPECT_EQ(events[1].kind, 1u);
  EXPECT_EQ(events.back(), (Now{2, 1, 2}));

  // Without a disc on current data only the bake runs, after the first report.
  events.clear();
  s.bake_answer = engine::fail("the card stopped");
  // Relies on the data converted by the run above. The fake bake reports before it fails, so its
  // event is still expected, and comparing the whole list shows that no conversion event of kind 1
  // came between.
  ended = prepare_with(s.work(), std::nullopt, s.data, [&](const Now& now) {
    events.push_back(now);
    return engine::Status{};
  });
  EXPECT_EQ(debug_text(ended), "Unbaked(\"the card stopped\")");
  EXPECT_EQ(events, (std::vector<Now>{Now{0, 0, 0}, Now{2, 1, 2}}));
}

TEST(Records, PrepareStopsWhenThePlayerStopsAndSaysWhyOtherwise) {
  Synthetic s;
  int calls = 0;
  Ended stopped = prepare_with(s.work(), s.made.cue, s.data, [&](const Now& now) -> engine::Status {
    ++calls;
    if (now.kind == 1) return engine::fail("stopped by the player");
    return {};
  });
  EXPECT_EQ(debug_text(stopped), "Failed(\"stopped by the player\")");
  // The opening report is accepted and the first one of kind 1 is refused. A third call would mean
  // that work went on after the stop.
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(convert::is_current(s.data));

  auto ok = [](const Now&) { return engine::Status{}; };
  // Reaches this answer only because the stopped run left nothing current. With current data a
  // missing disc is no failure.
  EXPECT_EQ(debug_text(prepare_with(s.work(), std::nullopt, s.data, ok)), "Failed(\"no disc chosen\")");
  Ended refused = prepare_with(s.work(), s.folder.path / "missing.cue", s.data, ok);
  ASSERT_TRUE(std::holds_alternative<Refused>(refused));
  EXPECT_EQ(debug_text(refused).rfind("Refused(", 0), 0u);
}

TEST(Records, PreparedWantsTheBakesToo) {
  Synthetic s;
  EXPECT_FALSE(prepared(s.data));
  ASSERT_TRUE(ready_with(s.work(), s.made.cue, s.data).ok());
  // Converted, but nothing is baked while the bake is not built.
  EXPECT_FALSE(prepared(s.data));
}

// A grounding file found damaged while the game ran leaves a mark: the
// next start bakes again before the records are played, and the game is
// not prepared until then.
TEST(Records, AGroundingFoundDamagedIsBakedAgainAtTheNextStart) {
  Synthetic s;
  ASSERT_TRUE(ready_with(s.work(), s.made.cue, s.data).ok());
  // The fake bake writes no files, so the marks of a finished bake are put there by hand, each
  // holding its recipe.
  ASSERT_TRUE(engine::files::write_replacing(s.data / "grounding" / "baked", grounding::ROOMS_RECIPE));
  ASSERT_TRUE(engine::files::write_replacing(s.data / "grounding-objects" / "baked", grounding::OBJECTS_RECIPE));
  EXPECT_TRUE(prepared(s.data));
  for (const char* kind : {"grounding", "grounding-objects"}) {
    // Forgets the bake of the first conversion, or of the previous round, so that the list tells
    // only of the next call.
    s.baked.clear();
    EXPECT_TRUE(ready_with(s.work(), std::nullopt, s.data).ok());
    EXPECT_TRUE(s.baked.empty()) << kind << ": nothing baked while nothing is found damaged";

    const fs::path mark = s.data / kind / "damaged";
    ASSERT_TRUE(engine::files::write_replacing(mark, std::string_view("AA0000.bin did not read whole\n")));
    EXPECT_FALSE(prepared(s.data)) << kind;
    engine::log::Capture capture;
    EXPECT_TRUE(ready_with(s.work(), std::nullopt, s.data).ok());
    EXPECT_EQ(s.baked, std::vector<std::string>{s.data.string()}) << kind;
    EXPECT_TRUE(capture.contains("[app] the light and shade of " + s.data.string() + " found damaged: baked again"));
    // The fake bake leaves the mark in place. Without this the second round would bake at once,
    // where it expects nothing baked.
    fs::remove(mark);
  }
}

engine::Status writes_a_record(const convert::Disc& disc, const fs::path& folder) {
  return engine::files::write_replacing(folder / "files" / "font.rec",
                                        std::string("NAMEDREC\2\0\0\0") + disc.rows()[1].name);
}
const std::array<convert::Step, 1> RECORDING = {{{"writes a record", writes_a_record}}};

// The files beside `data` whose names begin with its name and a point.
std::vector<std::string> beside(const fs::path& data) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(data.parent_path())) {
    const std::string name = entry.path().filename().string();
    // The point keeps out the folder itself and longer names: for "data", "data.new" is found but
    // "data" and "database" are not.
    if (name.starts_with(data.filename().string() + ".")) found.push_back(name);
  }
  return found;
}

// A conversion over a data folder the player put files into replaces the
// program's files there and keeps the player's, each the same file at its
// place (links as they were); one of the player's where the new records go
// refuses the conversion in words, with nothing changed. Before, the data
// folder was replaced whole and the player's files in it lost.
TEST(Records, AConversionKeepsThePlayersFilesInTheDataFolderItReplaces) {
  Synthetic s;
  const convert::disc::Opened opened = convert::disc::open(s.made.cue, s.made.release);
  ASSERT_TRUE(std::holds_alternative<convert::Disc>(opened));
  // Refers into opened, which must therefore stay alive for all the conversions below.
  const convert::Disc& disc = std::get<convert::Disc>(opened);
  // This first conversion fills an empty place, so the next one has a folder of the program's to
  // replace.
  ASSERT_TRUE(convert_keeping(RECORDING, disc, s.data, {}).ok());
  const std::vector<std::pair<std::string, std::string>> players = {
      {"notes.txt", "their notes"}, {"files/photo.jpg", "their photo"}, {"mine/deep/letter.txt", "a letter"}};
  for (const auto& [name, bytes] : players) ASSERT_TRUE(engine::files::write_replacing(s.data / name, bytes));
  ASSERT_TRUE(engine::files::write_replacing(s.folder.path / "outside" / "kept.txt", std::string_view("outside")));
  fs::create_directory_symlink(s.folder.path / "outside", s.data / "outside");
  // The program's own from before: an old record, the grounding.
  for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
           {"files/old.rec", "NAMEDREC\2\0\0\0 old"}, {"grounding/AA0000.bin", "GROUND01"}, {"grounding/baked", "x"}})
    ASSERT_TRUE(engine::files::write_replacing(s.data / name, bytes));
  // Equal bytes would not tell a kept file from a copy. The inode number does, as a copy made
  // beside the original gets another.
  struct stat before {};
  ASSERT_EQ(::stat((s.data / "notes.txt").c_str(), &before), 0);

  ASSERT_TRUE(convert_keeping(RECORDING, disc, s.data, {}).ok());
  for (const auto& [name, bytes] : players) {
    EXPECT_EQ(::testing::whole_file::read(s.data / name), bytes) << name;
  }
  struct stat after {};
  ASSERT_EQ(::stat((s.data / "notes.txt").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(fs::read_symlink(s.data / "outside"), s.folder.path / "outside");
  EXPECT_EQ(::testing::whole_file::read(s.folder.path / "outside" / "kept.txt"), "outside");
  // The recording step writes no old.rec, so its absence shows that the old records were replaced
  // and not merged. The grounding made from them goes too.
  EXPECT_FALSE(fs::exists(s.data / "files" / "old.rec"));
  EXPECT_FALSE(fs::exists(s.data / "grounding"));
  EXPECT_TRUE(fs::exists(s.data / "files" / "font.rec"));
  EXPECT_TRUE(convert::is_current(s.data));
  // A finished conversion leaves no working folder or set-aside old one beside the data. The same
  // is asked after the refusal below.
  EXPECT_TRUE(beside(s.data).empty()) << testing::PrintToString(beside(s.data));

  // The player's file where the new record goes.
  ASSERT_TRUE(engine::files::write_replacing(s.data / "files" / "font.rec", std::string_view("my own font")));
  // Read before the attempt, to show that a refusal leaves the earlier conversion's stamp as it
  // was.
  const std::string stamp = ::testing::whole_file::read(s.data / "converted.txt");
  const engine::Status refused = convert_keeping(RECORDING, disc, s.data, {});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), (s.data / "files" / "font.rec").string() +
                                 ": not the app's own, and what replaces its folder holds something in its place: "
                                 "nothing replaced (move it elsewhere, then try again)");
  EXPECT_EQ(::testing::whole_file::read(s.data / "files" / "font.rec"), "my own font");
  EXPECT_EQ(::testing::whole_file::read(s.data / "converted.txt"), stamp);
  for (const auto& [name, bytes] : players) {
    EXPECT_EQ(::testing::whole_file::read(s.data / name), bytes) << name;
  }
  EXPECT_TRUE(beside(s.data).empty()) << testing::PrintToString(beside(s.data));
}

TEST(Records, RunningAnswersNoOnlyForANumberNoProcessHas) {
  EXPECT_TRUE(running(static_cast<std::uint32_t>(::getpid())));
  // Process 1 exists, though an ordinary user may not signal it: lacking permission must not be
  // taken for absence.
  EXPECT_TRUE(running(1));
  // Too large for a signed 32-bit pid_t: this would turn into -2147483648 and the next into -1,
  // neither of which names a single process. The answer for such numbers is yes.
  EXPECT_TRUE(running(2147483648u));
  EXPECT_TRUE(running(4294967295u));
  pid_t child = ::fork();
  // Leaves at once, without running the exit handlers or flushing the buffers the child shares in
  // copy with the test program.
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  // Holds only after the wait above, since an ended child keeps its number until its parent has
  // collected it.
  EXPECT_FALSE(running(static_cast<std::uint32_t>(child)));
}

}  // namespace
}  // namespace quellmoor_vantorel::records
