#pragma once
// The CRC-32 of the zip and PNG formats (zlib's), over bytes that may come
// in pieces: the check the record files carry, and the disc's proofs.

#include <cstdint>
#include <span>

namespace engine::crc32 {

// The CRC-32 of `bytes`, continuing from `crc` (0 to begin).
std::uint32_t more(std::uint32_t crc, std::span<const std::uint8_t> bytes);
inline std::uint32_t of(std::span<const std::uint8_t> bytes) { return more(0, bytes); }

}  // namespace engine::crc32
