/*
 * Builds real folders for each test, lets the sweep or the removal loose on them, and compares
 * what is gone, what stays and the lines returned. A leftover's name ends in, or carries, the
 * number of the process that made it, so the tests vary names and numbers far more than contents.
 * Tests that call sweep() themselves pass a predicate saying which processes run, which keeps the
 * machine's real processes out of the result. The test of start() passes none, and uses the number
 * of a child that has really ended.
 */
#include "app/src/leftovers.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "app/tests/child.hpp"
#include "testing/src/hang.hpp"

namespace quellmoor_vantorel::leftovers {
namespace {

namespace fs = std::filesystem;
using testing_child::fresh_folder;

// Process 4242 runs; every other number has ended.
bool only_4242_runs(std::uint32_t process) { return process == 4242; }

// The file sits one level down, so removing such a folder takes a walk to the bottom first: an
// implementation that removes only empty folders, or only direct files, fails the tests that use
// it.
void folder_with_file(const fs::path& folder) {
  fs::create_directories(folder / "inner");
  std::ofstream(folder / "inner" / "records.bin") << "bytes";
}

// Lists direct children only. The iterator gives entries in no set order, so they are sorted by
// bytes before being compared. A missing folder throws, which fails the test.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The names looked for are built from the data folder's own name: here "data" gives data.part-N
// and data.old-N, while a folder named "records" gives records.part-N in a later test.
TEST(Leftovers, RemovesOnlyFoldersOfEndedRunsWithTheirLines) {
  auto root = fresh_folder("sweep");
  auto app = root / "app";
  auto data = app / "data";
  fs::create_directories(data);
  const std::string own = std::to_string(::getpid());

  // Precious things outside that links inside leftovers point at.
  auto precious = root / "precious";
  folder_with_file(precious);

  // Process 17 has ended by the predicate, so this folder must go; the link put inside it must go
  // with it as a link, without the removal entering the folder it leads to.
  folder_with_file(app / "data.part-17");
  fs::create_directory_symlink(precious, app / "data.part-17" / "link-to-precious");
  std::ofstream(app / "data.part-17" / "a file") << "x";
  folder_with_file(app / "data.old-18");
  // The predicate calls this number ended as well, so the folder stays only because the sweep
  // spares the running process itself without relying on the predicate.
  folder_with_file(app / ("data.part-" + own));
  folder_with_file(app / "data.part-4242");
  std::ofstream(app / "data.part-19") << "a plain file named like one";
  // A link to a folder is not taken for a leftover folder, even with a fitting name and an ended
  // number: it stays, as does the plain file above.
  fs::create_directory_symlink(precious, app / "data.part-20");
  // The predicate takes a 32-bit number, at most 4294967295. 99999999999 does not fit, so the name
  // counts as carrying no process number and the folder stays, rather than being judged by a
  // wrapped value.
  folder_with_file(app / "data.part-99999999999");
  // Only digits make a process number: a sign, as here, or nothing at all, as in the next name,
  // leaves the folder alone.
  folder_with_file(app / "data.part-+21");
  folder_with_file(app / "data.part-");
  folder_with_file(app / "data.partial-22");
  folder_with_file(app / "other.part-23");
  folder_with_file(data / "grounding.making-24");
  folder_with_file(data / "grounding-objects.making-25");
  folder_with_file(data / "grounding.making-4242");
  folder_with_file(app / "saves-chosen-26");
  folder_with_file(app / "saves.bringing-27");
  folder_with_file(app / "saves-chosen-x");

  // The comparison covers the order of the lines too, and that is not the order of names:
  // data.part-17 comes before data.old-18, and grounding.making-24 before
  // grounding-objects.making-25, though "-" sorts before ".".
  auto lines = sweep(app, data, only_4242_runs);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "removed " + (app / "data.part-17").string() + ", left by a read cut short",
                       "removed " + (app / "data.old-18").string() + ", left by a read cut short",
                       "removed " + (data / "grounding.making-24").string() + ", left by a bake cut short",
                       "removed " + (data / "grounding-objects.making-25").string() + ", left by a bake cut short",
                       "removed " + (app / "saves-chosen-26").string() + ", left by an open cut short",
                       "removed " + (app / "saves.bringing-27").string() + ", left by an open cut short",
                   }));
  std::vector<std::string> kept{"data",
                                "data.part-",
                                "data.part-+21",
                                "data.part-19",
                                "data.part-20",
                                "data.part-4242",
                                "data.part-99999999999",
                                "data.part-" + own,
                                "data.partial-22",
                                "other.part-23",
                                "saves-chosen-x"};
  // Sorted here because the place of this run's own folder depends on its number: data.part-12
  // would come before data.part-19, data.part-500 after data.part-4242.
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(names_in(app), kept);
  EXPECT_EQ(names_in(data), std::vector<std::string>{"grounding.making-4242"});
  // Two links led here, one inside the removed data.part-17 and one named data.part-20; the file
  // survives only if neither was followed.
  EXPECT_TRUE(fs::exists(precious / "inner" / "records.bin"));

  // A second pass finds nothing.
  EXPECT_EQ(sweep(app, data, only_4242_runs), std::vector<std::string>{});
}

