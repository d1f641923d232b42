/*
 * Checks the packer that gathers dumped GPU programs into one file, and the checker that validates
 * such a file. Small compute shaders are compiled here and written to a scratch folder as the dump
 * would leave them, then packed. The result is read back in two ways: through the library's own
 * reader, and through the system's od tool, which shares no code with it. Failure cases compare
 * the whole error text and what is left on disk. Each test works in its own named folder and
 * removes it at the end.
 */
#include "engine/gpu/src/programs.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include <fmt/format.h>

#include "engine/gpu/tests/scratch.hpp"

namespace gpu::programs {
namespace {

namespace fs = std::filesystem;
namespace bp = gpu_backend::programs;

using gpu::testing::slurp;
fs::path fresh(const std::string& name) { return gpu::testing::fresh_folder(name); }

void write(const fs::path& path, std::string_view bytes) {
  // The stream is a temporary, so it is flushed and closed when this statement ends; the file is
  // complete before the packer looks at it. An existing file is overwritten.
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A compiled program's words, one per shape.
const std::vector<std::uint32_t>& words(int shape) {
  // Compiling is slow next to the tests, so each shape is compiled once and kept. A std::map does
  // not move its elements, so references handed out earlier stay valid when another shape is
  // added.
  static std::map<int, std::vector<std::uint32_t>> made;
  auto& w = made[shape];
  if (w.empty()) {
    // The shape goes into both the group size and the multiplier, so programs of different shapes
    // have different words: shape 0 has size 1 and factor 3, shape 1 has size 2 and factor 4.
    std::string text = fmt::format(
        "#version 450\nlayout(local_size_x = {}) in;\nlayout(set = 0, binding = 0) buffer B {{ uint v[]; }};\n"
        "void cs_a() {{ v[gl_GlobalInvocationID.x] = gl_GlobalInvocationID.x * {}u; }}\n",
        shape + 1, shape + 3);
    auto compiled = gpu_backend::shaders::compile(text, "shape", gpu_backend::shaders::Stage::compute, "cs_a");
    EXPECT_TRUE(compiled) << compiled.error();
    w = *compiled;
  }
  return w;
}

std::string spv(int shape) {
  const auto& w = words(shape);
  // The words are copied as they lie in memory, four bytes each, so the file has this machine's
  // byte order.
  return std::string(reinterpret_cast<const char*>(w.data()), w.size() * 4);
}

// A program as the dump leaves it, under a stem.
void program(const fs::path& folder, const std::string& stem, int shape = 0) {
  write(folder / (stem + ".info"), bp::Facts::of(words(shape)).write());
  write(folder / (stem + ".spv"), spv(shape));
}

std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  ::pclose(pipe);
  return out;
}

// The pack's head and index read back by the system's own dump tool.
struct Read {
  // The number of programs and the length of the dictionary in bytes.
  std::uint64_t n = 0, d = 0;
  std::vector<std::string> keys;  // as written in the file: 16 bytes, low first
};
// The offsets here state the file's layout: eight bytes of magic, two 32-bit numbers, the
// dictionary from byte 16, then one 40-byte index entry per program with the key in its first 16
// bytes. A change to the layout has to be made here as well.
Read read_back(const fs::path& pack) {
  Read r;
  std::istringstream head(run("od -A n -t u4 -j 8 -N 8 '" + pack.string() + "'"));
  head >> r.n >> r.d;
  for (std::uint64_t i = 0; i < r.n; ++i) {
    std::string bytes = run(fmt::format("od -A n -t x1 -v -j {} -N 16 '{}'", 16 + r.d + 40 * i, pack.string()));
    std::string joined;
    // od puts spaces between the bytes; only the hex digits are kept, giving 32 of them per key.
    for (char c : bytes) {
      if (std::isxdigit(static_cast<unsigned char>(c))) joined += c;
    }
    r.keys.push_back(joined);
  }
  return r;
}

// A folder without one program to pack is refused, naming what a program
// is; nothing is written, and a pack already at `out` stays.
TEST(Pack, AFolderWithoutCandidatesIsRefusedAndWritesNothing) {
  const std::string wanted = ": no GPU programs to pack: none of its files is a <key>.info with its <key>.spv, as a "
                             "run with QM_PROGRAMS=dump:<folder> leaves them";
  struct Case {
    std::function<void(const fs::path& in)> fill;
    std::string more;
  };
  const std::vector<Case> cases = {
      {[](const fs::path&) {}, ""},
      {[](const fs::path& in) { write(in / "notes.txt", "not a program"); }, ""},
      {[](const fs::path& in) {
         write(in / "abc.info", "name main\nwg 1 1 1\nmem \nsized \nmask 0\n");  // no words
         write(in / "abc.glsl", "text");
       },
       ""},
      {[](const fs::path& in) {
         program(in, "abc");
         write(in / "abc.clash", "another text");
       },
       " (1 left out for a key clash)"},
  };
  for (const Case& c : cases) {
    auto folder = fresh("empty");
    const fs::path in = folder / "in", out = folder / "out" / "programs.pack";
    fs::create_directories(in);
    // Both parent folders exist, so a missing pack afterwards comes from the refusal and not from
    // a path that could not be written.
    fs::create_directories(out.parent_path());
    c.fill(in);
    auto packed = pack(in, out);
    ASSERT_FALSE(packed) << c.more;
    EXPECT_EQ(packed.error(), in.string() + wanted + c.more);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(temporary_for(out)));
    // The same refusal again with a file already in place, which must come through unchanged.
    write(out, "the old pack");
    EXPECT_FALSE(pack(in, out));
    EXPECT_EQ(slurp(out), "the old pack");
    fs::remove_all(folder);
  }
}

TEST(Pack, StemsReadAsKeysInOrderAndClashesAreLeftOut) {
  auto folder = fresh("stems");
  const fs::path out = folder / "programs.pack";
  fs::create_directories(folder / "in");
  const fs::path in = folder / "in";
  // Four of these count: ABC, +abd, ab and 00AB. "-abc", "xyz" and the empty stem are no keys, and
  // cc is dropped for its clash file below. ab and 00AB read as the same key and both stay in.
  for (const char* stem : {"ABC", "+abd", "-abc", "xyz", "", "ab", "00AB", "cc"}) program(in, stem);
  write(in / "cc.clash", "another text");
  write(in / "dd.info", "name main\nwg 1 1 1\nmem \nsized \nmask 0\n");  // no words: passed over
  write(in / "ABC.glsl", "text");
  write(in / "t.glsl", "text");
  write(in / ".glsl", "too short a name? no: five bytes count");
  write(in / "x.metal", "not counted");

  auto packed = pack(in, out);
  ASSERT_TRUE(packed) << packed.error();
  // The three texts are the .glsl files, counted whether or not a program has the same stem; the
  // .metal file is not one of them.
  EXPECT_THAT(*packed, ::testing::StartsWith(out.string() + ": 4 programs of 3 texts listed, " +
                                             std::to_string(fs::file_size(out)) + " bytes ("));
  EXPECT_THAT(*packed, ::testing::HasSubstr("; left out for a key clash: 1\n"));

  // Read back independently: ab and 00AB both, ties by stem ("00AB" first).
  Read r = read_back(out);
  EXPECT_EQ(r.n, 4u);
  // Spells a key as read_back does, in the order its bytes have in the file.
  auto le = [](bp::Key k) {
    std::string s;
    for (auto b : bp::key_bytes(k)) s += fmt::format("{:02x}", b);
    return s;
  };
  EXPECT_THAT(r.keys, ::testing::ElementsAre(le(0xAB), le(0xAB), le(0xABC), le(0xABD)));
  auto file = bp::File::open(out);
  ASSERT_TRUE(file);
  ASSERT_EQ(file->entries().size(), 4u);
  // The key is found although its file was called "+abd": the pack holds the value and not the
  // spelling.
  auto taken = file->take(0xABD);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->words, words(0));
  EXPECT_EQ(taken->facts, bp::Facts::of(words(0)));
  fs::remove_all(folder);
}

