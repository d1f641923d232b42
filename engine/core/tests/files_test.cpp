/*
 * Checks the reading and writing of whole files against a real folder on disk. The writer prepares
 * a temporary beside the target and then puts it in the target's place, so the tests look for the
 * new content, for the old content after a failure, and for leftovers in the folder. The readers
 * are tried on ordinary files and on pipes, links, devices and oversized files, where they must
 * refuse with an exact message and must not wait.
 */
#include "engine/core/src/files.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>


namespace engine::files {
namespace {
namespace fs = std::filesystem;

// A scratch folder that lives as long as the object. Its path is made from the process id and the
// test run's seed, so two objects alive at once in a test would share one path, and making the
// second would empty the first. It is cleared before use too, in case an earlier run ended without
// its destructor.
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
  // Both ways of syncing must leave the same result in the folder. The target's two parent folders
  // do not exist yet, so the first write has to make them.
  for (Sync sync : {Sync::now, Sync::later}) {
    Folder folder;
    const fs::path target = folder.path / "deep" / "er" / "a.txt";
    ASSERT_TRUE(write_replacing(target, std::string_view("first"), sync));
    ASSERT_TRUE(write_replacing(target, std::string_view("second, longer"), sync));
    auto text = read_text(target, TEXT_BOUND);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "second, longer");
    // Nothing but the target is left beside it.
    int entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(target.parent_path())) ++entries;
    EXPECT_EQ(entries, 1);
  }
}

// Only the names the writer itself makes are its temporaries: a hidden
// target name, the process's digits, a dash, the count's digits alone, then
// ".tmp" and nothing after it.
TEST(files, a_temporary_is_known_by_the_name_its_writer_makes_and_no_other) {
  // A target name may hold dots itself, so the process and count have to be found from the end: in
  // ".settings.txt.18-5.tmp" they are the last part before ".tmp", 18 and 5. The largest owner is
  // 4294967295; one more does not fit and must give nothing, not wrap to 0.
  const struct {
    const char* name;
    std::optional<std::uint32_t> owner;
  } table[] = {
      {".x.123-4.tmp", 123},
      {".settings.txt.18-5.tmp", 18},
      {".x.0-0.tmp", 0},
      {".x.4294967295-1.tmp", 4294967295u},
      {".x.4294967296-1.tmp", std::nullopt},  // past 32 bits
      {".x.123-4abc.tmp", std::nullopt},      // a count that is not digits alone
      {".x.123-abc.tmp", std::nullopt},
      {".x.12a-4.tmp", std::nullopt},
      {".x.-4.tmp", std::nullopt},
      {".x.123-.tmp", std::nullopt},
      {".x.123-4.tmp.old", std::nullopt},
      {".x.123-4.tm", std::nullopt},
      {"x.123-4.tmp", std::nullopt},          // not hidden
      {"..123-4.tmp", std::nullopt},          // no target name
      {".x.+123-4.tmp", std::nullopt},
      {".x.123--4.tmp", std::nullopt},
  };
  for (const auto& row : table) EXPECT_EQ(temporary_owner(row.name), row.owner) << row.name;
  // What the writer leaves behind when it is cut short reads as its own.
  Folder f;
  std::optional<std::uint32_t> seen;
  ASSERT_TRUE(write_replacing(f.path / "kept.txt", std::string_view("text")).ok());
  for (const auto& entry : fs::directory_iterator(f.path)) seen = temporary_owner(entry.path().filename().native());
  EXPECT_EQ(seen, std::nullopt) << "no temporary stays after a whole write";
}

TEST(files, a_temporary_names_its_target) {
  // The target is what lies between the leading dot and the last "process-count" part. In
  // ".save-3.save.17-0.tmp" the first dash belongs to the target, and only 17-0 is cut away. A
  // name that is no temporary has no target.
  const std::vector<std::pair<std::string_view, std::optional<std::string_view>>> table = {
      {".settings.txt.18-5.tmp", "settings.txt"}, {".save-3.save.17-0.tmp", "save-3.save"},
      {".a.b.1-2.tmp", "a.b"},                    {".x.1-0.tmp", "x"},
      {"x.1-2.tmp", std::nullopt},                {".settings.txt.18-.tmp", std::nullopt},
  };
  for (const auto& [name, target] : table) EXPECT_EQ(temporary_target(name), target) << name;
}

