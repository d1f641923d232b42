#include "app/src/uninstall.hpp"

#include <gtest/gtest.h>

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

TEST(uninstall, the_question_is_word_for_word) {
  EXPECT_EQ(item_title(), "Uninstall Quellmoor Tavik Vantorel\u2026");
  EXPECT_TRUE(QUESTION.starts_with("This removes the app and everything it keeps for you on this computer: "));
  EXPECT_TRUE(QUESTION.ends_with("are not touched."));
}

}  // namespace
}  // namespace quellmoor_vantorel::uninstall
