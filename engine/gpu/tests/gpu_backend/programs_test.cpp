/*
 * Checks the path of compiled shader programs into a file and back. A program's key is a 128-bit
 * hash over its text, stage and entry; Facts describe a compiled stage in five lines; a programs
 * file holds facts and SPIR-V under ordered keys; and the mode decides whether a run reads such a
 * file, dumps its programs to a folder or does neither. The round-trip tests start a child for
 * each mode, passed in the environment, and judge it by the counts it prints. The Child tests do
 * nothing unless they are started that way.
 */
#include "engine/gpu/src/gpu_backend/programs.hpp"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zstd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/core/src/log.hpp"
#include "engine/gpu/src/gpu_backend/inner.hpp"
#include "engine/gpu/src/programs.hpp"
#include "engine/gpu/tests/child.hpp"
#include "engine/gpu/tests/scratch.hpp"
#include "engine/gpu/tests/quad.hpp"
#include "engine/gpu/tests/support.hpp"

// Records are made with only the fields a case changes.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

extern char** environ;

namespace gpu_backend::programs {
namespace {

namespace fs = std::filesystem;

using gpu::testing::slurp;
fs::path fresh(const std::string& name) { return gpu::testing::fresh_folder(name); }

// The cast comes before the shift, since shifting a 64-bit value by 64 is undefined. `low` fills
// the lower half.
Key key_of(std::uint64_t high, std::uint64_t low) { return static_cast<Key>(high) << 64 | low; }

// ---- Keys ---------------------------------------------------------------------

TEST(Fnv, TheDigestsOfThePublishedFunction) {
  // The digest of the empty text is the starting value itself. The last case holds the same bytes
  // as the three characters fed in one by one below, which take 2, 3 and 4 bytes.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "6c62272e07bb014262b821756295c58d"},
      {"a", "d228cb696f1a8caf78912b704e4a8964"},
      {"foobar", "343e1662793c64bf6f0d3597ba446f18"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "774ccb600c02194bba5253a52a073ea6"},
  };
  for (const auto& [text, digest] : cases) {
    Fnv f = Fnv::basis();
    f.text(text);
    EXPECT_EQ(hex(f.key()), digest) << text;
  }
  // Characters go in as their UTF-8, formatted text as it is written.
  Fnv chars = Fnv::basis();
  for (char32_t c : {U'\u00E9', U'\u20AC', U'\U0001F600'}) chars.character(c);
  EXPECT_EQ(hex(chars.key()), "774ccb600c02194bba5253a52a073ea6");
  Fnv formatted = Fnv::basis();
  fmt::format_to(formatted.out(), "foo{}", "bar");
  EXPECT_EQ(hex(formatted.key()), "343e1662793c64bf6f0d3597ba446f18");
  // A module's hash is the plain digest of its text, with nothing added before or after.
  EXPECT_EQ(module_hash("foobar"), formatted.key());
}

TEST(Keys, WrittenLittleEndianAndAsThirtyTwoDigits) {
  const Key key = key_of(0x0102030405060708ull, 0x090A0B0C0D0E0F10ull);
  // Byte 0 is the lowest of the low half, bytes 7 and 8 are where the halves meet, and byte 15 is
  // the highest of the high half. The text form runs the other way, highest digit first.
  auto bytes = key_bytes(key);
  EXPECT_EQ(bytes[0], 0x10);
  EXPECT_EQ(bytes[7], 0x09);
  EXPECT_EQ(bytes[8], 0x08);
  EXPECT_EQ(bytes[15], 0x01);
  EXPECT_EQ(key_from(bytes), key);
  EXPECT_EQ(hex(key), "0102030405060708090a0b0c0d0e0f10");
  // Leading zeros are written, so every key has the same 32 digits; the dump uses them as file
  // names.
  EXPECT_EQ(hex(0xABC), "00000000000000000000000000000abc");
}

TEST(Keys, EveryInputOfTheCompileMovesTheKeyButConstantsDoNot) {
  const Key module = module_hash("#version 450\n");
  // program_key() takes no constants, so pipelines that differ only in those share one program.
  const Key base = program_key(module, shaders::Stage::fragment, "fs_a");
  EXPECT_EQ(program_key(module, shaders::Stage::fragment, "fs_a"), base);
  EXPECT_NE(program_key(module, shaders::Stage::vertex, "fs_a"), base);
  EXPECT_NE(program_key(module, shaders::Stage::fragment, "fs_b"), base);
  // One more newline is enough, though both texts compile alike: the hash is over the text, not
  // over what comes out of it.
  EXPECT_NE(program_key(module_hash("#version 450\n\n"), shaders::Stage::fragment, "fs_a"), base);
  // The entry's name ends with a zero byte: "a" + "b..." never meets "ab" + "...".
  EXPECT_NE(program_key(module, shaders::Stage::fragment, "fs_"), program_key(module, shaders::Stage::fragment, "fs"));

}

// ---- Facts --------------------------------------------------------------------

TEST(Facts, ReadAsTheFiveLinesSay) {
  Facts example{"main", {64, 1, 1}, {256}, {{0, 2}}, 5};
  EXPECT_EQ(example.write(), "name main\nwg 64 1 1\nmem 256\nsized 0:2\nmask 5\n");
  // An empty list still writes its line, with the space after the word.
  Facts plain{"f", {1, 1, 1}, {}, {}, 0};
  EXPECT_EQ(plain.write(), "name f\nwg 1 1 1\nmem \nsized \nmask 0\n");
  EXPECT_EQ(Facts::read(plain.write()), plain);
  EXPECT_EQ(Facts::read(example.write()), example);

  // read() forgives carriage returns, a missing last newline, tabs and runs of spaces, non-ASCII
  // spaces around the name, a missing space after "name", one plus sign and further lines. It
  // refuses a wrong count of sizes, a pair not written as a:b, an empty name, a line missing or
  // out of order, and numbers that are negative, doubly signed or one past what 32 or 64 bits
  // hold.
  const std::vector<std::pair<std::string, std::optional<Facts>>> cases = {
      {"name f\nwg 1 1 1\nmem \nsized \nmask 0\n", plain},
      {"name f\r\nwg 1 1 1\r\nmem\r\nsized\r\nmask 0", plain},
      {"namef\nwg\t1  1 +1\nmem\nsized\nmask +0\nmore lines are not read", plain},
      {"name \xC2\xA0" "f\xE3\x80\x80\nwg 1 1 1\nmem \nsized \nmask 0\n", plain},
      {"name f\nwg 1 1\nmem \nsized \nmask 0\n", std::nullopt},
      {"name f\nwg 1 1 1 1\nmem \nsized \nmask 0\n", std::nullopt},
      {"name f\nwg 1 1 1\nmem \nsized 0-2\nmask 0\n", std::nullopt},
      {"name f\nwg 1 1 1\nmem \nsized 0:2:3\nmask 0\n", std::nullopt},
      {"name \nwg 1 1 1\nmem \nsized \nmask 0\n", std::nullopt},
      {"name f\nwg 1 1 1\nmem \nsized \n", std::nullopt},
      {"name f\nwg 1 1 1\nsized \nmem \nmask 0\n", std::nullopt},
      {"name f\nwg 1 1 4294967296\nmem \nsized \nmask 0\n", std::nullopt},
      {"name f\nwg 1 1 -1\nmem \nsized \nmask 0\n", std::nullopt},
      {"name f\nwg 1 1 1\nmem \nsized \nmask 18446744073709551616\n", std::nullopt},
      {"name f\nwg 1 1 1\nmem \nsized \nmask ++1\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, facts] : cases) EXPECT_EQ(Facts::read(text), facts) << text;
  // The largest numbers that still fit, 2^32 - 1 and 2^64 - 1, each one below a number refused
  // above.
  auto most = Facts::read("name f\nwg 4294967295 1 1\nmem 7 8\nsized 1:2 3:4\nmask 18446744073709551615\n");
  ASSERT_TRUE(most);
  EXPECT_EQ(most->wg[0], 4294967295u);
  EXPECT_EQ(most->mem, (std::vector<std::uint32_t>{7, 8}));
  EXPECT_EQ(most->mask, 18446744073709551615ull);
}

TEST(Facts, ReadFromACompiledStage) {
  const char* text = R"(#version 450
layout(local_size_x = 8, local_size_y = 4) in;
shared float row[16];
shared uint count;
layout(set = 1, binding = 3) buffer Many { uint head; uint values[]; };
layout(set = 0, binding = 0) uniform Fixed { uint scale; };
void cs_sum() {
  row[gl_LocalInvocationIndex % 16] = float(scale);
  atomicAdd(count, 1u);
  barrier();
  values[gl_GlobalInvocationID.x] = uint(row[0]) + count + head;
}
)";
  auto words = shaders::compile(text, "sum", shaders::Stage::compute, "cs_sum");
  ASSERT_TRUE(words) << words.error();
  Facts facts = Facts::of(*words);
  // The compiled stage calls its entry "main", whatever name the text gave it.
  EXPECT_EQ(facts.name, "main");
  // The text gives no local_size_z, and GLSL takes 1 for it.
  EXPECT_EQ(facts.wg, (std::array<std::uint32_t, 3>{8, 4, 1}));
  // `row` is 16 floats of 4 bytes, 64 in all, and `count` is one uint of 4. The order of the
  // shared variables is not promised, so it is not checked.
  EXPECT_THAT(facts.mem, ::testing::UnorderedElementsAre(64u, 4u));
  // Set and binding of Many, whose last member has no fixed length. The uniform block has a fixed
  // size and is not listed.
  EXPECT_EQ(facts.sized, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 3}}));
  EXPECT_EQ(facts.mask, 0u);
  EXPECT_EQ(Facts::read(facts.write()), facts);
}