TEST(files, contents_open_only_a_folder_itself_and_sync_it) {
  Folder folder;
  const fs::path ours = folder.path / "ours";
  ASSERT_TRUE(write_replacing(ours / "a.rec", std::string_view("a"), Sync::later));
  // The link leads to a real folder and is still refused below, since opening must not follow a
  // link to somewhere else.
  fs::create_directory_symlink(ours, folder.path / "link");
  ASSERT_TRUE(write_replacing(folder.path / "file", std::string_view("f")));
  auto contents = Contents::open(ours);
  ASSERT_TRUE(contents) << contents.error();
  EXPECT_EQ(contents->folder(), ours);
  EXPECT_TRUE(contents->sync());
  // The open folder goes along with the move, so the new object can still sync it.
  Contents moved = std::move(*contents);
  EXPECT_TRUE(moved.sync());
  struct Case {
    std::string name;
    std::string why;
  };
  const std::vector<Case> refused = {
      {"link", "Not a directory"}, {"file", "Not a directory"}, {"none", "No such file or directory"}};
  for (const Case& c : refused) {
    auto opened = Contents::open(folder.path / c.name);
    ASSERT_FALSE(opened) << c.name;
    EXPECT_EQ(opened.error(), fmt::format("{}: not opened ({})", (folder.path / c.name).string(), c.why));
  }
}

TEST(files, a_failed_write_leaves_the_old_file) {
  Folder folder;
  const fs::path target = folder.path / "keep.txt";
  ASSERT_TRUE(write_replacing(target, std::string_view("old")));
  // A folder in the way of the rename makes the write fail.
  const fs::path blocked = folder.path / "blocked";
  // The inner folder makes the blocked one non-empty, so it could not be replaced even by another
  // folder.
  fs::create_directories(blocked / "inner");
  auto status = write_replacing(blocked, std::string_view("new"));
  EXPECT_FALSE(status);
  EXPECT_NE(status.error().find("blocked"), std::string::npos);
  EXPECT_EQ(*read_text(target, TEXT_BOUND), "old");
  int entries = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(folder.path)) ++entries;
  EXPECT_EQ(entries, 2);  // keep.txt and the folder, no temporary left
}

TEST(files, a_file_made_as_it_is_written_holds_its_pieces_in_order_or_leaves_the_old_one) {
  Folder folder;
  const fs::path target = folder.path / "made.bin";
  // Views the characters as bytes without copying them, so the text must outlive the call; the
  // string literals used here do.
  const auto piece = [](std::string_view text) {
    return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  };
  // The maker is handed `put` and calls it once for each piece. An empty piece is allowed and adds
  // nothing, and a failed put is passed straight back so that the writer can give up.
  ASSERT_TRUE(write_replacing_by(target, [&](const Put& put) -> Status {
    for (std::string_view text : {"one ", "", "two ", "three"}) {
      if (Status given = put(piece(text)); !given) return given;
    }
    return {};
  }));
  EXPECT_EQ(*read_text(target, TEXT_BOUND), "one two three");
  // A failure after some bytes are given: the old file stays, no temporary is left.
  const Status failed = write_replacing_by(target, [&](const Put& put) -> Status {
    if (Status given = put(piece("half")); !given) return given;
    return fail("the maker stopped");
  });
  ASSERT_FALSE(failed);
  // The maker's own words come back unchanged, without the path that the writer's own failures
  // begin with.
  EXPECT_EQ(failed.error(), "the maker stopped");
  EXPECT_EQ(*read_text(target, TEXT_BOUND), "one two three");
  int entries = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(folder.path)) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(files, a_file_whose_name_is_near_the_longest_the_system_allows_is_written) {
  Folder folder;
  // The usual limit for one name is 255 bytes. The full temporary name would add two dots, the
  // process, a dash, the count and ".tmp", at least 9 bytes, and 250 + 9 = 259 is too long. The
  // writer therefore has to manage with a shorter temporary name here.
  const fs::path target = folder.path / std::string(250, 'n');
  ASSERT_TRUE(write_replacing(target, std::string_view("old")));
  // The second write covers replacing an existing file under so long a name, not just making it.
  const Status again = write_replacing(target, std::string_view("new"));
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*read_text(target, TEXT_BOUND), "new");
}

TEST(files, read_whole_names_a_missing_file) {
  auto bytes = read_whole("/nonexistent/qm/file.bin", TEXT_BOUND);
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error(), "/nonexistent/qm/file.bin: not read (No such file or directory)");
}

TEST(files, read_whole_reads_large_files_exactly) {
  Folder folder;
  // 196625 bytes: three times 64 KiB and 17 more, so reading in pieces of that size ends with a
  // partial one. The bound passed below equals the size exactly and must still be enough.
  std::vector<std::uint8_t> data(3 * 65536 + 17);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 31 + 7);
  ASSERT_TRUE(write_replacing(folder.path / "big.bin", data));
  auto back = read_whole(folder.path / "big.bin", data.size());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, data);
}

