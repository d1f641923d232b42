#include "app/src/places.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/files.hpp"
#include "testing/src/temp_folder.hpp"

namespace quellmoor_vantorel::places_test {
namespace {

namespace fs = std::filesystem;
using testing::temp_folder::Folder;

// Too wide for the program's own: fewer than three components (the root
// counting as one), the home folder, or a folder holding it; as written and
// as the real path behind a link.
TEST(Places, TopFoldersAndTheHomeFolderAreTooWide) {
  Folder root;
  const fs::path home = root / "home";
  fs::create_directories(home / "x");
  fs::create_directory_symlink(home, root / "to-home");
  fs::create_directory_symlink("/", root / "to-root");
  struct Case {
    fs::path folder;
    bool wide;
  };
  const std::vector<Case> cases = {
      {"/", true},                    // one component
      {"/usr", true},                 // two
      {"/usr/", true},                // two, with a last "/"
      {"/usr/games", false},          // three
      {"/usr/x/..", true},            // two once normal
      {home, true},                   // the home folder
      {home / "", true},              // the same with a last "/"
      {root.path(), true},            // a folder holding it
      {home / "x", false},            // inside it
      {home / "x" / "..", true},      // the home folder again
      {home / "gone" / "..", true},   // the same through a missing folder
      {root / "to-home", true},       // a link to it
      {root / "to-root" / "usr", true},  // a top folder behind a link
      {root / "to-home" / "x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(too_wide(c.folder, home), c.wide) << c.folder;
  // Without a home folder only the top folders are.
  EXPECT_FALSE(too_wide(root.path(), std::nullopt));
  EXPECT_TRUE(too_wide("/usr", std::nullopt));
}

// A folder as the system reaches it: a ".." after a link climbs from where
// the link leads, not from where the text puts it; a last link stays, as
// the player put it there; what is not there yet is taken as written.
TEST(Places, TheRealFolderIsWhereTheSystemFindsIt) {
  Folder root;
  const fs::path real = fs::canonical(root.path());
  fs::create_directories(real / "h" / "deep" / "inner");
  fs::create_directory_symlink(real / "h" / "deep" / "inner", real / "h" / "link");
  fs::create_directory_symlink(real / "h" / "deep", real / "h" / "to-deep");
  struct Case {
    fs::path given;
    fs::path real;
  };
  const std::vector<Case> cases = {
      {real / "h" / "link" / ".." / "App", real / "h" / "deep" / "App"},
      {real / "h" / "link" / "..", real / "h" / "deep"},
      {real / "h" / "link" / ".." / "App" / "", real / "h" / "deep" / "App"},
      {real / "h" / "link" / "App", real / "h" / "deep" / "inner" / "App"},
      {real / "h" / "to-deep", real / "h" / "to-deep"},              // a last link stays
      {real / "h" / "to-deep" / ".", real / "h" / "to-deep"},
      {real / "h" / "to-deep" / "inner", real / "h" / "deep" / "inner"},
      {real / "h" / "missing" / ".." / "App", real / "h" / "App"},  // not there: as written
      {real / "h" / "missing" / "deeper", real / "h" / "missing" / "deeper"},
  };
  for (const Case& c : cases) EXPECT_EQ(real_folder(c.given), c.real) << c.given;
  // A relative folder is taken from the working folder.
  EXPECT_EQ(real_folder("x/.."), fs::current_path());
  // The application folder is named by the same rule.
  EXPECT_EQ(*app_folder((real / "h" / "link" / ".." / "App").string()), real / "h" / "deep" / "App");
}

// Making the application folder records the levels this process made, by
// their real paths, and none that was there: with ".." below a missing
// folder, the path as written names the player's folder.
TEST(Places, MakingTheAppFolderRecordsOnlyTheLevelsItMade) {
  Folder root;
  fs::create_directories(root / "u" / "mine");
  const fs::path real = fs::canonical(root.path());
  struct Case {
    fs::path folder;
    std::vector<fs::path> made;
  };
  const std::vector<Case> cases = {
      {root / "u" / "missing" / ".." / "mine", {real / "u" / "missing"}},
      {root / "u" / "missing" / ".." / "new" / "app", {real / "u" / "missing", real / "u" / "new", real / "u" / "new" / "app"}},
      {root / "u" / "mine", {}},
      {root / "u" / "mine" / "a" / "b" / "", {real / "u" / "mine" / "a", real / "u" / "mine" / "a" / "b"}},
  };
  for (const Case& c : cases) {
    fs::remove_all(root / "u" / "missing");
    fs::remove_all(root / "u" / "new");
    fs::remove_all(root / "u" / "mine" / "a");
    Made made;
    ASSERT_TRUE(make_app_folder(c.folder, made)) << c.folder;
    EXPECT_TRUE(fs::is_directory(c.folder));
    std::vector<fs::path> paths;
    for (const Made::Entry& entry : made.folders) paths.push_back(entry.path);
    EXPECT_EQ(paths, c.made) << c.folder;
    // Taken back: only what was made, and the player's folder stays.
    made.take_back();
    for (const fs::path& folder : c.made) EXPECT_FALSE(fs::exists(folder)) << folder;
    EXPECT_TRUE(fs::is_directory(root / "u" / "mine"));
  }
}

// What is taken back: the lock file first (so the folder can be empty), the
// folders that stand empty, and nothing that holds a file.
TEST(Places, TakingBackLeavesWhatHoldsAnything) {
  Folder root;
  const fs::path app = root / "a" / "app";
  Made made;
  ASSERT_TRUE(make_app_folder(app, made));
  ASSERT_EQ(made.folders.size(), 2u);
  ASSERT_TRUE(engine::files::write_replacing(app / "running.lock", std::string_view("1")));
  made.file_made(app / "running.lock", false);
  ASSERT_TRUE(engine::files::write_replacing(app / "settings.txt", std::string_view("x=1\n")));
  made.file_made(app / "settings.txt", true);  // there before: not this start's
  made.take_back();
  EXPECT_FALSE(fs::exists(app / "running.lock"));
  EXPECT_TRUE(fs::exists(app / "settings.txt"));
  EXPECT_TRUE(fs::is_directory(root / "a"));
  fs::remove(app / "settings.txt");
  made.take_back();
  EXPECT_FALSE(fs::exists(root / "a"));
  EXPECT_TRUE(fs::is_directory(root.path()));
}

}  // namespace
}  // namespace quellmoor_vantorel::places_test
