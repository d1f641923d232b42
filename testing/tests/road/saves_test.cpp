/*
 * Lays a save out as bytes, reads it back and compares the two field by field as text. The file is
 * a 12-byte head, a zstd frame and a four-byte CRC-32 of that frame. body_of() and file_of() take
 * it apart and rebuild it, so that a test can change one byte of the body and still have a check
 * that agrees.
 */
#include "testing/src/road/saves.hpp"

#include <gtest/gtest.h>
#include <zlib.h>
#include <zstd.h>

#include <cstring>
#include <string>
#include <vector>

namespace testing::road::saves {
namespace {

// A save whose every field is away from its default.
Save far() {
  Save s;
  s.map = 3;
  // The negative values show that the sign lasts through the bytes and into the text.
  s.room = -2;
  s.location = -5;
  s.set_flag(7);
  s.set_flag(300);
  s.corve = {-81920, 40960, 1024};
  s.health = 300000;
  s.items[0] = {96, 1, 2, 64};
  // The last of 40 slots, as 44 below is the last enemy state, so a list cut short would show.
  s.items[39] = {192, 45, 0, 9};
  s.slots_used = 10;
  s.equipped_weapon = 161;
  s.inventory_flags = 5;
  s.item_toggles = 2;
  s.enemy_states[44] = 0x0F0F0F0Fu;
  s.paper_map = 3;
  s.paper_maps = 0x2C5;
  s.health_saturation = 40960;
  s.walk_distance = 4096 * 1234;
  s.run_distance = 4096 * 567;
  // Above the largest signed 32-bit number, so reading it as signed would turn it negative.
  s.play_time = 0xFEE1FFFFu;
  s.play_time_laps = 3;
  s.difficulty = -1;
  s.renfold = 1;
  s.special_items = 2;
  s.unnamed = 9;
  s.next_place = 4;
  s.used_spawn_points = {1, 2, 3};
  s.spawn_word = 77;
  s.stats = {.saves_made = -3, .continues = 2, .fight_kills = 7, .shot_kills = 11, .items_picked_up = 13,
             .games_cleared = 1, .endings_cleared = 12, .ending_reached = 4, .aim_time = 300, .shots = 20,
             .close_shots = 5, .middle_shots = 6, .far_shots = 3, .dark_shots = 1, .middle_hits = 4, .far_hits = 2,
             .dark_hits = 1, .blows = 9, .blow_hits = 8, .strong_attacks = 3};
  return s;
}

TEST(RoadSaves, ASaveLaidIsReadBackWholeFieldByField) {
  const Save s = far();
  const auto back = read(bytes_of(s));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(fields(*back), fields(s));
  const auto f = fields(s);
  EXPECT_EQ(f.at("room"), "-2");
  EXPECT_EQ(f.at("items[39].count"), "45");
  EXPECT_EQ(f.at("enemy_states[44]"), std::to_string(0x0F0F0F0Fu));
  EXPECT_EQ(f.at("stats.saves_made"), "-3");
  EXPECT_EQ(f.at("used_spawn_points"), "010203");
  // 251 in all; a field added to the save changes this sum.
  EXPECT_EQ(f.size(), 23u + 3u + 40u * 4u + 45u + 20u) << "the leaves: 23 of the save, 3 of corve, 4 a slot, 45 enemy states, 20 statistics";
}

// The body of a save's bytes, and the bytes of a changed body.
std::vector<std::uint8_t> body_of(const std::vector<std::uint8_t>& file) {
  const std::uint8_t* frame = file.data() + 12;
  // The 12 bytes of head and 4 of check are left out. The file must be a whole one, as the size is
  // unsigned and would wrap below 16.
  const std::size_t size = file.size() - 16;
  std::vector<std::uint8_t> body(ZSTD_getFrameContentSize(frame, size));
  body.resize(ZSTD_decompress(body.data(), body.size(), frame, size));
  return body;
}
// The check is taken over the compressed frame, not the body, and stored lowest byte first:
// 0x11223344 would end the file as 44 33 22 11.
std::vector<std::uint8_t> file_of(const std::vector<std::uint8_t>& body) {
  std::vector<std::uint8_t> file = {'N', 'A', 'M', 'E', 'D', 'R', 'E', 'C', 2, 0, 0, 0};
  // Room for the worst case, cut to the true size once compressed.
  std::vector<std::uint8_t> frame(ZSTD_compressBound(body.size()));
  frame.resize(ZSTD_compress(frame.data(), frame.size(), body.data(), body.size(), 3));
  file.insert(file.end(), frame.begin(), frame.end());
  const auto crc = static_cast<std::uint32_t>(::crc32(0L, frame.data(), static_cast<uInt>(frame.size())));
  for (int k = 0; k < 4; ++k) file.push_back(static_cast<std::uint8_t>(crc >> (8 * k)));
  return file;
}

TEST(RoadSaves, AFieldOfAnotherTypeOrNameOrADamagedCheckIsNamed) {
  const std::vector<std::uint8_t> good = bytes_of(far());
  const std::vector<std::uint8_t> body = body_of(good);
  // The body opens with the root (a struct, its empty name), then "map", an
  // i32: tag 3, a new name of three letters, four bytes.
  ASSERT_GE(body.size(), 12u);
  EXPECT_EQ((std::vector<std::uint8_t>(body.begin(), body.begin() + 12)),
            (std::vector<std::uint8_t>{16, 0, 0, 3, 0, 3, 'm', 'a', 'p', 3, 0, 0}));
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
    std::string said;
  };
  std::vector<std::uint8_t> unsigned_map = body, renamed = body;
  // Offset 3 holds map's type tag; its name and value stay as they were.
  unsigned_map[3] = 7;
  // Offset 8 is the last letter of "map"; the length is unchanged, so all that follows stays in
  // place.
  renamed[8] = 'q';
  std::vector<std::uint8_t> bad_check = good;
  // Byte 20 lies in the frame, past the head. This copy does not go through file_of(), which would
  // make a new check to match.
  bad_check[20] ^= 1;
  const std::vector<Case> cases = {
      {"map written as a u32", file_of(unsigned_map), "the save holds map as u32, not i32"},
      {"map renamed", file_of(renamed), "the save holds no map (i32); holds maq (i32), which the layout does not"},
      {"a byte of the frame changed", bad_check, "the save's check is"},
      {"not a record", {1, 2, 3}, "the save is not a record file"},
  };
  for (const Case& c : cases) {
    const auto got = read(c.file);
    ASSERT_FALSE(got) << c.what;
    // The message must begin with these words; what follows them is free.
    EXPECT_EQ(got.error().find(c.said), 0u) << c.what << ": " << got.error();
  }
}

}  // namespace
}  // namespace testing::road::saves
