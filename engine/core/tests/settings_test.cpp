/*
 * Tests the settings store from its text rules up to its writer thread. The text functions parse
 * and edited are checked on plain strings; the tests of Settings work on real files in a Folder,
 * change keys, then compare the map, the bytes of the file and the unwritten flag. Without a
 * writer keep_or_drop writes before it returns; with one it only hands the batch over, so
 * wait_written has to come before the file is read. Disk and a throwing lambda replace the write
 * step, so that a test can make it fail and then let a retry through.
 */
#include "engine/core/src/settings.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <stdexcept>

#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/threads.hpp"

namespace engine::settings {
namespace {
namespace fs = std::filesystem;

// A fresh folder for one test, removed with all it holds when the test ends. Process id and test
// name together keep tests that run side by side in separate processes out of each other's files.
struct Folder {
  fs::path path;
  Folder() {
    // GoogleTest has a current test only while one runs, so a Folder has to be made inside a test
    // body.
    path = fs::temp_directory_path() /
           fmt::format("qm-settings-{}-{}", ::getpid(), ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed never reached its destructor; clearing first keeps its files from
    // being read here if the process id comes round again.
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Folder() { fs::remove_all(path); }
  // EXPECT rather than ASSERT: a GoogleTest ASSERT returns without a value and so cannot stand in
  // a function that returns one.
  fs::path file(std::string_view text) const {
    const fs::path at = path / "settings.txt";
    EXPECT_TRUE(files::write_replacing(at, text));
    return at;
  }
};

// A failed read also gives the empty string, so the EXPECT is what tells an unreadable file from
// an empty one.
std::string text_of(const fs::path& path) {
  auto text = files::read_text(path, std::uint64_t{1} << 30);
  EXPECT_TRUE(text) << path;
  return text ? *text : std::string();
}

// A disk that fills up on demand, and which thread wrote.
struct Disk {
  // Atomic because the test sets it while the writer thread may be reading it.
  std::atomic<bool> full{false};
  std::atomic<int> writes{0};
  // Guards writers, which the writer thread fills and the test reads.
  std::mutex mutex;
  std::set<std::string> writers;
  // The returned function holds a pointer to this Disk, so the Disk must outlive the Settings it
  // is given to, including a last write made while those Settings are destroyed. The tests declare
  // it first for that reason.
  WriteFile write() {
    return [this](const fs::path& path, std::string_view text) -> Status {
      {
        // Held for the insert alone, so the file is not written under the lock.
        std::lock_guard lock(mutex);
        writers.insert(threads::name_of_this());
      }
      ++writes;
      // Fails before the file is touched, so its old text stays whole. The tests search the error
      // for these words.
      if (full) return fail("{}: not written (No space left on device)", path.string());
      return files::write_replacing(path, text);
    };
  }
};

// The first equals sign splits a line, so "looks.tint = a=b # kept" keeps both the second sign and
// the # in its value. A comment is passed over silently even when it holds an equals sign.
TEST(settings, parse_reads_key_value_lines_and_passes_over_the_rest) {
  log::Capture log;
  const auto keys = parse(
      "# a comment = not a key\n"
      "\n"
      "  window.width =  1024 \n"
      "frame_rate=60\r\n"
      "looks.tint = a=b # kept\n"
      "no equals here\n"
      " = no key\n"
      "dup = 1\n"
      "dup = 2\n"
      "Case = upper\n"
      "empty =\n"
      "last = no newline",
      "/x/settings.txt");
  // Of the two dup lines the later wins, and the CR of the frame_rate line is trimmed away. A key
  // with nothing after the sign is present with an empty value, which is not the same as absent.
  const std::map<std::string, std::string> expected{
      {"window.width", "1024"}, {"frame_rate", "60"}, {"looks.tint", "a=b # kept"}, {"dup", "2"},
      {"Case", "upper"},        {"empty", ""},         {"last", "no newline"}};
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "[settings] /x/settings.txt: line 6: not \"key = value\": passed over",
                             "[settings] /x/settings.txt: line 7: not \"key = value\": passed over",
                         }));
}

TEST(settings, get_is_exact_and_under_gives_the_prefix_in_key_order) {
  Folder folder;
  auto settings = Settings::open(folder.file("hdr.lit.b = 2\nhdr.lit.a = 1\nhdr.litter = 3\nhdr.dark.a = 4\nHDR.lit.c = 5\n"));
  EXPECT_EQ(settings.get("hdr.lit.a"), "1");
  EXPECT_EQ(settings.get("hdr.lit.A"), std::nullopt);
  // A prefix shared by other keys is not a key: get answers only for a whole name.
  EXPECT_EQ(settings.get("hdr.lit"), std::nullopt);
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  // The closing dot belongs to the prefix. It is what keeps hdr.litter out, which "hdr.lit" alone
  // would let in.
  EXPECT_EQ(settings.under("hdr.lit."), (Pairs{{"hdr.lit.a", "1"}, {"hdr.lit.b", "2"}}));
  EXPECT_EQ(settings.under("fire."), Pairs{});
  // The empty prefix gives every key in ascending byte order (upper case first).
  const auto all = settings.under("");
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all.front().first, "HDR.lit.c");
  // A dot sorts before the letter t, so hdr.lit.a and hdr.lit.b come before hdr.litter, and
  // hdr.dark.a before them.
  EXPECT_EQ(all.back().first, "hdr.litter");
}