// Gives the failure in brackets in place of the text, so that a comparison prints the reason and
// never reads a value from a failed result.
std::string text_of(const fs::path& path) {
  auto text = read_text(path, TEXT_BOUND);
  return text ? *text : "(" + text.error() + ")";
}

// What may stand where the program reads or writes a file, and what each
// reader and the writer make of it.
struct Shape {
  // Printed when a check fails, but also compared by the tests below to pick out the sparse file
  // and the folder, so a changed name here must be changed there too.
  std::string what;
  // Makes the shape at `at`; `outside` is a folder beside, not the program's.
  std::function<void(const fs::path& at, const fs::path& outside)> make;
  // The readers' failure, or nothing when they read it.
  std::function<std::optional<std::string>(const fs::path& at)> read_error;
};

// 8 GiB, or 8589934592 bytes. The shift is done in 64 bits because the result does not fit in 32.
const std::uint64_t HUGE_SIZE = std::uint64_t{8} << 30;

// Expected messages name the path that was asked for, also when it is a link whose target is at
// fault. An ASSERT inside a maker leaves just that lambda: the test is marked failed but its loop
// goes on.
std::vector<Shape> shapes() {
  return {
      {"a pipe", [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); },
       [](const fs::path& at) { return std::optional(at.string() + ": not a file"); }},
      {"a link to a file outside",
       [](const fs::path& at, const fs::path& outside) {
         ASSERT_TRUE(write_replacing(outside / "theirs.txt", std::string_view("theirs")));
         fs::create_symlink(outside / "theirs.txt", at);
       },
       [](const fs::path&) { return std::optional<std::string>(); }},
      {"a link to a pipe outside",
       [](const fs::path& at, const fs::path& outside) {
         // The link itself looks harmless; what it leads to is a pipe, so the kind of file has to
         // be judged after following the link.
         ASSERT_EQ(::mkfifo((outside / "pipe").c_str(), 0644), 0);
         fs::create_symlink(outside / "pipe", at);
       },
       [](const fs::path& at) { return std::optional(at.string() + ": not a file"); }},
      {"a huge sparse file",
       [](const fs::path& at, const fs::path&) {
         int fd = ::open(at.c_str(), O_WRONLY | O_CREAT, 0644);
         ASSERT_GE(fd, 0);
         // Sets the length without writing any data, so the file claims its full size while taking
         // up next to no disk space.
         ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(HUGE_SIZE)), 0);
         ::close(fd);
       },
       [](const fs::path& at) {
         return std::optional(fmt::format("{}: {} bytes, more than the {} it may hold", at.string(), HUGE_SIZE, TEXT_BOUND));
       }},
      {"a folder", [](const fs::path& at, const fs::path&) { fs::create_directories(at / "inner"); },
       [](const fs::path& at) { return std::optional(at.string() + ": not a file"); }},
  };
}

// A plain open of a pipe for reading waits until someone opens it for writing, and nobody does
// here, so a reader that opened it that way would hang this test instead of failing it.
TEST(files, each_reader_refuses_what_is_not_a_small_regular_file_without_blocking) {
  for (const Shape& shape : shapes()) {
    Folder folder;
    fs::create_directories(folder.path / "ours");
    fs::create_directories(folder.path / "outside");
    const fs::path at = folder.path / "ours" / "file.txt";
    shape.make(at, folder.path / "outside");
    const auto expected = shape.read_error(at);
    auto bytes = read_whole(at, TEXT_BOUND);
    auto text = read_text(at, TEXT_BOUND);
    // The start of a file is read whatever the file's size, but never through a link.
    auto start = read_start(at, 4);
    if (shape.what == "a huge sparse file") {
      ASSERT_TRUE(start) << start.error();
      // The unwritten part of a sparse file reads as zeros.
      EXPECT_EQ(*start, std::string(4, '\0'));
    } else {
      // This includes the link to an ordinary file, which read_whole and read_text do follow: the
      // start reader is the stricter one about links.
      EXPECT_FALSE(start) << shape.what;
    }
    if (expected) {
      ASSERT_FALSE(bytes) << shape.what;
      EXPECT_EQ(bytes.error(), *expected) << shape.what;
      ASSERT_FALSE(text) << shape.what;
      EXPECT_EQ(text.error(), *expected) << shape.what;
    } else {
      ASSERT_TRUE(bytes) << shape.what << ": " << bytes.error();
      EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "theirs") << shape.what;
      ASSERT_TRUE(text) << shape.what << ": " << text.error();
      EXPECT_EQ(*text, "theirs") << shape.what;
    }
  }
}

