#include "app/src/main.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>

#include "app/src/single_copy.hpp"
#include "app/src/grounding.hpp"
#include "app/tests/child.hpp"
#include "app/tests/grounding/tiny_rooms.hpp"
#include "convert/src/convert.hpp"
#include "convert/tests/disc_maker.hpp"
#include "engine/core/src/files.hpp"
#include "engine/core/src/named.hpp"
#include "engine/gpu/src/gpu_backend/programs.hpp"
#include "game/src/saves/record.hpp"
#include "testing/src/data_folder.hpp"

namespace quellmoor_vantorel {
namespace {

namespace fs = std::filesystem;
using testing_child::Ended;
using testing_child::fresh_folder;
using testing_child::in_child;
using testing_child::read_file;

const std::string NAME = "Quellmoor Tavik Vantorel";

// Runs the program's entry in a child with these arguments and a home of
// its own: no display, nothing of the tester's environment that the roads read.
Ended entry(
    const fs::path& root, std::vector<std::string> args, const std::function<void()>& environment = [] {}) {
  return in_child(root / "scratch", [&] {
    ::setenv("HOME", (root / "home").c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("QM_FEEL_FILE");
    ::unsetenv("QM_DISC");
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    environment();
    std::vector<char*> argv{const_cast<char*>("quellmoor-vantorel")};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return quellmoor_vantorel::main(static_cast<int>(argv.size() - 1), argv.data());
  });
}

// The same with the bundle's resources and the records' work given.
Ended roads(const fs::path& root, const std::vector<std::string>& args, const std::optional<fs::path>& resources,
            const records::Work& work = records::real_work()) {
  return in_child(root / "scratch", [&] {
    ::setenv("HOME", (root / "home").c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("QM_DISC");
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    auto line = CommandLine::parse(args);
    if (!line) return 2;
    auto ran = follow_roads(*line, resources, work);
    if (!ran) {
      std::fputs(("[app] " + ran.error() + "\n").c_str(), stderr);
      return 1;
    }
    return 0;
  });
}

// A data folder stamped current by hand.
fs::path current_data(const fs::path& root) {
  fs::path data = root / "records";
  fs::create_directories(data);
  std::ofstream(data / "converted.txt") << "disc=1234 abcd\nconverter=" << convert::CONVERTER << "\n";
  return data;
}

TEST(Main, ParseFailuresEndWithStatusOneAndTheirLine) {
  auto root = fresh_folder("parse");
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-psn"}, "-psn: not an option"},
      {{"game.cue", "--headless"}, "game.cue: not an option"},
      {{"--bogus"}, "unknown option --bogus"},
      {{"--frames", "-25"}, "--frames: not a whole number: -25"},
      {{"--import-saves", "--list-saves"}, "--import-saves wants one folder or file or more"},
      {{"--readout", "Full"}, "--readout: off, simple or full: Full"},
      {{"--x-note", "\xff\xfe"}, "argument 2 is not UTF-8 text"},
      {{"\xc0\xaf"}, "argument 1 is not UTF-8 text"},
  };
  for (const auto& [args, message] : cases) {
    Ended ended = entry(root, args);
    EXPECT_EQ(ended.status, 1) << message;
    EXPECT_EQ(ended.err, "[app] " + message + "\n");
    EXPECT_EQ(ended.out, "");
  }
  // Nothing was touched.
  EXPECT_FALSE(fs::exists(root / "home"));
}

// Whether `lock` holds a process number, as the holder writes it.
bool holds_a_number(const fs::path& lock) {
  const std::string text = read_file(lock);
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The lock file is there before, so that the failed start (no display)
// leaves it with the number it wrote: one it made itself it takes back.
TEST(Main, APlainStartTakesTheLockInTheDataHomeAndWantsTheFirstOpen) {
  auto root = fresh_folder("plain");
  const fs::path lock = root / "home" / ".local" / "share" / NAME / "running.lock";
  ASSERT_TRUE(engine::files::write_replacing(lock, std::string_view("")));
  Ended ended = entry(root, {"-psn_0_4711"});
  EXPECT_EQ(ended.status, 1);
  EXPECT_EQ(ended.err, "[app] no display to show the panel on\n");
  EXPECT_TRUE(holds_a_number(lock));

  ASSERT_TRUE(engine::files::write_replacing(root / "xdg" / NAME / "running.lock", std::string_view("")));
  Ended xdg = entry(root, {}, [&] { ::setenv("XDG_DATA_HOME", (root / "xdg").c_str(), 1); });
  EXPECT_EQ(xdg.status, 1);
  EXPECT_TRUE(holds_a_number(root / "xdg" / NAME / "running.lock"));

  Ended homeless = entry(root, {}, [] { ::unsetenv("HOME"); });
  EXPECT_EQ(homeless.status, 1);
  EXPECT_EQ(homeless.err, "[app] no home folder (HOME)\n");
}

TEST(Main, ASecondCopyEndsWithStatusZeroAndTheLine) {
  auto root = fresh_folder("second");
  auto app = root / "app";
  ASSERT_FALSE(single_copy::hold(app).by_other);
  const std::string line = "[app] " + NAME + " is open already (process " + std::to_string(::getpid()) + ") on " +
                           app.string() + ": not found to bring to the front; this copy quits\n";

  Ended unattended = entry(root, {"--app-dir", app.string(), "--deadline-secs", "5"});
  EXPECT_EQ(unattended.status, 0);
  EXPECT_EQ(unattended.err, line);

  // Without a deadline the alert is shown; with no display its text is written.
  Ended asked = entry(root, {"--app-dir", app.string(), "--disc", "x.cue"});
  EXPECT_EQ(asked.status, 0);
  EXPECT_EQ(asked.err, line + "[alert] " + NAME +
                           " is open already: Only one copy of it runs at a time, so your saves are never written "
                           "twice. Find its window, or quit it and open the app again. (OK)\n");

  Ended import = entry(root, {"--app-dir", app.string(), "--import-saves", "old"});
  EXPECT_EQ(import.status, 1);
  EXPECT_EQ(import.err, "[app] " + NAME + " is open (process " + std::to_string(::getpid()) + ") on " + app.string() +
                            ": quit it, then bring the saves in\n");

  // The listing, the headless run and the bake need no lock.
  Ended listing = entry(root, {"--app-dir", app.string(), "--list-saves"});
  EXPECT_EQ(listing.status, 0);
  EXPECT_EQ(listing.err, "[saves] no saves in " + (app / "saves").string() + "\n");
  for (const char* road : {"--headless", "--bake-grounding"}) {
    Ended ended = entry(root, {"--app-dir", app.string(), road});
    EXPECT_EQ(ended.status, 1);
    EXPECT_EQ(ended.err, "[app] no converted records in " + (app / "data").string() +
                             ": point the app at your Quellmoor disc (--disc <the .cue>, or QM_DISC)\n");
  }
}

TEST(Main, ProgramPackRoadsComeFirst) {
  auto root = fresh_folder("pack");
  const std::string p = (root / "p").string(), o = (root / "o").string(), c = (root / "c").string();
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--pack-programs", p}, "--pack-programs wants --out <file>"},
      {{"--pack-programs", p, "--out", o, "--check-programs", c}, p + ": No such file or directory"},
      {{"--check-programs", c, "--headless"}, c + ": not read (No such file or directory)"},
  };
  for (const auto& [args, message] : cases) {
    Ended ended = entry(root, args);
    EXPECT_EQ(ended.status, 1);
    EXPECT_EQ(ended.err, "[app] " + message + "\n");
  }
  // Without touching the application folder.
  EXPECT_FALSE(fs::exists(root / "home" / ".local"));

  // The bundle's programs file is named to the GPU first, once.
  Ended named = in_child(root / "scratch", [&] {
    auto line = CommandLine::parse({"--check-programs", c});
    (void)follow_roads(*line, root / "resources");
    (void)follow_roads(*line, root / "other");
    std::fputs(gpu_backend::programs::NAMED.get().value_or("unset").c_str(), stdout);
    return 0;
  });
  EXPECT_EQ(named.out, (root / "resources" / "programs.pack").string());
}

TEST(Main, ProgramsArePackedThenCheckedInTheTerminal) {
  auto root = fresh_folder("packing");
  const fs::path folder = root / "dumped", out = root / "programs.pack";
  fs::create_directories(folder);
  // One program as the dump leaves it: its text, its facts and its words.
  const std::string text = "#version 450\nlayout(local_size_x = 8) in;\nvoid cs_main() {}\n";
  auto words = gpu_backend::shaders::compile(text, "packed", gpu_backend::shaders::Stage::compute, "cs_main");
  ASSERT_TRUE(words) << words.error();
  const std::string stem = gpu_backend::programs::hex(
      gpu_backend::programs::program_key(gpu_backend::programs::module_hash(text),
                                         gpu_backend::shaders::Stage::compute, "cs_main"));
  std::ofstream(folder / (stem + ".glsl")) << text;
  std::ofstream(folder / (stem + ".info")) << gpu_backend::programs::Facts::of(*words).write();
  std::ofstream(folder / (stem + ".spv"), std::ios::binary)
      .write(reinterpret_cast<const char*>(words->data()), static_cast<std::streamsize>(words->size() * 4));

  Ended packed = entry(root, {"--pack-programs", folder.string(), "--out", out.string()});
  EXPECT_EQ(packed.status, 0) << packed.err;
  EXPECT_EQ(packed.err, "");
  const std::string size = std::to_string(fs::file_size(out));
  EXPECT_TRUE(packed.out.starts_with(out.string() + ": 1 programs of 1 texts listed, " + size + " bytes (")) << packed.out;
  EXPECT_TRUE(packed.out.ends_with("; left out for a key clash: 0\n" + out.string() +
                                   ": every one of its 1 libraries valid SPIR-V for Vulkan 1.3\n"))
      << packed.out;

  Ended checked = entry(root, {"--check-programs", out.string()});
  EXPECT_EQ(checked.status, 0);
  EXPECT_EQ(checked.out, out.string() + ": every one of its 1 libraries valid SPIR-V for Vulkan 1.3\n");

  fs::resize_file(out, fs::file_size(out) - 1);
  Ended short_one = entry(root, {"--check-programs", out.string()});
  EXPECT_EQ(short_one.status, 1);
  EXPECT_EQ(short_one.err, "[app] " + out.string() + ": not a whole programs file\n");
  fs::remove_all(root);
}

// What a window opening over records without the game's tables says, with
// no settings file in the application folder yet.
std::string window_failure(const std::string& records) {
  return "[settings] controller feel on (the owner's built in: no feel-playing.txt; the settings' feel.* keys over "
         "it)\n[settings] window 896x672 points, full screen off (defaults: no settings file yet)"
         "\n[app] the game's tables in " + records + ": the record tables/files: " + records +
         "/tables/files.rec: not read (No such file or directory)\n";
}

TEST(Main, DataRoadsInTheirOrder) {
  auto root = fresh_folder("data");
  auto app = root / "app";
  auto data = current_data(root);
  const std::string records = data.string();
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--headless", "--records", records}, "--headless wants --out <folder>"},
      {{"--headless", "--records", records, "--out", "o"}, "--headless wants --frames N"},
      {{"--headless", "--records", records, "--out", "o", "--frames", "60", "--load-save", "1"},
       "--load-save: no save 1 in " + (root / "home" / ".local" / "share" / NAME / "saves").string()},
      // The bake runs: these records have no chunk list.
      {{"--headless", "--bake-grounding", "--records", records},
       "the chunks' list: " + (data / "chunks" / "chunks.rec").string() + ": not read (No such file or directory)"},
      {{"--records", (root / "stale").string(), "--app-dir", app.string()},
       "no converted records in " + (root / "stale").string() +
           ": point the app at your Quellmoor disc (--disc <the .cue>, or QM_DISC)"},
  };
  for (const auto& [args, message] : cases) {
    Ended ended = entry(root, args);
    EXPECT_EQ(ended.status, message.empty() ? 0 : 1) << message;
    EXPECT_EQ(ended.err, message.empty() ? "" : "[app] " + message + "\n");
  }
  // The listing runs and nothing else: no saves there, which it says.
  Ended listed = entry(root, {"--headless", "--list-saves", "--records", records});
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.out, "");
  EXPECT_EQ(listed.err, "[saves] no saves in " + (root / "home" / ".local" / "share" / NAME / "saves").string() + "\n");
  // Current records open the window; records the game cannot read end the
  // program with the play driver's own text (not a plain start: no panel).
  Ended window = entry(root, {"--records", records, "--app-dir", app.string()});
  EXPECT_EQ(window.status, 1);
  EXPECT_EQ(window.err, window_failure(records));
}

TEST(Main, ImportSavesReportsWhatItCouldNotRead) {
  auto root = fresh_folder("import");
  const fs::path app = root / "app";
  const fs::path in = root / "in";
  fs::create_directories(in);
  std::string junk(100, '\0');
  for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>(i * 37 + 11);
  std::string old(672, '\0');
  old.replace(0, 8, "QM1-SAVE");
  old[8] = 2;
  ASSERT_TRUE(engine::files::write_replacing(in / "junk.bin", junk));
  ASSERT_TRUE(engine::files::write_replacing(in / "old.qmsave", old));
  ASSERT_TRUE(engine::files::write_replacing(in / "save-3.save", std::string_view("not a record")));
  Ended ended = entry(root, {"--app-dir", app.string(), "--import-saves", (in / "junk.bin").string(),
                             (in / "old.qmsave").string(), (in / "save-3.save").string()});
  // Nothing brought in: the report, then status 1, so that a script can tell.
  EXPECT_EQ(ended.status, 1) << ended.err;
  EXPECT_EQ(ended.err, "[app] no saves brought in: nothing chosen could be read as a save\n");
  EXPECT_TRUE(ended.out.starts_with("2 save files read, 0 distinct saves: 0 written to " + (app / "saves").string() +
                                    ", 0 already there\nnot imported: " + (in / "junk.bin").string() +
                                    ": not a save the import knows (100 bytes)\nnot imported: " +
                                    (in / "old.qmsave").string() + ": a Version 1 save file of format 2, not 1\n"))
      << ended.out;
  EXPECT_NE(ended.out.find("the extras unlocked: none read"), std::string::npos);
  EXPECT_FALSE(fs::exists(app / "saves"));
}

// An import's status: 1 when no chosen file held a save; 0 when one was
// brought in, or all were here already (the saves are in either way).
bool write_save_one(const fs::path& app);

TEST(Main, AnImportThatFoundNoSaveEndsWithStatusOne) {
  auto root = fresh_folder("import-status");
  const fs::path app = root / "app", other = root / "other";
  ASSERT_TRUE(write_save_one(other));
  ASSERT_TRUE(engine::files::write_replacing(root / "nothing-here", std::string_view("no save in these bytes")));
  const std::string save = (other / "saves" / "save-1.save").string();
  struct Case {
    std::vector<std::string> chosen;
    int status;
  };
  const std::vector<Case> cases = {
      {{(root / "nothing-here").string()}, 1},
      {{save}, 0},  // brought in
      {{save}, 0},  // already here
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"--app-dir", app.string(), "--import-saves"};
    args.insert(args.end(), c.chosen.begin(), c.chosen.end());
    Ended ended = entry(root, args);
    EXPECT_EQ(ended.status, c.status) << ended.out << ended.err;
    EXPECT_EQ(ended.err.find("no saves brought in") != std::string::npos, c.status == 1) << ended.err;
  }
  // With the listing too, the listing still comes after a fruitless import.
  Ended both =
      entry(root, {"--app-dir", app.string(), "--import-saves", (root / "nothing-here").string(), "--list-saves"});
  EXPECT_EQ(both.status, 1);
  EXPECT_NE(both.out.find("save   1  Cafe"), std::string::npos) << both.out;
}