// A save, the settings or a record written when the process was killed
// leaves its hidden temporary beside the file: the next start removes those
// of ended runs from our own folders, by their name alone; among the
// settings and the saves only those of the files the program writes there.
TEST(Leftovers, WriteTemporariesOfEndedRunsGoFromOurFoldersOnly) {
  auto root = fresh_folder("temporaries");
  auto app = root / "app";
  auto saves = app / "saves";
  auto data = app / "data";
  auto elsewhere = app / "on-corve";
  auto store = root / "cache" / "quellmoor-vantorel";
  // The folders come first: an output file stream makes no missing folder, and its failure would
  // pass silently here, leaving a case untested.
  for (const fs::path& f : {saves, data, elsewhere, store}) fs::create_directories(f);
  const std::string own = std::to_string(::getpid());
  auto file = [](const fs::path& at) { std::ofstream(at) << "part of a write"; };
  // The shape that counts is a dot, the target's name, a dot, the writer's process number, a dash,
  // a count of digits and ".tmp". Here the target is save-3.save, the process 17 and the count 0.
  // The names below each break one part of it, or belong to a process or a target that is spared.
  file(saves / ".save-3.save.17-0.tmp");
  file(saves / ".save-4.save.4242-0.tmp");  // its writer still runs
  file(saves / (".save-5.save." + own + "-2.tmp"));  // this run's own
  file(saves / "save-3.save");
  file(app / ".settings.txt.18-5.tmp");
  file(app / ".settings.txt.99999-0.tmp");
  file(app / ".saves-skipped.txt.17-0.tmp");
  file(app / ".letters.txt.99999-0.tmp");  // the player's: the program writes no letters.txt
  file(saves / ".notes.txt.17-0.tmp");     // nor notes.txt among the saves
  file(app / ".settings.txt.x-5.tmp");
  file(app / ".settings.txt.18-.tmp");
  file(app / ".settings.txt.18-5.tmp.old");
  file(app / "settings.txt.18-5.tmp");  // not hidden
  file(app / "..19-1.tmp");  // no target name
  file(app / ".settings.txt.99999999999-1.tmp");  // no process number
  file(app / ".x.123-4abc.tmp");  // a count that is not digits alone: not our writer's
  file(app / ".x.123-4.tmp.tmp");
  file(store / ".prepared.txt.28-3.tmp");  // the made programs' records
  file(store / ".programs.txt.4242-0.tmp");
  file(store / ".x.123-4abc.tmp");
  file(store / "prepared.txt");
  file(data / ".converted.txt.20-1.tmp");
  fs::create_directories(data / ".records.21-1.tmp");  // a folder is never one
  fs::create_directory_symlink(root, data / ".link.22-1.tmp");  // a link goes, not where it leads
  file(elsewhere / ".item.txt.23-1.tmp");  // a folder others write into

  // The store of made programs is an argument of its own; the sweeps in the other tests leave it
  // out. The folder "on-corve" is not passed, and its fitting temporary stays.
  auto lines = sweep(app, data, only_4242_runs, store);
  // Folder by folder: the application folder, the saves, the data folder, then the store. Within
  // the application folder the lines follow the names, so .settings.txt.18-5.tmp comes before
  // .settings.txt.99999-0.tmp.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "removed " + (app / ".saves-skipped.txt.17-0.tmp").string() + ", left by a write cut short",
                       "removed " + (app / ".settings.txt.18-5.tmp").string() + ", left by a write cut short",
                       "removed " + (app / ".settings.txt.99999-0.tmp").string() + ", left by a write cut short",
                       "removed " + (saves / ".save-3.save.17-0.tmp").string() + ", left by a write cut short",
                       "removed " + (data / ".converted.txt.20-1.tmp").string() + ", left by a write cut short",
                       "removed " + (data / ".link.22-1.tmp").string() + ", left by a write cut short",
                       "removed " + (store / ".prepared.txt.28-3.tmp").string() + ", left by a write cut short",
                   }));
  // The expected lists must be written in byte order, as names_in() sorts them: "." comes before
  // digits and digits before letters, which puts "..19-1.tmp" first in the application folder.
  EXPECT_EQ(names_in(store), (std::vector<std::string>{".programs.txt.4242-0.tmp", ".x.123-4abc.tmp", "prepared.txt"}));
  EXPECT_EQ(names_in(saves), (std::vector<std::string>{".notes.txt.17-0.tmp", ".save-4.save.4242-0.tmp",
                                                       ".save-5.save." + own + "-2.tmp", "save-3.save"}));
  EXPECT_EQ(names_in(app), (std::vector<std::string>{"..19-1.tmp", ".letters.txt.99999-0.tmp", ".settings.txt.18-.tmp",
                                                     ".settings.txt.18-5.tmp.old",
                                                     ".settings.txt.99999999999-1.tmp", ".settings.txt.x-5.tmp",
                                                     ".x.123-4.tmp.tmp", ".x.123-4abc.tmp", "data", "on-corve",
                                                     "saves", "settings.txt.18-5.tmp"}));
  EXPECT_EQ(names_in(data), (std::vector<std::string>{".records.21-1.tmp"}));
  EXPECT_EQ(names_in(elsewhere), (std::vector<std::string>{".item.txt.23-1.tmp"}));
  // The link .link.22-1.tmp led to the root of this whole tree, so a removal that followed it
  // would have taken the application folder along.
  EXPECT_TRUE(fs::exists(root / "app"));
  EXPECT_EQ(sweep(app, data, only_4242_runs, store), std::vector<std::string>{});
}

