/*
 * Turns one compressed movie frame into RGB pixels or into separate luma and chroma planes. Both
 * entry points first compare the picture's size with the data's length, then let walk test the
 * header and call block six times per macroblock; each adds just the step that stores the finished
 * samples. A block's codes are looked up in one table, scaled, and transformed back to samples.
 * The blocks of a frame share one bit position, so they must be read in stream order, and an error
 * in one ends the frame.
 */
#include "convert/src/movie_pictures.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace convert::movie_pictures {

using engine::fail;

// Position 0 is the DC value, which block stores itself, so place looks up positions 1 to 63.
// Position 2, for example, holds 8: row 1, column 0 of the block.
const std::array<std::uint8_t, 64> ZIGZAG = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// The default intra matrix of MPEG-1 video, entry 0 holding 2.
const std::array<std::uint8_t, 64> QUANT = {
    2,  16, 19, 22, 26, 27, 29, 34,  //
    16, 16, 22, 24, 27, 29, 34, 37,  //
    19, 22, 26, 27, 29, 34, 34, 38,  //
    22, 22, 26, 27, 29, 34, 37, 40,  //
    22, 26, 27, 29, 32, 35, 40, 48,  //
    26, 27, 29, 32, 35, 40, 48, 58,  //
    26, 27, 29, 34, 38, 46, 56, 69,  //
    27, 29, 35, 38, 46, 56, 69, 83,  //
};

namespace {

// The DCT coefficient codes of MPEG-1 video for the coefficients after the
// first (run 0 level 1 is "11"), without their sign bit: one list per run,
// levels 1, 2, 3 ... in order.
constexpr std::string_view RUN_CODES[32][40] = {
    {"11", "0100", "00101", "0000110", "00100110", "00100001", "0000001010", "000000011101", "000000011000",
     "000000010011", "000000010000", "0000000011010", "0000000011001", "0000000011000", "0000000010111",
     "00000000011111", "00000000011110", "00000000011101", "00000000011100", "00000000011011", "00000000011010",
     "00000000011001", "00000000011000", "00000000010111", "00000000010110", "00000000010101", "00000000010100",
     "00000000010011", "00000000010010", "00000000010001", "00000000010000", "000000000011000", "000000000010111",
     "000000000010110", "000000000010101", "000000000010100", "000000000010011", "000000000010010",
     "000000000010001", "000000000010000"},
    {"011", "000110", "00100101", "0000001100", "000000011011", "0000000010110", "0000000010101",
     "000000000011111", "000000000011110", "000000000011101", "000000000011100", "000000000011011",
     "000000000011010", "000000000011001", "0000000000010011", "0000000000010010", "0000000000010001",
     "0000000000010000"},
    {"0101", "0000100", "0000001011", "000000010100", "0000000010100"},
    {"00111", "00100100", "000000011100", "0000000010011"},
    {"00110", "0000001111", "000000010010"},
    {"000111", "0000001001", "0000000010010"},
    {"000101", "000000011110", "0000000000010100"},
    {"000100", "000000010101"},
    {"0000111", "000000010001"},
    {"0000101", "0000000010001"},
    {"00100111", "0000000010000"},
    {"00100011", "0000000000011010"},
    {"00100010", "0000000000011001"},
    {"00100000", "0000000000011000"},
    {"0000001110", "0000000000010111"},
    {"0000001101", "0000000000010110"},
    {"0000001000", "0000000000010101"},
    {"000000011111"},
    {"000000011010"},
    {"000000011001"},
    {"000000010111"},
    {"000000010110"},
    {"0000000011111"},
    {"0000000011110"},
    {"0000000011101"},
    {"0000000011100"},
    {"0000000011011"},
    {"0000000000011111"},
    {"0000000000011110"},
    {"0000000000011101"},
    {"0000000000011100"},
    {"0000000000011011"},
};

using Table = std::array<Code, std::size_t{1} << CODE_BITS>;

// Fills every entry whose leading bits match a code, so that one lookup on 17 bits finds the code
// whatever bits follow it.
Table build_codes() {
  Table table{};
  // The end code is "10" and any 15 bits after it, 0x10000 to 0x17FFF. Length stays 0 here and for
  // the escape, because block skips their 2 and 6 bits itself.
  for (std::size_t i = 0x10000; i <= 0x17FFF; ++i) table[i].kind = Code::EndOfBlock;
  // The escape is 000001 in the top six of the 17 bits, which leaves 11 free.
  for (std::size_t i = 0x0800; i <= 0x0FFF; ++i) table[i].kind = Code::Escape;
  for (std::uint8_t run = 0; run < 32; ++run) {
    // Places past the end of a run's list are empty views, so the first empty one ends the list.
    for (std::size_t k = 0; k < 40 && !RUN_CODES[run][k].empty(); ++k) {
      const std::string_view bits = RUN_CODES[run][k];
      const unsigned n = static_cast<unsigned>(bits.size());
      std::uint32_t c = 0;
      for (char b : bits) c = c << 1 | static_cast<std::uint32_t>(b == '1');
      for (std::uint32_t s = 0; s < 2; ++s) {
        // The sign bit follows the code and the remaining 16 - n bits are free. "011" (run 1,
        // level 1) has n = 3 and c = 3: level 1 fills 8192 entries from 6 << 13 = 0xC000, and
        // level -1 the next 8192 from 0xE000.
        const std::uint32_t from = (c * 2 + s) << (16 - n);
        const std::uint32_t count = 1u << (16 - n);
        const auto level = static_cast<std::int16_t>(s ? -static_cast<int>(k + 1) : static_cast<int>(k + 1));
        for (std::uint32_t i = from; i < from + count; ++i) {
          table[i] = Code{Code::RunLevel, run, static_cast<std::uint8_t>(n + 1), level};
        }
      }
    }
  }
  // Entries that no code reached stay None, index 0 (17 zero bits) among them. That is what stops
  // block when it runs into the zeros read past the data.
  return table;
}

// Wraps like the 32-bit arithmetic the format was made for.
inline std::int32_t coefficient(std::int32_t level, std::uint32_t qscale, std::uint8_t q) {
  // The product is taken unsigned because signed overflow is undefined. The division after it is
  // signed and drops the fraction towards zero: level -1, scale 1 and matrix entry 19 give -19 / 8
  // = -2.
  const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(level) * qscale * q);
  return product / 8;
}

