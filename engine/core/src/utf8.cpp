/*
 * Decodes UTF-8 one character at a time and judges whole texts by the same decoder: a text is
 * valid when walking it from byte 0, by the position each step returns, reaches the end without a
 * refusal. Nothing is kept between calls.
 */
#include "engine/core/src/utf8.hpp"

#include <cstdint>

namespace engine::utf8 {

std::optional<Character> at(std::string_view text, std::size_t i) {
  if (i >= text.size()) return std::nullopt;
  const auto c = static_cast<unsigned char>(text[i]);
  std::size_t more = 0;
  std::uint32_t value = 0;
  if (c < 0x80) return Character{c, i + 1};
  if ((c & 0xE0) == 0xC0) {
    more = 1, value = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    more = 2, value = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    more = 3, value = c & 0x07;
  } else {
    return std::nullopt;
  }
  // The last byte of the sequence sits at i + more: E2 82 at the end of a text has more = 2 and is
  // refused here, before the loop could read past the view.
  if (i + more >= text.size()) return std::nullopt;
  for (std::size_t k = 1; k <= more; ++k) {
    const auto d = static_cast<unsigned char>(text[i + k]);
    if ((d & 0xC0) != 0x80) return std::nullopt;
    value = value << 6 | (d & 0x3F);
  }
  // Overlong forms, surrogates and points past the last are no UTF-8.
  static constexpr std::uint32_t least[4] = {0, 0x80, 0x800, 0x10000};
  // C0 80 decodes to 0, below least[1] = 0x80, so it is refused as overlong.
  if (value < least[more] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return Character{static_cast<char32_t>(value), i + more + 1};
}

bool valid(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    auto c = at(text, i);
    if (!c) return false;
    i = c->next;
  }
  return true;
}

bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace engine::utf8