TEST(Validation, OnlyValidSpirvForVulkanPasses) {
  auto words = shaders::compile("#version 450\nvoid cs_a() {}\n", "a", shaders::Stage::compute, "cs_a");
  ASSERT_TRUE(words);
  EXPECT_EQ(invalid(*words), std::nullopt);
  // Five words are as long as a SPIR-V header, but the first is not its magic number.
  EXPECT_EQ(invalid(std::vector<std::uint32_t>{1, 2, 3, 4, 5}), "not SPIR-V");
  EXPECT_EQ(invalid(std::vector<std::uint32_t>{}), "not SPIR-V");
  auto cut = *words;
  // The header stays whole and only the end is lost, so this gets past the first check and must
  // fail with a message of the validator's own.
  cut.resize(cut.size() - 3);
  auto message = invalid(cut);
  ASSERT_TRUE(message);
  EXPECT_NE(*message, "not SPIR-V");
}

// ---- The programs file ----------------------------------------------------------

struct Made {
  Key key;
  std::string facts;
  std::vector<std::uint8_t> library;
  // Damage for the reader's tests.
  std::optional<std::uint32_t> whole;
  // Like `whole`, a length to write into the index in place of the true one; left empty, the true
  // one is written.
  std::optional<std::uint32_t> facts_length;
  bool cut_blob = false;
};

