/*
 * Runs the store of numbered save files against real temporary folders: listing, dating, writing,
 * replacing and closing down. A typical test fills a folder, opens a Saves over it and calls
 * settle(), because the listing and the answers to writes come from a worker thread and show in
 * the store once settled. Disk wraps the real write behind a mutex so that a test can fail it or
 * hold it, and TestClock lets a settle run out of time without a real wait. Log lines are compared
 * by their text, so rewording one breaks tests here.
 */
#include "engine/core/src/save_files.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <cstdlib>
#include <fstream>
#include <set>

#include <fmt/ranges.h>

#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/named.hpp"
#include "engine/core/src/threads.hpp"

namespace engine::save_files {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Slot {
  std::string name;
  std::uint32_t flags = 0;
  void visit(named::Visitor& v) {
    named::field(v, "name", name);
    named::field(v, "flags", flags);
  }
};

std::vector<std::uint8_t> save_bytes(std::string name, std::uint32_t flags = 0) {
  Slot slot{std::move(name), flags};
  auto bytes = named::encode(slot);
  EXPECT_TRUE(bytes);
  return *bytes;
}

// One folder for each process and test, so that test programs run side by side do not share files:
// process 41 running test t gets qm-saves-41-t. It must be made inside a running test, as
// current_test_info() is null outside one.
struct Folder {
  fs::path path;
  Folder() {
    path = fs::temp_directory_path() /
           fmt::format("qm-saves-{}-{}", ::getpid(), ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process number comes round again, and a run that died before its destructor leaves its
    // files behind.
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Folder() { fs::remove_all(path); }
  fs::path saves() const { return path / "saves"; }
  void put(std::string_view name, std::span<const std::uint8_t> bytes) const {
    ASSERT_TRUE(files::write_replacing(saves() / name, bytes));
  }
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (auto& entry : fs::directory_iterator(saves())) found.insert(entry.path().filename().string());
    return found;
  }
};

// A disk that can fill up, and hold a write until the test lets it through.
struct Disk {
  // Guards the two flags and writers: the store's thread uses them in write() while the test's
  // thread changes or reads them.
  std::mutex mutex;
  std::condition_variable changed;
  bool full = false;
  bool held = false;
  std::set<std::string> writers;
  // The function keeps a pointer to this Disk, so the Disk must outlive the store that writes
  // through it. The tests declare it before their Saves, which is therefore destroyed first.
  WriteFile write() {
    return [this](const fs::path& path, std::span<const std::uint8_t> bytes) -> Status {
      std::unique_lock lock(mutex);
      writers.insert(threads::name_of_this());
      // Waiting lets go of the mutex, which is what lets set() in to clear held. Afterwards the
      // lock is kept through the write itself, so full cannot change halfway.
      changed.wait(lock, [&] { return !held; });
      if (full) return fail("{}: not written (No space left on device)", path.string());
      return files::write_replacing(path, bytes);
    };
  }
  // Takes a pointer to member, so one function sets full or held. The notify is needed when held
  // is cleared, as the waiting write looks at the flag again when woken.
  void set(bool Disk::*flag, bool value) {
    std::lock_guard lock(mutex);
    this->*flag = value;
    changed.notify_all();
  }
};

struct TestClock : Clock {
  std::chrono::steady_clock::time_point at{};
  std::chrono::steady_clock::time_point now() override { return at; }
  // Adds 7 s and returns zero, so three calls bring the clock from 0 to the 21.000s that the
  // give-up message names, whatever the speed of the machine.
  std::chrono::nanoseconds blocking(std::chrono::nanoseconds) override {
    at += 7s;
    return 0s;
  }
};

// The whole name has to match, in lower case, with digits alone between dash and dot. Leading
// zeros are dropped, so save-007.save is 7, and the number has to fit 32 bits: 4294967295 is taken
// and 4294967296 is not.
TEST(save_files, save_file_names_and_numbers) {
  EXPECT_EQ(path("/a/saves", 12), fs::path("/a/saves/save-12.save"));
  const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> cases = {
      {"save-0.save", 0u},          {"save-7.save", 7u},       {"save-007.save", 7u},
      {"save-4294967295.save", 4294967295u},                    {"save-4294967296.save", std::nullopt},
      {"save-.save", std::nullopt}, {"save-+1.save", std::nullopt}, {"save--1.save", std::nullopt},
      {"save-1a.save", std::nullopt}, {"save-1.sav", std::nullopt}, {"Save-1.save", std::nullopt},
      {"save-1.save.part", std::nullopt},
  };
  for (const auto& [name, number] : cases) EXPECT_EQ(number_of(name), number) << name;
}

TEST(save_files, a_missing_saves_folder_is_an_empty_listing_not_a_failure) {
  Folder folder;
  log::Capture log;
  auto saves = Saves::open(folder.path / "no" / "saves");
  EXPECT_FALSE(saves.listed());
  saves.settle();
  EXPECT_TRUE(saves.listed());
  EXPECT_TRUE(saves.read());
  EXPECT_TRUE(saves.entries().empty());
  EXPECT_EQ(saves.changes(), 1u);
  EXPECT_EQ(saves.next_number(), 1u);
  EXPECT_TRUE(log.lines().empty());
}

TEST(save_files, a_folder_that_is_a_file_is_not_read) {
  Folder folder;
  ASSERT_TRUE(files::write_replacing(folder.saves(), std::string_view("x")));
  log::Capture log;
  auto saves = Saves::open(folder.saves());
  saves.settle();
  // The listing was answered, so listed() is true and a wait for it ends; read() alone tells that
  // the contents are unknown.
  EXPECT_TRUE(saves.listed());
  EXPECT_FALSE(saves.read());
  EXPECT_TRUE(log.contains("not a folder: the saves not read"));
}

TEST(save_files, a_saves_folder_the_system_cannot_look_at_is_not_read_rather_than_empty) {
  Folder folder;
  // A link to itself: there, but never resolved.
  fs::create_symlink("saves", folder.saves());
  log::Capture log;
  const Listing listing = list(folder.saves());
  EXPECT_FALSE(listing.read);
  EXPECT_TRUE(listing.entries.empty());
  EXPECT_TRUE(log.contains("the saves not read")) << fmt::format("{}", fmt::join(log.lines(), "\n"));
}

TEST(save_files, a_number_named_twice_lists_once_as_the_file_a_write_of_it_replaces) {
  Folder folder;
  const auto padded = save_bytes("padded"), plain = save_bytes("plain");
  folder.put("save-01.save", padded);
  folder.put("save-1.save", plain);
  folder.put("save-002.save", padded);
  // Both save-01.save and save-1.save read as number 1, and the one spelt as path() spells it
  // wins. Number 2 has just the padded file, which is listed for want of another.
  const Listing listing = list(folder.saves());
  ASSERT_TRUE(listing.read);
  ASSERT_EQ(listing.entries.size(), 2u);
  EXPECT_EQ(listing.entries[0].number, 1u);
  EXPECT_EQ(listing.entries[0].bytes, plain) << "save-1.save is the file a write of save 1 replaces";
  EXPECT_EQ(listing.entries[1].number, 2u);
  EXPECT_EQ(listing.entries[1].bytes, padded);
}

TEST(save_files, the_listing_holds_every_save_in_number_order_and_a_damaged_one_by_name) {
  Folder folder;
  const auto ten = save_bytes("ten"), one = save_bytes("one");
  // As text 10 sorts before 3, so the order 1, 3, 10 below shows sorting by number.
  folder.put("save-010.save", ten);
  folder.put("save-1.save", one);
  folder.put("save-3.save", std::vector<std::uint8_t>{'b', 'a', 'd'});
  folder.put("save-x.save", one);
  folder.put("notes.txt", one);
  folder.put("save-4294967296.save", one);
  fs::create_directories(folder.saves() / "save-5.save");  // a folder, not a save
  log::Capture log;
  auto saves = Saves::open(folder.saves());
  saves.settle();
  ASSERT_TRUE(saves.read());
  ASSERT_EQ(saves.entries().size(), 3u);
  EXPECT_EQ(saves.entries()[0].number, 1u);
  EXPECT_EQ(saves.entries()[0].bytes, one);
  EXPECT_EQ(saves.entries()[1].number, 3u);
  EXPECT_EQ(saves.entries()[2].number, 10u);
  EXPECT_EQ(saves.entries()[2].bytes, ten);
  ASSERT_TRUE(saves.entries()[0].date);
  EXPECT_GE(saves.entries()[0].date->year, 2024);
  EXPECT_EQ(saves.next_number(), 11u);
  // Comparing the whole log shows that the four other names, the folder save-5.save among them,
  // are passed over silently.
  EXPECT_EQ(log.lines(),
            std::vector<std::string>{fmt::format("[saves] {}: not a record file: shown as damaged",
                                                 (folder.saves() / "save-3.save").string())});
}

TEST(save_files, a_pipe_or_a_huge_file_among_the_saves_is_left_out_unread_and_a_write_replaces_a_link) {
  Folder folder;
  const auto one = save_bytes("one");
  folder.put("save-1.save", one);
  // Opening a pipe for reading blocks until a writer comes, so a listing that opened this one
  // would hang here.
  ASSERT_EQ(::mkfifo(path(folder.saves(), 2).c_str(), 0644), 0);
  { std::ofstream(path(folder.saves(), 3)) << ""; }
  // 2^36 is 68719476736, the size in the log line below. Growing the file leaves a hole on file
  // systems that support it, so the disk need not hold that much.
  fs::resize_file(path(folder.saves(), 3), std::uint64_t{1} << 36);
  // A link to a save kept elsewhere is read through, and a write of its
  // number replaces the link, leaving the file elsewhere as it was.
  ASSERT_TRUE(files::write_replacing(folder.path / "elsewhere.save", std::span<const std::uint8_t>(one)));
  fs::create_symlink(folder.path / "elsewhere.save", path(folder.saves(), 4));
  log::Capture log;
  const Listing listing = list(folder.saves());
  ASSERT_TRUE(listing.read);
  std::vector<std::uint32_t> numbers;
  for (const Entry& entry : listing.entries) numbers.push_back(entry.number);
  EXPECT_EQ(numbers, (std::vector<std::uint32_t>{1, 4}));
  EXPECT_EQ(log.lines(), std::vector<std::string>{fmt::format(
                             "[saves] {}: 68719476736 bytes, more than the {} it may hold: left out",
                             path(folder.saves(), 3).string(), named::file_bound(SAVE_LIMITS.body))});
  const auto other = save_bytes("other");
  EXPECT_TRUE(std::holds_alternative<Written>(write(folder.saves(), Write{other, 4, std::nullopt}, replacing_write())));
  EXPECT_FALSE(fs::is_symlink(path(folder.saves(), 4)));
  EXPECT_EQ(*files::read_whole(path(folder.saves(), 4), std::uint64_t{1} << 20), other);
  EXPECT_EQ(*files::read_whole(folder.path / "elsewhere.save", std::uint64_t{1} << 20), one);
}

TEST(save_files, a_save_is_dated_by_its_file_in_local_time) {
  Folder folder;
  folder.put("save-1.save", save_bytes("dated"));
  const char* zone = std::getenv("TZ");
  // Copied, since the text getenv() points to may change with the next setenv().
  const std::string was = zone ? zone : "";
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  // 1 March 2024, 09:05:59 UTC.
  const struct timespec when[2] = {{1709283959, 0}, {1709283959, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path(folder.saves(), 1).c_str(), when, 0), 0);
  const Listing listing = list(folder.saves());
  // Put back before the checks on the listing, as a failed ASSERT would return and leave later
  // tests in UTC. A variable that was unset is unset again, because an empty TZ does not mean the
  // same as none.
  if (zone) ::setenv("TZ", was.c_str(), 1); else ::unsetenv("TZ");
  ::tzset();
  ASSERT_EQ(listing.entries.size(), 1u);
  // Seconds are cut off and not rounded: 09:05:59 is shown as 9:05.
  EXPECT_EQ(listing.entries[0].date, (Date{2024, 3, 1, 9, 5}));
}

TEST(save_files, a_written_save_shows_in_the_listing_and_on_the_disk) {
  Folder folder;
  Disk disk;
  auto saves = Saves::open(folder.saves(), disk.write());
  saves.settle();
  const auto bytes = save_bytes("first");
  ASSERT_NE(saves.worker(), nullptr);
  ASSERT_TRUE(saves.worker()->send(Write{bytes, 1, std::nullopt}));
  // A sent number counts at once, so a second save sent before the first is answered gets 2 and
  // not 1 again.
  EXPECT_EQ(saves.highest(), 1u);  // handed out, though not yet written
  EXPECT_EQ(saves.next_number(), 2u);
  saves.settle();
  const Entry* entry = saves.find(1);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->bytes, bytes);
  EXPECT_TRUE(entry->date);
  EXPECT_EQ(*files::read_whole(path(folder.saves(), 1), std::uint64_t{1} << 30), bytes);
  EXPECT_EQ(folder.names(), std::set<std::string>{"save-1.save"});
  std::lock_guard lock(disk.mutex);
  EXPECT_EQ(disk.writers, std::set<std::string>{"saves"});
}

TEST(save_files, replacing_a_save_writes_the_new_number_then_removes_the_old) {
  Folder folder;
  folder.put("save-7.save", save_bytes("old"));
  auto saves = Saves::open(folder.saves());
  saves.settle();
  const auto bytes = save_bytes("new");
  // The third member names the save to remove. The new file has to be written first: with the
  // order turned round, a failed write would leave neither 7 nor 13.
  ASSERT_TRUE(saves.send(Write{bytes, 13, 7u}));
  saves.settle();
  EXPECT_EQ(saves.find(7), nullptr);
  ASSERT_NE(saves.find(13), nullptr);
  EXPECT_EQ(saves.find(13)->bytes, bytes);
  EXPECT_EQ(folder.names(), std::set<std::string>{"save-13.save"});
  // A fresh listing agrees.
  auto again = Saves::open(folder.saves());
  again.settle();
  ASSERT_EQ(again.entries().size(), 1u);
  EXPECT_EQ(again.entries()[0].number, 13u);
  EXPECT_EQ(again.entries()[0].bytes, bytes);
}

TEST(save_files, a_save_replaced_while_the_disk_is_full_leaves_the_old_save_and_is_not_counted) {
  Folder folder;
  const auto old = save_bytes("old");
  folder.put("save-7.save", old);
  Disk disk;
  log::Capture log;
  auto saves = Saves::open(folder.saves(), disk.write());
  saves.settle();
  const std::uint64_t changes = saves.changes();
  disk.set(&Disk::full, true);
  ASSERT_TRUE(saves.send(Write{save_bytes("new"), 13, 7u}));
  saves.settle();
  // A failed write is an answer too, so nothing is left outstanding.
  EXPECT_TRUE(saves.in_now());
  ASSERT_NE(saves.find(7), nullptr);
  EXPECT_EQ(saves.find(7)->bytes, old);
  EXPECT_EQ(saves.find(13), nullptr) << "a failed write is never shown as written";
  EXPECT_EQ(saves.changes(), changes);
  EXPECT_EQ(*files::read_whole(path(folder.saves(), 7), std::uint64_t{1} << 30), old);
  EXPECT_EQ(folder.names(), std::set<std::string>{"save-7.save"});
  EXPECT_TRUE(log.contains("save 13: "));
  EXPECT_TRUE(log.contains("No space left on device): not written, the saves as they were"));
  // With room again the same save goes through.
  disk.set(&Disk::full, false);
  ASSERT_TRUE(saves.send(Write{save_bytes("new"), 13, 7u}));
  saves.settle();
  EXPECT_EQ(folder.names(), std::set<std::string>{"save-13.save"});
}

TEST(save_files, settle_gives_up_after_its_budget_and_shows_the_save_later) {
  Folder folder;
  Disk disk;
  auto saves = Saves::open(folder.saves(), disk.write());
  saves.settle();
  // Held before the send, or the worker might finish the write before settle() looks.
  disk.set(&Disk::held, true);
  ASSERT_TRUE(saves.send(Write{save_bytes("slow"), 1, std::nullopt}));
  log::Capture log;
  TestClock clock;
  saves.settle(clock);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"[saves] 1 not finished after 21.000s: shown later"});
  EXPECT_FALSE(saves.in_now());
  EXPECT_EQ(saves.find(1), nullptr);
  // Also needed before the store is dropped: it finishes the writes sent, and would wait for ever
  // on a held one.
  disk.set(&Disk::held, false);
  saves.settle();
  EXPECT_TRUE(saves.in_now());
  EXPECT_NE(saves.find(1), nullptr);
}

