#pragma once
// Hand-made TIM files for the picture tests, built from the format: a magic,
// flags, an optional colour table block and a texel block.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace convert::tests {

inline void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}

// A block of `width` x `height` words; `length` overrides the stated length.
inline void put_block(std::vector<std::uint8_t>& out, std::uint32_t width, std::uint32_t height,
                      const std::vector<std::uint16_t>& words, std::int64_t length = -1) {
  put32(out, length >= 0 ? static_cast<std::uint32_t>(length) : width * height * 2 + 12);
  put16(out, 0);
  put16(out, 0);
  put16(out, width);
  put16(out, height);
  for (std::uint16_t w : words) put16(out, w);
}

// A whole TIM: `table` empty for none (the flag then says none unless
// `flags` is given whole).
struct Tim {
  std::uint32_t depth = 0;
  std::vector<std::uint16_t> table;  // colour table words
  std::uint32_t table_width = 0;     // 0: all words in one row
  std::uint32_t width = 0;           // texel block width in words
  std::uint32_t height = 0;
  std::vector<std::uint16_t> words;  // texel block words

  std::vector<std::uint8_t> bytes() const {
    std::vector<std::uint8_t> out;
    put32(out, 0x10);
    put32(out, depth | (table.empty() ? 0 : 8));
    if (!table.empty()) {
      const std::uint32_t tw = table_width ? table_width : static_cast<std::uint32_t>(table.size());
      put_block(out, tw, static_cast<std::uint32_t>(table.size()) / tw, table);
    }
    put_block(out, width, height, words);
    return out;
  }
};

using Files = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;

// A 4-bit picture of `palettes` palettes, `words` x `rows` words of texels,
// every texel word telling its place.
inline std::vector<std::uint8_t> four_bit(std::size_t palettes, std::uint32_t words, std::uint32_t rows, std::uint16_t seed = 1) {
  Tim tim;
  tim.depth = 0;
  for (std::size_t i = 0; i < 16 * palettes; ++i) tim.table.push_back(static_cast<std::uint16_t>(0x8000 | (i * 37 + seed)));
  tim.table_width = 16;
  tim.width = words;
  tim.height = rows;
  for (std::uint32_t i = 0; i < words * rows; ++i) tim.words.push_back(static_cast<std::uint16_t>(i * 0x1357 + seed));
  return tim.bytes();
}

// The files of the named effect pictures, each of a size they read.
inline Files effect_files() {
  return {
      {"TIM/BG_ETC.TIM", four_bit(7, 16, 112)},  {"TIM/FLAME.TIM", four_bit(1, 4, 8)},
      {"TIM/GLASS.TIM", four_bit(1, 4, 8)},      {"TIM/BOSEF00.TIM", four_bit(3, 4, 8)},
      {"TIM/EF1.TIM", four_bit(2, 4, 8)},        {"TIM/ELAST3.TIM", four_bit(2, 4, 8)},
      {"TIM/ELAST.TIM", four_bit(1, 4, 8)},      {"TIM/ELAST2.TIM", four_bit(1, 4, 8)},
      {"TIM/BLD.TIM", four_bit(11, 4, 8)},       {"TIM/EF.TIM", four_bit(1, 4, 8)},
      {"BG/SPUM602F.TIM", four_bit(2, 4, 8)},    {"TEST/WARMTEST.TIM", four_bit(0, 4, 8)},
      {"TIM/TV1.TIM", four_bit(1, 4, 8)},        {"TIM/TV2.TIM", four_bit(2, 4, 8)},
      {"TIM/TV3.TIM", four_bit(3, 4, 8)},        {"TIM/BLOOD.TIM", four_bit(2, 4, 8)},
      {"TIM/WATER.TIM", four_bit(2, 4, 8)},      {"TIM/FIRE.TIM", four_bit(2, 4, 8)},
      {"TIM/ENBAN.TIM", four_bit(1, 4, 8)},      {"TIM/DR_WAVE.TIM", four_bit(2, 16, 64)},
      {"TIM/GROUND.TIM", four_bit(4, 4, 8)},     {"TIM/LHEFFECT.TIM", four_bit(1, 8, 8)},
  };
}

// The two font files the font step reads: the 16-pixel one of direct
// colours, 1024 x 16 texels, and the 8-pixel one of 4-bit texels, 256 x 16.
inline Files font_files() {
  Tim large;
  large.depth = 2;
  large.width = 1024;
  large.height = 16;
  large.words.assign(1024 * 16, 0x7fff);
  Tim small;
  small.depth = 0;
  small.width = 64;
  small.height = 16;
  small.words.assign(64 * 16, 0x1111);
  return {{"1ST/FONT16.TIM", large.bytes()}, {"1ST/FONT8NOC.TIM", small.bytes()}};
}

}  // namespace convert::tests
