/*
 * Feeds small hand-made buffers to the readers that turn raw table bytes into records. The
 * bounds-checked, little-endian reader `Bytes` is tested first, because anim_entry, camera_road
 * and road_area are all given their data through it. Its errors carry the file name it was built
 * with and the offset of the value that could not be read, and the later tests depend on that
 * wording. Most records are placed after a few unrelated bytes, so an offset taken from the wrong
 * start shows up.
 */
#include "convert/src/tables3d.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace convert::tables3d {
namespace {

// Twelve bytes, so offset 12 is the end: nothing can be read there, but an empty slice may start
// there.
const std::vector<std::uint8_t> BYTES = {0x01, 0xFF, 0x34, 0x12, 0x78, 0x56, 0x34, 0x92, 0x00, 0x00, 0x05, 0x00};

TEST(tables3d, reads_little_endian_values) {
  Bytes b("1ST/BODYPROG.BIN", BYTES);
  EXPECT_EQ(*b.u8(1), 0xFF);
  EXPECT_EQ(*b.i8(1), -1);
  EXPECT_EQ(*b.u16(2), 0x1234);
  // Bytes 01 FF give 0xFF01, which is -255 as a signed value.
  EXPECT_EQ(*b.i16(0), static_cast<std::int16_t>(0xFF01));
  EXPECT_EQ(*b.u32(4), 0x92345678u);
  EXPECT_EQ(*b.i32(4), static_cast<std::int32_t>(0x92345678u));
  EXPECT_EQ(b.get(2, 3)->size(), 3u);
  EXPECT_EQ((*b.get(2, 3))[2], 0x78);
  EXPECT_TRUE(b.zero(8, 2, "a map kind's padding"));
  EXPECT_TRUE(b.get(12, 0));
}

TEST(tables3d, reads_past_the_end_name_the_slice_and_the_offset) {
  Bytes b("1ST/BODYPROG.BIN", BYTES);
  struct Case {
    engine::Status status;
    std::string message;
  };
  // Drops the value and keeps only the error, so reads of different types fit into one table of
  // cases.
  auto status = [](auto result) -> engine::Status {
    if (result) return {};
    return std::move(result).take_error();
  };
  // A read fails if any of its bytes is outside: u16(11) has byte 11 but not 12. At SIZE_MAX - 1,
  // adding the width of four would wrap round to 2, so the bounds check must not be fooled by the
  // sum. For zero(8, 3) the nonzero byte is 10, yet the message names 8, the start of the range.
  const std::vector<Case> cases = {
      {status(b.u8(12)), "1ST/BODYPROG.BIN is too short for a table at byte 12"},
      {status(b.u16(11)), "1ST/BODYPROG.BIN is too short for a table at byte 11"},
      {status(b.u32(9)), "1ST/BODYPROG.BIN is too short for a table at byte 9"},
      {status(b.i32(SIZE_MAX - 1)), fmt::format("1ST/BODYPROG.BIN is too short for a table at byte {}", SIZE_MAX - 1)},
      {status(b.get(10, 3)), "1ST/BODYPROG.BIN is too short for a table at byte 10"},
      {b.zero(8, 3, "a speed zone's padding"), "1ST/BODYPROG.BIN: a speed zone's padding at byte 8 is not zero"},
      {b.zero(11, 2, "a water zone's padding"), "1ST/BODYPROG.BIN is too short for a table at byte 11"},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.status) << c.message;
    EXPECT_EQ(c.status.error(), c.message);
  }
}

}  // namespace
}  // namespace convert::tables3d