TEST(Pack, ManyProgramsShareATrainedDictionaryAndReadBackOneByOne) {
  auto folder = fresh("many");
  const fs::path out = folder / "programs.pack";
  fs::create_directories(folder / "in");
  // Sixty different keys over six shapes, so each program's words occur ten times, which gives the
  // dictionary training enough samples to work on.
  for (int i = 0; i < 60; ++i) program(folder / "in", bp::hex(static_cast<bp::Key>(i) * 7919), i % 6);
  auto packed = pack(folder / "in", out);
  ASSERT_TRUE(packed) << packed.error();
  Read r = read_back(out);
  EXPECT_EQ(r.n, 60u);
  EXPECT_GT(r.d, 0u);
  auto file = bp::File::open(out);
  ASSERT_TRUE(file);
  // The first and last entries and two between them; each must unpack on its own, with only the
  // shared dictionary to help.
  for (int i : {0, 1, 30, 59}) {
    auto taken = file->take(static_cast<bp::Key>(i) * 7919);
    ASSERT_TRUE(taken) << i;
    EXPECT_EQ(taken->words, words(i % 6));
  }
  fs::remove_all(folder);
}

TEST(Pack, ProgramsThatAreNotSpirvFailTheCheckAndLeaveNoPack) {
  auto folder = fresh("invalid");
  const fs::path out = folder / "programs.pack";
  fs::create_directories(folder / "in");
  program(folder / "in", "abc");
  program(folder / "in", "abd");
  write(folder / "in" / "abd.spv", "hello, no words");
  program(folder / "in", "abe");
  std::string damaged = spv(0);
  // Two whole words are cut from the end. The header is still good and the length is still a
  // multiple of four, so this damage is found only by validating the program's contents.
  damaged.resize(damaged.size() - 8);
  write(folder / "in" / "abe.spv", damaged);
  write(out, "the old pack");
  auto packed = pack(folder / "in", out);
  ASSERT_FALSE(packed);
  EXPECT_EQ(packed.error(), out.string() + ": 2 of its 3 libraries not valid SPIR-V for Vulkan 1.3 (the first " +
                                bp::hex(0xABD) + ": not SPIR-V): dump and pack them again");
  // The check runs on the pack already written to its place, so when it fails the old pack is gone
  // too. A failed write, in the next test, leaves the old one.
  EXPECT_FALSE(fs::exists(out));
  fs::remove_all(folder);
}