// A programs file laid out by hand (no dictionary).
void write_pack(const fs::path& path, const std::vector<Made>& programs) {
  // A blob is the facts' text with the library's bytes straight after it, compressed as one.
  // Nothing in it marks where the facts end; only the length in the index tells.
  std::vector<std::vector<std::uint8_t>> blobs;
  for (const Made& m : programs) {
    std::vector<std::uint8_t> all(m.facts.begin(), m.facts.end());
    all.insert(all.end(), m.library.begin(), m.library.end());
    std::vector<std::uint8_t> blob(ZSTD_compressBound(all.size()));
    // The argument is evaluated first: the compressor fills the buffer at its largest possible
    // size, and resize() then trims it to the length written.
    blob.resize(ZSTD_compress(blob.data(), blob.size(), all.data(), all.size(), 3));
    if (m.cut_blob) blob.resize(blob.size() / 2);
    blobs.push_back(blob);
  }
  std::string out = "QMPROGS2";
  // Writes the lowest byte first on every machine: put(5, 4) gives 05 00 00 00.
  auto put = [&](std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i));
  };
  put(programs.size(), 4);
  put(0, 4);
  // The head is 8 bytes of magic and two 4-byte numbers, 16 in all. An index entry is a 16-byte
  // key, an 8-byte offset and four 4-byte numbers, 40 in all. With two programs the first blob
  // starts at 16 + 80 = 96.
  std::uint64_t offset = 16 + 40 * programs.size();
  // The entries keep the order they are given in. A caller whose file is meant to open must pass
  // ascending keys.
  for (std::size_t i = 0; i < programs.size(); ++i) {
    const Made& m = programs[i];
    auto key = key_bytes(m.key);
    out.append(key.begin(), key.end());
    put(offset, 8);
    put(blobs[i].size(), 4);
    // Damage of this kind is only in the index; the blob still holds the true facts and library.
    put(m.facts_length.value_or(m.facts.size()), 4);
    put(m.whole.value_or(m.facts.size() + m.library.size()), 4);
    put(0, 4);
    offset += blobs[i].size();
  }
  // The blobs follow back to back in index order, which is what the running offset above counted
  // on.
  for (const auto& b : blobs) out.append(b.begin(), b.end());
  std::ofstream(path, std::ios::binary) << out;
}

// The words are copied in the machine's own byte order. On a little-endian one 0x07230203 becomes
// 3, 2, 35, 7, the library that the hand-made records carry.
std::vector<std::uint8_t> bytes_of(const std::vector<std::uint32_t>& words) {
  std::vector<std::uint8_t> out(words.size() * 4);
  std::memcpy(out.data(), words.data(), out.size());
  return out;
}