namespace convert::tables3d {
namespace {

std::vector<std::uint8_t> bytes_of(std::initializer_list<int> values) {
  std::vector<std::uint8_t> out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

TEST(tables3d, anim_entries_read_their_fields_and_check_their_padding) {
  // Two entries: a fixed one and a variable one, after 4 bytes of something else.
  const auto data = bytes_of({9, 9, 9, 9,
                              0xAA, 0xBB, 0xCC, 0xDD, 3, 0, 7, 0, 0, 0x10, 0xFF, 0xFF, 0x34, 0x12, 0xFE, 0xFF,
                              0xAA, 0xBB, 0xCC, 0xDD, 5, 1, 6, 0, 0xFF, 0xFF, 0xFF, 0x7F, 2, 0, 3, 0});
  Bytes b("VIN/MAP0_S00.BIN", data);
  auto fixed = anim_entry(b, 4, 17);
  ASSERT_TRUE(fixed) << fixed.error();
  // The first four bytes of the entry do not show up in the record; playback is the 17 passed in
  // by the caller. In the bytes the variable flag stands between status and link_status: 3, 0, 7.
  EXPECT_EQ(*fixed, (game::records::maps::CharacterAnim{.playback = 17, .status = 3, .link_status = 7, .variable = false,
                                                        .duration = static_cast<std::int32_t>(0xFFFF1000u),
                                                        .start_keyframe = 0x1234, .end_keyframe = -2}));
  auto variable = anim_entry(b, 20, 0);
  ASSERT_TRUE(variable) << variable.error();
  // The flag is set, so the stored duration 0x7FFFFFFF is not kept and reads as 0.
  EXPECT_EQ(*variable, (game::records::maps::CharacterAnim{.playback = 0, .status = 5, .link_status = 6, .variable = true,
                                                           .duration = 0, .start_keyframe = 2, .end_keyframe = 3}));
  auto padded = data;
  // Byte 7 of the entry that starts at 4, hence byte 11 in the message.
  padded[4 + 7] = 1;
  auto refused = anim_entry(Bytes("VIN/MAP0_S00.BIN", padded), 4, 0);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "VIN/MAP0_S00.BIN: an anim entry's padding at byte 11 is not zero");
  // The entry covers bytes 20 to 35. With 34 bytes left, start_keyframe at 32 still fits and
  // end_keyframe at 34 is the first to fail.
  auto short_one = anim_entry(Bytes("VIN/MAP0_S00.BIN", std::span(data).first(34)), 20, 0);
  ASSERT_FALSE(short_one);
  EXPECT_EQ(short_one.error(), "VIN/MAP0_S00.BIN is too short for a table at byte 34");
}

TEST(tables3d, camera_roads_unpack_their_bit_fields) {
  struct Case {
    std::uint32_t b, c;
    game::records::maps::CameraRoad road;
  };
  using game::records::maps::RoadArea;
  const RoadArea first{.min_x = -100, .max_x = 200, .min_z = -300, .max_z = 400};
  const RoadArea second{.min_x = 1, .max_x = 2, .min_z = 3, .max_z = -4};
  // In the third case 0xA3 is binary 101 000 11: height_mode 5, kind 0, size 3. The mode nibble is
  // signed, so 8 reads as -8 and 15 as -1, while lens_flare stays unsigned and gives 10 for 0xA.
  const std::vector<Case> cases = {
      {0x80FFFFFFu, 0x7F81F0FFu,
       {.switch_area = first, .area = second, .flags = 0xFF, .size = 3, .kind = 7, .height_mode = 7, .max_y = -1, .min_y = -128,
        .look_height = -1, .lens_flare = 0, .mode = -1, .angle_x = -127, .angle_y = 127}},
      {0x01020401u, 0x00107A05u,
       {.switch_area = first, .area = second, .flags = 1, .size = 0, .kind = 1, .height_mode = 0, .max_y = 2, .min_y = 1,
        .look_height = 5, .lens_flare = 10, .mode = 7, .angle_x = 16, .angle_y = 0}},
      {0x0000A300u, 0x00008000u,
       {.switch_area = first, .area = second, .flags = 0, .size = 3, .kind = 0, .height_mode = 5, .max_y = 0, .min_y = 0,
        .look_height = 0, .lens_flare = 0, .mode = -8, .angle_x = 0, .angle_y = 0}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> data(2 + 24);
    auto put16 = [&](std::size_t at, std::int16_t v) {
      data[at] = static_cast<std::uint8_t>(v);
      // Going through uint16 keeps the sign bits of a negative value out of the shift.
      data[at + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8);
    };
    const std::int16_t areas[8] = {-100, 200, -300, 400, 1, 2, 3, -4};
    for (std::size_t i = 0; i < 8; ++i) put16(2 + 2 * i, areas[i]);
    for (int i = 0; i < 4; ++i) {
      data[2 + 16 + i] = static_cast<std::uint8_t>(c.b >> (8 * i));
      data[2 + 20 + i] = static_cast<std::uint8_t>(c.c >> (8 * i));
    }
    auto road = camera_road(Bytes("VIN/MAP0_S00.BIN", data), 2);
    ASSERT_TRUE(road) << road.error();
    EXPECT_EQ(*road, c.road) << std::hex << c.b << " " << c.c;
    // The road covers bytes 2 to 25. Cutting off the last one breaks the second word, so the error
    // names its start, 22.
    auto cut = camera_road(Bytes("VIN/MAP0_S00.BIN", std::span(data).first(25)), 2);
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error(), "VIN/MAP0_S00.BIN is too short for a table at byte 22");
  }
  auto area = road_area(Bytes("x", bytes_of({0xFF, 0xFF, 1, 0, 2, 0, 0, 0x80})), 0);
  ASSERT_TRUE(area);
  EXPECT_EQ(*area, (RoadArea{.min_x = -1, .max_x = 1, .min_z = 2, .max_z = -32768}));
}

}  // namespace
}  // namespace convert::tables3d