// An application folder that cannot be made is refused at the start of
// every road that uses it, in words and with status 1, before a panel, a
// window, a run or a listing goes on without it; nothing is written.
TEST(Main, AnAppFolderThatCannotBeMadeIsRefusedAtTheStart) {
  auto root = fresh_folder("app-dir");
  const fs::path file = root / "a-file";
  { std::ofstream(file) << "not a folder"; }
  auto data = current_data(root);
  const fs::path out = root / "out";
  struct Case {
    fs::path app;
    std::string why;
  };
  const std::vector<Case> apps = {
      {file, "it is a file, not a folder"},
      {file / "app", file.string() + " is a file, not a folder"},
      {file / "deeper" / "app", file.string() + " is a file, not a folder"},
  };
  for (const Case& c : apps) {
    const std::string said = "[app] the application folder " + c.app.string() + " cannot be made: " + c.why + "\n";
    const std::string a = c.app.string();
    const std::vector<std::vector<std::string>> roads = {
        {"--app-dir", a},                                  // the first-open panel
        {"--app-dir", a, "--records", data.string()},      // the window
        {"--app-dir", a, "--headless", "--records", data.string(), "--out", out.string(), "--frames", "1"},
        {"--app-dir", a, "--list-saves"},
        {"--app-dir", a, "--import-saves", file.string()},
        {"--app-dir", a, "--bake-grounding"},
    };
    for (const auto& args : roads) {
      Ended ended = entry(root, args);
      EXPECT_EQ(ended.status, 1) << args.size() << ": " << ended.err;
      EXPECT_EQ(ended.err, said) << args.size();
      EXPECT_EQ(ended.out, "");
    }
  }
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(read_file(file), "not a folder");
  // A listing looks without making: an application folder not there yet has no saves.
  Ended fresh = entry(root, {"--app-dir", (root / "not-yet").string(), "--list-saves"});
  EXPECT_EQ(fresh.status, 0) << fresh.err;
  EXPECT_FALSE(fs::exists(root / "not-yet"));
}