// Takes one run/level pair into the block, or says the run passed its end.
inline bool place(Samples& f, int& pos, int run, std::int32_t level, std::uint32_t qscale) {
  // The DC value sits at position 0, so a first pair with run 0 lands on position 1. The position
  // is kept between calls through the reference.
  pos += run + 1;
  // Tested before the scan table is read, since a run of up to 63 can carry the position well past
  // its 64 entries.
  if (pos >= 64) return false;
  const std::uint8_t at = ZIGZAG[static_cast<std::size_t>(pos)];
  f[at] = static_cast<float>(coefficient(level, qscale, QUANT[at]));
  return true;
}

// Clamps before the cast, as converting a float outside the byte's range is undefined.
inline std::uint8_t to_byte(float v) {
  const float r = std::round(v);  // halves away from zero
  return static_cast<std::uint8_t>(std::clamp(r, 0.0f, 255.0f));
}

}  // namespace

// Needs n of at least 1: with 0 the last shift would be by 32, which is undefined.
std::uint32_t Bits::peek(unsigned n) const {
  const std::uint64_t word = position / 16;
  const unsigned offset = static_cast<unsigned>(position % 16);
  auto word_at = [&](std::uint64_t w) -> std::uint32_t {
    const std::uint64_t at = 2 * w;
    // A word counts only when both its bytes are inside the data; otherwise the whole word reads
    // as 0. Bytes 0x34 0x12 give the word 0x1234.
    if (at + 2 > data.size()) return 0;
    return static_cast<std::uint32_t>(data[at]) | static_cast<std::uint32_t>(data[at + 1]) << 8;
  };
  // Two words hold any 17 bits from an offset below 16.
  const std::uint32_t both = word_at(word) << 16 | word_at(word + 1);
  // The left shift drops the bits already taken and the right shift leaves n bits at the bottom.
  // At the extreme, offset 15 and n = 17 use exactly the 32 bits held.
  return static_cast<std::uint32_t>((both << offset)) >> (32 - n);
}

// Serves both the DC value and an escaped level. 0x3FF gives 1023 - 1024 = -1, and 0x200 gives
// -512.
std::int32_t Bits::signed_value() {
  const std::uint32_t v = take(10);
  return static_cast<std::int32_t>(v) - (v & 0x200 ? 1024 : 0);
}

const std::array<Code, std::size_t{1} << CODE_BITS>& codes() {
  // A static local is initialised under the language's own lock, so threads that arrive together
  // wait for one finished table.
  static const Table table = build_codes();
  return table;
}

const Weights& weights() {
  static const Weights w = [] {
    Weights t{};
    const double pi = std::acos(-1.0);
    for (int i = 0; i < 8; ++i) {
      // Frequency 0 has the weight sqrt(1/8) and the others 0.5 times a cosine, which makes the
      // transform orthonormal. A block with a DC value alone becomes flat, each sample being an
      // eighth of f[0].
      t[i][0] = 0.35355339f;
      for (int k = 1; k < 8; ++k) t[i][k] = static_cast<float>(0.5 * std::cos((2 * i + 1) * k * pi / 16));
    }
    return t;
  }();
  return w;
}