TEST(save_files, save_numbers_never_wrap_onto_an_existing_save) {
  Folder folder;
  folder.put("save-0.save", save_bytes("zero"));
  folder.put("save-4294967295.save", save_bytes("last"));
  auto saves = Saves::open(folder.saves());
  saves.settle();
  // One past 4294967295 wraps round to 0 in 32 bits, and save-0.save exists, so no number is given
  // at all.
  EXPECT_EQ(saves.next_number(), std::nullopt);
  Saves none;
  none.put(Written{"", 4294967295u, save_bytes("x"), std::nullopt, std::nullopt});
  none.settle();
  EXPECT_EQ(none.next_number(), std::nullopt);
}

// Nothing will ever list a store with no folder: it lists no saves at once,
// so that a screen waiting for the listing goes on.
TEST(save_files, a_store_with_no_folder_lists_no_saves_at_once) {
  Saves none;
  EXPECT_TRUE(none.listed());
  EXPECT_TRUE(none.read());
  EXPECT_TRUE(none.entries().empty());
  EXPECT_EQ(none.changes(), 0u);
  // A store over a folder is listed only once its listing came.
  Folder folder;
  folder.put("save-2.save", save_bytes("two"));
  auto opened = Saves::open(folder.saves());
  opened.settle();
  EXPECT_TRUE(opened.listed());
  EXPECT_NE(opened.find(2), nullptr);
}

