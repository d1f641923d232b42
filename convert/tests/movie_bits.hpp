#pragma once
// Writes movie picture bitstreams for tests: bits most significant first
// into little-endian 16-bit words, and whole frames of DC-only blocks.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

namespace convert::tests {

struct BitWriter {
  std::vector<std::uint8_t> bytes;
  std::uint64_t count = 0;

  void bit(unsigned b) {
    const std::uint64_t word = count / 16;
    if (bytes.size() < 2 * word + 2) bytes.resize(2 * word + 2, 0);
    const unsigned at = 15 - static_cast<unsigned>(count % 16);
    if (b) bytes[2 * word + (at >= 8 ? 1 : 0)] |= static_cast<std::uint8_t>(1u << (at % 8));
    ++count;
  }
  void bits(std::uint32_t value, unsigned n) {
    for (unsigned i = n; i-- > 0;) bit((value >> i) & 1);
  }
  void text(std::string_view ones_and_zeros) {
    for (char c : ones_and_zeros) bit(c == '1');
  }
  void dc(int value) { bits(static_cast<std::uint32_t>(value) & 0x3FF, 10); }
  void end_of_block() { text("10"); }
  void escape(unsigned run, int level) {
    text("000001");
    bits(run, 6);
    bits(static_cast<std::uint32_t>(level) & 0x3FF, 10);
  }
};

// A frame's data: the header (qscale, version 2) and the stream.
inline std::vector<std::uint8_t> frame_data(const BitWriter& w, std::uint16_t qscale = 1) {
  const std::uint8_t header[] = {0x10, 0x00, 0x00, 0x38, static_cast<std::uint8_t>(qscale),
                                 static_cast<std::uint8_t>(qscale >> 8), 0x02, 0x00};
  // Sized once and filled in place: growing an eight-byte vector by an
  // insert misleads GCC's bounds check in optimised builds.
  std::vector<std::uint8_t> data(sizeof header + w.bytes.size());
  std::copy(std::begin(header), std::end(header), data.begin());
  std::copy(w.bytes.begin(), w.bytes.end(), data.begin() + sizeof header);
  return data;
}

// One macroblock of DC-only blocks: Cr, Cb and the four luma DCs.
inline void dc_macroblock(BitWriter& w, int cr, int cb, int y1, int y2, int y3, int y4) {
  for (int dc : {cr, cb, y1, y2, y3, y4}) {
    w.dc(dc);
    w.end_of_block();
  }
}

}  // namespace convert::tests