TEST(Pack, AFailedWriteLeavesTheOldPack) {
  auto folder = fresh("old");
  const fs::path out = folder / "programs.pack";
  fs::create_directories(folder / "in");
  program(folder / "in", "abc");
  write(out, "the old pack");
  // A directory under the temporary name makes opening it for writing fail, whatever rights the
  // test runs with.
  fs::create_directories(temporary_for(out));  // nothing can be written there
  auto packed = pack(folder / "in", out);
  ASSERT_FALSE(packed);
  EXPECT_EQ(packed.error(), out.string() + ": Is a directory");
  EXPECT_EQ(slurp(out), "the old pack");
  // When the input folder itself is missing, the error names that folder and not the pack.
  EXPECT_EQ(pack(folder / "none", out).error(), (folder / "none").string() + ": No such file or directory");
  fs::remove_all(folder);
}

// A pipe in a dumped program's place is refused at once, never waited on
// for a writer that never comes (the alarm ends a packer that blocks).
TEST(Pack, APipeAmongTheDumpedFilesIsRefusedAtOnce) {
  for (const char* piped : {"abc.info", "abc.spv"}) {
    auto folder = fresh("pipe");
    const fs::path in = folder / "in", out = folder / "programs.pack";
    fs::create_directories(in);
    program(in, "abc");
    fs::remove(in / piped);
    // The pipe takes the name of the file just removed, so the folder still lists a complete pair.
    // Opening a pipe for reading normally waits for a writer, which would hang the packer.
    ASSERT_EQ(::mkfifo((in / piped).c_str(), 0600), 0);
    ::alarm(20);
    auto packed = pack(in, out);
    ::alarm(0);
    ASSERT_FALSE(packed) << piped;
    EXPECT_EQ(packed.error(), in.string() + ": not a regular file") << piped;
    EXPECT_FALSE(fs::exists(out));
    fs::remove_all(folder);
  }
}

TEST(Check, APackThatIsNotWholeSaysSo) {
  auto folder = fresh("whole");
  const fs::path out = folder / "programs.pack";
  fs::create_directories(folder / "in");
  program(folder / "in", "abc");
  program(folder / "in", "abd", 1);
  ASSERT_TRUE(pack(folder / "in", out));
  const std::string good = slurp(out);
  Read r = read_back(out);
  const std::string whole = ": not a whole programs file";

  struct Case {
    const char* what;
    std::string bytes;
    std::string error;  // after the path, or the whole text when it begins with no colon
  };
  // The index ends at 16 + d + 40 × n; stopping one byte before that cuts into the last entry.
  std::string short_index = good.substr(0, 16 + r.d + 40 * r.n - 1);
  std::string last_past = good;
  // The last entry's compressed length one more: its blob runs past the end.
  last_past[16 + r.d + 40 + 24] = static_cast<char>(last_past[16 + r.d + 40 + 24] + 1);
  std::string other_magic = good;
  other_magic[7] = '1';
  std::string garbled = good;
  // The blobs begin after two index entries of 40 bytes. The garbled copy keeps its head, index
  // and length, so only unpacking the first program can show the damage.
  const std::uint64_t first_blob = 16 + r.d + 80;
  for (int i = 0; i < 8; ++i) garbled[first_blob + i] = 'x';
  const std::vector<Case> cases = {
      {"one byte short", good.substr(0, good.size() - 1), whole},
      {"an index one byte short", short_index, whole},
      {"the last blob past the end", last_past, whole},
      {"another magic", other_magic, whole},
      {"fifteen bytes", good.substr(0, 15), whole},
  };
  for (const Case& c : cases) {
    write(out, c.bytes);
    auto checked = check(out);
    ASSERT_FALSE(checked) << c.what;
    EXPECT_EQ(checked.error(), out.string() + c.error) << c.what;
  }
  write(out, garbled);
  auto checked = check(out);
  ASSERT_FALSE(checked);
  // The file as a whole passes here, so the message begins with the key of the bad program and not
  // with the path.
  EXPECT_THAT(checked.error(), ::testing::StartsWith(bp::hex(0xABC) + ": "));
  EXPECT_EQ(check(folder / "none").error(), (folder / "none").string() + ": not read (No such file or directory)");
  // A pipe (or a device) is refused at once, never waited on.
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0644), 0);
  EXPECT_EQ(check(folder / "pipe").error(), (folder / "pipe").string() + ": not a file");
  std::ofstream(folder / "large").put('Q');
  // Sets the length to one byte over the limit without writing that much data; the size alone must
  // be enough to refuse the file.
  fs::resize_file(folder / "large", gpu_backend::programs::MOST_PACK + 1);
  EXPECT_EQ(check(folder / "large").error(), fmt::format("{}: {} bytes, more than the {} it may hold",
                                                         (folder / "large").string(), gpu_backend::programs::MOST_PACK + 1,
                                                         gpu_backend::programs::MOST_PACK));
  // The undamaged bytes pass under the same path, so the refusals above come from the changes made
  // to them.
  write(out, good);
  EXPECT_EQ(*check(out), out.string() + ": every one of its 2 libraries valid SPIR-V for Vulkan 1.3");
  fs::remove_all(folder);
}