TEST(Main, BakeGroundingBakesWhatIsMissing) {
  auto root = fresh_folder("bake");
  const fs::path data = current_data(root);
  const std::string records = data.string();
  auto write = [&](const char* kind, const char* file, std::string_view text) {
    ASSERT_TRUE(engine::files::write_replacing(data / kind / file, text));
  };
  write("grounding", "baked", grounding::ROOMS_RECIPE);
  write("grounding", "bus-roof", grounding::BUS_ROOF);
  write("grounding-objects", "baked", grounding::OBJECTS_RECIPE);
  write("grounding-objects", "bus-roof", grounding::BUS_ROOF);
  // Everything stamped: done at once, without a chunk list.
  Ended stamped = entry(root, {"--bake-grounding", "--records", records});
  EXPECT_EQ(stamped.status, 0) << stamped.err;
  EXPECT_EQ(stamped.err, "");

  // The rooms' recipe changed: the rooms are baked whole on the card.
  write("grounding", "baked", "grounding 4: an older recipe");
  Ended no_list = entry(root, {"--bake-grounding", "--records", records});
  EXPECT_EQ(no_list.status, 1);
  EXPECT_EQ(no_list.err, "[app] the chunks' list: " + (data / "chunks" / "chunks.rec").string() +
                             ": not read (No such file or directory)\n");
  grounding::testing_rooms::write_rooms(data, {"AA0000"}, {"AA0000"});
  Ended baked = entry(root, {"--bake-grounding", "--records", records});
  EXPECT_EQ(baked.status, 0) << baked.err;
  EXPECT_TRUE(baked.err.starts_with(
      "[app] tracing the rooms' grounding once (1 rooms, the bus's roof's step last)\n"
      "[app] the rooms' grounding traced: 1 bakes of 1 (1 rooms, then the bus's roof's step) in "))
      << baked.err;
  EXPECT_TRUE(grounding::is_baked(data));
  EXPECT_TRUE(grounding::fades_baked(data, "grounding"));
  EXPECT_TRUE(fs::is_regular_file(data / "grounding" / "AA0000.bin"));
}

