// Feeds arbitrary text to the companion tool's note file reader: every
// setting must stay within its range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/src/x_note.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto s = quellmoor_vantorel::x_note::read_settings(text);
  if (!(s.across >= 0.0f && s.across <= 1.0f) || !(s.down >= 0.0f && s.down <= 1.0f)) __builtin_trap();
  if (s.size < 2 || s.size > 16) __builtin_trap();
  return 0;
}