TEST(save_files, a_store_with_no_folder_takes_answers_put_into_it) {
  Saves saves;
  EXPECT_EQ(saves.worker(), nullptr);
  EXPECT_TRUE(saves.in_now());
  const auto seven = save_bytes("seven"), twelve = save_bytes("twelve"), loaded = save_bytes("loaded");
  saves.put(Listing{true, {Entry{7, seven, std::nullopt}}});
  saves.put(Loaded{loaded});
  EXPECT_TRUE(saves.entries().empty()) << "applied at the next settle";
  saves.settle();
  EXPECT_TRUE(saves.listed());
  ASSERT_NE(saves.find(7), nullptr);
  EXPECT_EQ(saves.take_loaded(), loaded);
  // Taking the loaded bytes empties the slot, so one load is acted on once.
  EXPECT_EQ(saves.take_loaded(), std::nullopt);
  // A write with no worker is put as written: the save screen then finds it listed.
  ASSERT_TRUE(saves.send(Write{twelve, 12, 7u}));
  // No settle in between: with no worker to wait for, send() has already applied the write and
  // dropped the 7 it replaces.
  EXPECT_TRUE(saves.in_now());
  EXPECT_EQ(saves.find(7), nullptr);
  ASSERT_NE(saves.find(12), nullptr);
  EXPECT_EQ(saves.find(12)->bytes, twelve);
  EXPECT_EQ(saves.highest(), 12u);
  EXPECT_EQ(saves.next_number(), 13u);
}

