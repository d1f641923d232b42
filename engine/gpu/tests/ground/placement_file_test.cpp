/*
 * Tests how one placed object's ground data is named, packed and read back. The file name and the
 * reader's ownership check both rest on the mesh name and the twelve rounded steps of its
 * transform, so transforms that round alike share a file. Most cases pack `sample()` or an empty
 * ground, then read it with `read_placement`. To reach the parser behind the compression,
 * `body_of` unpacks a file, the test edits plain bytes at computed offsets, and `file_of` packs
 * them again.
 */
#include "engine/gpu/src/ground/placement_file.hpp"

#include <gtest/gtest.h>
#include <zstd.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "engine/core/src/files.hpp"
#include "testing/src/temp_folder.hpp"

namespace gpu::ground::objects {
namespace {

using engine::scene::Transform;

// Sets the move alone. The turn keeps its default, which the file name test below counts as 4096
// on the diagonal and 0 elsewhere.
Transform at(float x, float y = 0, float z = 0) {
  Transform t;
  t.move = {x, y, z};
  return t;
}

// Texels of a chart with a border of one on each side: 3 x 2 inside gives 5 x 4 = 20 values. A
// step of 257 changes both bytes of a value, so swapped bytes or a shifted read show up; the cast
// wraps past 65535.
std::vector<std::uint16_t> pattern(std::uint32_t w, std::uint32_t h, std::uint16_t seed) {
  std::vector<std::uint16_t> out((w + 2) * (h + 2));
  for (std::size_t k = 0; k < out.size(); ++k) out[k] = static_cast<std::uint16_t>(seed + k * 257);
  return out;
}

// Two charts and two takes of unequal sizes, one take a quad and one a triangle, so that a wrong
// stride in one entry spoils the next. The offsets in DamagedOrForeignGivesNone are worked out
// from these sizes and must change with them.
PlacementGround sample() {
  PlacementGround g;
  g.charts.push_back({3, 2, pattern(3, 2, 1)});
  g.charts.push_back({1, 1, pattern(1, 1, 9)});
  RoomTake quad{"meshes/AA0000", 12, true, {4, 5, 6, 7}, 4, 3, pattern(4, 3, 40)};
  RoomTake tri{"meshes/AA0100", 3, false, {1, 2, 3, NO_CORNER}, 2, 2, pattern(2, 2, 80)};
  g.takes = {quad, tri};
  return g;
}

// Skips the 8 bytes of magic and sizes the buffer from the frame's header, so the frame has to
// state its content size. A zstd error code is a huge number and fails the comparison too.
std::vector<std::uint8_t> body_of(const std::vector<std::uint8_t>& file) {
  const std::size_t size = ZSTD_getFrameContentSize(file.data() + 8, file.size() - 8);
  std::vector<std::uint8_t> body(size);
  EXPECT_EQ(ZSTD_decompress(body.data(), body.size(), file.data() + 8, file.size() - 8), size);
  return body;
}

// ZSTD_compress adds no content check, so an edited body unpacks without complaint and it is the
// body's own parsing that has to turn it down.
std::vector<std::uint8_t> file_of(const std::vector<std::uint8_t>& body) {
  std::vector<std::uint8_t> out{'G', 'O', 'B', 'J', '0', '0', '0', '1'};
  std::vector<std::uint8_t> frame(ZSTD_compressBound(body.size()));
  frame.resize(ZSTD_compress(frame.data(), frame.size(), body.data(), body.size(), 1));
  out.insert(out.end(), frame.begin(), frame.end());
  return out;
}

TEST(PlacementFile, FnvOnKnownVectors) {
  // With no bytes to fold in, the hash is the FNV-1a 64 starting value itself.
  EXPECT_EQ(fnv1a({}), 0xcbf29ce484222325ull);
  const std::uint8_t a[] = {'a'};
  EXPECT_EQ(fnv1a(a), 0xaf63dc4c8601ec8cull);
}

TEST(PlacementFile, NamedByLastPartAndHash) {
  // Worked out apart: FNV-1a 64 over the whole name and steps
  // (4096,0,0, 0,4096,0, 0,0,4096, 256,0,-640) little-endian.
  EXPECT_EQ(placement_file("data", "models/props/crate", at(1.0f, 0.0f, -2.5f)),
            std::filesystem::path("data") / "grounding-objects" / "crate@c4ecb0fc37cdc2a8");
  EXPECT_EQ(placement_file("d", "crate", at(1.0f)).filename().string().substr(0, 6), "crate@");
  // Both names end in the same part, so only the hash over the whole name keeps the two files
  // apart.
  EXPECT_NE(placement_file("d", "a/crate", at(0)), placement_file("d", "b/crate", at(0)));
}

TEST(PlacementFile, StepsRoundHalvesAwayFromZero) {
  struct Case {
    float x;
    std::int32_t step;
  };
  // Moves are counted in steps of 1/256: 0.0018 * 256 = 0.46 gives 0, 0.0020 * 256 = 0.51 gives 1,
  // and 3/512 is 1.5 steps and gives 2. Values out of range stop at the ends of int32, and NaN
  // gives 0.
  const Case cases[] = {
      {0.0010f, 0},       {0.0018f, 0},       {1.0f / 512, 1},  {-1.0f / 512, -1},     {3.0f / 512, 2},
      {-3.0f / 512, -2},  {0.0019f, 0},       {0.0020f, 1},     {-2.5f, -640},         {1e10f, INT32_MAX},
      {-1e10f, INT32_MIN}, {std::nanf(""), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(steps_of(at(c.x))[9], c.step) << c.x;
  Transform t;
  // Turns are counted in steps of 1/4096, so 1/8192 is exactly half a step and goes to 1, its
  // negative to -1.
  t.turn = {0.5f, -0.5f, 1.0f / 8192, -1.0f / 8192, 0, 1, 0, 0, -1};
  const auto s = steps_of(t);
  EXPECT_EQ((std::array<std::int32_t, 9>{s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]}),
            (std::array<std::int32_t, 9>{2048, -2048, 1, -1, 0, 4096, 0, 0, -4096}));
}

TEST(PlacementFile, WrittenAndReadBack) {
  testing::temp_folder::Folder temp;
  const auto path = placement_file(temp.path() / "making", "models/props/crate", at(0.0010f));
  ASSERT_TRUE(write_placement(path, "models/props/crate", at(0.0010f), sample()));
  // x 0.0018 gives the same steps: the same file, read back as its own.
  EXPECT_EQ(placement_file(temp.path() / "making", "models/props/crate", at(0.0018f)), path);
  const auto bytes = engine::files::read_whole(path, 1 << 20);
  ASSERT_TRUE(bytes);
  const auto back = read_placement(*bytes, "models/props/crate", at(0.0018f));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, sample());
  // The name is stored whole and the body is compressed at level 9, the
  // frame carrying its content's check.
  const auto body = body_of(*bytes);
  EXPECT_EQ(std::string(body.begin() + 4, body.begin() + 22), "models/props/crate");
  std::vector<std::uint8_t> again(ZSTD_compressBound(body.size()));
  // The one-call ZSTD_compress cannot ask for the content check, so a context is set up with both
  // parameters. The comparison is byte for byte and holds as long as writer and test use the same
  // zstd.
  ZSTD_CCtx* cctx = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, 9);
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1);
  again.resize(ZSTD_compress2(cctx, again.data(), again.size(), body.data(), body.size()));
  ZSTD_freeCCtx(cctx);
  EXPECT_TRUE(std::equal(again.begin(), again.end(), bytes->begin() + 8, bytes->end()));
}

