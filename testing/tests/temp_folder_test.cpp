/*
 * Checks when a temporary folder is removed and by whom: at the end of its scope, once after a
 * move, and only in the process that made it. Each test keeps the path apart from the Folder, to
 * look for it on disk afterwards.
 */
#include "testing/src/temp_folder.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>

#include <gtest/gtest.h>

namespace testing::temp_folder {
namespace {

namespace fs = std::filesystem;

TEST(temp_folder, is_made_fresh_and_removed_with_what_it_holds) {
  fs::path kept;
  {
    Folder folder("qm-temp");
    kept = folder.path();
    EXPECT_TRUE(fs::is_directory(kept));
    EXPECT_TRUE(fs::is_empty(kept));
    EXPECT_EQ(kept.parent_path(), fs::temp_directory_path());
    EXPECT_EQ(kept.filename().string().rfind("qm-temp-", 0), 0u);
    fs::create_directories(folder / "a" / "b");
    std::ofstream(folder / "a" / "b" / "c") << "c";
    Folder other("qm-temp");
    EXPECT_NE(other.path(), kept);
  }
  EXPECT_FALSE(fs::exists(kept));
}

TEST(temp_folder, a_moved_folder_is_removed_once_by_its_new_holder) {
  fs::path kept;
  {
    auto first = std::make_unique<Folder>("qm-temp");
    kept = first->path();
    Folder second(std::move(*first));
    // The moved-from value ends first, and its emptied path must make its destructor do nothing.
    first.reset();
    EXPECT_TRUE(fs::is_directory(kept));
    EXPECT_EQ(second.path(), kept);
  }
  EXPECT_FALSE(fs::exists(kept));
}

TEST(temp_folder, a_forked_child_removes_its_own_and_leaves_its_parents) {
  // Held by pointer so that the child can end its copy with reset(), as _exit() runs no
  // destructors.
  auto parents = std::make_unique<Folder>("qm-temp");
  const fs::path theirs = parents->path();
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // The child's copy of the parent's folder goes, and a folder of its own.
    parents.reset();
    char path[4096] = {};
    {
      // The block ends this folder before its path is sent, so it is already gone when the parent
      // reads.
      Folder own("qm-temp");
      own.path().string().copy(path, sizeof path - 1);
    }
    (void)!::write(pipe_ends[1], path, sizeof path);
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  char path[4096] = {};
  ASSERT_EQ(::read(pipe_ends[0], path, sizeof path), static_cast<ssize_t>(sizeof path));
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(fs::is_directory(theirs)) << "the child let the parent's folder be";
  // An empty path does not exist either, and would let the next check pass for nothing.
  EXPECT_NE(path[0], 0);
  EXPECT_FALSE(fs::exists(path)) << "the child removed its own folder";
}

}  // namespace
}  // namespace testing::temp_folder
