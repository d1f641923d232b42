/*
 * Checks that one running copy at a time holds the lock on `running.lock` and that other copies
 * can tell which process has it. `hold` opens the file, takes an flock and writes the process
 * number; a copy that is refused reads that number back and hands it to `open_already`, which
 * reports it. The lock outlives the call to `hold` and ends with the process, so most tests call
 * it in a child process. The lock alone decides who holds: the number in the file is only for
 * telling people, and may be stale or absent. An unusable lock file is logged and gives the same
 * result as success.
 */
#include "app/src/single_copy.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "app/tests/child.hpp"
#include "engine/core/src/log.hpp"

namespace quellmoor_vantorel::single_copy {
namespace {

using testing_child::fresh_folder;
using testing_child::in_child;
using testing_child::read_file;

// The whole text must be one number, with blanks around it and a leading plus allowed. Anything
// else reads as 0, including 4294967296, which is one more than 32 bits can hold.
TEST(SingleCopy, ReadsTheHoldersNumber) {
  const std::vector<std::pair<std::string, std::uint32_t>> cases = {
      {"4242", 4242},    {"4242\n", 4242}, {"  +17 \t", 17}, {"", 0},
      {"abc", 0},        {"-5", 0},        {"12x", 0},       {"4294967295", 4294967295u},
      {"4294967296", 0},
  };
  for (const auto& [text, process] : cases) EXPECT_EQ(process_in(text), process) << text;
}

// Several copies start at once; each keeps what it took until all have tried.
TEST(SingleCopy, ExactlyOneOfRacingCopiesHoldsTheLock) {
  const auto root = fresh_folder("race");
  const auto folder = root / "app";
  int reports[2], go[2];
  // Children send their answers through `reports` and wait on `go`. Nothing is ever written to
  // `go`: closing its last write end lets them all leave at once, which is why each child first
  // closes its own copy of that end.
  ASSERT_EQ(::pipe(reports), 0);
  ASSERT_EQ(::pipe(go), 0);
  constexpr int copies = 4;
  std::vector<pid_t> children;
  for (int i = 0; i < copies; ++i) {
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(go[1]);
      Holder holder = hold(folder);
      // Eight bytes are far below the size up to which a pipe write is atomic, so answers from
      // different children cannot mix.
      std::uint32_t answer[2] = {holder.by_other ? 1u : 0u, holder.process};
      (void)!::write(reports[1], answer, sizeof answer);
      char c;
      // Blocks until the parent closes `go`. Leaving earlier would release the lock and let a
      // later child win it too, making two holders.
      while (::read(go[0], &c, 1) > 0) {
      }
      ::_exit(0);
    }
    children.push_back(pid);
  }
  ::close(reports[1]);
  ::close(go[0]);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> answers;
  for (int i = 0; i < copies; ++i) {
    std::uint32_t answer[2];
    // The parent has closed its own write end, so if the children die without answering, this read
    // ends with 0 and fails instead of hanging.
    ASSERT_EQ(::read(reports[0], answer, sizeof answer), static_cast<ssize_t>(sizeof answer));
    answers.emplace_back(answer[0], answer[1]);
  }
  // The file names the holder while every other copy is still waiting.
  std::string holder_text = read_file(folder / "running.lock");
  ::close(go[1]);
  for (pid_t pid : children) ::waitpid(pid, nullptr, 0);
  ::close(reports[0]);