// The start of a file, whatever its size: fewer bytes when it is shorter.
TEST(files, the_start_of_a_file_is_as_much_of_it_as_is_asked) {
  Folder folder;
  ASSERT_TRUE(write_replacing(folder.path / "short", std::string_view("ab")));
  ASSERT_TRUE(write_replacing(folder.path / "long", std::string_view("abcdefgh")));
  // Asking for 4 bytes of a 2-byte file is no failure and gives the 2 there are.
  const auto whole = read_start(folder.path / "short", 4);
  const auto part = read_start(folder.path / "long", 4);
  ASSERT_TRUE(whole && part);
  EXPECT_EQ(*whole, "ab");
  EXPECT_EQ(*part, "abcd");
  EXPECT_FALSE(read_start(folder.path / "missing", 4));
}

// The target's name is what gets replaced, not whatever it leads to: a link becomes an ordinary
// file and its destination keeps its content. Of the shapes, the folder alone must make the write
// fail.
TEST(files, the_writer_replaces_whatever_stands_at_the_target_and_writes_nothing_outside) {
  for (Sync sync : {Sync::now, Sync::later}) {
    for (const Shape& shape : shapes()) {
      Folder folder;
      const fs::path ours = folder.path / "ours";
      const fs::path outside = folder.path / "outside";
      fs::create_directories(ours);
      fs::create_directories(outside);
      const fs::path at = ours / "file.txt";
      shape.make(at, outside);
      const Status written = write_replacing(at, std::string_view("ours"), sync);
      if (shape.what == "a folder") {
        // A folder is never written over: the write fails naming the path, and the folder stays.
        ASSERT_FALSE(written) << shape.what;
        // rfind with position 0 tests for a prefix, which leaves the system's reason after the
        // bracket unchecked.
        EXPECT_EQ(written.error().rfind(at.string() + ": not put in place (", 0), 0u) << written.error();
        EXPECT_TRUE(fs::is_directory(at / "inner")) << shape.what;
      } else {
        ASSERT_TRUE(written) << shape.what << ": " << written.error();
        // symlink_status does not follow links; a status call that did would report a regular file
        // even if the link were still in place.
        EXPECT_EQ(fs::symlink_status(at).type(), fs::file_type::regular) << shape.what;
        EXPECT_EQ(text_of(at), "ours") << shape.what;
      }
      // What lay outside is as it was.
      if (fs::exists(outside / "theirs.txt")) {
        // A writer that wrote through the link would have put "ours" here.
        EXPECT_EQ(text_of(outside / "theirs.txt"), "theirs") << shape.what;
      }
      if (fs::exists(fs::symlink_status(outside / "pipe"))) {
        // Checks the kind without opening the pipe, since opening could wait for another side that
        // never comes.
        EXPECT_TRUE(fs::is_fifo(outside / "pipe")) << shape.what;
      }
      // No temporary is left beside it.
      for (const auto& entry : fs::directory_iterator(ours)) EXPECT_EQ(entry.path(), at) << shape.what;
    }
  }
}

TEST(files, a_file_is_read_up_to_its_bound_and_refused_one_byte_past_it) {
  Folder folder;
  const fs::path at = folder.path / "sized.bin";
  ASSERT_TRUE(write_replacing(at, std::string_view("0123456789")));
  struct Case {
    std::uint64_t most;
    bool read;
  };
  // The file has 10 bytes, so a bound of 10 is enough and 9 is not. A bound of 0 is a real bound,
  // not a word for "no limit".
  for (const Case c : {Case{11, true}, Case{10, true}, Case{9, false}, Case{0, false}}) {
    auto bytes = read_whole(at, c.most);
    auto text = read_text(at, c.most);
    EXPECT_EQ(bytes.ok(), c.read) << c.most;
    EXPECT_EQ(text.ok(), c.read) << c.most;
    if (c.read) {
      EXPECT_EQ(*text, "0123456789");
    } else {
      EXPECT_EQ(bytes.error(), fmt::format("{}: 10 bytes, more than the {} it may hold", at.string(), c.most));
    }
  }
}

TEST(files, a_file_that_holds_more_than_its_stated_size_is_still_bounded) {
  // The system's own files state no size and hold lines all the same.
  auto small = read_text("/proc/self/status", 16);
  ASSERT_FALSE(small);
  EXPECT_EQ(small.error(), "/proc/self/status: grew past the 16 bytes it may hold");
  auto whole = read_text("/proc/self/status", TEXT_BOUND);
  ASSERT_TRUE(whole) << whole.error();
  EXPECT_NE(whole->find("Name:"), std::string::npos);
}

TEST(files, a_device_is_not_a_file) {
  // The device never ends and states no size, so it has to be refused by its kind; the message
  // shows that it was not read up to the bound first.
  auto zero = read_whole("/dev/zero", TEXT_BOUND);
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error(), "/dev/zero: not a file");
}

}  // namespace
}  // namespace engine::files
