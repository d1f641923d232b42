#include "convert/src/tables3d.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace convert::tables3d {
namespace {

const std::vector<std::uint8_t> BYTES = {0x01, 0xFF, 0x34, 0x12, 0x78, 0x56, 0x34, 0x92, 0x00, 0x00, 0x05, 0x00};

TEST(tables3d, reads_little_endian_values) {
  Bytes b("1ST/BODYPROG.BIN", BYTES);
  EXPECT_EQ(*b.u8(1), 0xFF);
  EXPECT_EQ(*b.i8(1), -1);
  EXPECT_EQ(*b.u16(2), 0x1234);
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
  auto status = [](auto result) -> engine::Status {
    if (result) return {};
    return std::move(result).take_error();
  };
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