  int holders = 0;
  for (auto [by_other, process] : answers) {
    if (!by_other) {
      ++holders;
      continue;
    }
    // A loser that reads between the winner's lock and its write sees no
    // number yet and reports process 0.
    if (process != 0) {
      EXPECT_EQ(std::to_string(process), holder_text);
    }
  }
  EXPECT_EQ(holders, 1);
  // The number in the file must belong to one of these children, which also rules out a leftover
  // or a half-written number.
  bool holder_is_a_child = false;
  for (pid_t pid : children) holder_is_a_child |= std::to_string(pid) == holder_text;
  EXPECT_TRUE(holder_is_a_child) << holder_text;
}

TEST(SingleCopy, TheSecondProcessSeesTheHolderAndItsNumber) {
  auto folder = fresh_folder("second");
  // `Holder{}` means that no other copy was found. The parent keeps the lock after this call, so
  // the child below meets it while it is held.
  ASSERT_EQ(hold(folder), Holder{});
  EXPECT_EQ(read_file(folder / "running.lock"), std::to_string(::getpid()));
  auto ended = in_child(folder / "scratch", [&] {
    Holder holder = hold(folder);
    return holder.by_other && holder.process == static_cast<std::uint32_t>(::getppid()) ? 0 : 1;
  });
  EXPECT_EQ(ended.status, 0) << ended.err;
}

TEST(SingleCopy, AStaleLockFileIsTakenOverAndItsNumberReplaced) {
  auto folder = fresh_folder("stale");
  { std::ofstream(folder / "running.lock") << "99999999 and more\n"; }
  // The old text is longer than the new number, so the exact comparison fails if the old tail is
  // left behind. With no flock on the file, its old number must not count as a holder.
  auto ended = in_child(folder / "scratch", [&] {
    Holder holder = hold(folder);
    return holder == Holder{} && read_file(folder / "running.lock") == std::to_string(::getpid()) ? 0 : 1;
  });
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_EQ(ended.err, "");
}

TEST(SingleCopy, AHolderWithNoNumberReadsAsProcessZero) {
  auto folder = fresh_folder("nonumber");
  // The test takes the lock itself and writes nothing, which is the state between a winner's
  // locking and its writing. The child inherits this descriptor, but `hold` opens the file anew,
  // and flock treats that as a separate owner.
  int fd = ::open((folder / "running.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  auto ended = in_child(folder / "scratch", [&] { return hold(folder) == Holder{true, 0} ? 0 : 1; });
  EXPECT_EQ(ended.status, 0);
  ::close(fd);
}

// Whatever the lock file held, a reader looking after each step of the
// writing reads the old holder or the new one, and the file ends as the
// number alone.
TEST(SingleCopy, TheNumberIsWrittenSoAReaderSeesTheOldOrTheNewWhole) {
  auto folder = fresh_folder("write");
  // These cover a file that is empty, shorter than the new number, longer than it, not a number,
  // and longer than the 300 bytes the reader below takes.
  const std::vector<std::pair<std::string, std::uint32_t>> olds = {
      {"", 0}, {"7", 7}, {"123456", 123456}, {"99999999 and more\n", 0}, {std::string(5000, '9'), 0}};
  for (const auto& [old, old_process] : olds) {
    const auto path = folder / "running.lock";
    { std::ofstream(path, std::ios::trunc) << old; }
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::vector<std::uint32_t> seen;
    // The callback runs during the writing and reads the file as another copy would. Plainly
    // writing "4242" over "123456" would show 424256, a process that is neither, and emptying the
    // file first would show 0.
    EXPECT_EQ(write_number(fd, "4242", [&] { seen.push_back(process_in(read_file(path).substr(0, 300))); }), 0);
    ::close(fd);
    EXPECT_EQ(read_file(path), "4242") << old.size();
    // Without a single callback the loop below would check nothing and still pass.
    EXPECT_FALSE(seen.empty());
    for (const std::uint32_t process : seen) {
      // Where the old text had no usable number, only 4242 is accepted, so even the first look
      // must find the new number complete.
      EXPECT_TRUE(process == 4242 || (process == old_process && process != 0)) << old.size() << ": " << process;
    }
  }
}

// A holder whose number is not there yet (an empty file, or 0) is named as
// another copy, never as process 0.
TEST(SingleCopy, AHolderWithoutANumberIsAnotherCopy) {
  const std::vector<std::pair<std::uint32_t, std::string>> cases = {
      {0, "another copy"}, {1, "process 1"}, {4242, "process 4242"}};
  for (const auto& [process, words] : cases) EXPECT_EQ(holder_words(process), words);
  // All three texts read as 0, so the message must fall back to "another copy".
  for (const std::string text : {"", "0", " 0\n"}) {
    auto folder = fresh_folder("empty");
    { std::ofstream(folder / "running.lock") << text; }
    int fd = ::open((folder / "running.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    auto ended = in_child(folder / "scratch", [&] {
      const Holder holder = hold(folder);
      open_already(holder.process, folder, true);
      return holder.by_other ? 0 : 1;
    });
    ::close(fd);
    EXPECT_EQ(ended.status, 0);
    EXPECT_EQ(ended.err, "[app] Quellmoor Tavik Vantorel is open already (another copy) on " + folder.path().string() +
                             ": not found to bring to the front; this copy quits\n")
        << text;
  }
}

TEST(SingleCopy, AFileInPlaceOfTheFolderLeavesTheLockNotHeld) {
  const auto root = fresh_folder("file");
  const auto folder = root / "app";
  { std::ofstream(folder.string()) << "not a folder"; }
  engine::log::Capture capture;
  // The app may go on without the lock: the failure is logged, but the result does not claim that
  // another copy is running.
  EXPECT_EQ(hold(folder), Holder{});
  auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("[app] " + (folder / "running.lock").string() + ": ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(": one running copy not held"), std::string::npos) << lines[0];
}

// What may stand in place of the lock file: never followed, written or waited on.
TEST(SingleCopy, ALinkPipeOrFolderInPlaceOfTheLockIsNeitherFollowedNorWritten) {
  struct Case {
    std::string what;
    std::function<void(const std::filesystem::path& lock, const std::filesystem::path& outside)> make;
    std::string error;
  };
  // Each entry makes one obstacle at the lock's path. The link to nowhere matters because opening
  // it with creation allowed would make `made.txt` outside the app's folder.
  const std::vector<Case> cases = {
      {"a link to a file outside",
       [](const auto& lock, const auto& outside) {
         { std::ofstream(outside / "theirs.txt") << "theirs"; }
         std::filesystem::create_symlink(outside / "theirs.txt", lock);
       },
       "a link, not followed"},
      {"a link to nowhere",
       [](const auto& lock, const auto& outside) { std::filesystem::create_symlink(outside / "made.txt", lock); },
       "a link, not followed"},
      {"a pipe", [](const auto& lock, const auto&) { ASSERT_EQ(::mkfifo(lock.c_str(), 0644), 0); }, "not a file"},
      {"a folder", [](const auto& lock, const auto&) { std::filesystem::create_directories(lock); }, "not a file"},
  };
  for (const Case& c : cases) {
    auto root = fresh_folder("shapes");
    const auto app = root / "app";
    const auto outside = root / "outside";
    std::filesystem::create_directories(app);
    std::filesystem::create_directories(outside);
    const auto lock = app / "running.lock";
    c.make(lock, outside);
    engine::log::Capture capture;
    EXPECT_EQ(hold(app), Holder{}) << c.what;
    EXPECT_EQ(capture.lines(),
              std::vector<std::string>{"[app] " + lock.string() + ": " + c.error + ": one running copy not held"})
        << c.what;
    // Outside, nothing was written or made.
    std::vector<std::string> there;
    // At most one entry is expected, so the unspecified order of the listing does not matter.
    for (const auto& entry : std::filesystem::directory_iterator(outside)) there.push_back(entry.path().filename());
    EXPECT_EQ(there, (c.what == "a link to a file outside" ? std::vector<std::string>{"theirs.txt"} : std::vector<std::string>{}))
        << c.what;
    if (c.what == "a link to a file outside") {
      EXPECT_EQ(read_file(outside / "theirs.txt"), "theirs");
    }
    std::filesystem::remove_all(root);
  }
}

TEST(SingleCopy, OpenAlreadySaysSoAndWithADeadlineShowsNoAlert) {
  engine::log::Capture capture;
  open_already(4242, "/some/folder", true);
  EXPECT_EQ(capture.lines(), std::vector<std::string>{
                                 "[app] Quellmoor Tavik Vantorel is open already (process 4242) on /some/folder: not "
                                 "found to bring to the front; this copy quits"});
}

TEST(SingleCopy, OpenAlreadyWithoutADisplayWritesTheAlertsText) {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  engine::log::Capture capture;
  open_already(0, "/f", false);
  auto lines = capture.lines();
  // The first line is the usual log line. With no deadline an alert follows, and without a display
  // its text goes to the log instead.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1],
            "[alert] Quellmoor Tavik Vantorel is open already: Only one copy of it runs at a time, so your saves are "
            "never written twice. Find its window, or quit it and open the app again. (OK)");
}

// A lock file removed between a copy's opening and its locking (a failed
// start taking back the file it made) is opened again: the lock is held on
// the file the folder names, which the next copy then finds held.
TEST(SingleCopy, ALockFileRemovedBeforeItsLockingIsOpenedAgain) {
  auto folder = fresh_folder("removed");
  auto ended = in_child(folder / "scratch", [&] {
    int opened = 0;
    // The callback runs after each opening and before the locking. Removing the file on the first
    // round leaves `hold` with a descriptor to a file that has no name. Locking that would
    // succeed, yet the next copy would create a new file and lock it as well.
    const Holder holder = hold(folder, [&] {
      if (++opened == 1) std::filesystem::remove(folder / "running.lock");
    });
    // Two openings mean exactly one retry. Each return code marks a different failed step, since
    // the parent sees only the child's status.
    if (holder != Holder{} || opened != 2) return 1;
    if (read_file(folder / "running.lock") != std::to_string(::getpid())) return 2;
    // An flock belongs to the opening, not to the process, so a second opening is refused even
    // here, and closing it leaves the first lock in place.
    const int other = ::open((folder / "running.lock").c_str(), O_RDWR | O_CLOEXEC);
    if (other < 0) return 3;
    const bool held = ::flock(other, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(other);
    return held ? 0 : 4;
  });
  EXPECT_EQ(ended.status, 0) << ended.err;
}

}  // namespace
}  // namespace quellmoor_vantorel::single_copy
