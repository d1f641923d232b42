#include "app/src/uninstall.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"
#include "testing/src/temp_folder.hpp"

namespace quellmoor_vantorel::uninstall {
namespace {

namespace fs = std::filesystem;
using testing::temp_folder::Folder;

constexpr std::string_view TOP = "not removed: it holds the home folder or is a top folder";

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
