#pragma once
// UTF-8 text: telling it from other bytes and reading it a character at a time.

#include <cstddef>
#include <optional>
#include <string_view>

namespace engine::utf8 {

// Whether the bytes are UTF-8: no overlong forms, no surrogates, nothing past
// U+10FFFF.
bool valid(std::string_view text);

// The character at `at` of valid UTF-8 text, and the position after it.
struct Character {
  char32_t value = 0;
  std::size_t next = 0;
};
std::optional<Character> at(std::string_view text, std::size_t at);

// Whether a character is white space in the Unicode sense.
bool is_space(char32_t c);

}  // namespace engine::utf8
