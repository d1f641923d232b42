/*
 * Checks the bookkeeping around the store of made programs: the value that identifies a pack, the
 * stamp that identifies a build, the folder, the guard that empties an overgrown store, and the
 * record of settings already made. The guard reads prepared.txt to tell a known build from a new
 * one and programs.txt to tell whether the pack changed, and the record later adds lines to
 * prepared.txt. The tests work on real files in temporary folders and compare captured log lines
 * word for word, so a changed message fails here too.
 */
#include "app/src/window/prepared.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <fstream>

#include <fmt/format.h>

#include "engine/core/src/log.hpp"
#include "testing/src/temp_folder.hpp"

namespace quellmoor_vantorel::window::prepared_test {
namespace {

namespace fs = std::filesystem;

struct Folder {
  ::testing::temp_folder::Folder root{"qm-prepared"};
};

void write(const fs::path& path, std::string_view text) {
  // Parents come first because opening a stream does not create folders. An existing file is
  // replaced, and binary mode keeps line ends exactly as given.
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A file of `size` bytes that takes no room on the disc.
void sparse(const fs::path& path, std::uint64_t size) {
  fs::create_directories(path.parent_path());
  // The temporary stream creates the empty file and closes it at the end of the statement;
  // resize_file needs a file that already exists.
  std::ofstream(path, std::ios::binary).flush();
  fs::resize_file(path, size);
}

TEST(ProgramsRecord, ParsesHexadecimalTrimmed) {
  // One leading plus is taken but needs digits after it. A prefix, a minus or a blank between
  // digits refuses the whole text, so no partial number comes back.
  const std::pair<std::string, std::optional<std::uint64_t>> cases[] = {
      {"  00000000000000ff\n", 255},
      {"+FF", 255},
      {"ffffffffffffffff\n", 0xffffffffffffffffull},
      {"10000000000000000", std::nullopt},  // past 64 bits
      {"", std::nullopt},
      {"+", std::nullopt},
      {"0x10", std::nullopt},
      {"1 2", std::nullopt},
      {"-1", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(parse_programs(text), value) << text;
}

// A pack with `count` index entries (bytes 0, 1, 2, …) after a dictionary of three bytes.
std::string pack_bytes(std::uint32_t count, std::size_t index_bytes, std::string magic = "QMPROGS2") {
  std::string bytes = magic;
  // Both counts are written as four bytes, lowest first: the dictionary length 3 becomes 03 00 00
  // 00.
  for (std::uint32_t v : {count, 3u})
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
  bytes += "abc";
  for (std::size_t i = 0; i < index_bytes; ++i) bytes += static_cast<char>(i);
  return bytes;
}

TEST(ProgramsRecord, PackValueOverTheCountsAndTheIndex) {
  Folder folder;
  const fs::path pack = folder.root / "programs.pack";
  // Two entries take 80 bytes of index, 40 each, which is why 79 bytes below are too few. The
  // guard's test expects the same value from this pack without the trailing text.
  write(pack, pack_bytes(2, 80) + "blobs that do not count");
  EXPECT_EQ(pack_value(pack), 0xa8944104bbf09434ull);
  write(pack, pack_bytes(2, 79));  // the index does not read whole
  EXPECT_EQ(pack_value(pack), std::nullopt);
  // The index claimed here would be about 172 GB. The answer has to be nothing, not an exception.
  write(pack, pack_bytes(0xFFFFFFFFu, 80));  // a count far past the file
  EXPECT_EQ(pack_value(pack), std::nullopt);
  write(pack, pack_bytes(2, 80, "QMPROGS1"));
  EXPECT_EQ(pack_value(pack), std::nullopt);
  EXPECT_EQ(pack_value(folder.root / "none"), std::nullopt);
  EXPECT_EQ(pack_value(folder.root), std::nullopt);  // a folder
}

TEST(BuildStamp, ProgramAndSystem) {
  Folder folder;
  const fs::path program = folder.root / "program";
  write(program, "12345");
  // The first number is the access time and the second the modification time; the stamp uses the
  // second, after the file's size of 5 bytes.
  utimbuf times{1000, 1700000000};
  ASSERT_EQ(::utime(program.c_str(), &times), 0);
  write(folder.root / "os-release", "NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nID=debian\n");
  EXPECT_EQ(build_stamp_of(program, folder.root / "os-release"), "5-1700000000 debian 12");
  // Without a VERSION_ID the stamp ends after the name, with no trailing blank.
  write(folder.root / "os-release", "ID=arch\n");
  EXPECT_EQ(build_stamp_of(program, folder.root / "os-release"), "5-1700000000 arch");
  // Parts that cannot be read are empty; the blank stays.
  EXPECT_EQ(build_stamp_of(folder.root / "none", folder.root / "none"), " ");
  // A line belongs to a build only if a blank follows the stamp. Without that rule, the stamp "5-1
  // debian 1" would also claim the lines of "5-1 debian 12".
  EXPECT_TRUE(of_build("5-1 debian 12 final", "5-1 debian 12"));
  EXPECT_FALSE(of_build("5-1 debian 12final", "5-1 debian 12"));
  EXPECT_FALSE(of_build("5-1 debian 12", "5-1 debian 12"));
}

TEST(StoreFolder, CacheHomeElseHome) {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  // Copied before the first setenv, because changing the environment may invalidate the pointers
  // getenv returned. Afterwards those pointers serve only to tell whether a variable was set.
  const std::string kept_cache = cache ? cache : "", kept_home = home ? home : "";
  ::setenv("XDG_CACHE_HOME", "/cache", 1);
  EXPECT_EQ(store_folder(), fs::path("/cache/quellmoor-vantorel"));
  ::setenv("XDG_CACHE_HOME", "relative", 1);
  ::setenv("HOME", "/home/player", 1);
  EXPECT_EQ(store_folder(), fs::path("/home/player/.cache/quellmoor-vantorel"));
  ::unsetenv("XDG_CACHE_HOME");
  ::unsetenv("HOME");
  EXPECT_EQ(store_folder(), std::nullopt);
  // Both variables are unset at this point, so one that was missing at the start needs no
  // restoring.
  if (cache) ::setenv("XDG_CACHE_HOME", kept_cache.c_str(), 1);
  if (home) ::setenv("HOME", kept_home.c_str(), 1);
}

constexpr std::string_view STAMP = "5-1700000000 debian 12";

TEST(StoreGuard, LimitsByBuildAndPack) {
  struct Case {
    std::string name;
    bool known;                      // prepared.txt has a line of this build
    std::optional<std::string> recorded;  // programs.txt
    std::uint64_t first, second;
    bool emptied;
  };
  // The form in which the guard writes programs.txt: 16 hexadecimal digits and a line end.
  const std::string same = fmt::format("{:016x}\n", 0xa8944104bbf09434ull);
  // Limits are inclusive, so a single byte over empties the store. The 500 MiB cases show that a
  // changed pack lowers a new build's second-stage limit, while a missing record does not count as
  // a change.
  const Case cases[] = {
      {"new build, first stage at the limit", false, std::nullopt, NEW_FIRST, 0, false},
      {"new build, first stage one byte over", false, std::nullopt, NEW_FIRST + 1, 0, true},
      {"new build, second stage at its limit", false, std::nullopt, 0, NEW_SECOND, false},
      {"new build, second stage one byte over", false, std::nullopt, 0, NEW_SECOND + 1, true},
      {"new build, 500 MiB of second stage, pack changed", false, "0000000000000001\n", 0, 500 * MIB, true},
      {"new build, 500 MiB of second stage, pack unchanged", false, same, 0, 500 * MIB, false},
      {"new build, 500 MiB of second stage, no record", false, std::nullopt, 0, 500 * MIB, false},
      {"new build, pack changed, at its limit", false, "1\n", 0, NEW_SECOND_PACK_CHANGED, false},
      {"known build, first stage at the limit", true, std::nullopt, KNOWN_FIRST, 0, false},
      {"known build, first stage one byte over", true, std::nullopt, KNOWN_FIRST + 1, 0, true},
      {"known build, second stage at its limit", true, "1\n", 0, KNOWN_SECOND, false},
      {"known build, second stage one byte over", true, std::nullopt, 0, KNOWN_SECOND + 1, true},
  };
  for (const Case& c : cases) {
    Folder folder;
    const fs::path store = folder.root / "store";
    const fs::path made = store / std::string(MADE_PROGRAMS);
    write(folder.root / "programs.pack", pack_bytes(2, 80));
    sparse(made / "a" / std::string(FIRST_STAGE), c.first);
    // Were sizes summed, these ten bytes would push the cases at the first-stage limit over it.
    // The largest single file is what counts.
    sparse(made / "b" / std::string(FIRST_STAGE), 10);
    sparse(made / "b" / std::string(SECOND_STAGE), c.second);
    // The other build's line is there in both cases and must not make this build known.
    write(store / "prepared.txt", c.known ? fmt::format("other build x\n{} fire\n", STAMP) : "other build x\n");
    if (c.recorded) write(store / "programs.txt", *c.recorded);
    engine::log::Capture capture;
    const bool flag = guard_store(store, std::string(STAMP), folder.root / "programs.pack");
    EXPECT_EQ(fs::exists(made), !c.emptied) << c.name;
    EXPECT_EQ(fs::exists(store / "prepared.txt"), !c.emptied) << c.name;
    // Emptying alone does not raise the flag; the build must also have been known. The next line
    // reads the same answer back, and it has to fall to false again on later calls.
    EXPECT_EQ(flag, c.known && c.emptied) << c.name;
    EXPECT_EQ(store_emptied(), flag) << c.name;
    // The pack's value is written whether or not the store was emptied, ready for the next start's
    // comparison.
    EXPECT_EQ(read(store / "programs.txt"), same) << c.name;
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{fmt::format(
                  "[prepared] the system's store of made programs: {} MB of first-stage programs, {} MB of second-stage{}",
                  c.first / MIB, c.second / MIB, c.emptied ? ": no room left, started afresh with the record" : "")}))
        << c.name;
  }
}

TEST(StoreGuard, NoPackNoRecordAndLinksAreNotFollowed) {
  Folder folder;
  const fs::path store = folder.root / "store";
  const fs::path made = store / std::string(MADE_PROGRAMS);
  write(store / "programs.txt", "00000000000000ff\n");
  // A link inside the store to a large file outside it is not measured,
  // and emptying removes the link, never what it leads to.
  sparse(folder.root / "outside" / std::string(FIRST_STAGE), NEW_FIRST + 1);
  fs::create_directories(made);
  fs::create_directory_symlink(folder.root / "outside", made / "linked");
  // This file alone exceeds the limit, so the emptying runs while the link is in place.
  sparse(made / "own" / std::string(SECOND_STAGE), NEW_SECOND + 1);
  engine::log::Capture capture;
  EXPECT_FALSE(guard_store(store, std::string(STAMP), std::nullopt));
  // With no pack there is no value to record, so the old record goes.
  EXPECT_FALSE(fs::exists(store / "programs.txt"));
  EXPECT_FALSE(fs::exists(made));
  EXPECT_TRUE(fs::exists(folder.root / "outside" / std::string(FIRST_STAGE)));
  // Only files one folder down are measured, as in the store's own layout.
  EXPECT_EQ(largest(folder.root / "outside", FIRST_STAGE), 0u);  // no entry holds it: it is a file itself
}

TEST(PreparedRecord, LoadsReportsAndRecordsOnce) {
  Folder folder;
  const fs::path store = folder.root / "store";
  {
    engine::log::Capture capture;
    Prepared record = Prepared::load(store, std::string(STAMP), false);
    EXPECT_TRUE(record.first_start);
    EXPECT_TRUE(record.store_kept);
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{fmt::format(
                                   "[prepared] {} (0 settings made before; this build's first start here)",
                                   (store / "prepared.txt").string())}));
    // Repeats within one call count once: three names, two new lines.
    EXPECT_EQ(record.record({"fire", "fire", "lit"}), 2u);
    EXPECT_EQ(record.record({"lit"}), 0u);
    EXPECT_TRUE(capture.contains("[prepared] 2 settings made: written down"));
    EXPECT_EQ(capture.lines().size(), 2u);  // nothing added, nothing said
    EXPECT_EQ(read(store / "prepared.txt"), fmt::format("{0} fire\n{0} lit\n", STAMP));
    struct stat st{};
    ASSERT_EQ(::stat(store.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  {
    // This build's own line ends the first start, while the other build's line is kept and
    // counted. The carriage return must not survive loading.
    write(store / "prepared.txt", fmt::format("old build a\r\n{} fire\n", STAMP));
    engine::log::Capture capture;
    Prepared record = Prepared::load(store, std::string(STAMP), true);
    EXPECT_FALSE(record.first_start);
    EXPECT_FALSE(record.store_kept);
    EXPECT_EQ(record.lines, (std::vector<std::string>{"old build a", fmt::format("{} fire", STAMP)}));
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{fmt::format("[prepared] {} (2 settings made before)",
                                                                     (store / "prepared.txt").string())}));
  }
  {
    engine::log::Capture capture;
    Prepared record = Prepared::load(std::nullopt, std::string(STAMP), false);
    // The setting counts as new although there is nowhere to write it, and no second log line
    // appears.
    EXPECT_EQ(record.record({"fire"}), 1u);
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"[prepared] no shader store folder: the words whenever "
                                                         "programs are made (0 settings made before; this build's "
                                                         "first start here)"}));
  }
  {
    // A store that cannot be made: said, kept in memory.
    write(folder.root / "file", "x");
    engine::log::Capture capture;
    // A plain file stands where the parent folder should be, so creating the store fails.
    Prepared record = Prepared::load(folder.root / "file" / "store", std::string(STAMP), false);
    EXPECT_EQ(record.record({"fire"}), 1u);
    ASSERT_EQ(capture.lines().size(), 2u);
    EXPECT_TRUE(capture.lines()[1].starts_with("[prepared] 1 settings made: not written down (")) << capture.lines()[1];
  }
}

}  // namespace
}  // namespace quellmoor_vantorel::window::prepared_test
