/*
 * Tests the file that stores one room's ground: 8 bytes of magic, then compressed data holding
 * width, height, position count, texels and positions. Good rooms go through `write_room` and
 * `read_room`, or through `room_bytes` and `room_of_bytes` without touching the disk. Malformed
 * ones are built by `payload`, which can declare one thing and hold another, and wrapped by
 * `file_of`. The last tests cover what a failed read leaves behind: a log line and a mark on the
 * folder for a damaged file, neither for a missing one.
 */
#include "engine/gpu/src/ground/room_file.hpp"

#include <gtest/gtest.h>
#include <zstd.h>

#include <cstring>
#include <fstream>

#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"
#include "engine/gpu/src/ground/damaged.hpp"
#include "testing/src/temp_folder.hpp"

namespace gpu::ground::room_file_test {
namespace {

// Low byte first, whatever the byte order of the machine running the test.
void put(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

// `count` goes into the header while `positions` is how many are really written, and `texel_bytes`
// is likewise independent of `w` and `h`; that is how a case makes a header that does not match
// its data. The floats count up from 0, so position i is (2i, 2i + 1).
std::vector<std::uint8_t> payload(std::uint32_t w, std::uint32_t h, std::uint32_t count, std::uint64_t texel_bytes,
                                  std::uint32_t positions, std::uint32_t extra = 0) {
  std::vector<std::uint8_t> p;
  put(p, w), put(p, h), put(p, count);
  for (std::uint64_t k = 0; k < texel_bytes; ++k) p.push_back(static_cast<std::uint8_t>(k * 7));
  for (std::uint32_t k = 0; k < positions * 2; ++k) {
    const float f = static_cast<float>(k);
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    put(p, bits);
  }
  p.insert(p.end(), extra, 0xEE);
  return p;
}

// Cuts the payload into equal parts, one frame each, and the last takes what the division leaves
// over. The frames carry no content check, just like files written without one.
std::vector<std::uint8_t> file_of(const std::vector<std::uint8_t>& payload, int frames = 1) {
  std::vector<std::uint8_t> out{'G', 'R', 'O', 'U', 'N', 'D', '0', '1'};
  const std::size_t part = payload.size() / static_cast<std::size_t>(frames);
  for (int f = 0; f < frames; ++f) {
    const std::size_t from = part * static_cast<std::size_t>(f);
    // A payload of 44 bytes in two frames splits at 22, two bytes into the first position's x, so
    // the reader has to join the frames before it parses.
    const std::size_t size = f + 1 == frames ? payload.size() - from : part;
    std::vector<std::uint8_t> z(ZSTD_compressBound(size));
    z.resize(ZSTD_compress(z.data(), z.size(), payload.data() + from, size, 1));
    out.insert(out.end(), z.begin(), z.end());
  }
  return out;
}

// The payload `room_bytes` packs, as plain bytes.
std::vector<std::uint8_t> room_bytes_payload(const RoomGround& g) {
  const auto bytes = room_bytes(g);
  // Three 4-byte header fields, the texels, and two 4-byte floats per position. A buffer even one
  // byte too small makes zstd return an error, which fails the check below.
  std::vector<std::uint8_t> plain(12 + g.texels.size() + g.positions.size() * 8);
  EXPECT_EQ(ZSTD_decompress(plain.data(), plain.size(), bytes.data() + 8, bytes.size() - 8), plain.size());
  return plain;
}

TEST(RoomFile, Path) {
  EXPECT_EQ(room_file("/d/grounding.making-7", "meshes/AA0000"),
            std::filesystem::path("/d/grounding.making-7/grounding/AA0000.bin"));
  // A name without a folder part is used whole.
  EXPECT_EQ(room_file("/d", "AA0100"), std::filesystem::path("/d/grounding/AA0100.bin"));
}

TEST(RoomFile, WrittenAndReadBack) {
  ::testing::temp_folder::Folder temp;
  RoomGround g;
  g.width = 3, g.height = 2;
  // Two bytes per texel: 3 x 2 x 2 = 12.
  g.texels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  g.positions = {{11, 24}, {0, 0}, {255.5f, 3}};
  const auto path = room_file(temp.path() / "a" / "b", "meshes/BB0000");
  ASSERT_TRUE(write_room(path, g));
  const auto back = read_room(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, g);
  // The layout: the magic, then one frame of level 9 holding the payload.
  const auto bytes = room_bytes(g);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "GROUND01");
  std::vector<std::uint8_t> plain(12 + 12 + 24);
  ASSERT_EQ(ZSTD_decompress(plain.data(), plain.size(), bytes.data() + 8, bytes.size() - 8), plain.size());
  // Low bytes of width, height and position count at 0, 4 and 8, then the first texel at 12.
  EXPECT_EQ(plain[0], 3);
  EXPECT_EQ(plain[4], 2);
  EXPECT_EQ(plain[8], 3);
  EXPECT_EQ(plain[12], 1);
}

TEST(RoomFile, Payloads) {
  // A 2 x 2 room needs 8 texel bytes, so 7 are refused. Surplus bytes after the declared positions
  // are ignored, but 4 bytes where a position needs 8 are not enough. The 2049 case has all of its
  // 4098 texel bytes and fails on its side alone, while 2048 still reads. Eleven bytes are one
  // short of the header.
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
    bool reads;
    std::size_t positions;
  } cases[] = {
      {"count 0", file_of(payload(2, 2, 0, 8, 0)), true, 0},
      {"extra bytes after the positions", file_of(payload(2, 2, 3, 8, 3, 5)), true, 3},
      {"two frames", file_of(payload(2, 2, 3, 8, 3), 2), true, 3},
      {"largest side", file_of(payload(2048, 1, 0, 4096, 0)), true, 0},
      {"texels one byte short", file_of(payload(2, 2, 0, 7, 0)), false, 0},
      {"fewer positions than declared", file_of(payload(2, 2, 3, 8, 2)), false, 0},
      {"a position cut in half", file_of(payload(2, 2, 1, 8, 0, 4)), false, 0},
      {"more positions than any file holds", file_of(payload(1, 1, 0xFFFFFFFF, 2, 1)), false, 0},
      {"side past the atlas", file_of(payload(2049, 1, 0, 4098, 0)), false, 0},
      {"width 0", file_of(payload(0, 1, 0, 0, 0)), false, 0},
      {"payload of 11 bytes", file_of(std::vector<std::uint8_t>(11, 1)), false, 0},
      {"magic alone", {'G', 'R', 'O', 'U', 'N', 'D', '0', '1'}, false, 0},
      {"short magic", {'G', 'R', 'O', 'U', 'N', 'D', '0'}, false, 0},
      {"other magic", [] {
         auto f = file_of(payload(2, 2, 0, 8, 0));
         f[7] = '2';
         return f;
       }(), false, 0},
      {"not zstd", {'G', 'R', 'O', 'U', 'N', 'D', '0', '1', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, false, 0},
      {"frame cut short", [] {
         auto f = file_of(payload(2, 2, 3, 8, 3));
         // The magic stays whole, so the reader gets as far as the frame and has to notice that
         // its end is gone.
         f.resize(f.size() - 3);
         return f;
       }(), false, 0},
  };
  for (const Case& c : cases) {
    const auto g = room_of_bytes(c.file);
    EXPECT_EQ(g.has_value(), c.reads) << c.what;
    if (!g) continue;
    // Widened to 64 bits before multiplying, so the expected size cannot wrap.
    EXPECT_EQ(g->texels.size(), std::uint64_t{g->width} * g->height * 2) << c.what;
    EXPECT_EQ(g->positions.size(), c.positions) << c.what;
    // The third position holds floats 4 and 5. Getting them back shows that the positions start
    // right after the texels, also when the payload came in two frames.
    if (c.positions > 2) { EXPECT_EQ(g->positions[2], (std::array<float, 2>{4, 5})) << c.what; }
  }
}

// A file carries its content's check: whatever is changed or cut, it does
// not read; one of an older build, without the check, still reads.
TEST(RoomFile, AChangedOrCutFileDoesNotRead) {
  RoomGround g;
  g.width = 4, g.height = 4;
  // 4 x 4 x 2 = 32 bytes, as many as the sizes call for, so the room is valid until a byte is
  // touched.
  for (int k = 0; k < 32; ++k) g.texels.push_back(static_cast<std::uint8_t>(k * 37));
  g.positions = {{1, 2}, {3, 4}};
  const auto whole = room_bytes(g);
  const auto changed = [&](std::size_t at) {
    auto f = whole;
    f[at] ^= 0x5A;
    return f;
  };
  auto cut = whole;
  cut.pop_back();
  auto three = whole;
  for (const std::size_t at : {whole.size() / 3, whole.size() / 2, whole.size() * 2 / 3}) three[at] ^= 0x5A;
  // The last byte of the file belongs to the content check, and byte 8 is the first of zstd's own
  // magic number. The last case packs the same payload through `file_of`, so it differs in the
  // missing check and the level, and must give back an equal room.
  const struct {
    const char* what;
    std::vector<std::uint8_t> file;
    bool reads;
  } cases[] = {
      {"whole", whole, true},
      {"three bytes changed", three, false},
      {"its check changed", changed(whole.size() - 1), false},
      {"the first byte of its frame changed", changed(8), false},
      {"cut by a byte", cut, false},
      {"written without a check", file_of(room_bytes_payload(g)), true},
  };
  for (const auto& c : cases) {
    const auto back = room_of_bytes(c.file);
    EXPECT_EQ(back.has_value(), c.reads) << c.what;
    if (back) {
      EXPECT_EQ(*back, g) << c.what;
    }
  }
}

// A file that is there and does not read is said once and leaves the mark
// that has its folder baked again; a missing one is quiet.
TEST(RoomFile, ADamagedFileIsSaidOnceAndMarksItsFolder) {
  ::testing::temp_folder::Folder temp;
  RoomGround g;
  g.width = 2, g.height = 2;
  g.texels.assign(8, 200);
  const auto path = room_file(temp.path(), "meshes/CC0000");
  auto bytes = room_bytes(g);
  bytes[bytes.size() / 2] ^= 0x5A;
  // Writes the bytes directly, since `write_room` would pack the room afresh and leave it
  // undamaged.
  ASSERT_TRUE(engine::files::write_replacing(path, bytes));
  engine::log::Capture log;
  // The missing file is read first: once the damaged one has marked the folder, the check on the
  // next line could no longer tell whether a missing file leaves a mark.
  EXPECT_FALSE(read_room(room_file(temp.path(), "meshes/none")));
  EXPECT_FALSE(marked_damaged(temp.path() / "grounding"));
  EXPECT_FALSE(read_room(path));
  EXPECT_FALSE(read_room(path));
  // Compares the whole log, so it shows both that the second read added no line and that the
  // missing file added none.
  EXPECT_EQ(log.lines(), std::vector<std::string>{"[grounding] " + path.string() +
                                                  ": damaged, so left out: baked again at the next start"});
  EXPECT_TRUE(marked_damaged(temp.path() / "grounding"));
}

TEST(RoomFile, MissingOrNotAFile) {
  ::testing::temp_folder::Folder temp;
  EXPECT_FALSE(read_room(temp.path() / "none.bin"));
  // The folder exists but is no regular file, and it has to give nothing just like a missing path.
  EXPECT_FALSE(read_room(temp.path()));
}

}  // namespace
}  // namespace gpu::ground::room_file_test
