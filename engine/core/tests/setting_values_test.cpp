/*
 * Pins down which texts the setting parsers take: a refused text gives an empty optional, so a
 * caller can tell it from a real zero, and the whole text has to be the number.
 */
#include "engine/core/src/setting_values.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace engine::setting_values {
namespace {

TEST(SettingValues, WholeNumbers) {
  EXPECT_EQ(whole("+7"), 7);
  EXPECT_EQ(whole("-7"), -7);
  EXPECT_EQ(whole("007"), 7);
  EXPECT_EQ(whole("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(whole("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(whole("9223372036854775808"), std::nullopt);
  EXPECT_EQ(whole_32("-2147483648"), INT32_MIN);
  EXPECT_EQ(whole_32("2147483648"), std::nullopt);
  for (const char* bad : {"", "+", "-", "+-1", "--1", " 1", "1 ", "1.0", "0x10", "1e2"})
    EXPECT_EQ(whole(bad), std::nullopt) << bad;
  EXPECT_EQ(unsigned_32("+4294967295"), UINT32_MAX);
  // A minus sign is refused for unsigned numbers even when the value would be 0.
  EXPECT_EQ(unsigned_32("-0"), std::nullopt);
  EXPECT_EQ(unsigned_16("65536"), std::nullopt);
}

TEST(SettingValues, Floats) {
  EXPECT_EQ(f32("+3"), 3.0f);
  EXPECT_EQ(f32("-2.5"), -2.5f);
  EXPECT_EQ(f32(".5"), 0.5f);
  EXPECT_EQ(f32("5."), 5.0f);
  EXPECT_EQ(f32("1e2"), 100.0f);
  // A number too large for a float becomes infinity and one too small becomes 0; neither is
  // refused. finite_f32() below does refuse infinity.
  EXPECT_TRUE(std::isinf(*f32("1e40")));
  EXPECT_EQ(f32("1e-60"), 0.0f);
  EXPECT_TRUE(std::isinf(*f32("-inf")));
  EXPECT_TRUE(std::isnan(*f32("nan")));
  for (const char* bad : {"", "+", "++1", "+-1", "1,5", "0x1p3", "1 2", "abc", "1e"})
    EXPECT_EQ(f32(bad), std::nullopt) << bad;
  EXPECT_EQ(finite_f32("inf"), std::nullopt);
  EXPECT_EQ(finite_f32("4.5"), 4.5f);
}

TEST(SettingValues, WordsAndTrim) {
  EXPECT_EQ(trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(trim("  "), "");
  EXPECT_EQ(trim("\f\v7\v\f"), "7");
  EXPECT_EQ(on_off("on"), true);
  EXPECT_EQ(on_off("off"), false);
  // Case matters: a capital letter makes it another word.
  EXPECT_EQ(on_off("On"), std::nullopt);
  EXPECT_EQ(clamped(5, 0, 3), 3);
  EXPECT_EQ(clamped(-1, 0, 3), 0);
}

}  // namespace
}  // namespace engine::setting_values