// A disc image refused on a road that takes no lock leaves no folder the
// start made for it (the home and the application folder); a folder that
// was there before stays.
TEST(Main, ARefusedDiscImageLeavesNoFolderTheStartMade) {
  auto root = fresh_folder("refused");
  const fs::path cue = root / "game.cue";
  { std::ofstream(cue) << "junk\n"; }
  const auto opened = convert::disc::open(cue);
  ASSERT_TRUE(std::holds_alternative<convert::disc::Refusal>(opened));
  const std::string said = "[app] " + std::get<convert::disc::Refusal>(opened).text() + "\n";
  const std::string out = (root / "out").string();
  const fs::path given = root / "given" / "app";
  const fs::path kept = root / "kept";
  const std::vector<std::vector<std::string>> roads = {
      {"--headless", "--disc", cue.string(), "--out", out, "--frames", "1"},
      {"--bake-grounding", "--disc", cue.string()},
      {"--headless", "--disc", cue.string(), "--out", out, "--frames", "1", "--app-dir", given.string()},
      {"--bake-grounding", "--disc", cue.string(), "--app-dir", given.string()},
  };
  for (const auto& args : roads) {
    Ended ended = entry(root, args);
    EXPECT_EQ(ended.status, 1) << testing::PrintToString(args);
    EXPECT_EQ(ended.err, said) << testing::PrintToString(args);
    EXPECT_FALSE(fs::exists(root / "home")) << testing::PrintToString(args);
    EXPECT_FALSE(fs::exists(root / "given")) << testing::PrintToString(args);
    EXPECT_FALSE(fs::exists(out)) << testing::PrintToString(args);
    fs::remove_all(root / "home");
    fs::remove_all(root / "given");
  }
  // Folders that were there stay, empty as they were.
  fs::create_directories(kept);
  fs::create_directories(root / "home" / ".local" / "share" / NAME);
  for (const auto& args : {std::vector<std::string>{"--headless", "--disc", cue.string(), "--out", out, "--frames",
                                                    "1", "--app-dir", kept.string()},
                           std::vector<std::string>{"--bake-grounding", "--disc", cue.string()}}) {
    Ended ended = entry(root, args);
    EXPECT_EQ(ended.status, 1) << testing::PrintToString(args);
    EXPECT_EQ(ended.err, said) << testing::PrintToString(args);
  }
  EXPECT_TRUE(fs::is_directory(kept));
  EXPECT_TRUE(fs::is_empty(kept));
  EXPECT_TRUE(fs::is_directory(root / "home" / ".local" / "share" / NAME));
}

// A failed start takes back what it made itself and nothing else: with ".."
// below a missing folder, the path as written names the player's folder;
// the roads that take the lock take their lock file back first. Each road
// with each application folder: one under ".." (given, relative, and
// through the data home), one there before and empty, and a new one.
TEST(Main, AFailedStartTakesBackOnlyTheFoldersItMade) {
  auto root = fresh_folder("take-back");
  const fs::path cue = root / "game.cue";
  { std::ofstream(cue) << "junk\n"; }
  const std::string out = (root / "out").string();
  const fs::path u = root / "u";
  struct Road {
    std::vector<std::string> args;
    std::string said;  // the start of the failure's line
  };
  const std::vector<Road> roads = {
      {{"--headless", "--disc", cue.string(), "--out", out, "--frames", "1"}, "[app] "},  // no lock
      {{}, "[app] no display to show the panel on\n"},                                    // the lock, the panel
      {{"--import-saves", (root / "nothing").string()}, "[app] no saves brought in"},      // the lock, an import
  };
  struct Place {
    std::vector<std::string> args;
    std::optional<fs::path> data_home;
    std::vector<fs::path> there;  // empty folders of the player's, which stay
    std::vector<fs::path> gone;   // what the start made
  };
  const std::vector<Place> places = {
      {{"--app-dir", "u/missing/../mine"}, std::nullopt, {u / "mine"}, {u / "missing"}},
      {{"--app-dir", (u / "missing" / ".." / "mine").string()}, std::nullopt, {u / "mine"}, {u / "missing"}},
      {{}, u / "missing" / ".." / "share", {u / "share"}, {u / "missing", u / "share" / NAME}},
      {{"--app-dir", (u / "kept").string()}, std::nullopt, {u / "kept"}, {}},
      {{"--app-dir", (u / "new" / "app").string()}, std::nullopt, {}, {u / "new"}},
  };
  for (const Road& road : roads) {
    for (const Place& place : places) {
      fs::remove_all(u);
      for (const fs::path& folder : place.there) fs::create_directories(folder);
      fs::create_directories(u);
      std::vector<std::string> args = road.args;
      args.insert(args.end(), place.args.begin(), place.args.end());
      const std::string what = testing::PrintToString(args) + (place.data_home ? " in the data home" : "");
      Ended ended = entry(root, args, [&] {
        if (::chdir(root.path().c_str()) != 0) std::abort();
        if (place.data_home) ::setenv("XDG_DATA_HOME", place.data_home->c_str(), 1);
      });
      EXPECT_EQ(ended.status, 1) << what << ": " << ended.err;
      EXPECT_EQ(ended.err.rfind(road.said, 0), 0u) << what << ": " << ended.err;
      for (const fs::path& folder : place.there) {
        EXPECT_TRUE(fs::is_directory(folder) && fs::is_empty(folder)) << what << ": " << folder;
      }
      for (const fs::path& made : place.gone) EXPECT_FALSE(fs::exists(made)) << what << ": " << made;
      EXPECT_FALSE(fs::exists(root / "home")) << what;
    }
  }
}