TEST(PlacementFile, EmptyGroundStillWritten) {
  const auto file = placement_bytes("m", at(0), {});
  const auto body = body_of(file);
  // name length, name, twelve steps, two zero counts.
  ASSERT_EQ(body.size(), 4u + 1 + 48 + 4 + 4);
  EXPECT_EQ(std::vector<std::uint8_t>(body.end() - 8, body.end()), std::vector<std::uint8_t>(8, 0));
  const auto back = read_placement(file, "m", at(0));
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->charts.empty() && back->takes.empty());
}

TEST(PlacementFile, TriangleTakeReadWithThreeCorners) {
  PlacementGround g;
  // The fourth corner, 99, means nothing for a triangle. It is still written to the file, and the
  // reader puts NO_CORNER in its place.
  g.takes.push_back({"meshes/AA0000", 1, false, {1, 2, 3, 99}, 1, 1, pattern(1, 1, 3)});
  const auto file = placement_bytes("m", at(0), g);
  const auto back = read_placement(file, "m", at(0));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->takes[0].corners, (std::array<std::uint32_t, 4>{1, 2, 3, NO_CORNER}));
  // A quad flag of any other value than 0 is a quad.
  auto body = body_of(file);
  // Name length, "m", steps, chart count, take count, room name length, the 13 letters of the room
  // name, and the number after it; the four bytes of the quad flag follow.
  const std::size_t quad_at = 4 + 1 + 48 + 4 + 4 + 4 + 13 + 4;
  ASSERT_EQ(body[quad_at], 0);
  // Sets the flag's second byte, making it 0x0700. A reader looking at the low byte alone, or
  // comparing with 1, would still see a triangle.
  body[quad_at + 1] = 7;
  const auto other = read_placement(file_of(body), "m", at(0));
  ASSERT_TRUE(other);
  EXPECT_TRUE(other->takes[0].quad);
  EXPECT_EQ(other->takes[0].corners[3], 99u);
}

