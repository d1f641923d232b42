#include "engine/core/src/files.hpp"

#include <gtest/gtest.h>

#include <filesystem>


namespace engine::files {
namespace {
namespace fs = std::filesystem;

struct Folder {
  fs::path path;
  Folder() {
    path = fs::temp_directory_path() / fmt::format("qm-files-{}-{}", ::getpid(), ::testing::UnitTest::GetInstance()->random_seed());
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Folder() { fs::remove_all(path); }
};

TEST(files, write_replacing_makes_the_folder_and_replaces_the_file) {
  Folder folder;
  const fs::path target = folder.path / "deep" / "er" / "a.txt";
  ASSERT_TRUE(write_replacing(target, std::string_view("first")));
  ASSERT_TRUE(write_replacing(target, std::string_view("second, longer")));
  auto text = read_text(target);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "second, longer");
  // Nothing but the target is left beside it.
  int entries = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(target.parent_path())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(files, a_failed_write_leaves_the_old_file) {
  Folder folder;
  const fs::path target = folder.path / "keep.txt";
  ASSERT_TRUE(write_replacing(target, std::string_view("old")));
  // A folder in the way of the rename makes the write fail.
  const fs::path blocked = folder.path / "blocked";
  fs::create_directories(blocked / "inner");
  auto status = write_replacing(blocked, std::string_view("new"));
  EXPECT_FALSE(status);
  EXPECT_NE(status.error().find("blocked"), std::string::npos);
  EXPECT_EQ(*read_text(target), "old");
  int entries = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(folder.path)) ++entries;
  EXPECT_EQ(entries, 2);  // keep.txt and the folder, no temporary left
}

TEST(files, a_file_whose_name_is_near_the_longest_the_system_allows_is_written) {
  Folder folder;
  const fs::path target = folder.path / std::string(250, 'n');
  ASSERT_TRUE(write_replacing(target, std::string_view("old")));
  const Status again = write_replacing(target, std::string_view("new"));
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*read_text(target), "new");
}

TEST(files, read_whole_names_a_missing_file) {
  auto bytes = read_whole("/nonexistent/qm/file.bin");
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error(), "/nonexistent/qm/file.bin: not read (No such file or directory)");
}

TEST(files, read_whole_reads_large_files_exactly) {
  Folder folder;
  std::vector<std::uint8_t> data(3 * 65536 + 17);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 31 + 7);
  ASSERT_TRUE(write_replacing(folder.path / "big.bin", data));
  auto back = read_whole(folder.path / "big.bin");
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, data);
}

}  // namespace
}  // namespace engine::files