// An empty folder that another program made on the application folder's
// path while the start ran is not the start's to take back.
TEST(Main, AFailedStartLeavesTheFoldersAnotherProgramMade) {
  auto root = fresh_folder("theirs");
  const fs::path cue = root / "game.cue";
  { std::ofstream(cue) << "junk\n"; }
  const fs::path theirs = root / "home" / ".local" / "share" / NAME;
  records::Work work = records::real_work();
  work.open = [&](const fs::path& disc) {
    fs::create_directories(theirs);
    return convert::disc::open(disc);
  };
  // The headless run only looks for the application folder it reads the save from.
  Ended ended = roads(root,
                      {"--headless", "--disc", cue.string(), "--records", (root / "records").string(), "--out",
                       (root / "out").string(), "--frames", "1", "--load-save", "1"},
                      std::nullopt, work);
  EXPECT_EQ(ended.status, 1) << ended.err;
  EXPECT_TRUE(fs::is_directory(theirs));
}

// No top folder, nor the home folder or one that holds it, serves as the
// application folder: every road refuses it at the start, before a lock or
// a file is written there.
TEST(Main, ATopFolderOrTheHomeFolderIsRefusedAsTheAppFolder) {
  auto root = fresh_folder("too-wide");
  const fs::path home = root / "home";
  fs::create_directories(home);
  const auto refused = [](const fs::path& folder) {
    return "[app] the application folder " + folder.string() +
           " is refused: it holds the home folder or is a top folder (name a folder of its own)\n";
  };
  struct Case {
    std::vector<std::string> args;
    std::optional<fs::path> data_home;
    std::optional<fs::path> refused;  // none: the folder serves
  };
  const std::vector<Case> cases = {
      {{"--app-dir", "/"}, std::nullopt, fs::path("/")},
      {{"--app-dir", "/usr"}, std::nullopt, fs::path("/usr")},
      {{"--app-dir", "/usr/qm-none-such"}, std::nullopt, std::nullopt},
      {{"--app-dir", home.string()}, std::nullopt, home},
      {{"--app-dir", root.path().string()}, std::nullopt, root.path()},
      {{"--app-dir", (home / "games").string()}, std::nullopt, std::nullopt},
      {{}, fs::path("/"), fs::path("/") / NAME},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("--list-saves");
    Ended ended = entry(root, args, [&] {
      if (c.data_home) ::setenv("XDG_DATA_HOME", c.data_home->c_str(), 1);
    });
    const std::string what = testing::PrintToString(args);
    if (c.refused) {
      EXPECT_EQ(ended.status, 1) << what;
      EXPECT_EQ(ended.err, refused(*c.refused)) << what;
    } else {
      EXPECT_EQ(ended.status, 0) << what << ": " << ended.err;
      EXPECT_EQ(ended.err.rfind("[saves] no saves in ", 0), 0u) << what << ": " << ended.err;
    }
  }
  // The roads that take the lock: no lock file in the home folder.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--app-dir", home.string()},
        std::vector<std::string>{"--app-dir", home.string(), "--import-saves", (root / "nothing").string()}}) {
    Ended ended = entry(root, args);
    EXPECT_EQ(ended.status, 1) << testing::PrintToString(args);
    EXPECT_EQ(ended.err, refused(home)) << testing::PrintToString(args);
  }
  EXPECT_TRUE(fs::is_empty(home));
}

// An import cut short left its staging in the saves folder: the next
// import removes it before staging its own, and says so.
TEST(Main, AnImportSweepsTheStagingAnImportCutShortLeft) {
  auto root = fresh_folder("import-sweep");
  const fs::path app = root / "app", other = root / "other";
  ASSERT_TRUE(write_save_one(other));
  // The number of a process that has ended.
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  const fs::path staging = app / "saves" / (".bringing-" + std::to_string(gone));
  ASSERT_TRUE(engine::files::write_replacing(staging / "save-1.save", std::string_view("half a save")));
  Ended ended = entry(root, {"--app-dir", app.string(), "--import-saves", (other / "saves" / "save-1.save").string()});
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_FALSE(fs::exists(staging));
  EXPECT_NE(ended.err.find("[app] removed " + staging.string() + ", left by an open cut short\n"), std::string::npos)
      << ended.err;
  EXPECT_TRUE(fs::is_regular_file(app / "saves" / "save-1.save"));
}

// Every file under `folder` with its bytes, and every folder, by path.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> seen;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string at = entry.path().lexically_relative(folder).string();
    seen[at] = entry.is_regular_file() ? read_file(entry.path()) : std::string("(folder)");
  }
  return seen;
}

