#pragma once
// The WAV writer: 32-bit float samples behind the 44-byte RIFF header, with
// no other chunk and no padding.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "engine/core/src/result.hpp"

namespace engine_sound::wav {

struct Wav {
  std::vector<float> samples;  // interleaved by channel
  std::uint32_t rate = 48000;
  std::uint16_t channels = 2;

  // The whole file: 44 + 4n bytes, all numbers little-endian.
  std::vector<std::uint8_t> bytes() const;
  // Writes the file in one operation, creating or replacing it. Fails with
  // "{path}: {the system's message}". Sample data past the format's 32-bit
  // sizes is refused rather than cut.
  engine::Status write(const std::filesystem::path& path) const;
};

}  // namespace engine_sound::wav
