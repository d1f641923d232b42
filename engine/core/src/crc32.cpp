/*
 * Passes the bytes to zlib's crc32_z, whose length is a full size_t.
 */
#include "engine/core/src/crc32.hpp"

#include <zlib.h>

namespace engine::crc32 {

std::uint32_t more(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(::crc32_z(crc, bytes.data(), bytes.size()));
}

}  // namespace engine::crc32
