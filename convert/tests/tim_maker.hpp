#pragma once
// Hand-made TIM files for the picture tests, built from the format: a magic,
// flags, an optional colour table block and a texel block.

#include <cstdint>
#include <initializer_list>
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

}  // namespace convert::tests