// A folder of the player's that holds, under the program's names, a lock
// file, a settings file, a saves or a data folder of their own is refused
// by every start that takes the lock, in words, with nothing in it written
// or changed; the same through a link to it. A folder the program made
// (an earlier version's among them), or one whose folders of those names are
// empty, is taken, and the player's files the program's folders hold stay.
TEST(Main, AStartNeverTakesOverThePlayersFilesUnderTheAppsNames) {
  auto root = fresh_folder("theirs-named");
  const fs::path mine = root / "home" / "Documents", linked = root / "home" / "Games";
  const fs::path chosen = root / "nothing-here";
  ASSERT_TRUE(engine::files::write_replacing(chosen, std::string_view("no save in these bytes")));
  using Files = std::vector<std::pair<std::string, std::string>>;
  const Files players = {{"settings.txt", "fullscreen = maybe\n"},
                         {"running.lock", "my own lock\n"},
                         {"saves/photo.jpg", "their photo"},
                         {"data/notes.txt", "their notes"}};
  const std::string save = std::string("NAMEDREC\2") + " a save";
  struct Case {
    std::string what;
    Files files;
    std::vector<std::string> refused;  // empty: the start goes on
  };
  const std::vector<Case> cases = {
      {"their settings", {players[0]}, {"settings.txt"}},
      {"their lock", {players[1]}, {"running.lock"}},
      {"their saves folder", {players[2]}, {"saves"}},
      {"their data folder", {players[3]}, {"data"}},
      {"all four", players, {"data", "running.lock", "saves", "settings.txt"}},
      {"their lock in the program's folder", {players[1], {"saves/save-1.save", save}}, {"running.lock"}},
      {"a data folder with none of the program's records in the program's folder",
       {{"running.lock", "4242"}, players[3]},
       {"data"}},
      {"an earlier version's folder",
       {{"running.lock", "4242"},
        players[0],
        {"data/converted.txt", "disc=1234 0000abcd\nconverter=1\n"},
        {"saves/save-1.save", save}},
       {}},
      {"the player's photo among the program's saves", {players[2], {"saves/save-1.save", save}, players[0]}, {}},
      {"the program's lock alone marks its settings", {{"running.lock", "4242"}, players[0], players[2]}, {}},
      {"empty folders of those names", {{"saves/.keep-none", ""}}, {}},
      // The designs' folder: the companion tool's designs alone, in any folder.
      {"their own design in the designs' folder", {{"on-corve/design.txt", "my design"}}, {"on-corve"}},
      {"their file among the tool's designs in the program's folder",
       {{"running.lock", "4242"}, {"on-corve/lamp/item.txt", "name = Lamp\n"}, {"on-corve/lamp/notes.txt", "mine"}},
       {"on-corve"}},
      {"a designs' folder that is no folder", {{"running.lock", "4242"}, {"on-corve", "a file"}}, {"on-corve"}},
      {"the tool's designs",
       {{"on-corve/lamp/item.txt", "name = Lamp\n"},
        {"on-corve/lamp/mesh.obj", "v 0 0 0\n"},
        {"on-corve/lamp/placements.txt", "[belt]\n"},
        {"on-corve/lamp/picture.png", "\x89PNG\r\n\x1a\n the picture"}},
       {}},
  };
  for (const Case& c : cases) {
    for (const bool through_link : {false, true}) {
      fs::remove_all(root / "home");
      fs::create_directories(mine);
      for (const auto& [name, bytes] : c.files) ASSERT_TRUE(engine::files::write_replacing(mine / name, bytes));
      if (c.what == "empty folders of those names") {
        fs::remove(mine / "saves/.keep-none");
        fs::create_directories(mine / "data");
      }
      if (through_link) fs::create_directory_symlink(mine, linked);
      const fs::path app = through_link ? linked : mine;
      const auto before = snapshot(mine);
      for (const std::vector<std::string>& road :
           {std::vector<std::string>{"--app-dir", app.string()},
            std::vector<std::string>{"--app-dir", app.string(), "--import-saves", chosen.string()}}) {
        const std::string what = c.what + (through_link ? " through a link" : "") + " " + testing::PrintToString(road);
        // An import leaves the data folder alone, and does not look at it.
        std::vector<std::string> refused = c.refused;
        if (road.size() > 2) std::erase(refused, "data");
        Ended ended = entry(root, road);
        EXPECT_EQ(ended.status, 1) << what;
        if (!refused.empty()) {
          const bool one = refused.size() == 1;
          std::string names;
          for (const std::string& name : refused) names += (names.empty() ? "" : ", ") + name;
          EXPECT_EQ(ended.err, "[app] the application folder " + app.string() + " is refused: " + names + " in it " +
                                   (one ? "is" : "are") + " not the app's own, and the app would write over " +
                                   (one ? "it" : "them") + " (move " + (one ? "it" : "them") +
                                   " elsewhere, or name another folder)\n")
              << what;
          EXPECT_EQ(snapshot(mine), before) << what;
        } else {
          EXPECT_EQ(ended.err.find("is refused"), std::string::npos) << what << ": " << ended.err;
          // The failed start takes back a lock file it made; one there before keeps its number.
          bool lock_there = false;
          for (const auto& [name, bytes] : c.files) {
            if (name == "running.lock") {
              lock_there = true;
            } else {
              EXPECT_EQ(read_file(mine / name), bytes) << what << ": " << name;
            }
          }
          EXPECT_EQ(lock_there ? holds_a_number(mine / "running.lock") : !fs::exists(mine / "running.lock"), true)
              << what;
        }
      }
    }
  }
  // A window on records elsewhere leaves the folder's data folder alone, and does not look at it.
  fs::remove_all(root / "home");
  ASSERT_TRUE(engine::files::write_replacing(mine / "data/notes.txt", std::string_view("their notes")));
  const fs::path records = current_data(root);
  Ended elsewhere = entry(root, {"--app-dir", mine.string(), "--records", records.string()});
  EXPECT_EQ(elsewhere.status, 1);
  EXPECT_EQ(elsewhere.err, window_failure(records.string()));
  EXPECT_EQ(read_file(mine / "data/notes.txt"), "their notes");
}