TEST(File, OpensAnOrderedIndexAndFindsKeysByBisection) {
  auto folder = fresh("file");
  const std::string facts = "name main\nwg 1 1 1\nmem \nsized \nmask 0\n";
  std::vector<Made> programs;
  // Key 5 is there twice: equal neighbours are accepted, and only a key lower than the one before
  // it is refused.
  for (std::uint64_t k : {1, 5, 5, 9, 12}) programs.push_back({key_of(k, 7), facts, {3, 2, 35, 7}});
  write_pack(folder / "p", programs);
  auto file = File::open(folder / "p");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->entries().size(), 5u);
  for (std::uint64_t k : {1, 5, 9, 12}) EXPECT_TRUE(file->find(key_of(k, 7))) << k;
  // One key below the first, two above the last, and two that differ from a held key by one in the
  // low half, so a search that compared only the high half would wrongly find them.
  for (Key k : {key_of(0, 0), key_of(1, 6), key_of(1, 8), key_of(13, 0), key_of(~0ull, ~0ull)})
    EXPECT_FALSE(file->find(k));
  auto taken = file->take(key_of(9, 7));
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->facts.name, "main");
  EXPECT_EQ(taken->words, (std::vector<std::uint32_t>{0x07230203}));

  // A key below the one before it refuses the file.
  std::swap(programs[0], programs[4]);
  write_pack(folder / "q", programs);
  EXPECT_FALSE(File::open(folder / "q"));
  // So does no file, a folder, a short head, another magic, an index past the end.
  EXPECT_FALSE(File::open(folder / "none"));
  EXPECT_FALSE(File::open(folder));
  // The literal is streamed as a C string and ends at its first zero byte, so 9 bytes are written,
  // fewer than the 16 of a head.
  std::ofstream(folder / "short", std::ios::binary) << "QMPROGS2\1\0\0";
  EXPECT_FALSE(File::open(folder / "short"));
  // The length of 16 is given because a string made from the literal alone would end at the first
  // zero.
  std::ofstream(folder / "other", std::ios::binary) << std::string("QMPROGS1\0\0\0\0\0\0\0\0", 16);
  EXPECT_FALSE(File::open(folder / "other"));
  // A count of 4294967295 entries at 40 bytes each, in a file that is only 16 bytes long.
  std::ofstream(folder / "huge", std::ios::binary) << std::string("QMPROGS2\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 16);
  EXPECT_FALSE(File::open(folder / "huge"));
  std::ofstream(folder / "empty", std::ios::binary) << std::string("QMPROGS2\0\0\0\0\0\0\0\0", 16);
  auto empty = File::open(folder / "empty");
  // A count of zero is a proper file, which opens and finds nothing.
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->find(0));
  fs::remove_all(folder);
}

TEST(File, ARecordThatDoesNotReadBackWholeIsNotHeld) {
  auto folder = fresh("records");
  const std::string facts = "name main\nwg 1 1 1\nmem \nsized \nmask 0\n";
  const std::vector<std::uint8_t> words = {3, 2, 35, 7};
  // The keys ascend from 1 to 7, so the index itself is in order and each record's damage is
  // judged alone.
  std::vector<Made> programs = {
      {1, facts, words, 7},                            // a whole length other than the unpacked
      {2, facts, words, std::nullopt, 500},            // facts longer than the whole
      {3, "name \xFF\nwg 1 1 1\nmem \nsized \nmask 0\n", words},  // facts not UTF-8
      {4, "name main\nwg 1 1\nmem \nsized \nmask 0\n", words},    // facts that do not read
      {5, facts, words, std::nullopt, std::nullopt, true},       // a cut blob
      {6, facts, words, MOST_UNPACKED + 1},            // more than any unpacking reserves
      {7, facts, {3, 2, 35}},                          // words that are not whole: kept out
  };
  write_pack(folder / "p", programs);
  auto file = File::open(folder / "p");
  ASSERT_TRUE(file);
  // The file opens in spite of these records; each is found wanting only when it is taken.
  for (Key k : {1, 2, 3, 4, 5, 6}) EXPECT_FALSE(file->take(k)) << static_cast<int>(k);
  // Three bytes do not fill a 32-bit word. The record still reads, but with no words, and it is
  // invalid() that then turns it away.
  auto partial = file->take(7);
  ASSERT_TRUE(partial);
  EXPECT_TRUE(partial->words.empty());
  EXPECT_EQ(invalid(partial->words), "not SPIR-V");
  fs::remove_all(folder);
}