TEST(settings, a_missing_file_is_empty_and_an_unreadable_one_is_reported) {
  Folder folder;
  log::Capture log;
  // Even the parent folder is absent here. That is the normal state of a first start, so nothing
  // is logged.
  auto missing = Settings::open(folder.path / "none" / "settings.txt");
  EXPECT_TRUE(missing.keys().empty());
  EXPECT_TRUE(log.lines().empty());
  fs::create_directories(folder.path / "a-folder");
  auto unreadable = Settings::open(folder.path / "a-folder");
  EXPECT_TRUE(unreadable.keys().empty());
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0], "[settings] " + (folder.path / "a-folder").string() + ": not a file: every key at its default");
  // A pipe is not waited on, and a huge file is not read at all.
  const fs::path pipe = folder.path / "pipe.txt";
  // Opening a pipe for reading blocks until somebody writes to it, so the kind of file has to be
  // checked before the open; otherwise this test would hang.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  EXPECT_TRUE(Settings::open(pipe).keys().empty());
  const fs::path huge = folder.path / "huge.txt";
  { std::ofstream(huge) << "a = 1\n"; }
  // Grows the file to 4294967296 bytes without writing them; the report below must name that size.
  fs::resize_file(huge, std::uint64_t{1} << 32);
  EXPECT_TRUE(Settings::open(huge).keys().empty());
  // One line each from the folder, the pipe and the huge file; the missing file added none.
  ASSERT_EQ(log.lines().size(), 3u);
  EXPECT_EQ(log.lines()[1], "[settings] " + pipe.string() + ": not a file: every key at its default");
  EXPECT_EQ(log.lines()[2], fmt::format("[settings] {}: 4294967296 bytes, more than the {} it may hold: every key at its default",
                                        huge.string(), files::TEXT_BOUND));
}

// One call of edited: the text before, the changes and the exact text expected. A change without a
// value removes its key.
struct EditCase {
  const char* name;
  std::string before;
  std::map<std::string, std::optional<std::string>> changes;
  std::string after;
};