engine::Result<Samples> block(Bits& bits, std::uint32_t qscale) {
  const auto& table = codes();
  Samples f{};
  // The DC value is scaled by 2 and not by the frame's quantiser scale. A stored 100 gives 200
  // here, and so 25 in every sample if no other coefficient follows.
  f[0] = static_cast<float>(2 * bits.signed_value());
  int pos = 0;
  for (;;) {
    // Looks without taking, since the code's length is known only after the lookup.
    const Code code = table[bits.peek(CODE_BITS)];
    if (code.kind == Code::RunLevel) {
      bits.skip(code.length);
      if (!place(f, pos, code.run, code.level, qscale)) {
        return fail("a coefficient past the block's end at bit {}", bits.position);
      }
    } else if (code.kind == Code::Escape) {
      // An escape takes 22 bits in all: 6 for the code, 6 for the run and 10 for the signed level.
      bits.skip(6);
      const int run = static_cast<int>(bits.take(6));
      const std::int32_t level = bits.signed_value();
      if (!place(f, pos, run, level, qscale)) {
        return fail("a coefficient past the block's end at bit {}", bits.position);
      }
    } else if (code.kind == Code::EndOfBlock) {
      bits.skip(2);
      // The end is tested here because the 0 of the end code may itself come from past the data.
      // Stopping exactly at the end is still valid.
      if (bits.beyond()) return fail("the frame's data ends inside a block");
      break;
    } else {
      return fail("no coefficient code at bit {}", bits.position);
    }
  }
  // Two separable passes: rows across u, then columns across v.
  const Weights& w = weights();
  // Splitting the transform takes 2 x 512 products instead of 4096. The second pass needs every
  // row of the first, so the two loops cannot be merged.
  Samples rows{};
  for (int v = 0; v < 8; ++v) {
    for (int x = 0; x < 8; ++x) {
      float sum = 0.0f;
      for (int u = 0; u < 8; ++u) sum += w[x][u] * f[8 * v + u];
      rows[8 * v + x] = sum;
    }
  }
  Samples out{};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      float sum = 0.0f;
      for (int v = 0; v < 8; ++v) sum += w[y][v] * rows[8 * v + x];
      out[8 * y + x] = sum;
    }
  }
  return out;
}

namespace {

// Checks the header and runs the macroblocks in their column order, handing
// each one's six blocks (Cr, Cb, Y1 to Y4) and its place to `take`.
template <typename Take>
engine::Status walk(std::span<const std::uint8_t> frame, std::uint32_t width, std::uint32_t height, Take&& take) {
  // Must come before the words are read and before subspan(8), both of which need 8 bytes.
  if (frame.size() < 8) return fail("a frame shorter than its header");
  auto word = [&](std::size_t i) { return static_cast<std::uint32_t>(frame[2 * i] | frame[2 * i + 1] << 8); };
  if (word(1) != 0x3800 || word(3) != 2) {
    return fail("a frame of word {:#06x}, version {}: this decoder reads {:#06x}, version {}", word(1), word(3), 0x3800,
                2);
  }
  // A picture without area succeeds with no macroblocks once its header has passed, so decode
  // returns an empty list.
  if (width == 0 || height == 0) return {};
  const std::uint32_t qscale = word(2);
  Bits bits{frame.subspan(8)};
  // Rounded up to whole macroblocks: 320 x 240 gives 20 columns of 15.
  const std::uint32_t columns = (width + 15) / 16;
  const std::uint32_t rows = (height + 15) / 16;
  std::array<Samples, 6> blocks;
  // The stream carries no macroblock addresses, so this order, down each column and then to the
  // next, is what places the pictures' parts.
  for (std::uint32_t mx = 0; mx < columns; ++mx) {
    for (std::uint32_t my = 0; my < rows; ++my) {
      for (auto& b : blocks) {
        auto decoded = block(bits, qscale);
        // Macroblocks handed over before the error have already been stored; decode and planes
        // then drop their unfinished output.
        if (!decoded) return std::move(decoded).take_error();
        b = *decoded;
      }
      // Edge macroblocks are decoded whole but shown in part: at width 20 the second column is 4
      // pixels wide.
      take(mx * 16, my * 16, std::min(16u, width - mx * 16), std::min(16u, height - my * 16), blocks);
    }
  }
  return {};
}

inline const Samples& luma_of(const std::array<Samples, 6>& blocks, std::uint32_t x, std::uint32_t y) {
  // Luma blocks 2 to 5 run left to right, then top to bottom: x = 9, y = 3 gives 2 + 0 + 1 = 3,
  // the upper right one.
  return blocks[2 + (y / 8) * 2 + x / 8];
}

}  // namespace

