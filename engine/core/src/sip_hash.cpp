/*
 * Folds a byte string into 64 bits: four words seeded from the key take the input eight bytes at a
 * time, then a closing word, and are stirred further before being xored together.
 */
#include "engine/core/src/sip_hash.hpp"

#include <bit>

namespace engine::sip_hash {

namespace {

struct State {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  void take(std::uint64_t m, int rounds) {
    v3 ^= m;
    for (int i = 0; i < rounds; ++i) round();
    v0 ^= m;
  }
};

// Built by shifts, so the host's byte order does not matter; `count` must stay within 8. Bytes 01
// 02 give 0x0201, and none give 0.
std::uint64_t little_endian(const std::byte* at, std::size_t count) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < count; ++i) word |= static_cast<std::uint64_t>(at[i]) << (8 * i);
  return word;
}

}  // namespace

std::uint64_t hash(std::span<const std::byte> bytes, std::uint64_t k0, std::uint64_t k1, int c, int d) {
  State s{k0 ^ 0x736f6d6570736575ull, k1 ^ 0x646f72616e646f6dull, k0 ^ 0x6c7967656e657261ull,
          k1 ^ 0x7465646279746573ull};
  // For 13 bytes this is 8: one full word, with 5 bytes left for the last.
  const std::size_t whole = bytes.size() / 8 * 8;
  for (std::size_t i = 0; i < whole; i += 8) s.take(little_endian(bytes.data() + i, 8), c);
  // The last word carries the length's low byte at its top.
  const std::uint64_t last =
      little_endian(bytes.data() + whole, bytes.size() - whole) | (static_cast<std::uint64_t>(bytes.size()) << 56);
  // Taken even with no bytes left over, so empty input still mixes in one word.
  s.take(last, c);
  s.v2 ^= 0xff;
  for (int i = 0; i < d; ++i) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace engine::sip_hash