TEST(PlacementFile, DamagedOrForeignGivesNone) {
  const std::string name = "models/props/crate";
  const auto good = placement_bytes(name, at(1), sample());
  const auto body = body_of(good);
  // Drops bytes from the end of the plain body and packs the rest into a whole frame, so the
  // decompression succeeds and the body itself is short.
  auto cut = [&](std::size_t drop) { return file_of({body.begin(), body.end() - static_cast<std::ptrdiff_t>(drop)}); };
  auto with = [&](std::size_t where, std::uint8_t value) {
    auto b = body;
    b[where] = value;
    return file_of(b);
  };
  auto extra = body;
  extra.insert(extra.end(), {1, 2, 3});
  std::vector<std::uint8_t> bad_magic = good;
  bad_magic[7] = '2';
  std::vector<std::uint8_t> not_zstd{'G', 'O', 'B', 'J', '0', '0', '0', '1', 1, 2, 3, 4, 5, 6, 7, 8};
  // The last take's room name starts 4 bytes after the take count.
  const std::size_t charts_end = 4 + name.size() + 48 + 4 + (8 + 5 * 4 * 2) + (8 + 3 * 3 * 2);
  const std::size_t second_take = charts_end + 4 + (4 + 13 + 4 + 4 + 16 + 8 + 6 * 5 * 2);
  ASSERT_EQ(body.size(), second_take + 4 + 13 + 4 + 4 + 16 + 8 + 4 * 4 * 2);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::string name;
    Transform place;
    bool read;
    bool foreign = false;  // another placement's whole file: not damaged
  };
  auto three = good;
  // XOR with a value other than 0 changes the byte whatever it held, so no position can be left as
  // it was by chance.
  for (const std::size_t where : {good.size() / 3, good.size() / 2, good.size() * 2 / 3}) three[where] ^= 0x5A;
  auto check_changed = good;
  check_changed.back() ^= 0x5A;
  // Counts and widths are little-endian, so the byte at + 3 is the highest: 0x10 there turns a
  // count of 2 into 0x10000002. The cut by 4 * 4 * 2 + 8 + 2 = 42 removes the texels, the sizes
  // and half of the last corner. 1.01 is 259 steps against 256 for 1.
  const std::vector<Case> cases = {
      {"as written", good, name, at(1), true},
      {"bytes after the last take", file_of(extra), name, at(1), true},
      {"another folder part", good, "models/other/crate", at(1), false, true},
      {"a shorter name", good, "crate", at(1), false, true},
      {"other steps", good, name, at(1.01f), false, true},
      {"three bytes changed", three, name, at(1), false},
      {"its check changed", check_changed, name, at(1), false},
      {"cut inside the last take's texels", cut(1), name, at(1), false},
      {"cut inside the last take's corners", cut(4 * 4 * 2 + 8 + 2), name, at(1), false},
      {"cut before the take count", cut(body.size() - charts_end), name, at(1), false},
      {"seven bytes", {good.begin(), good.begin() + 7}, name, at(1), false},
      {"magic alone", {good.begin(), good.begin() + 8}, name, at(1), false},
      {"other magic", bad_magic, name, at(1), false},
      {"not zstd", not_zstd, name, at(1), false},
      {"frame cut short", {good.begin(), good.end() - 3}, name, at(1), false},
      {"room name not UTF-8", with(second_take + 4, 0xC0), name, at(1), false},
      {"chart count past the body", with(4 + name.size() + 48 + 3, 0x10), name, at(1), false},
      {"take count past the body", with(charts_end + 3, 0x10), name, at(1), false},
      {"chart width past the body", with(4 + name.size() + 48 + 4 + 3, 0xFF), name, at(1), false},
  };
  for (const Case& c : cases) {
    // Starts as true, so a good or foreign file passes only if the reader itself sets it to false.
    bool damaged = true;
    EXPECT_EQ(read_placement(c.bytes, c.name, c.place, &damaged).has_value(), c.read) << c.what;
    EXPECT_EQ(damaged, !c.read && !c.foreign) << c.what;
  }
}

TEST(PlacementFile, BodyPastTheBoundGivesNone) {
  // A good body padded with bytes nobody looks at: read at the bound, none past it.
  auto body = body_of(placement_bytes("m", at(0), {}));
  // The zeros come after two zero counts, where the reader ignores them, so the size alone
  // decides. The bound itself is still allowed.
  body.resize(PLACEMENT_BODY_MOST, 0);
  EXPECT_TRUE(read_placement(file_of(body), "m", at(0)));
  body.push_back(0);
  EXPECT_FALSE(read_placement(file_of(body), "m", at(0)));
}

TEST(PlacementFile, WriteMakesFoldersAndReportsFailure) {
  testing::temp_folder::Folder temp;
  const auto deep = temp.path() / "a" / "b" / "grounding-objects" / "m@0";
  EXPECT_TRUE(write_placement(deep, "m", at(0), {}));
  EXPECT_TRUE(std::filesystem::is_regular_file(deep));
  std::ofstream(temp.path() / "file") << "x";
  // A plain file stands where the folder would have to be, so the folder cannot be made and the
  // write has to report it.
  const auto failed = write_placement(temp.path() / "file" / "m@0", "m", at(0), {});
  EXPECT_FALSE(failed);
}

}  // namespace
}  // namespace gpu::ground::objects