// A first start that failed after it gave a new player the carried first
// settings leaves that copy, and no lock file: the next start takes the copy
// for the app's own. A settings file one byte from it is the player's.
TEST(Main, TheCarriedSettingsAFailedFirstStartLeftAreTheApps) {
  auto root = fresh_folder("carried-left");
  const fs::path resources = root / "share" / "quellmoor-vantorel", mine = root / "home" / "Documents";
  ASSERT_TRUE(engine::files::write_replacing(resources / "inside" / "settings.txt",
                                             std::string_view("# first\nlooks = warm\n")));
  Ended first = roads(root, {"--app-dir", mine.string()}, resources);
  EXPECT_EQ(first.status, 1);
  EXPECT_EQ(first.err, "[settings] " + (mine / "settings.txt").string() +
                           ": started as the app's own (a new player)\n[app] no display to show the panel on\n");
  ASSERT_FALSE(fs::exists(mine / "running.lock"));
  Ended again = roads(root, {"--app-dir", mine.string()}, resources);
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, "[app] no display to show the panel on\n");
  ASSERT_TRUE(engine::files::write_replacing(mine / "settings.txt", std::string_view("# first\nlooks = cold\n")));
  Ended theirs = roads(root, {"--app-dir", mine.string()}, resources);
  EXPECT_EQ(theirs.status, 1);
  EXPECT_EQ(theirs.err.rfind("[app] the application folder " + mine.string() + " is refused: settings.txt in it", 0),
            0u)
      << theirs.err;
  EXPECT_EQ(read_file(mine / "settings.txt"), "# first\nlooks = cold\n");
}

TEST(Main, ADiscInTheEnvironmentMakesTheStartNotPlain) {
  auto root = fresh_folder("qmdisc");
  auto app = root / "app";
  fs::create_directories(app);
  fs::rename(current_data(root), app / "data");
  Ended ended = entry(root, {"--app-dir", app.string()}, [] { ::setenv("QM_DISC", "/no/such.cue", 1); });
  EXPECT_EQ(ended.status, 1);
  EXPECT_EQ(ended.err, window_failure((app / "data").string()));
}

TEST(Main, TheBundleNamesTheAppFolderAndSeedsTheSettings) {
  auto root = fresh_folder("bundle");
  auto resources = root / "share" / "quellmoor-vantorel";
  fs::create_directories(resources / "inside");
  std::ofstream(resources / "inside" / "settings.txt") << "# first\nlooks = warm\n";
  auto named = root / "named app";
  std::ofstream(resources / "app-dir.txt") << "  " << named.string() << "\n";

  // A lock file there before keeps the number the failed start wrote.
  ASSERT_TRUE(engine::files::write_replacing(named / "running.lock", std::string_view("")));
  Ended ended = roads(root, {"--deadline-secs", "3"}, resources);
  EXPECT_EQ(ended.status, 1);
  EXPECT_EQ(ended.err, "[settings] " + (named / "settings.txt").string() +
                           ": started as the app's own (a new player)\n[app] no display to show the panel on\n");
  EXPECT_EQ(read_file(named / "settings.txt"), "# first\nlooks = warm\n");
  EXPECT_TRUE(holds_a_number(named / "running.lock"));

  // An --app-dir wins over the bundle's; a blank app-dir.txt is ignored.
  std::ofstream(resources / "app-dir.txt") << " \n\t";
  Ended blank = roads(root, {}, resources);
  EXPECT_EQ(blank.status, 1);
  EXPECT_TRUE(fs::exists(root / "home" / ".local" / "share" / NAME / "settings.txt"));
}

// Save 1 in the app folder's saves, at a location the listing names.
bool write_save_one(const fs::path& app) {
  game::saves::record::Save save;
  save.location = 1;
  auto bytes = save.to_bytes();
  return bytes.ok() && engine::files::write_replacing(app / "saves" / "save-1.save", *bytes).ok();
}

TEST(Main, ListSavesPrintsOneLinePerSaveOnStandardOutput) {
  auto root = fresh_folder("list");
  auto app = root / "app";
  ASSERT_TRUE(write_save_one(app));
  ASSERT_TRUE(
      engine::files::write_replacing(app / "saves" / "save-2.save", std::string_view("NAMEDREC but no more")).ok());
  Ended ended = entry(root, {"--list-saves", "--app-dir", app.string()});
  EXPECT_EQ(ended.status, 0) << ended.err;
  auto first_end = ended.out.find('\n');
  ASSERT_NE(first_end, std::string::npos);
  EXPECT_EQ(ended.out.substr(0, 80).rfind("save   1  Cafe          map0_s00  story flags   0  play time   0:00:00", 0),
            0u)
      << ended.out;
  EXPECT_EQ(ended.out.substr(first_end + 1).rfind("save   2  not readable: ", 0), 0u) << ended.out;
  // No lock is taken for a listing.
  EXPECT_FALSE(fs::exists(app / "running.lock"));

  fs::create_directories(root / "other");
  std::ofstream(root / "other" / "saves") << "a file, not a folder";
  Ended unread = entry(root, {"--list-saves", "--app-dir", (root / "other").string()});
  EXPECT_EQ(unread.status, 1);
  const std::string last = "[app] " + (root / "other" / "saves").string() + ": the Vantorel's saves were not read\n";
  ASSERT_GE(unread.err.size(), last.size());
  EXPECT_EQ(unread.err.substr(unread.err.size() - last.size()), last);
}

// A file of `size` bytes that takes no room: reading it whole would take gigabytes.
void sparse(const fs::path& path, std::uint64_t size) {
  { std::ofstream(path) << ""; }
  fs::resize_file(path, size);
}

