#include "app/src/uninstall.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "app/tests/child.hpp"
#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"
#include "testing/src/temp_folder.hpp"
#include "testing/src/whole_file.hpp"

namespace quellmoor_vantorel::uninstall {
namespace {

namespace fs = std::filesystem;
using testing::temp_folder::Folder;

constexpr std::string_view TOP = "not removed: it holds the home folder or is a top folder";

bool has_line(const engine::log::Capture& capture, const std::string& line) {
  const std::vector<std::string> lines = capture.lines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(uninstall, top_folders_and_the_home_folder_are_refused_and_the_rest_removed) {
  Folder root;
  const fs::path home = root / "home/player";
  const fs::path app = home / ".local/share/app";
  fs::create_directories(app / "saves");
  ASSERT_TRUE(engine::files::write_replacing(app / "saves/save-1.save", std::string_view("1")));
  // A link inside the folder leads out of it: the link goes, what it leads to stays.
  fs::create_directories(root / "outside");
  ASSERT_TRUE(engine::files::write_replacing(root / "outside/keep.txt", std::string_view("keep")));
  fs::create_directory_symlink(root / "outside", app / "link");
  engine::log::Capture capture;
  const auto kept = remove_places({"/", "/tmp", home, home / "..", home / "x/../", root / "absent", app}, home);
  const std::vector<std::string> expected = {
      fmt::format("/: {}", TOP),
      fmt::format("/tmp: {}", TOP),
      fmt::format("{}: {}", home.string(), TOP),
      fmt::format("{}: {}", (root / "home").string(), TOP),
      fmt::format("{}: {}", home.string(), TOP),
  };
  EXPECT_EQ(kept, expected);
  EXPECT_FALSE(fs::exists(app));
  EXPECT_TRUE(fs::exists(root / "outside/keep.txt"));
  EXPECT_TRUE(fs::exists(home));
  EXPECT_FALSE(capture.contains("absent"));
  EXPECT_TRUE(capture.contains(fmt::format("[uninstall] removed {}", app.string())));
}

TEST(uninstall, the_players_reasons) {
  EXPECT_EQ(reason_for(std::make_error_code(std::errc::permission_denied)),
            "this computer's user may not remove it (drag it to the Trash and give your password)");
  EXPECT_EQ(reason_for(std::make_error_code(std::errc::operation_not_permitted)),
            "this computer's user may not remove it (drag it to the Trash and give your password)");
  EXPECT_EQ(reason_for(std::make_error_code(std::errc::read_only_file_system)),
            "it is on a disk image or a disk that cannot be changed (eject the disk image, then move its downloaded "
            "file to the Trash)");
  EXPECT_EQ(reason_for(std::make_error_code(std::errc::device_or_resource_busy)),
            std::make_error_code(std::errc::device_or_resource_busy).message());
}

TEST(uninstall, remove_and_quit_removes_the_application_folder_and_ends) {
  Folder root;
  const fs::path app = root / "a/b/app";
  ASSERT_TRUE(engine::files::write_replacing(app / "settings.txt", std::string_view("x=1\n")));
  engine::log::Capture capture;
  int ended = -1;
  EXPECT_THROW(remove_and_quit(app,
                               [&](int status) {
                                 ended = status;
                                 throw std::runtime_error("ended");
                               }),
               std::runtime_error);
  EXPECT_EQ(ended, 0);
  EXPECT_FALSE(fs::exists(app));
  EXPECT_TRUE(capture.contains("[uninstall] done: the app quits"));
}

// The application folder loses what the program keeps there: its named
// files and folders, their write temporaries and its work folders; the
// player's files beside them stay, with the folder, and the player is told
// which they are. A folder of the program's alone goes with them.
TEST(uninstall, the_players_own_files_in_the_application_folder_stay) {
  const std::vector<std::string> programs = {
      "settings.txt", "saves/save-1.save", "data/converted.txt", "on-corve/picture.png", "running.lock",
      "saves-asked.txt", "saves-skipped.txt", ".settings.txt.4242-0.tmp", ".saves-asked.txt.7-12.tmp",
      "data.part-4242/x", "data.old-4294967295/x", "saves.bringing-4242/save-2.save", "saves-chosen-9/save-3.save"};
  struct Case {
    std::vector<std::string> players;
    std::string named;  // what the player is told is left, "" when the folder goes
  };
  const std::vector<Case> cases = {
      {{}, ""},
      {{"letters.txt", "mine/notes.txt"}, "letters.txt, mine"},
      // Names like the program's that are not its own.
      {{".letters.txt.99999-0.tmp", "settings.txt.old", "Saves/x", "data.part-", "data.part-4294967296",
        "saves-chosen-9x", "datas", ".settings.txt.tmp"},
       ".letters.txt.99999-0.tmp, .settings.txt.tmp, Saves, data.part-, data.part-4294967296, datas, "
       "saves-chosen-9x, settings.txt.old"},
      // Ten are named, then a count.
      {{"f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9"}, "f0, f1, f2, f3, f4, f5, f6, f7, f8, f9"},
      {{"f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "g0"},
       "f0, f1, f2, f3, f4, f5, f6, f7, f8, f9 and 1 more"},
  };
  for (const Case& c : cases) {
    Folder root;
    const fs::path home = root / "home", app = home / "Games";
    for (const std::string& own : programs) {
      ASSERT_TRUE(engine::files::write_replacing(app / own, std::string_view("the program's")));
    }
    for (const std::string& theirs : c.players) {
      ASSERT_TRUE(engine::files::write_replacing(app / theirs, std::string_view("the player's")));
    }
    engine::log::Capture capture;
    const auto kept = empty_app_folder(app, home);
    for (const std::string& own : programs) {
      EXPECT_FALSE(fs::exists(app / fs::path(own).begin()->string())) << own;
    }
    for (const std::string& theirs : c.players) EXPECT_EQ(testing::whole_file::read(app / theirs), "the player's");
    if (c.named.empty()) {
      EXPECT_FALSE(fs::exists(app));
      EXPECT_TRUE(kept.empty());
      EXPECT_TRUE(has_line(capture, fmt::format("[uninstall] removed {}", app.string())));
    } else {
      EXPECT_TRUE(fs::is_directory(app));
      EXPECT_EQ(kept, std::vector<std::string>{fmt::format(
                          "{}: it also holds what the app did not put there, which is left as it is: {}",
                          app.string(), c.named)});
      EXPECT_TRUE(has_line(capture, fmt::format("[uninstall] not removed {}: it holds what the app did not put there: {}",
                                                app.string(), c.named)));
    }
    EXPECT_TRUE(fs::is_directory(home));
  }
}

// An application folder reached through a link loses the program's files
// behind it; the link and the folder it leads to stay, as the player made
// them. A folder too wide for the program's own loses nothing.
TEST(uninstall, a_linked_or_too_wide_application_folder_keeps_the_players_things) {
  Folder root;
  const fs::path home = root / "home", real = root / "elsewhere" / "games", app = home / "Games";
  ASSERT_TRUE(engine::files::write_replacing(real / "settings.txt", std::string_view("x=1\n")));
  ASSERT_TRUE(engine::files::write_replacing(real / "saves/save-1.save", std::string_view("1")));
  fs::create_directories(home);
  fs::create_directory_symlink(real, app);
  engine::log::Capture capture;
  EXPECT_EQ(empty_app_folder(app, home),
            std::vector<std::string>{app.string() + ": a link, left as it is with the folder it leads to"});
  EXPECT_TRUE(fs::is_symlink(app));
  EXPECT_TRUE(fs::is_directory(real));
  EXPECT_TRUE(fs::is_empty(real));
  // The home folder as the application folder: refused whole.
  ASSERT_TRUE(engine::files::write_replacing(home / "settings.txt", std::string_view("x=1\n")));
  EXPECT_EQ(empty_app_folder(home / "Games" / "..", home), std::vector<std::string>{fmt::format("{}: {}", home.string(), TOP)});
  EXPECT_TRUE(fs::exists(home / "settings.txt"));
}

// The working folder given as the application folder (`--app-dir .`): the
// same, named by its whole path.
TEST(uninstall, the_working_folder_as_the_application_folder_keeps_the_players_files) {
  Folder root;
  const fs::path app = root / "home" / "work";
  ASSERT_TRUE(engine::files::write_replacing(app / "settings.txt", std::string_view("x=1\n")));
  ASSERT_TRUE(engine::files::write_replacing(app / "letters.txt", std::string_view("the player's")));
  const auto ended = testing_child::in_child(root / "scratch", [&] {
    if (::chdir(app.c_str()) != 0) return 2;
    const std::vector<std::string> expected{
        app.string() + ": it also holds what the app did not put there, which is left as it is: letters.txt"};
    return empty_app_folder(".", root / "home") == expected ? 0 : 1;
  });
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_FALSE(fs::exists(app / "settings.txt"));
  EXPECT_EQ(testing::whole_file::read(app / "letters.txt"), "the player's");
}

// The store of made GPU programs in the user's cache: what this program
// wrote there goes; a store that holds only that goes with it; files other
// programs put there stay, and the player is told the store stayed for them.
TEST(uninstall, the_store_of_made_programs_loses_what_this_program_wrote) {
  struct Case {
    std::vector<std::string> others;  // files of other programs in the store
    bool store_left;
  };
  const std::vector<Case> cases = {{{}, false}, {{"other.bin"}, true}, {{"other/deep.bin", "x.tmp"}, true}};
  for (const Case& c : cases) {
    Folder root;
    const fs::path store = root / "home/.cache/quellmoor-vantorel";
    for (const char* own : {"prepared.txt", "programs.txt", "made programs/1/libraries.data",
                            ".prepared.txt.4242-1.tmp"}) {
      ASSERT_TRUE(engine::files::write_replacing(store / own, std::string_view("x")));
    }
    for (const std::string& other : c.others) {
      ASSERT_TRUE(engine::files::write_replacing(store / other, std::string_view("theirs")));
    }
    EXPECT_EQ(store_files(store).size(), 4u);
    engine::log::Capture capture;
    const auto kept = empty_store(store, root / "home");
    for (const char* own : {"prepared.txt", "programs.txt", "made programs", ".prepared.txt.4242-1.tmp"}) {
      EXPECT_FALSE(fs::exists(store / own)) << own;
    }
    for (const std::string& other : c.others) EXPECT_TRUE(fs::exists(store / other)) << other;
    EXPECT_EQ(fs::exists(store), c.store_left);
    if (c.store_left) {
      EXPECT_EQ(kept, std::vector<std::string>{store.string() +
                                               ": it also holds files other programs put there, which are left as "
                                               "they are"});
    } else {
      EXPECT_TRUE(kept.empty());
      EXPECT_TRUE(capture.contains(fmt::format("[uninstall] removed {}", store.string())));
    }
  }
  // No store: nothing to say.
  Folder root;
  EXPECT_TRUE(empty_store(root / "none", std::nullopt).empty());
}

TEST(uninstall, remove_and_quit_empties_the_store_of_made_programs_too) {
  Folder root;
  const fs::path app = root / "a/b/app", cache = root / "cache";
  ASSERT_TRUE(engine::files::write_replacing(app / "settings.txt", std::string_view("x=1\n")));
  ASSERT_TRUE(engine::files::write_replacing(cache / "quellmoor-vantorel/prepared.txt", std::string_view("made\n")));
  const char* before = std::getenv("XDG_CACHE_HOME");
  const std::optional<std::string> kept_value = before ? std::optional<std::string>(before) : std::nullopt;
  ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  EXPECT_THROW(remove_and_quit(app, [](int) { throw std::runtime_error("ended"); }), std::runtime_error);
  if (kept_value) {
    ::setenv("XDG_CACHE_HOME", kept_value->c_str(), 1);
  } else {
    ::unsetenv("XDG_CACHE_HOME");
  }
  EXPECT_FALSE(fs::exists(app));
  EXPECT_FALSE(fs::exists(cache / "quellmoor-vantorel"));
  EXPECT_TRUE(fs::exists(cache));
}

TEST(uninstall, the_question_is_word_for_word) {
  EXPECT_EQ(item_title(), "Uninstall Quellmoor Tavik Vantorel\u2026");
  EXPECT_TRUE(QUESTION.starts_with("This removes the app and everything it keeps for you on this computer: "));
  EXPECT_TRUE(QUESTION.ends_with("are not touched."));
}

}  // namespace
}  // namespace quellmoor_vantorel::uninstall