TEST(Pack, TheWorkIsCutIntoRunsOnUpToSixThreads) {
  struct Case {
    std::size_t n;
    unsigned hardware;
    std::vector<std::size_t> chunks;
  };
  // The run length is n divided by the threads, rounded up, with the threads held to six. 13
  // programs on 4 threads give runs of 4 and a last one of 1. Rounding up can leave threads idle:
  // 6 on 5 makes three runs of 2.
  const std::vector<Case> cases = {
      {8, 8, {2, 2, 2, 2}},        // six threads wanted, two programs each
      {13, 4, {4, 4, 4, 1}},
      {12, 64, {2, 2, 2, 2, 2, 2}},
      {7, 0, {2, 2, 2, 1}},        // four when the machine cannot tell
      {6, 5, {2, 2, 2}},
      {5, 5, {1, 1, 1, 1, 1}},
      {1, 8, {1}},
      {0, 8, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(chunks(c.n, c.hardware), c.chunks) << c.n << " on " << c.hardware;
}

// The step is n / 3000 in whole numbers and at least 1. 5999 still gives step 1 and keeps all,
// while 6000 gives step 2 and 3000 samples. 8999 also has step 2 and so yields 4500, the count
// being highest just before the step grows.
TEST(Pack, SamplesAreEveryKthProgram) {
  EXPECT_EQ(sample_positions(0).size(), 0u);
  EXPECT_EQ(sample_positions(3).size(), 3u);
  EXPECT_EQ(sample_positions(5999).size(), 5999u);
  auto every_second = sample_positions(6000);
  EXPECT_EQ(every_second.size(), 3000u);
  EXPECT_EQ(every_second[1], 2u);
  EXPECT_EQ(sample_positions(9000).size(), 3000u);
  EXPECT_EQ(sample_positions(8999).size(), 4500u);
}

TEST(Pack, StemsAndTemporaryNames) {
  // A key is one optional plus sign and then hex digits in either case, with no 0x before them.
  // Its value must fit in 128 bits: 32 digits of f are the largest key, and a 1 followed by 32
  // zeros is one too many. Leading zeros do not count against it.
  const std::vector<std::pair<std::string, std::optional<bp::Key>>> stems = {
      {"ABC", 0xABC},
      {"+abc", 0xABC},
      {"0000abc", 0xABC},
      {"ffffffffffffffffffffffffffffffff", ~bp::Key{0}},
      {"100000000000000000000000000000000", std::nullopt},
      {"-abc", std::nullopt},
      {"++abc", std::nullopt},
      {"+", std::nullopt},
      {"", std::nullopt},
      {"xyz", std::nullopt},
      {"0x1", std::nullopt},
      {"ab c", std::nullopt},
  };
  for (const auto& [stem, key] : stems) EXPECT_EQ(read_stem(stem), key) << stem;
  EXPECT_EQ(temporary_for("a/programs.pack"), fs::path("a/programs.part"));
  EXPECT_EQ(temporary_for("a/programs"), fs::path("a/programs.part"));
  // Only the last extension is replaced.
  EXPECT_EQ(temporary_for("a/x.tar.gz"), fs::path("a/x.tar.part"));
  // Replacing the extension here would give the pack's own name, and writing the temporary file
  // would then destroy the old pack; a second .part keeps the two apart.
  EXPECT_EQ(temporary_for("a/x.part"), fs::path("a/x.part.part"));
}

}  // namespace
}  // namespace gpu::programs