// A headless run through the program's entry: a size the card cannot make is
// refused before anything is written, and a record the game needs that is
// there and will not read ends the run naming it; each with status 1, the
// reason the last line. A whole folder at a size the card makes plays.
TEST(Main, AHeadlessRunEndsWithStatusOneOnASizeOrARecordItCannotTake) {
  auto root = fresh_folder("headless-ends");
  const fs::path data = root / "records";
  ASSERT_TRUE(::testing::data_folder::stepping().write(data));
  const std::string warning = ::testing::data_folder::stepping().data.record_name(::testing::data_folder::WARNING);
  const fs::path record = *engine::named::file_of(data, warning);
  const std::string whole = read_file(record);
  const fs::path out = root / "out";
  const std::string card_limit = "the graphics card (";
  struct Case {
    const char* what;
    std::string size;
    bool damaged;
    int status;
    std::string last;  // the last line's start; empty: none asked
  };
  const Case cases[] = {
      {"whole", "64x48", false, 0, ""},
      {"no pixels", "0x0", false, 1, "[app] --size 0x0: a picture is at least 1 pixel wide and 1 pixel high"},
      {"no rows", "5x0", false, 1, "[app] --size 5x0: a picture is at least 1 pixel wide and 1 pixel high"},
      {"no columns", "0x5", false, 1, "[app] --size 0x5: a picture is at least 1 pixel wide and 1 pixel high"},
      {"past the card", "99999x99999", false, 1, "[app] --size 99999x99999: " + card_limit},
      {"past the card, one side", "20000x15000", false, 1, "[app] --size 20000x15000: " + card_limit},
      {"a damaged record", "64x48", true, 1,
       "[app] " + record.string() + ": a damaged record: its bytes do not match its check"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = whole;
    if (c.damaged)
      for (const std::size_t at : {bytes.size() / 3, bytes.size() / 2, bytes.size() * 2 / 3}) bytes[at] ^= 0x5A;
    ASSERT_TRUE(engine::files::write_replacing(record, std::string_view(bytes)));
    fs::remove_all(out);
    Ended ended = entry(root, {"--headless", "--records", data.string(), "--out", out.string(), "--frames", "40",
                               "--size", c.size});
    EXPECT_EQ(ended.status, c.status) << ended.err;
    if (c.last.empty()) continue;
    ASSERT_FALSE(ended.err.empty());
    const std::string last = ended.err.substr(ended.err.rfind('\n', ended.err.size() - 2) + 1);
    EXPECT_EQ(last.rfind(c.last, 0), 0u) << last;
    if (c.last.find(card_limit) != std::string::npos) {
      EXPECT_NE(last.find(") makes pictures of at most "), std::string::npos) << last;
    }
    if (c.damaged) {
      EXPECT_EQ(last, c.last + "\n");
      EXPECT_FALSE(fs::exists(out / "counters.txt"));
    } else {
      EXPECT_FALSE(fs::exists(out)) << "nothing written";
    }
  }
}

TEST(Main, OutsideFilesThatAreNotSmallRegularFilesEndTheRoadNamingThem) {
  auto root = fresh_folder("outside");
  const std::string no_records = ": point the app at your Quellmoor disc (--disc <the .cue>, or QM_DISC)\n";
  // The data folder's stamp a pipe, or huge: neither is waited on nor read.
  for (const std::string shape : {"pipe", "huge"}) {
    auto data = current_data(root);
    fs::remove(data / "converted.txt");
    if (shape == "pipe") {
      ASSERT_EQ(::mkfifo((data / "converted.txt").c_str(), 0644), 0);
    } else {
      sparse(data / "converted.txt", std::uint64_t{16} << 30);
    }
    Ended ended = entry(root, {"--headless", "--records", data.string(), "--out", "o", "--frames", "1"});
    EXPECT_EQ(ended.status, 1) << shape;
    EXPECT_EQ(ended.err, "[app] no converted records in " + data.string() + no_records) << shape;
    fs::remove_all(data);
  }

  // A huge file among the saves is left out, named with its size; the rest are listed.
  auto app = root / "app";
  ASSERT_TRUE(write_save_one(app));
  const fs::path huge = app / "saves" / "save-2.save";
  sparse(huge, std::uint64_t{64} << 30);
  Ended listed = entry(root, {"--list-saves", "--app-dir", app.string()});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out.rfind("save   1  ", 0), 0u) << listed.out;
  EXPECT_EQ(listed.out.find("save   2"), std::string::npos) << listed.out;
  EXPECT_NE(listed.err.find("[saves] " + huge.string() + ": 68719476736 bytes, more than the "), std::string::npos)
      << listed.err;

  // The lock file a link out of the app's folder: not followed, nothing written where it leads.
  auto linked = root / "linked";
  fs::create_directories(linked);
  { std::ofstream(root / "theirs.txt") << "theirs"; }
  fs::create_symlink(root / "theirs.txt", linked / "running.lock");
  Ended started = entry(root, {"--app-dir", linked.string()});
  EXPECT_EQ(started.status, 1);
  EXPECT_EQ(started.err, "[app] " + (linked / "running.lock").string() +
                             ": a link, not followed: one running copy not held\n[app] no display to show the panel "
                             "on\n");
  EXPECT_EQ(read_file(root / "theirs.txt"), "theirs");
  fs::remove_all(root);
}

engine::Status writes_font(const convert::Disc& disc, const fs::path& folder) {
  return engine::files::write_replacing(folder / "files" / "font", std::string_view(disc.rows()[1].name));
}
const std::array<convert::Step, 1> STEPS = {{{"writes_font", writes_font}}};

TEST(Main, AHeadlessRunWithoutOutOnStaleDataConvertsFirstThenFails) {
  auto root = fresh_folder("stale-headless");
  auto made = convert::maker::make_release(
      root / "image", {{.folder = 0, .name = "FONT16", .extension = 0, .bytes = convert::maker::pattern(100, 1)}});
  records::Work work = records::real_work();
  work.open = [&](const fs::path& disc) { return convert::disc::open(disc, made.release); };
  work.convert = [](const convert::Disc& disc, const fs::path& data, const convert::Report& report) {
    return convert::convert_with(STEPS, disc, data, report);
  };
  work.bake = [](const fs::path&, const grounding::Told&) { return engine::Status{}; };
  auto data = root / "records";
  Ended ended =
      roads(root, {"--headless", "--disc", made.cue.string(), "--records", data.string()}, std::nullopt, work);
  EXPECT_EQ(ended.status, 1);
  EXPECT_EQ(ended.err.rfind(
                "[app] converting " + made.cue.string() + " into " + data.string() + " (once)\n[app] converted in ", 0),
            0u)
      << ended.err;
  const std::string last = " s\n[app] --headless wants --out <folder>\n";
  ASSERT_GE(ended.err.size(), last.size());
  EXPECT_EQ(ended.err.substr(ended.err.size() - last.size()), last);
  EXPECT_TRUE(convert::is_current(data));
}

}  // namespace
}  // namespace quellmoor_vantorel
