/*
 * Checks how one chunk file is read into a record, and how the conversion step finds the chunks on
 * a disc and writes them with a list. The reading tests lay a small description out as bytes, some
 * changing the description beforehand or the bytes afterwards, and pass the result through read.
 * The step tests build a disc image in a temporary folder through Release, run convert on it and
 * read the written records back. Several of them repeat the run with other thread counts, since
 * the outcome must not depend on that number.
 */
#include "convert/src/chunks.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "convert/src/models.hpp"
#include "convert/tests/disc_maker.hpp"
#include "convert/tests/file_bytes.hpp"
#include "engine/core/src/files.hpp"
#include "engine/core/src/named.hpp"

namespace convert::chunks {
namespace {
namespace rec = game::records::chunks;

// Gives the bytes the name AB0102, which is why the messages expected from it start with "chunk
// AB0102: ".
engine::Result<rec::Chunk> read(const bytes::Chunk& c) { return chunk(Bytes("AB0102", c.bytes.b)); }

// The record that bytes::small_chunk() must read into, written out by hand, so a change to one
// needs the same change in the other. Its indices fit its own tables: the instance uses model 0 of
// two, the cells draw groups 0 and 1 of two, and the edge joins corners 0 and 1 of two.
rec::Chunk small_record() {
  rec::Chunk c;
  c.file_x = -2;
  c.file_z = 3;
  c.models = {{"BOX", false}, {"TREE", true}};
  // The library comes from the models reader instead of being spelled out, so a comparison with
  // this record covers how the chunk hands its library over, not how a model is decoded.
  c.library = *models::library(bytes::lay_library(bytes::one_triangle()).bytes.b);
  rec::Group g;
  rec::Instance in;
  in.model = 0;
  in.rotation = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
  in.position = {1, -2, 3};
  g.instances = {in};
  g.glows = {{10, -20, 30, -1}};
  g.areas = {{-5, 5, -6, 6}};
  g.min_x = -100, g.max_x = 100, g.min_z = -200, g.max_z = 200;
  c.groups = {g, rec::Group{}};
  c.cells.resize(25);
  // The first and the last of the 25 cells draw two groups and one, which together make the three
  // drawn-order entries that the messages further down count.
  c.cells[0].groups = {0, 1};
  c.cells[24].groups = {0};
  rec::Collision& k = c.collision;
  k.x = -1024;
  k.z = 2048;
  k.corners = {{1, 2, 3}, {4, 5, 6}};
  rec::Surface s;
  s.x = 7, s.height = 8, s.z = 9, s.tilt_x = -1, s.tilt_z = -2;
  s.ground = 31, s.no_height = 7, s.slot = 7, s.flag_bit = 15;
  k.surfaces = {s};
  rec::Edge e;
  // surface1 is left at its default here, so the reader must leave it so for this edge too.
  e.dir_x = 0, e.dir_z = -1, e.length = 100, e.flag_bit = 12, e.corner0 = 0, e.corner1 = 1, e.surface0 = 0;
  k.edges = {e};
  rec::Post p;
  p.ground = 31, p.no_height = 7, p.flag_bit = 15, p.x = 1, p.y = 2, p.z = 3, p.radius = 50;
  k.posts = {p};
  k.cell_size = 512;
  k.cells_x = 1;
  k.cells_z = 2;
  // A grid of 1 by 2 needs exactly two cells. The first holds elements 0 and 1 and surface 0, the
  // second holds nothing.
  k.cells = {{{0, 1}, {0}}, {{}, {}}};
  return c;
}

// Compares with the expected record twice: once after reading, once after a trip through the named
// encoding, so a field that the encoding dropped or changed would show up in the second comparison
// alone.
TEST(chunks, a_small_chunk_reads_into_its_record_and_back) {
  auto c = read(bytes::lay_chunk(bytes::small_chunk()));
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(*c, small_record());
  auto encoded = engine::named::encode(*c);
  ASSERT_TRUE(encoded);
  auto decoded = engine::named::decode<rec::Chunk>(*encoded);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(*decoded, small_record());
}

// One change to the small chunk and its outcome. describe works on the description before it is
// laid out, so the offsets still fit the tables; patch works on the finished bytes, for damage
// that no description can express, such as an offset past the end.
struct Case {
  std::string what;
  std::function<void(bytes::ChunkDesc&)> describe;
  std::function<void(bytes::Chunk&)> patch;
  std::string message;  // after "chunk AB0102: "; empty when the chunk reads
};

// Each message is compared whole, so the numbers in it are tested as well as the fault. The cases
// also sit on both sides of a limit: a library offset equal to the file's length passes the
// chunk's own check and fails in the library reader with 0 bytes, while one byte more fails in the
// chunk.
TEST(chunks, every_fault_gives_its_message) {
  // The parameter is generic so that the same lambda can stand for a describe or a patch that does
  // nothing.
  auto none = [](auto&) {};
  const std::vector<Case> cases = {
      {"empty file", none, [](bytes::Chunk& c) { c.bytes.b.clear(); }, "1 bytes at 0 past its 0 bytes"},
      {"first byte 21", none, [](bytes::Chunk& c) { c.bytes.u8(0, 21); }, "first byte 21, not an IPD file"},
      {"use name with a byte after its end", none, [](bytes::Chunk& c) { c.bytes.text(c.uses + 4, std::string("AB\0C", 4), 8); },
       "a model name [65, 66, 0, 67, 0, 0, 0, 0] that is no text"},
      {"use name with a high byte", none, [](bytes::Chunk& c) { c.bytes.u8(c.uses + 5, 0x80); },
       "a model name [66, 128, 88, 0, 0, 0, 0, 0] that is no text"},
      {"use table past the end", none, [](bytes::Chunk& c) { c.bytes.u32(20, static_cast<std::uint32_t>(c.bytes.size() - 6)); },
       "8 bytes at {len-2} past its {len} bytes"},
      {"library past the end", none, [](bytes::Chunk& c) { c.bytes.u32(4, static_cast<std::uint32_t>(c.bytes.size() + 1)); },
       "its model library at {len+1} past its {len} bytes"},
      {"library at the very end", none, [](bytes::Chunk& c) { c.bytes.u32(4, static_cast<std::uint32_t>(c.bytes.size())); },
       "its model library: its header at 0 past its 0 bytes"},
      {"damaged library", none, [](bytes::Chunk& c) { c.bytes.u8(c.library + 1, 5); },
       "its model library: not a model file of version 6 (starts [48, 5])"},
      {"own use missing", [](bytes::ChunkDesc& d) { d.uses[0].name = "NONE"; }, none, "model NONE not in its own library"},
      {"empty own name missing", [](bytes::ChunkDesc& d) { d.uses[0].name = ""; }, none, "model  not in its own library"},
      {"global use with an empty library", [](bytes::ChunkDesc& d) {
         // TREE is a global use, so it is not looked up in the chunk's own library, and an empty
         // library is no fault. A use that is not global must be found there.
         d.uses = {{"TREE", true}};
         d.library = {};
       }, none, ""},
      {"instance of model 2 of 2", [](bytes::ChunkDesc& d) { d.groups[0].instances[0].model = 2; }, none, "an instance of model 2 of 2"},
      {"instance of the global use", [](bytes::ChunkDesc& d) { d.groups[0].instances[0].model = 1; }, none, ""},
      {"instance past the end", none, [](bytes::Chunk& c) { c.bytes.u32(c.groups + 12, static_cast<std::uint32_t>(c.bytes.size() - 8)); },
       "2 bytes at {len} past its {len} bytes"},
      {"cell run past the order", [](bytes::ChunkDesc& d) { d.cells[3] = {3, 1}; }, none, "cell 3's run 3+1 past its 3 drawn-order entries"},
      {"empty run at the order's end", [](bytes::ChunkDesc& d) { d.cells[3] = {3, 0}; }, none, ""},
      {"empty run past the order's end", [](bytes::ChunkDesc& d) { d.cells[3] = {4, 0}; }, none, "cell 3's run 4+0 past its 3 drawn-order entries"},
      {"cell draws a group that is not", [](bytes::ChunkDesc& d) { d.order[1] = 2; }, none, "cell 0 draws group 2 of 2"},
      {"no groups", [](bytes::ChunkDesc& d) { d.groups.clear(); }, none, "cell 0 draws group 0 of 0"},
      {"edge corner out of range before its length", [](bytes::ChunkDesc& d) {
         // Both faults are set at once to fix the order of the checks: the corner is refused
         // first, and the zero length is never reported.
         d.collision.edges[0].corner0 = 2;
         d.collision.edges[0].length = 0;
       }, none, "an edge from corner 2 to 1 of 2"},
      {"edge of length 0", [](bytes::ChunkDesc& d) { d.collision.edges[0].length = 0; }, none, "an edge of length 0"},
      {"edge of length -5", [](bytes::ChunkDesc& d) { d.collision.edges[0].length = -5; }, none, "an edge of length -5"},
      {"edge beside surface 1 of 1", [](bytes::ChunkDesc& d) { d.collision.edges[0].surface1 = 1; }, none, "an edge beside surface 1 of 1"},
      {"grid without a cell size", [](bytes::ChunkDesc& d) {
         // The grid has cells, so a cell size of 0 is refused. The next case shows that the size
         // does not matter when there are no cells.
         d.collision.cells_x = 2;
         d.collision.cells_z = 3;
         d.collision.cell_size = 0;
       }, none, "a grid of 2 x 3 cells 0 a side"},
      {"no cells and a negative size", [](bytes::ChunkDesc& d) {
         // With 0 cells in one direction the grid is empty, so the negative size is accepted.
         d.collision.cells_x = 0;
         d.collision.cell_size = -7;
         d.collision.runs.clear();
       }, none, ""},
      {"a run rising past the elements", [](bytes::ChunkDesc& d) { d.collision.runs = {{0, 0}, {3, 1}, {3, 1}}; }, none,
       "a collision cell's elements 0..3 past its 2"},
      {"a run rising past the surfaces", [](bytes::ChunkDesc& d) { d.collision.runs = {{0, 0}, {2, 2}, {2, 2}}; }, none,
       "a collision cell's surfaces 0..2 past its 1"},
      {"element 2 of 2", [](bytes::ChunkDesc& d) { d.collision.elements = {0, 2}; }, none, "a collision cell with element 2 of 2"},
      {"cell surface 1 of 1", [](bytes::ChunkDesc& d) { d.collision.cell_surfaces = {1}; }, none, "a collision cell with surface 1 of 1"},
      {"empty tables with equal starts", [](bytes::ChunkDesc& d) {
         // Two cells take three run entries, because a cell's run ends where the next entry
         // starts. With all starts equal, both cells are empty and the empty tables behind them
         // are never indexed.
         d.collision.runs = {{0, 0}, {0, 0}, {0, 0}};
         d.collision.elements.clear();
         d.collision.cell_surfaces.clear();
       }, none, ""},
      {"corner table past the end", none, [](bytes::Chunk& c) { c.bytes.u32(96, 0xFFFFFFFFu); },
       "2 bytes at 4294967379 past its {len} bytes"},
      {"cell runs past the end", none, [](bytes::Chunk& c) { c.bytes.u32(116, static_cast<std::uint32_t>(c.bytes.size() - 84 - 4)); },
       "2 bytes at {len} past its {len} bytes"},
  };
  // Offsets from 96 onwards in the last two cases count from byte 84. 0xFFFFFFFF + 84 gives
  // 4294967379, so the sum must be formed in more than 32 bits; wrapped, it would be 83 and might
  // point inside the file.
  for (const Case& k : cases) {
    bytes::ChunkDesc d = bytes::small_chunk();
    k.describe(d);
    bytes::Chunk laid = bytes::lay_chunk(d);
    k.patch(laid);
    auto c = read(laid);
    // An empty message marks a case that must read. It goes on to the next case here, as there is
    // no error to compare.
    if (k.message.empty()) {
      EXPECT_TRUE(c) << k.what << ": " << c.error();
      continue;
    }
    ASSERT_FALSE(c) << k.what;
    std::string want = "chunk AB0102: " + k.message;
    // Replaces each placeholder by a number, searching from the start again until none is left.
    // The closing brace belongs to the key, so "{len}" does not match inside "{len+1}".
    auto fill = [&](std::string_view key, std::size_t value) {
      for (std::size_t at = want.find(key); at != std::string::npos; at = want.find(key)) want.replace(at, key.size(), std::to_string(value));
    };
    // Taken after the patch, because the reader reports the length of the bytes it was given. For
    // the use table, an offset of len-6 puts the name 4 bytes further on, at len-2, where 8 bytes
    // no longer fit.
    const std::size_t len = laid.bytes.size();
    fill("{len+1}", len + 1);
    fill("{len-2}", len - 2);
    fill("{len-4}", len - 4);
    fill("{len}", len);
    EXPECT_EQ(c.error(), want) << k.what;
  }
}

// A start above the following one is no fault but an empty cell, unlike a run that rises past its
// table.
TEST(chunks, falling_run_starts_give_an_empty_cell) {
  bytes::ChunkDesc d = bytes::small_chunk();
  // Cell 0 runs from element 2 back to 0 and from surface 1 back to 0, so both its lists are
  // empty. Cell 1 runs from 0 to 2 and from 0 to 1, which gives elements 0 and 1 and surface 0.
  d.collision.runs = {{2, 1}, {0, 0}, {2, 1}};
  auto c = read(bytes::lay_chunk(d));
  ASSERT_TRUE(c) << c.error();
  ASSERT_EQ(c->collision.cells.size(), 2u);
  EXPECT_TRUE(c->collision.cells[0].elements.empty());
  EXPECT_TRUE(c->collision.cells[0].surfaces.empty());
  EXPECT_EQ(c->collision.cells[1].elements, (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(c->collision.cells[1].surfaces, (std::vector<std::uint32_t>{0}));
}

// Each of the two words holds a signed 14-bit direction in its low bits and two bits of the flag
// at its top, with those of a above those of b.
TEST(chunks, edge_words_unpack_their_signed_directions_and_flag) {
  struct Row {
    std::uint16_t a, b;
    std::int16_t dir_x, dir_z;
    std::uint8_t flag;
  };
  // 0xC000 has top bits 3 and direction 0; 0x3FFF has top bits 0 and direction -1, so the flag is
  // 3 * 4 + 0 = 12. With 0x4000 as b the flag becomes 13. 0x2000 and 0x1FFF are the lowest and
  // highest directions, -8192 and 8191.
  for (const Row& r : std::vector<Row>{{0xC000, 0x3FFF, 0, -1, 12}, {0xC000, 0x4000, 0, 0, 13}, {0x2000, 0x1FFF, -8192, 8191, 0}}) {
    bytes::ChunkDesc d = bytes::small_chunk();
    d.collision.edges[0].a = r.a;
    d.collision.edges[0].b = r.b;
    auto c = read(bytes::lay_chunk(d));
    ASSERT_TRUE(c) << c.error();
    EXPECT_EQ(c->collision.edges[0].dir_x, r.dir_x);
    EXPECT_EQ(c->collision.edges[0].dir_z, r.dir_z);
    EXPECT_EQ(c->collision.edges[0].flag_bit, r.flag);
  }
  bytes::ChunkDesc d = bytes::small_chunk();
  // Surface 254 is an ordinary index: it reads when there are 255 surfaces and is refused when
  // there are 254.
  d.collision.surfaces.resize(255);
  d.collision.edges[0].surface1 = 254;
  EXPECT_TRUE(read(bytes::lay_chunk(d)));
  d.collision.surfaces.resize(254);
  auto c = read(bytes::lay_chunk(d));
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error(), "chunk AB0102: an edge beside surface 254 of 254");
}

// Needs a small chunk whose last byte is really read; padding after it would let the longest
// prefixes succeed.
TEST(chunks, every_prefix_of_a_chunk_fails_without_reading_past_it) {
  const bytes::Chunk laid = bytes::lay_chunk(bytes::small_chunk());
  for (std::size_t n = 0; n < laid.bytes.size(); ++n) {
    // The shortened bytes go into a vector of their own, so that a read beyond n leaves the
    // vector's contents instead of finding the rest of the chunk.
    std::vector<std::uint8_t> cut(laid.bytes.b.begin(), laid.bytes.b.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_FALSE(chunk(Bytes("X", cut))) << n;
  }
}

// ---- the step -------------------------------------------------------------------

struct Release {
  maker::TempFolder folder{"chunks"};
  maker::Made made;
  std::optional<Disc> disc;
  explicit Release(std::vector<maker::DiscFile> files) {
    made = maker::make_release(folder.path / "image", std::move(files));
    auto opened = disc::open(made.cue, made.release);
    if (auto* refusal = std::get_if<disc::Refusal>(&opened)) ADD_FAILURE() << refusal->text();
    else disc.emplace(std::move(std::get<Disc>(opened)));
  }
};

constexpr std::uint8_t BG = 2, TEST_FOLDER = 7;
constexpr std::uint8_t IPD = 6;

// The middle file has another extension and is passed over, but it still takes a place on the
// disc, so the second chunk is listed with 3 and not 2.
TEST(chunks, the_step_writes_every_chunk_and_their_list) {
  bytes::ChunkDesc other = bytes::small_chunk();
  other.file_x = 5;
  Release r({{.folder = BG, .name = "AB0102", .extension = IPD, .bytes = bytes::lay_chunk(bytes::small_chunk()).bytes.b},
             {.folder = BG, .name = "NOTCHUNK", .extension = 2, .bytes = {1}},
             {.folder = BG, .name = "AB0502", .extension = IPD, .bytes = bytes::lay_chunk(other).bytes.b}});
  ASSERT_TRUE(r.disc);
  const auto data = r.folder.path / "data";
  for (unsigned threads : {1u, 4u}) {
    // Without this, the second pass could succeed on the records that the first one left.
    std::filesystem::remove_all(data);
    auto done = convert(*r.disc, data, threads);
    ASSERT_TRUE(done) << done.error();
    auto first = engine::named::read_record<rec::Chunk>(data, "chunks/AB0102");
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(*first, small_record());
    auto second = engine::named::read_record<rec::Chunk>(data, "chunks/AB0502");
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(second->file_x, 5);
    auto list = engine::named::read_record<rec::Chunks>(data, "chunks/chunks");
    ASSERT_TRUE(list) << list.error();
    EXPECT_EQ(list->chunks, (std::vector<rec::ChunkFile>{{"AB0102", 1}, {"AB0502", 3}}));
  }
  const auto sources = r.disc->sources();
  // The disc collects sources over both conversions, so only the first two entries are compared
  // and there may be more.
  ASSERT_GE(sources.size(), 2u);
  EXPECT_EQ(sources[0], (std::pair<std::string, std::uint32_t>{"chunks/AB0102", 1}));
  EXPECT_EQ(sources[1], (std::pair<std::string, std::uint32_t>{"chunks/AB0502", 3}));
}

// The list is written even when it is empty, so its readers need not treat a missing record as a
// case of its own.
TEST(chunks, a_disc_without_chunks_writes_an_empty_list) {
  Release r({{.folder = BG, .name = "A", .extension = 2, .bytes = {1}}});
  ASSERT_TRUE(r.disc);
  auto done = convert(*r.disc, r.folder.path / "data");
  ASSERT_TRUE(done) << done.error();
  auto list = engine::named::read_record<rec::Chunks>(r.folder.path / "data", "chunks/chunks");
  ASSERT_TRUE(list) << list.error();
  EXPECT_TRUE(list->chunks.empty());
}

// The good chunk comes first on the disc, yet not even the data folder appears: all chunks must
// have been read before the first record is written.
TEST(chunks, a_damaged_chunk_anywhere_writes_nothing) {
  auto good = bytes::lay_chunk(bytes::small_chunk()).bytes.b;
  auto bad = good;
  bad[0] = 21;
  Release r({{.folder = BG, .name = "AB0102", .extension = IPD, .bytes = good},
             {.folder = BG, .name = "AB0202", .extension = IPD, .bytes = bad}});
  ASSERT_TRUE(r.disc);
  for (unsigned threads : {1u, 2u}) {
    auto done = convert(*r.disc, r.folder.path / "data", threads);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), "chunk AB0202: first byte 21, not an IPD file");
    EXPECT_FALSE(std::filesystem::exists(r.folder.path / "data"));
  }
}

// The two chunks lie in different folders but share one record name. The later one on the disc
// must win whichever thread finishes first, so file_x is 9 with every thread count.
TEST(chunks, of_two_chunks_of_one_name_the_later_replaces_the_earlier_and_the_list_names_both) {
  bytes::ChunkDesc later = bytes::small_chunk();
  later.file_x = 9;
  Release r({{.folder = BG, .name = "AB0102", .extension = IPD, .bytes = bytes::lay_chunk(bytes::small_chunk()).bytes.b},
             {.folder = TEST_FOLDER, .name = "AB0102", .extension = IPD, .bytes = bytes::lay_chunk(later).bytes.b}});
  ASSERT_TRUE(r.disc);
  const auto data = r.folder.path / "data";
  for (unsigned threads : {1u, 2u, 4u}) {
    std::filesystem::remove_all(data);
    auto done = convert(*r.disc, data, threads);
    ASSERT_TRUE(done) << done.error();
    auto chunk = engine::named::read_record<rec::Chunk>(data, "chunks/AB0102");
    ASSERT_TRUE(chunk) << chunk.error();
    EXPECT_EQ(chunk->file_x, 9) << threads;
    auto list = engine::named::read_record<rec::Chunks>(data, "chunks/chunks");
    ASSERT_TRUE(list) << list.error();
    EXPECT_EQ(list->chunks, (std::vector<rec::ChunkFile>{{"AB0102", 1}, {"AB0102", 2}}));
  }
  // One entry for each of the three conversions, and each names only the chunk whose record
  // remained, the one at 2.
  EXPECT_EQ(r.disc->sources(), (std::vector<std::pair<std::string, std::uint32_t>>(3, {"chunks/AB0102", 2})));
}

TEST(chunks, a_record_that_cannot_be_written_names_its_chunk) {
  Release r({{.folder = BG, .name = "AB0102", .extension = IPD, .bytes = bytes::lay_chunk(bytes::small_chunk()).bytes.b}});
  ASSERT_TRUE(r.disc);
  const auto data = r.folder.path / "data";
  // A plain file where the data folder should be makes every write below it fail.
  ASSERT_TRUE(engine::files::write_replacing(data, std::string_view("not a folder")));
  auto done = convert(*r.disc, data);
  ASSERT_FALSE(done);
  // rfind from position 0 tests for a prefix. What follows the prefix is left open, as it
  // describes the failed write.
  EXPECT_EQ(done.error().rfind("chunk AB0102's record: ", 0), 0u) << done.error();
}

}  // namespace
}  // namespace convert::chunks
