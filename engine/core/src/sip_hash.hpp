#pragma once
// SipHash over a byte string, with the rounds as parameters: SipHash-1-3 for
// the fingerprints the program keeps in its files (fast, stable across runs
// and builds), SipHash-2-4 to check the rounds against the published vectors.

#include <cstddef>
#include <cstdint>
#include <span>

namespace engine::sip_hash {

std::uint64_t hash(std::span<const std::byte> bytes, std::uint64_t k0, std::uint64_t k1, int compression_rounds,
                   int finalization_rounds);

inline std::uint64_t hash_1_3(std::span<const std::byte> bytes, std::uint64_t k0 = 0, std::uint64_t k1 = 0) {
  return hash(bytes, k0, k1, 1, 3);
}

}  // namespace engine::sip_hash