namespace {

// Every block takes at least its 10 DC bits and a 2-bit end code that must
// end inside the data, so a picture of more macroblocks than the data has
// room for cannot decode: it is walked without output for its error rather
// than given room for a size that damaged data may claim.
bool cannot_fit(std::span<const std::uint8_t> frame, std::uint32_t width, std::uint32_t height) {
  const std::uint64_t blocks = std::uint64_t{(width + 15) / 16} * ((height + 15) / 16) * 6;
  // A frame of 320 x 240 has 1800 blocks, so it needs 21600 bits, or 2700 bytes after the header.
  // The size test keeps the subtraction from wrapping and leaves a short header for walk to
  // report.
  return frame.size() >= 8 && blocks * 12 > 8 * std::uint64_t{frame.size() - 8};
}

// Decodes with a step that stores nothing, so an earlier fault, such as a wrong header, is still
// reported under its own message.
engine::Error walk_error(std::span<const std::uint8_t> frame, std::uint32_t width, std::uint32_t height) {
  auto walked = walk(frame, width, height, [](auto...) {});
  if (!walked) return std::move(walked).take_error();
  return fail("a frame's data ends inside a block");
}

}  // namespace

engine::Result<std::vector<std::uint8_t>> decode(std::span<const std::uint8_t> frame, std::uint32_t width,
                                                 std::uint32_t height) {
  if (cannot_fit(frame, width, height)) return walk_error(frame, width, height);
  std::vector<std::uint8_t> rgb(std::size_t{width} * height * 3, 0);
  auto done = walk(frame, width, height,
                   [&](std::uint32_t x0, std::uint32_t y0, std::uint32_t wide, std::uint32_t high,
                       const std::array<Samples, 6>& blocks) {
                     const Samples& cr = blocks[0];
                     const Samples& cb = blocks[1];
                     for (std::uint32_t y = 0; y < high; ++y) {
                       // The row offset is computed in std::size_t, so the product is not cut to
                       // 32 bits on a 64-bit platform.
                       std::uint8_t* out = rgb.data() + (std::size_t{y0 + y} * width + x0) * 3;
                       for (std::uint32_t x = 0; x < wide; ++x) {
                         // Only luma is shifted by 128; the colour terms below need chroma centred
                         // on 0.
                         const float l = luma_of(blocks, x, y)[8 * (y % 8) + x % 8] + 128.0f;
                         // One chroma sample covers 2 x 2 pixels: x = 9, y = 3 uses index 8 * 1 +
                         // 4 = 12.
                         const std::size_t c = 8 * (y / 2) + x / 2;
                         // The full-range JPEG conversion. With l = 153, cr = 10 and cb = 0 the
                         // pixel is 167, 146, 153.
                         out[0] = to_byte(l + 1.402f * cr[c]);
                         out[1] = to_byte((l - 0.344136f * cb[c]) - 0.714136f * cr[c]);
                         out[2] = to_byte(l + 1.772f * cb[c]);
                         out += 3;
                       }
                     }
                   });
  if (!done) return std::move(done).take_error();
  return rgb;
}

engine::Result<Planes> planes(std::span<const std::uint8_t> frame, std::uint32_t width, std::uint32_t height) {
  if (cannot_fit(frame, width, height)) return walk_error(frame, width, height);
  Planes p;
  // Rounding up gives an odd last column or row its own chroma sample.
  const std::uint32_t half_w = (width + 1) / 2;
  const std::uint32_t half_h = (height + 1) / 2;
  p.y.assign(std::size_t{width} * height, 0);
  p.cb.assign(std::size_t{half_w} * half_h, 0);
  p.cr.assign(std::size_t{half_w} * half_h, 0);
  auto done = walk(frame, width, height,
                   [&](std::uint32_t x0, std::uint32_t y0, std::uint32_t wide, std::uint32_t high,
                       const std::array<Samples, 6>& blocks) {
                     for (std::uint32_t y = 0; y < high; ++y) {
                       for (std::uint32_t x = 0; x < wide; ++x) {
                         p.y[std::size_t{y0 + y} * width + x0 + x] =
                             to_byte(luma_of(blocks, x, y)[8 * (y % 8) + x % 8] + 128.0f);
                       }
                     }
                     for (std::uint32_t y = 0; y < (high + 1) / 2; ++y) {
                       for (std::uint32_t x = 0; x < (wide + 1) / 2; ++x) {
                         // Macroblock origins are multiples of 16, so halving them is exact. At
                         // width 21 the two columns store 8 and 3 chroma samples a row, which
                         // fills half_w = 11.
                         const std::size_t at = std::size_t{y0 / 2 + y} * half_w + x0 / 2 + x;
                         p.cb[at] = to_byte(blocks[1][8 * y + x] + 128.0f);
                         p.cr[at] = to_byte(blocks[0][8 * y + x] + 128.0f);
                       }
                     }
                   });
  if (!done) return std::move(done).take_error();
  return p;
}

}  // namespace convert::movie_pictures
