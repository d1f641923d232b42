#pragma once
// Decoding one movie frame's compressed data (the console's movie picture
// format, version 2: an 8-byte header, then one bitstream of 16x16
// macroblocks of six 8x8 blocks, each a DC value and run/level codes of the
// MPEG-1 kind) into 8-bit RGB pixels. The code and weight tables are built
// once on first use and shared read-only by every decoding thread.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/src/result.hpp"

namespace convert::movie_pictures {

// The bitstream: each little-endian 16-bit word is read from its top bit
// down. Bits past the data read as 0.
struct Bits {
  std::span<const std::uint8_t> data;
  std::uint64_t position = 0;  // in bits

  // The next `n` bits (1 to 17), most significant first, not taken.
  std::uint32_t peek(unsigned n) const;
  std::uint32_t take(unsigned n) {
    const std::uint32_t v = peek(n);
    position += n;
    return v;
  }
  void skip(unsigned n) { position += n; }
  // The next 10 bits as a two's-complement number (-512 ... 511), taken.
  std::int32_t signed_value();
  // Whether the position has passed the data's end.
  bool beyond() const { return position > 8 * std::uint64_t{data.size()}; }
};

struct Code {
  enum Kind : std::uint8_t { None = 0, EndOfBlock = 1, Escape = 2, RunLevel = 3 };
  std::uint8_t kind = None;
  std::uint8_t run = 0;
  std::uint8_t length = 0;  // bits taken, the sign bit included
  std::int16_t level = 0;
};

inline constexpr std::size_t CODE_BITS = 17;

// The code table: one entry for every value of the next 17 bits.
const std::array<Code, std::size_t{1} << CODE_BITS>& codes();

// The inverse transform's weights: W[i][k] for sample position i, frequency k.
using Weights = std::array<std::array<float, 8>, 8>;
const Weights& weights();

// The scan order: natural index (8 v + u) by scan position.
extern const std::array<std::uint8_t, 64> ZIGZAG;
// The quantiser matrix in natural order (entry 0 unused by the AC values).
extern const std::array<std::uint8_t, 64> QUANT;

using Samples = std::array<float, 64>;

// Decodes the next block of the stream: its 64 samples in row order.
engine::Result<Samples> block(Bits& bits, std::uint32_t qscale);

// Decodes one frame's data into width x height x 3 RGB bytes.
engine::Result<std::vector<std::uint8_t>> decode(std::span<const std::uint8_t> frame, std::uint32_t width,
                                                 std::uint32_t height);

// The same frame as its three planes before the colour conversion: luma at
// full size, the two chroma planes at half size (rounded up), each sample
// plus 128 rounded and clamped to a byte.
struct Planes {
  std::vector<std::uint8_t> y, cb, cr;
};
engine::Result<Planes> planes(std::span<const std::uint8_t> frame, std::uint32_t width, std::uint32_t height);

}  // namespace convert::movie_pictures