// Later lines of a duplicate key have to go because parse lets the last one win: with "a = 3" left
// below "a = 9", the next open would read 3 again. The changes sit in a sorted map, so c is
// appended before m although the case names m first.
TEST(settings, edited_changes_only_the_lines_of_the_changed_keys) {
  const std::vector<EditCase> cases = {
      {"comments and unknown keys stay byte for byte",
       "# my settings\n  unknown.key=  odd spacing  \nframe_rate = 60\n",
       {{"frame_rate", "120"}},
       "# my settings\n  unknown.key=  odd spacing  \nframe_rate = 120\n"},
      {"the first line of a duplicate key takes the value, later ones go",
       "a = 1\nb = 2\na = 3\n",
       {{"a", "9"}},
       "a = 9\nb = 2\n"},
      {"a removed key's lines go", "a = 1\n# keep\nb = 2\nb = 3\n", {{"b", std::nullopt}}, "a = 1\n# keep\n"},
      {"new keys are appended in key order", "z = 1\n", {{"m", "2"}, {"c", "3"}}, "z = 1\nc = 3\nm = 2\n"},
      {"a last line with no newline gets one before an append", "a = 1", {{"b", "2"}}, "a = 1\nb = 2\n"},
      {"a line ending in CR LF keeps it", "a = 1\r\nb = 2\r\n", {{"a", "5"}}, "a = 5\r\nb = 2\r\n"},
      {"removing an absent key changes nothing", "a = 1\n", {{"q", std::nullopt}}, "a = 1\n"},
      {"an empty file takes the new keys", "", {{"fullscreen", "on"}}, "fullscreen = on\n"},
      {"a commented-out key is not the key", "#a = 1\n", {{"a", "2"}}, "#a = 1\na = 2\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(edited(c.before, c.changes), c.after) << c.name;
}

TEST(settings, keep_or_drop_without_a_writer_writes_at_once_and_keeps_outside_edits) {
  Folder folder;
  const fs::path path = folder.file("# kept\na = 1\nb = 2\n");
  auto settings = Settings::open(path);
  // Another program saves the file in between: a newer b and a key of its own.
  ASSERT_TRUE(files::write_replacing(path, std::string_view("# kept\na = 1\nb = 7\ntool.own = x\n")));
  const Batch batch{Change::set("a", "5"), Change::set("c", "3")};
  // The batch is applied to the text the file holds now, not to the text read at open. Writing the
  // whole map back would return b to 2 and lose tool.own.
  ASSERT_TRUE(settings.keep_or_drop(batch));
  EXPECT_EQ(text_of(path), "# kept\na = 5\nb = 7\ntool.own = x\nc = 3\n");
  EXPECT_EQ(settings.get("a"), "5");
  EXPECT_EQ(settings.get("b"), "2");  // the map follows outside saves only when told (the link's job)
  // With no writer the file is already written when the call returns, so nothing is left pending.
  EXPECT_FALSE(settings.unwritten());
}

TEST(settings, a_full_disk_leaves_the_file_as_it_was_and_the_changes_pending) {
  Folder folder;
  const fs::path path = folder.file("a = 1\n");
  Disk disk;
  auto settings = Settings::open(path);
  settings.write_through(disk.write());
  disk.full = true;
  // The removal names a key the file never had; it waits with the other change and leaves no trace
  // once the retry succeeds.
  const Batch batch{Change::set("a", "2"), Change::removal("gone")};
  // Without a writer the failure comes back from this very call.
  const Status written = settings.keep_or_drop(batch);
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().find("No space left on device"), std::string::npos);
  EXPECT_EQ(text_of(path), "a = 1\n");
  EXPECT_TRUE(settings.unwritten());
  EXPECT_EQ(settings.get("a"), "2");  // the map keeps the change; the file gets it on a retry
  disk.full = false;
  ASSERT_TRUE(settings.keep_or_drop({}));  // an empty batch retries
  EXPECT_EQ(text_of(path), "a = 2\n");
  EXPECT_FALSE(settings.unwritten());
}

// Both batches go through the writer thread, with a save by somebody else between them. Each write
// has to start from the file as it is then, so y = 5 and the new comment survive the second batch.
TEST(settings, the_writer_thread_writes_each_batch_and_keeps_another_writers_edits) {
  Folder folder;
  const fs::path path = folder.file("# top\nx = 1\ny = 1\n");
  Disk disk;
  auto settings = Settings::open(path);
  settings.write_through(disk.write());
  ASSERT_TRUE(settings.start_writer());
  ASSERT_TRUE(settings.keep_or_drop(Batch{Change::set("x", "2")}));
  // The wait also orders the test: without it the outside save below could fall before or during
  // the first write.
  ASSERT_TRUE(settings.wait_written());
  EXPECT_EQ(text_of(path), "# top\nx = 2\ny = 1\n");
  // The other writer saves y and a comment between our two batches.
  ASSERT_TRUE(files::write_replacing(path, std::string_view("# top\nx = 2\ny = 5\n# theirs\n")));
  ASSERT_TRUE(settings.keep_or_drop(Batch{Change::set("x", "3"), Change::set("z", "0")}));
  ASSERT_TRUE(settings.wait_written());
  EXPECT_EQ(text_of(path), "# top\nx = 3\ny = 5\n# theirs\nz = 0\n");
  EXPECT_FALSE(settings.unwritten());
  // The writer thread is still alive, so its set of names is read under the lock. A set with one
  // name shows that both writes ran on that thread and none on this one.
  std::lock_guard lock(disk.mutex);
  // The system keeps the first 15 bytes of a thread name.
  EXPECT_EQ(disk.writers, std::set<std::string>{std::string("settings written").substr(0, 15)});
}

TEST(settings, a_failed_write_on_the_writer_is_flagged_and_retried_by_an_empty_batch) {
  Folder folder;
  const fs::path path = folder.file("a = 1\n");
  Disk disk;
  log::Capture log;
  auto settings = Settings::open(path);
  settings.write_through(disk.write());
  ASSERT_TRUE(settings.start_writer());
  disk.full = true;
  ASSERT_TRUE(settings.keep_or_drop(Batch{Change::set("a", "2")}));  // handed, not yet written
  // keep_or_drop has already returned success for the hand-over, so the failed write shows up
  // here, in the flag and in the log.
  EXPECT_FALSE(settings.wait_written());
  EXPECT_TRUE(settings.unwritten());
  EXPECT_EQ(text_of(path), "a = 1\n");
  EXPECT_TRUE(log.contains("No space left on device): kept to be written again"));
  disk.full = false;
  ASSERT_TRUE(settings.keep_or_drop({}));
  ASSERT_TRUE(settings.wait_written());
  EXPECT_FALSE(settings.unwritten());
  EXPECT_EQ(text_of(path), "a = 2\n");
}

// Covers both ways of writing, since an exception that left the writer thread would end the whole
// process. It has to become a failed Status that carries the message of the exception.
TEST(settings, a_write_that_throws_is_a_failed_write_kept_for_a_retry) {
  Folder folder;
  const fs::path path = folder.file("a = 1\n");
  // Declared before the settings, because the write function refers to it for as long as they
  // live.
  std::atomic<bool> throwing{true};
  log::Capture log;
  auto settings = Settings::open(path);
  settings.write_through([&throwing](const fs::path& to, std::string_view text) -> Status {
    if (throwing) throw std::runtime_error("the disk went away");
    return files::write_replacing(to, text);
  });
  // At once, without a writer.
  const Status at_once = settings.keep_or_drop(Batch{Change::set("a", "2")});
  ASSERT_FALSE(at_once);
  EXPECT_NE(at_once.error().find("the disk went away"), std::string::npos) << at_once.error();
  EXPECT_TRUE(settings.unwritten());
  // On the writer thread.
  ASSERT_TRUE(settings.start_writer());
  // The change to a is still pending from the failed call above, so b joins it and does not
  // replace it.
  ASSERT_TRUE(settings.keep_or_drop(Batch{Change::set("b", "3")}));
  const Status tried = settings.wait_written();
  ASSERT_FALSE(tried);
  EXPECT_NE(tried.error().find("the disk went away"), std::string::npos) << tried.error();
  EXPECT_TRUE(settings.unwritten());
  EXPECT_EQ(text_of(path), "a = 1\n");
  throwing = false;
  ASSERT_TRUE(settings.keep_or_drop({}));
  ASSERT_TRUE(settings.wait_written());
  EXPECT_FALSE(settings.unwritten());
  // One empty batch brings out both changes: a from the write made at once, b from the one on the
  // writer thread.
  EXPECT_EQ(text_of(path), "a = 2\nb = 3\n");
}

TEST(settings, changes_whose_write_failed_are_tried_once_more_as_the_writer_ends) {
  Folder folder;
  const fs::path path = folder.file("a = 1\n");
  Disk disk;
  log::Capture log;
  {
    auto settings = Settings::open(path);
    settings.write_through(disk.write());
    ASSERT_TRUE(settings.start_writer());
    disk.full = true;
    ASSERT_TRUE(settings.keep_or_drop(Batch{Change::set("a", "2")}));
    // The failure has to be seen before room is made; otherwise the first try might succeed and
    // the last one would go untested.
    EXPECT_FALSE(settings.wait_written());
    disk.full = false;  // room again, and no batch after it
  }
  // The end of the block destroyed the settings, and with them the writer, which made its last try
  // before the destructor returned.
  EXPECT_EQ(text_of(path), "a = 2\n");
}

TEST(settings, changes_made_before_the_writer_are_its_first_batch) {
  Folder folder;
  // The folder "new" does not exist yet, so the first write has to create it as well.
  const fs::path path = folder.path / "new" / "settings.txt";
  auto settings = Settings::open(path);
  // set and remove change the map and note what is pending, but write nothing themselves; the file
  // is still absent after all three calls.
  settings.set("game.music_volume", "200");
  settings.set("drop", "1");
  settings.remove("drop");
  EXPECT_TRUE(settings.unwritten());
  EXPECT_FALSE(fs::exists(path));
  ASSERT_TRUE(settings.start_writer());
  // No batch was handed over: starting the writer was enough to send the pending changes.
  ASSERT_TRUE(settings.wait_written());
  EXPECT_EQ(text_of(path), "game.music_volume = 200\n");
  EXPECT_FALSE(settings.unwritten());
  // A key set while the writer runs waits for the next batch, an empty one too.
  settings.set("later", "1");
  EXPECT_TRUE(settings.unwritten());
  ASSERT_TRUE(settings.keep_or_drop({}));
  ASSERT_TRUE(settings.wait_written());
  EXPECT_FALSE(settings.unwritten());
  EXPECT_EQ(text_of(path), "game.music_volume = 200\nlater = 1\n");
}

TEST(settings, dropping_the_settings_ends_the_writer_after_its_last_batch) {
  Folder folder;
  const fs::path path = folder.file("");
  {
    auto settings = Settings::open(path);
    ASSERT_TRUE(settings.start_writer());
    // There is deliberately no wait_written. Leaving the block must write all that was handed
    // over, so the file ends at 49, the last value of the loop, whether the batches are written
    // singly or together.
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(settings.keep_or_drop(Batch{Change::set("n", std::to_string(i))}));
  }
  EXPECT_EQ(text_of(path), "n = 49\n");
}

TEST(settings, keys_and_values_the_file_cannot_hold_are_refused) {
  Folder folder;
  const fs::path path = folder.file("a = 1\n");
  auto settings = Settings::open(path);
  // Each of these would read back as something else: a line break splits the line, "=b" and the
  // empty key leave no key before the sign, "#b" turns into a comment, and the last value would
  // add a key named evil.
  for (const Change& bad : {Change::set("b\nc", "1"), Change::set("=b", "1"), Change::set("#b", "1"),
                            Change::set("", "1"), Change::set("b", "1\nevil = 1")}) {
    // The good change stands first, so a batch applied piece by piece would leave a at 2 and be
    // caught below.
    const Batch batch{Change::set("a", "2"), bad};
    EXPECT_FALSE(settings.keep_or_drop(batch)) << bad.key;
  }
  EXPECT_EQ(settings.get("a"), "1");  // nothing of a refused batch is applied
  EXPECT_EQ(text_of(path), "a = 1\n");
  // Values are kept as the file will give them back: trimmed.
  ASSERT_TRUE(settings.keep_or_drop(Batch{Change::set(" spaced ", "  v  ")}));
  EXPECT_EQ(settings.get("spaced"), "v");
  // A fresh open reads the same key and value as the map holds, so trimming when a key is set and
  // trimming in parse agree.
  EXPECT_EQ(Settings::open(path).get("spaced"), "v");
}

TEST(settings, a_settings_file_that_is_a_link_stays_a_link) {
  Folder folder;
  const fs::path own = folder.path / "own.txt";
  ASSERT_TRUE(files::write_replacing(own, std::string_view("a = 1\n")));
  const fs::path link = folder.path / "settings.txt";
  fs::create_symlink(own, link);
  auto settings = Settings::open(link);
  EXPECT_EQ(settings.get("a"), "1");
  ASSERT_TRUE(settings.keep_or_drop(Batch{Change::set("a", "2")}));
  // Renaming a new file over the link would leave a plain file here and own.txt at its old text;
  // the write has to reach the file the link points to.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(text_of(own), "a = 2\n");
}

TEST(settings, clone_is_an_independent_snapshot_and_equality_is_path_and_map) {
  Folder folder;
  auto settings = Settings::open(folder.file("a = 1\n"));
  Settings copy = settings.clone();
  EXPECT_TRUE(copy == settings);
  copy.set("a", "2");
  EXPECT_FALSE(copy == settings);
  EXPECT_EQ(settings.get("a"), "1");
  // The change to the copy is pending in the copy alone.
  EXPECT_FALSE(settings.unwritten());
  // Default settings have no file behind them: changes stay in the map.
  Settings none;
  ASSERT_TRUE(none.keep_or_drop(Batch{Change::set("k", "v")}));
  EXPECT_EQ(none.get("k"), "v");
  // With no path there is nothing to write to, so a change is never counted as pending.
  EXPECT_FALSE(none.unwritten());
}

TEST(settings, a_bad_setting_is_reported_with_what_is_allowed_and_the_default_kept) {
  log::Capture log;
  // The arguments are the key, the refused value, what is allowed and the default that stays, in
  // the order in which the line shows them.
  report_bad("frame_rate", "144", "native, 240, 120, 60 or 30", "native");
  EXPECT_EQ(log.lines(), std::vector<std::string>{"[settings] frame_rate=144: native, 240, 120, 60 or 30: native kept"});
}

}  // namespace
}  // namespace engine::settings