// Opens the saves where no thread can start (as on a machine out of threads)
// and sends a write: answers 0 when it is refused and never counted written.
int write_without_the_saves_thread(const fs::path& folder) {
  // Linux does not hold root to the process limit, so a root run gives up root first.
  if (::geteuid() == 0 && ::setuid(65534) != 0) return 2;
  // Threads count as processes for this limit, so with 0 no further thread can start.
  const rlimit none{0, 0};
  if (::setrlimit(RLIMIT_NPROC, &none) != 0) return 3;
  log::Capture log;
  auto saves = Saves::open(folder);
  if (saves.worker() != nullptr) return 4;
  const bool sent = saves.send(Write{save_bytes("x"), 1, std::nullopt});
  saves.settle();
  if (sent) return 5;
  if (saves.find(1) != nullptr) return 6;
  if (!log.contains("[saves] the saves thread stopped: not asked")) return 7;
  return 0;
}

TEST(save_files, with_its_thread_not_started_a_write_is_refused_not_counted_written) {
  Folder folder;
  // EXPECT_EXIT runs its statement in a child process, so the limit and the user change stay out
  // of the other tests. _Exit ends the child without running destructors, so the folder is left to
  // the parent.
  EXPECT_EXIT(std::_Exit(write_without_the_saves_thread(folder.saves())), ::testing::ExitedWithCode(0), "");
}

TEST(save_files, a_write_that_throws_is_answered_as_not_written) {
  Folder folder;
  log::Capture log;
  // The exception is thrown on the store's thread, where an uncaught one would end the whole
  // program. It has to come back as a failed write, or in_now() would stay false.
  auto saves = Saves::open(folder.saves(), [](const fs::path&, std::span<const std::uint8_t>) -> Status {
    throw std::bad_alloc();
  });
  ASSERT_TRUE(saves.send(Write{save_bytes("x"), 1, std::nullopt}));
  saves.settle();
  EXPECT_TRUE(saves.in_now());
  EXPECT_EQ(saves.find(1), nullptr);
  EXPECT_TRUE(log.contains("std::bad_alloc"));
}

TEST(save_files, dropping_the_store_finishes_the_writes_sent) {
  Folder folder;
  {
    auto saves = Saves::open(folder.saves());
    // No settle: the block may end with writes still queued, and the destructor has to see them
    // all to the disk before it returns.
    for (std::uint32_t n = 1; n <= 20; ++n) ASSERT_TRUE(saves.send(Write{save_bytes("s", n), n, std::nullopt}));
  }
  EXPECT_EQ(folder.names().size(), 20u);
}

}  // namespace
}  // namespace engine::save_files