// The thread a plain start begins sweeps the store of made programs where
// the window finds it: a temporary an ended run left there goes.
TEST(Leftovers, TheStartedSweepTakesTheProgramsStoreToo) {
  auto root = fresh_folder("store");
  // The child ends at once and is waited for, since an ended child that nobody has waited for
  // still holds its number as a zombie.
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  const char* cache = std::getenv("XDG_CACHE_HOME");
  // Copied, because the pointer getenv() gave may no longer hold the old value once the variable
  // is set anew.
  const std::string kept = cache ? cache : "";
  ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
  const fs::path store = root / "cache" / "quellmoor-vantorel";
  fs::create_directories(store);
  const fs::path left = store / fmt::format(".prepared.txt.{}-0.tmp", ended);
  std::ofstream(left) << "part of a write";
  ASSERT_TRUE(start(root / "app", root / "app" / "data").ok());
  // Put back as soon as start() returns, for the tests that follow, so this test relies on the
  // store's place having been looked up by then. A variable that was not set is unset again, not
  // left empty.
  if (cache) ::setenv("XDG_CACHE_HOME", kept.c_str(), 1); else ::unsetenv("XDG_CACHE_HOME");
  // The removal happens on the started thread, so it is waited for instead of being checked once.
  EXPECT_TRUE(::testing::hang::eventually([&] { return !fs::exists(left); }, std::chrono::milliseconds(20)));
}

// The data folder "records" is never made here. The old copy may then be the last whole set of
// records, so it is kept and reported, while the unfinished part folder goes regardless. In the
// first test the data folder exists and data.old-18 is removed.
TEST(Leftovers, AnOldCopyIsKeptWhileTheDataFolderIsMissing) {
  auto root = fresh_folder("old");
  auto data = root / "records";
  folder_with_file(root / "records.old-31");
  folder_with_file(root / "records.part-32");
  auto lines = sweep(root / "app", data, only_4242_runs);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "removed " + (root / "records.part-32").string() + ", left by a read cut short",
                       (root / "records.old-31").string() + " kept, left by a read cut short: no " + data.string() +
                           " beside it",
                   }));
  EXPECT_TRUE(fs::exists(root / "records.old-31" / "inner" / "records.bin"));
}

TEST(Leftovers, AFolderThatCannotBeRemovedIsReportedAndTheSweepGoesOn) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not hold back the superuser";
  auto root = fresh_folder("stuck");
  auto data = root / "data";
  fs::create_directories(data);
  folder_with_file(root / "data.part-41");
  folder_with_file(root / "data.part-42");
  ::chmod((root / "data.part-41" / "inner").c_str(), 0500);
  // With mode 0500 the folder "inner" can be listed but nothing can be unlinked from it, so the
  // error names records.bin and not the folder. The mode is put back before the first assertion
  // can end the test, so that the tree can be cleared away.
  auto lines = sweep(root / "app", data, only_4242_runs);
  ::chmod((root / "data.part-41" / "inner").c_str(), 0700);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], (root / "data.part-41").string() + ", left by a read cut short, not removed: " +
                          (root / "data.part-41" / "inner" / "records.bin").string() + ": Permission denied");
  EXPECT_EQ(lines[1], "removed " + (root / "data.part-42").string() + ", left by a read cut short");
}

TEST(Leftovers, NothingLeftWritesNothing) {
  auto root = fresh_folder("nothing");
  EXPECT_EQ(sweep(root / "app", root / "data", only_4242_runs), std::vector<std::string>{});
  // A data folder with no parent is searched in the working folder.
  EXPECT_EQ(sweep(root / "app", "qm-no-such-data-here", only_4242_runs), std::vector<std::string>{});
}

TEST(Leftovers, RemoveTreeRemovesALinkItselfNotWhatItLeadsTo) {
  auto root = fresh_folder("tree");
  folder_with_file(root / "kept");
  fs::create_directory_symlink(root / "kept", root / "link");
  EXPECT_TRUE(remove_tree(root / "link").ok());
  // The link's own status is asked for: a plain exists() follows the link, and would also call a
  // dangling link gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(root / "link")));
  EXPECT_TRUE(fs::exists(root / "kept" / "inner" / "records.bin"));
  // A path that is not there is an error here, unlike with std::filesystem::remove_all(), which
  // counts it as nothing removed.
  auto missing = remove_tree(root / "missing");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), (root / "missing").string() + ": No such file or directory");
}

}  // namespace
}  // namespace quellmoor_vantorel::leftovers
