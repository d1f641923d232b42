/*
 * Each test builds a folder tree, usually with carried settings inside it, and checks how those
 * files are looked up, copied to a player's app folder or read in place of the player's own
 * settings. The functions under test take the resources folder as an argument, so a temporary
 * bundle can stand in for an installed one. Where the log matters, a Capture is created before the
 * seeding call and its lines are compared afterwards, which also proves silence when nothing
 * should happen.
 */
#include "app/src/inside.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "app/tests/child.hpp"
#include "engine/core/src/log.hpp"

namespace quellmoor_vantorel::inside {
namespace {

namespace fs = std::filesystem;
using testing_child::fresh_folder;
using testing_child::read_file;

// The comment lines and the blank line matter: a seeding that parsed and rewrote the keys would
// lose them and fail the byte comparison.
const std::string carried_text = "# the first settings\nwindow.size = 1280x960\n\n# looks\nlooks = warm\n";

// A bundle's resources with the carried settings.
fs::path bundle(const fs::path& root) {
  // The returned path is the parent of "inside", because the lookup adds that folder name itself.
  fs::path resources = root / "share" / "quellmoor-vantorel";
  fs::create_directories(resources / "inside" / "on-corve");
  // The temporary stream closes at the end of the statement, so the text is on disk before a test
  // reads it. Binary mode keeps the newlines untranslated.
  std::ofstream(resources / "inside" / "settings.txt", std::ios::binary) << carried_text;
  std::ofstream(resources / "inside" / "on-corve" / "light.png") << "png";
  return resources;
}

TEST(Inside, FindsCarriedFilesOnlyInAFolderNamedInside) {
  auto root = fresh_folder("find");
  auto resources = bundle(root);
  EXPECT_EQ(file_in(resources, "settings.txt"), resources / "inside" / "settings.txt");
  EXPECT_EQ(file_in(resources, "on-corve/light.png"), resources / "inside" / "on-corve" / "light.png");
  EXPECT_EQ(file_in(resources, "note.txt"), std::nullopt);
  // This name leads back to a file that exists, so the refusal comes from the form of the name and
  // not from a missing file. The absolute path below is the same kind of case: joining an absolute
  // path with operator/ discards the left side.
  EXPECT_EQ(file_in(resources, "../inside/settings.txt"), std::nullopt);
  EXPECT_EQ(file_in(resources, (resources / "inside" / "settings.txt").string()), std::nullopt);
  EXPECT_EQ(file_in(std::nullopt, "settings.txt"), std::nullopt);
  EXPECT_EQ(file_in(root, "settings.txt"), std::nullopt);
  // "inside" that is a file is no carried folder.
  auto plain = fresh_folder("plain");
  std::ofstream(plain / "inside") << "x";
  EXPECT_EQ(file_in(plain, "inside"), std::nullopt);
}

TEST(Inside, TheTestProgramCarriesNothingSoOrCarriedKeepsThePath) {
  auto folder = fresh_folder("or");
  EXPECT_EQ(file("settings.txt"), std::nullopt);
  // Nothing exists at this path, yet it comes back unchanged because there is no carried file to
  // replace it.
  EXPECT_EQ(or_carried(folder / "feel-playing.txt", "settings.txt"), folder / "feel-playing.txt");
  std::ofstream(folder / "mine.txt") << "mine";
  EXPECT_EQ(or_carried(folder / "mine.txt", "settings.txt"), folder / "mine.txt");
}

TEST(Inside, SeedsANewPlayerByteForByte) {
  auto root = fresh_folder("seed");
  auto resources = bundle(root);
  // Neither "new" nor "app folder" exists yet, so seeding has to create both levels.
  auto app = root / "new" / "app folder";
  engine::log::Capture capture;
  seed_settings_from(resources, app);
  EXPECT_EQ(read_file(app / "settings.txt"), carried_text);
  EXPECT_EQ(capture.lines(), std::vector<std::string>{"[settings] " + (app / "settings.txt").string() +
                                                      ": started as the app's own (a new player)"});
  // Only the settings file is left in the folder.
  int entries = 0;
  for ([[maybe_unused]] auto& entry : fs::directory_iterator(app)) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(Inside, NeverTouchesAnExistingPlayersSettings) {
  auto root = fresh_folder("existing");
  auto resources = bundle(root);
  auto app = root / "app";
  fs::create_directories(app);
  // An empty file still counts as the player's own: its existence decides, not its content.
  std::ofstream(app / "settings.txt") << "";
  engine::log::Capture capture;
  seed_settings_from(resources, app);
  EXPECT_EQ(read_file(app / "settings.txt"), "");
  EXPECT_TRUE(capture.lines().empty());
}

TEST(Inside, WithoutCarriedSettingsNothingIsSeeded) {
  auto root = fresh_folder("none");
  engine::log::Capture capture;
  seed_settings_from(std::nullopt, root / "app");
  // Here the resources folder exists but has no "inside" folder directly in it. Neither call may
  // leave even an empty app folder behind.
  seed_settings_from(root, root / "app");
  EXPECT_FALSE(fs::exists(root / "app"));
  EXPECT_TRUE(capture.lines().empty());
}

TEST(Inside, ASeedingFailureIsReportedAndTheStartGoesOn) {
  auto root = fresh_folder("fails");
  auto resources = bundle(root);
  // A regular file in the parent's place makes creating the folder fail whatever the user's
  // permissions are.
  std::ofstream(root / "blocked") << "a file where the folder goes";
  engine::log::Capture capture;
  seed_settings_from(resources, root / "blocked" / "app");
  auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 1u);
  // Finding the prefix at position 0 means the line starts with it; the reason that follows is
  // left unchecked.
  EXPECT_EQ(
      lines[0].rfind(
          "[settings] " + (root / "blocked" / "app" / "settings.txt").string() + ": not started as the app's own: ", 0),
      0u)
      << lines[0];
}

TEST(Inside, CarriedSettingsThatAreNotASmallFileAreNotSeededAndNothingIsWrittenThroughALink) {
  struct Case {
    std::string what;
    // Changes the bundle or the app folder; answers the seeding's line, or "" for none.
    std::function<std::string(const fs::path& carried, const fs::path& app, const fs::path& root)> make;
  };
  const std::vector<Case> cases = {
      {"carried settings that are a pipe",
       [](const fs::path& carried, const fs::path& app, const fs::path&) {
         fs::remove(carried);
         // Opening a pipe for reading normally waits for a writer, so the file type has to be
         // checked before opening or the seeding could hang.
         EXPECT_EQ(::mkfifo(carried.c_str(), 0644), 0);
         return (app / "settings.txt").string() + ": not started as the app's own: " + carried.string() + ": not a file";
       }},
      {"carried settings that are huge",
       [](const fs::path& carried, const fs::path& app, const fs::path&) {
         // 1 << 33 is 8589934592, the size in the expected line. The 64-bit type is needed because
         // the shift does not fit a 32-bit int.
         fs::resize_file(carried, std::uint64_t{1} << 33);
         return (app / "settings.txt").string() + ": not started as the app's own: " + carried.string() +
                ": 8589934592 bytes, more than the 1048576 it may hold";
       }},
      {"the player's settings a link out of the folder",
       [](const fs::path&, const fs::path& app, const fs::path& root) {
         fs::create_directories(app);
         // The link dangles, since its target is never created. A check that follows links would
         // report no settings here, and a plain write would create the target outside the app
         // folder.
         fs::create_symlink(root / "elsewhere.txt", app / "settings.txt");
         return std::string();
       }},
  };
  for (const Case& c : cases) {
    auto root = fresh_folder("shapes");
    auto resources = bundle(root);
    auto app = root / "app";
    const std::string line = c.make(resources / "inside" / "settings.txt", app, root);
    engine::log::Capture capture;
    seed_settings_from(resources, app);
    EXPECT_EQ(capture.lines(), line.empty() ? std::vector<std::string>{} : std::vector<std::string>{"[settings] " + line})
        << c.what;
    // symlink_status looks at the link itself, so this holds both when nothing was written and
    // when the link is still in place. The next check covers the link's target.
    EXPECT_NE(fs::symlink_status(app / "settings.txt").type(), fs::file_type::regular) << c.what;
    EXPECT_FALSE(fs::exists(root / "elsewhere.txt")) << c.what;
    fs::remove_all(root);
  }
}

TEST(Inside, SettingsTakeTheCarriedKeysOnlyWhenThePlayerHasNoFile) {
  auto root = fresh_folder("settings");
  auto resources = bundle(root);
  auto fresh = settings_from(resources, root / "a" / "settings.txt");
  EXPECT_EQ(fresh.get("looks"), "warm");
  EXPECT_EQ(fresh.get("window.size"), "1280x960");
  // Two entries match the two assignments in the carried text; its comments and blank line add
  // none.
  EXPECT_EQ(fresh.pending().size(), 2u);

  fs::create_directories(root / "b");
  std::ofstream(root / "b" / "settings.txt") << "looks = cold\n";
  // The player's file replaces the carried one as a whole. The missing window.size is not filled
  // in from the carried settings.
  auto own = settings_from(resources, root / "b" / "settings.txt");
  EXPECT_EQ(own.get("looks"), "cold");
  EXPECT_EQ(own.get("window.size"), std::nullopt);
}

}  // namespace
}  // namespace quellmoor_vantorel::inside
