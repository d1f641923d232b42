#pragma once
// The value words of the display settings: trimming, on/off, decimal whole
// numbers and 32-bit floats, read the one way every reader of the settings
// file reads them.

#include <cstdint>
#include <optional>
#include <string_view>

namespace engine::setting_values {

// `text` without surrounding white space (blanks, tabs, line and page ends):
// the one trimming of every settings, options and small text reader.
std::string_view trim(std::string_view text);

// "on" gives true, "off" false, any other word nothing (compared exactly).
std::optional<bool> on_off(std::string_view text);
inline const char* on_off_word(bool on) { return on ? "on" : "off"; }

// A signed decimal with an optional leading "+" or "-", as a 64-bit number;
// nothing for any other text or a number beyond the type.
std::optional<std::int64_t> whole(std::string_view text);
// The same within signed 32 bits.
std::optional<std::int32_t> whole_32(std::string_view text);
// An unsigned decimal with an optional leading "+", within 32 or 16 bits.
std::optional<std::uint32_t> unsigned_32(std::string_view text);
std::optional<std::uint16_t> unsigned_16(std::string_view text);

// A 32-bit float (an optional sign, digits with a point, an exponent,
// "inf" or "nan" forms as written); nothing when the whole text does not read.
std::optional<float> f32(std::string_view text);
// The same, finite only.
std::optional<float> finite_f32(std::string_view text);

template <typename T>
constexpr T clamped(T value, T low, T high) {
  return value < low ? low : (value > high ? high : value);
}

}  // namespace engine::setting_values
