/*
 * Checks the hash against fixed SipHash results for 2-4 and 1-3 rounds, then that rounds and
 * message length change the result.
 */
#include "engine/core/src/sip_hash.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace engine::sip_hash {
namespace {

std::vector<std::byte> counting(std::size_t n) {
  std::vector<std::byte> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::byte>(i);
  return bytes;
}

TEST(SipHash, PublishedVectorOfTwoFour) {
  // Key 00 … 0f, message 00 … 0e.
  const std::uint64_t k0 = 0x0706050403020100ull;
  // The key bytes are read little-endian, so byte 08 is the lowest of this half.
  const std::uint64_t k1 = 0x0f0e0d0c0b0a0908ull;
  // Fifteen bytes make one full 8-byte block and a tail of seven; the next two cover no block and
  // a block without tail.
  EXPECT_EQ(hash(counting(15), k0, k1, 2, 4), 0xa129ca6149be45e5ull);
  EXPECT_EQ(hash(counting(0), k0, k1, 2, 4), 0x726fdb47dd0e0e31ull);
  EXPECT_EQ(hash(counting(8), k0, k1, 2, 4), 0x93f5f5799a932462ull);
}

TEST(SipHash, OneThreeVector) {
  EXPECT_EQ(hash(counting(0), 0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull, 1, 3), 0xabac0158050fc4dcull);
}

TEST(SipHash, OneThreeDiffersByRoundsAndLength) {
  const auto seven = hash_1_3(counting(7));
  EXPECT_NE(seven, hash_1_3(counting(8)));
  EXPECT_NE(seven, hash(counting(7), 0, 0, 2, 4));
  EXPECT_EQ(seven, hash_1_3(counting(7)));
  // A zero byte appended is a different message.
  auto longer = counting(7);
  longer.push_back(std::byte{0});
  EXPECT_NE(hash_1_3(longer), hash_1_3(counting(7)));
}

}  // namespace
}  // namespace engine::sip_hash