TEST(File, ABlobIsUnpackedOnlyToASizeItCanHold) {
  std::string all(1000, 'q');
  std::vector<std::uint8_t> framed(ZSTD_compressBound(all.size()));
  // ZSTD_compress() notes the unpacked size in the frame's head, and the first three cases are
  // held against that size.
  framed.resize(ZSTD_compress(framed.data(), framed.size(), all.data(), all.size(), 3));
  // A frame head that gives no size: magic, descriptor, window.
  const std::vector<std::uint8_t> unsized = {0x28, 0xB5, 0x2F, 0xFD, 0x00, 0x00};
  const std::vector<std::uint8_t> none;
  struct Case {
    const char* what;
    const std::vector<std::uint8_t>* packed;
    std::uint64_t whole;
    bool may;
  };
  // A size given by the frame must be met exactly. Without one, each packed byte may stand for at
  // most 32768 unpacked: 6 bytes allow 196608 and no more. A small damaged blob therefore cannot
  // ask for a huge buffer.
  const Case cases[] = {
      {"the size the frame gives", &framed, 1000, true},
      {"one below it", &framed, 999, false},
      {"one above it", &framed, 1001, false},
      {"no size given: all its 6 bytes can hold", &unsized, 6 * 32768, true},
      {"no size given: one more", &unsized, 6 * 32768 + 1, false},
      {"nothing packed, nothing whole", &none, 0, true},
      {"nothing packed, a byte whole", &none, 1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(may_unpack_to(*c.packed, c.whole), c.may) << c.what;
}

// ---- The mode -------------------------------------------------------------------

TEST(Mode, ReadFromTheVariableAndTheApplicationsFile) {
  auto folder = fresh("mode");
  const std::string facts = "name main\nwg 1 1 1\nmem \nsized \nmask 0\n";
  std::vector<Made> many;
  // Keys 0 to 1233 in ascending order, as the file needs them; the number of records returns in
  // the logged line.
  for (int i = 0; i < 1234; ++i) many.push_back({static_cast<Key>(i), facts, {3, 2, 35, 7}});
  const fs::path named = folder / "programs.pack";
  write_pack(named, many);
  const fs::path missing = folder / "missing.pack";
  const std::string carried = "[programs] " + named.string() + ": 1234 programs' first stage carried";
  // A pipe with no writer: opening it to read would wait for ever.
  const fs::path pipe = folder / "pipe.pack";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  const std::string pipe_refused = "[programs] " + pipe.string() + ": not a programs file, every program made as before";

  struct Case {
    std::optional<std::string> value;
    std::optional<fs::path> named;
    std::size_t index;  // Off, Read, Dump
    std::vector<std::string> lines;
  };
  // Only the exact word "off" switches the programs off; "OFF" and "off " count as no value, and
  // the application's file is read. If that file is missing, nothing is said. A path asked for
  // with "read:" is reported when it cannot be used, and the application's file does not step in
  // for it. Something at the application's path that is not a programs file is reported too.
  const std::vector<Case> cases = {
      {"off", named, 0, {}},
      {"OFF", named, 1, {carried}},
      {"off ", named, 1, {carried}},
      {std::nullopt, named, 1, {carried}},
      {std::nullopt, missing, 0, {}},
      {std::nullopt, std::nullopt, 0, {}},
      {"", std::nullopt, 0, {}},
      {"\xFF" "off", std::nullopt, 0, {}},
      {"read:" + named.string(), std::nullopt, 1, {carried}},
      {"read:" + missing.string(),
       named,
       0,
       {"[programs] " + missing.string() + ": not a programs file, every program made as before"}},
      {std::nullopt, folder, 0, {"[programs] " + folder.string() + ": not a programs file, every program made as before"}},
      {"read:" + pipe.string(), named, 0, {pipe_refused}},
      {std::nullopt, pipe, 0, {pipe_refused}},
  };
  for (const Case& c : cases) {
    // A capture for each row keeps its lines apart from those of the other rows.
    engine::log::Capture capture;
    Mode m = mode_for(c.value, c.named);
    EXPECT_EQ(m.index(), c.index) << c.value.value_or("(unset)");
    EXPECT_EQ(capture.lines(), c.lines) << c.value.value_or("(unset)");
  }

  // The dump makes its folder and parents, and holds the application's file
  // when there is one, without a word.
  engine::log::Capture capture;
  Mode dump = mode_for("dump:" + (folder / "a" / "b").string(), named);
  ASSERT_TRUE(std::holds_alternative<Dump>(dump));
  EXPECT_TRUE(fs::is_directory(folder / "a" / "b"));
  ASSERT_TRUE(file_of(dump));
  EXPECT_EQ(file_of(dump)->entries().size(), 1234u);
  // A dump with a missing application's file simply holds none, and the next check shows that this
  // is not logged either.
  EXPECT_FALSE(file_of(mode_for("dump:" + (folder / "c").string(), missing)));
  EXPECT_TRUE(capture.lines().empty());
  fs::remove_all(folder);
}

TEST(Mode, TheRefusalSwitchAndTheNamedFileAreSetOnce) {
  EXPECT_TRUE(refused_for("refuse"));
  // Only the exact word counts here too: other case, a trailing space or an empty value refuse
  // nothing.
  for (const char* other : {"", "Refuse", "refuse ", "yes"}) EXPECT_FALSE(refused_for(std::string(other)));
  EXPECT_FALSE(refused_for(std::nullopt));
  Named named;
  EXPECT_FALSE(named.get());
  EXPECT_TRUE(named.set("/first"));
  // The first path stays. A later set() gives false and changes nothing, so the file named cannot
  // change during a run.
  EXPECT_FALSE(named.set("/second"));
  EXPECT_EQ(named.get(), fs::path("/first"));
}

// ---- The dump -------------------------------------------------------------------

TEST(Dump, ATextHashIsSipHashOneThreeWithZeroKeys) {
  // Values of the reference function over the bytes and one 0xFF.
  EXPECT_EQ(text_hash(""), 0x30406ea523c53defull);
  EXPECT_EQ(text_hash("abc"), 0xef09e0f4895a251dull);
  EXPECT_EQ(text_hash("#version 450\n"), 0xbe9803046b56a4e7ull);
}

TEST(Dump, EachKeyIsWrittenOnceAndASecondTextClashes) {
  auto folder = fresh("dump");
  Dump mode;
  mode.folder = folder;
  const Facts facts{"main", {1, 1, 1}, {}, {}, 0};
  const std::vector<std::uint32_t> words = {0x07230203, 0x10600};
  const Key key = 0xABC;
  const std::string name = hex(key);
  engine::log::Capture capture;
  dump_into(mode, key, "one", facts, words);
  EXPECT_EQ(slurp(folder / (name + ".glsl")), "one");
  EXPECT_EQ(slurp(folder / (name + ".info")), facts.write());
  // The length of 8 is given because the text contains zero bytes. Each word is stored lowest byte
  // first.
  EXPECT_EQ(slurp(folder / (name + ".spv")), std::string("\x03\x02\x23\x07\x00\x06\x01\x00", 8));
  // The same text again writes nothing.
  fs::remove(folder / (name + ".glsl"));
  dump_into(mode, key, "one", facts, words);
  // The file was removed before the second call, so its absence shows that the call wrote nothing.
  // What has been dumped is remembered, not looked up in this file.
  EXPECT_FALSE(fs::exists(folder / (name + ".glsl")));
  EXPECT_TRUE(capture.lines().empty());
  dump_into(mode, key, "two", facts, words);
  EXPECT_EQ(slurp(folder / (name + ".clash")), "two");
  EXPECT_EQ(capture.lines(), std::vector<std::string>{"[programs] KEY CLASH " + name + ": two texts under one key"});
  // A text that has clashed before is not reported again. A third text is, and it replaces the
  // second in the .clash file, which holds only the latest.
  dump_into(mode, key, "two", facts, words);
  EXPECT_EQ(capture.lines().size(), 1u);
  dump_into(mode, key, "three", facts, words);
  EXPECT_EQ(capture.lines().size(), 2u);
  EXPECT_EQ(slurp(folder / (name + ".clash")), "three");
  fs::remove_all(folder);
}

// ---- Round trip: dump, pack, read, refuse -----------------------------------------

using gpu::testing::Ran;
using gpu::testing::counts_line;
using gpu::testing::in_child;
using gpu::testing::run_child;

// Two render pipelines differing only in a constant and one compute
// pipeline of the quad's text: five stages, three programs. The compute runs
// and its values are checked, so a carried program is seen to work.
void make_the_pipelines() {
  using namespace gpu_backend;
  auto& g = gpu::testing::shared_gpu();
  // Taken once the device is open, so only messages caused by the work below are compared.
  const std::uint64_t messages = validation_messages();
  gpu::testing::Quad q = gpu::testing::make_quad(g.device, g.queue);
  // The constant is not part of a program's key, so these two pipelines share one vertex and one
  // fragment program and differ only in what is made of them.
  RenderPipeline red = gpu::testing::quad_pipeline(g.device, q, 0);
  RenderPipeline green = gpu::testing::quad_pipeline(g.device, q, 1);
  EXPECT_TRUE(red.inner->pipeline && green.inner->pipeline);
  EXPECT_FALSE(red.inner->stand_in);
  constexpr std::uint32_t N = 40;
  // STORAGE lets the shader write the 40 values of 4 bytes, and COPY_SRC lets them be read back
  // afterwards.
  Buffer values = g.device.create_buffer({"values", N * 4, BufferUsage::STORAGE | BufferUsage::COPY_SRC});
  BindGroup group =
      g.device.create_bind_group({"values", q.layout, {{0, BufferBinding{q.tint}}, {1, BufferBinding{values}}}});
  ComputePipeline squares = g.device.create_compute_pipeline(
      {"squares", q.pipeline_layout, q.module, "cs_squares", {{"WORKGROUP_SIZE", 8.0}, {"NAMES", 1.0}}});
  CommandEncoder e = g.device.create_command_encoder("squares");
  {
    // The pass is not ended by hand: leaving the block does it, and that must come before
    // e.finish().
    ComputePass pass = e.begin_compute_pass({"squares", std::nullopt});
    pass.set_pipeline(squares);
    pass.set_bind_group(0, group);
    // 40 values in groups of 8 make 5 groups. N has to stay a multiple of the WORKGROUP_SIZE given
    // above, or the division would drop the last values.
    pass.dispatch_workgroups(N / 8);
  }
  g.queue.submit({e.finish()});
  auto back = gpu::testing::read_buffer(g, values, N * 4);
  ASSERT_EQ(back.size(), N * 4);
  for (std::uint32_t i = 0; i < N; ++i) {
    std::uint32_t v;
    std::memcpy(&v, &back[i * 4], 4);
    ASSERT_EQ(v, i * i + 8) << i;
  }
  // The work must be done before the count of messages is read, or late ones would be missed.
  g.device.poll(Maintain::wait);
  EXPECT_EQ(validation_messages(), messages);
  // The round-trip tests pick this line out of the child's output and compare it word for word, so
  // its text and theirs change together.
  fmt::print("counts: from_file {} not_held {} not_loaded {} old_way {}\n", PROGRAM_COUNTS.from_file.load(),
             PROGRAM_COUNTS.not_held.load(), PROGRAM_COUNTS.not_loaded.load(), OLD_WAY);
  std::fflush(stdout);
}

TEST(Child, MakeThePipelines) {
  // In an ordinary run no parent has chosen a mode, so there would be nothing to check.
  if (!in_child()) GTEST_SKIP() << "run by the round trip";
  make_the_pipelines();
}

TEST(Child, MakeThemDry) {
  if (!in_child()) GTEST_SKIP() << "run by the round trip";
  using namespace gpu_backend;
  auto& g = gpu::testing::shared_gpu();
  gpu::testing::Quad q = gpu::testing::make_quad(g.device, g.queue);
  DRY = true;
  RenderPipeline red = gpu::testing::quad_pipeline(g.device, q, 0);
  ComputePipeline squares = g.device.create_compute_pipeline(
      {"squares", q.pipeline_layout, q.module, "cs_squares", {{"WORKGROUP_SIZE", 8.0}}});
  DRY = false;
  EXPECT_TRUE(red.inner->stand_in);
  EXPECT_TRUE(squares.inner->stand_in);
  EXPECT_EQ(red.inner->pipeline, g.device.shared->stand_in.render);
  EXPECT_EQ(squares.inner->pipeline, g.device.shared->stand_in.compute);
  fmt::print("counts: from_file {} not_held {} not_loaded {} old_way {}\n", PROGRAM_COUNTS.from_file.load(),
             PROGRAM_COUNTS.not_held.load(), PROGRAM_COUNTS.not_loaded.load(), OLD_WAY);
  std::fflush(stdout);
}

std::size_t count_with(const fs::path& folder, const std::string& extension) {
  std::size_t n = 0;
  // The comparison adds 1 or 0. `extension` needs its dot, as in ".spv".
  for (const auto& e : fs::directory_iterator(folder)) n += e.path().extension() == extension;
  return n;
}

TEST(RoundTrip, DumpedPackedThenCarriedThenRefused) {
  // A child that ran this test would start children in its turn.
  if (in_child()) GTEST_SKIP();
  auto folder = fresh("round");
  // Neither exists yet: the first child's dump mode makes the folder, and pack() makes the file
  // from it.
  const fs::path dumped = folder / "dumped", pack = folder / "programs.pack";

  Ran dump = run_child("MakeThePipelines", {"QM_PROGRAMS=dump:" + dumped.string()}, folder);
  ASSERT_EQ(dump.status, 0) << dump.out << dump.err;
  // All zero, because the counts tell of programs looked for in a file, and in this run there is
  // none.
  EXPECT_EQ(counts_line(dump.out), "counts: from_file 0 not_held 0 not_loaded 0 old_way 0");
  // Three, not five: the two render pipelines ask for the same vertex and fragment programs, and
  // each key is dumped once.
  EXPECT_EQ(count_with(dumped, ".glsl"), 3u);
  EXPECT_EQ(count_with(dumped, ".info"), 3u);
  EXPECT_EQ(count_with(dumped, ".spv"), 3u);
  EXPECT_EQ(count_with(dumped, ".clash"), 0u);
  // The independent validator accepts every dumped program.
  for (const auto& e : fs::directory_iterator(dumped)) {
    if (e.path().extension() != ".spv") continue;
    // The command runs through the shell, and a spirv-val that is not found gives a nonzero status
    // as well, so the tool must be installed where this test runs.
    std::string command = "spirv-val --target-env vulkan1.3 '" + e.path().string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }

  auto packed = gpu::programs::pack(dumped, pack);
  ASSERT_TRUE(packed) << packed.error();

  Ran read = run_child("MakeThePipelines", {"QM_PROGRAMS=read:" + pack.string()}, folder);
  ASSERT_EQ(read.status, 0) << read.out << read.err;
  EXPECT_THAT(read.err, ::testing::HasSubstr("[programs] " + pack.string() + ": 3 programs' first stage carried\n"));
  // This counts stages and not programs: two vertex, two fragment and one compute, all served by
  // the three programs in the file.
  EXPECT_EQ(counts_line(read.out), "counts: from_file 5 not_held 0 not_loaded 0 old_way 0");

  Ran refused = run_child("MakeThePipelines",
                          {"QM_PROGRAMS=read:" + pack.string(), "QM_PROGRAMS_SECOND=refuse"}, folder);
  // The child succeeds all the same: the refused stages are made from their text, and the values
  // its compute pipeline writes are still checked there.
  ASSERT_EQ(refused.status, 0) << refused.out << refused.err;
  const std::string fallback =
      "[programs] this machine makes no pipeline of the carried programs (Linkage { stages: [Vertex, Fragment], "
      "text: \"refused for the check (QM_PROGRAMS_SECOND=refuse)\" }): made from their text as before\n";
  EXPECT_THAT(refused.err, ::testing::HasSubstr(fallback));
  // The first and the last find agree only if the text occurs once; the check before has made sure
  // that it occurs at all.
  EXPECT_EQ(refused.err.find(fallback), refused.err.rfind(fallback)) << "printed once";
  // Each of the five stages counts twice, once as not loaded and once as made the old way.
  EXPECT_EQ(counts_line(refused.out), "counts: from_file 0 not_held 0 not_loaded 5 old_way 5");

  // Refusal with no programs file in force changes nothing.
  Ran none = run_child("MakeThePipelines", {"QM_PROGRAMS=off", "QM_PROGRAMS_SECOND=refuse"}, folder);
  ASSERT_EQ(none.status, 0) << none.out << none.err;
  EXPECT_EQ(counts_line(none.out), "counts: from_file 0 not_held 0 not_loaded 0 old_way 0");
  EXPECT_EQ(none.err.find("[programs]"), std::string::npos);
  fs::remove_all(folder);
}

TEST(RoundTrip, ARecordTheFileDoesNotHoldOrTheDriverWouldNotTakeIsCompiled) {
  if (in_child()) GTEST_SKIP();
  auto folder = fresh("damaged");
  // The quad's three programs, under their keys; the vertex stage's words are
  // damaged, the fragment stage's record is missing, the compute's is whole.
  const Key module = module_hash(gpu::testing::QUAD);
  // Compiles the same text and entries that the child will ask for, so the keys and words laid
  // down here are the ones it looks up.
  auto words_of = [&](shaders::Stage stage, const char* entry) {
    auto words = shaders::compile(gpu::testing::QUAD, "quad", stage, entry);
    EXPECT_TRUE(words);
    return *words;
  };
  auto vertex = words_of(shaders::Stage::vertex, "vs_quad");
  // Two words off the end spoil the program but leave enough for Facts::of() to read. The record
  // is therefore held by the file and turned away only afterwards, which counts as not loaded and
  // not as not held.
  vertex.resize(vertex.size() - 2);
  auto compute = words_of(shaders::Stage::compute, "cs_squares");
  std::vector<Made> programs = {
      {program_key(module, shaders::Stage::vertex, "vs_quad"), Facts::of(vertex).write(), bytes_of(vertex)},
      {program_key(module, shaders::Stage::compute, "cs_squares"), Facts::of(compute).write(), bytes_of(compute)},
  };
  // File::open() refuses keys out of order, write_pack() does not sort, and which hash is the
  // lower cannot be told from the code.
  std::sort(programs.begin(), programs.end(), [](const Made& a, const Made& b) { return a.key < b.key; });
  write_pack(folder / "programs.pack", programs);

  Ran ran = run_child("MakeThePipelines", {"QM_PROGRAMS=read:" + (folder / "programs.pack").string()}, folder);
  ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
  // Vertex twice not loaded (one message), fragment twice not held, compute from the file.
  EXPECT_EQ(counts_line(ran.out), "counts: from_file 1 not_held 2 not_loaded 2 old_way 4");
  const std::string refused = "[programs] this machine does not load the carried programs (";
  EXPECT_THAT(ran.err, ::testing::HasSubstr(refused));
  EXPECT_EQ(ran.err.find(refused), ran.err.rfind(refused)) << "printed once";
  fs::remove_all(folder);
}

TEST(RoundTrip, ADryMakingDumpsItsStagesAndGetsTheStandIn) {
  if (in_child()) GTEST_SKIP();
  auto folder = fresh("dry");
  const fs::path dumped = folder / "dumped";
  Ran dry = run_child("MakeThemDry", {"QM_PROGRAMS=dump:" + dumped.string()}, folder);
  ASSERT_EQ(dry.status, 0) << dry.out << dry.err;
  EXPECT_EQ(counts_line(dry.out), "counts: from_file 0 not_held 0 not_loaded 0 old_way 0");
  // One render and one compute pipeline have three stages between them, and each is compiled and
  // dumped although no real pipeline is made.
  EXPECT_EQ(count_with(dumped, ".spv"), 3u);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace gpu_backend::programs
