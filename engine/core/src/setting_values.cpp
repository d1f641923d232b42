/*
 * Turns setting text into typed values, all or nothing: one leftover character gives nullopt. The
 * whole-number readers share one template that differs by type and by whether a minus is allowed,
 * while finite_f32 filters what f32 reads. No reader strips white space, so padded text has to go
 * through trim first.
 */
#include "engine/core/src/setting_values.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <limits>

namespace engine::setting_values {

namespace {

// Digits only after an optional sign; from_chars alone takes no "+".
template <typename T>
std::optional<T> integer(std::string_view text, bool minus_allowed) {
  if (text.empty()) return std::nullopt;
  bool minus = false;
  if (text.front() == '+' || text.front() == '-') {
    minus = text.front() == '-';
    if (minus && !minus_allowed) return std::nullopt;
    text.remove_prefix(1);
  }
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  // Read the magnitude wide, then fit it, so "-2147483648" reads.
  std::uint64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  // Stopping early refuses "12px"; the error code catches magnitudes beyond 64 bits.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (minus) {
    // A negative reaches one further than a positive: for 32 bits the limit is 2147483648, which
    // has no positive counterpart in T and so returns min() without being negated.
    const auto limit = static_cast<std::uint64_t>(std::numeric_limits<T>::max()) + 1;
    if (magnitude > limit) return std::nullopt;
    if (magnitude == limit) return std::numeric_limits<T>::min();
    return static_cast<T>(-static_cast<T>(magnitude));
  }
  if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
  return static_cast<T>(magnitude);
}

}  // namespace

std::string_view trim(std::string_view text) {
  constexpr std::string_view white = " \t\n\v\f\r";
  const auto first = text.find_first_not_of(white);
  if (first == std::string_view::npos) return {};
  // The result views the caller's characters, so it must not outlive them.
  return text.substr(first, text.find_last_not_of(white) - first + 1);
}

std::optional<bool> on_off(std::string_view text) {
  if (text == "on") return true;
  if (text == "off") return false;
  return std::nullopt;
}

std::optional<std::int64_t> whole(std::string_view text) { return integer<std::int64_t>(text, true); }
std::optional<std::int32_t> whole_32(std::string_view text) { return integer<std::int32_t>(text, true); }
// Any minus is refused, even "-0".
std::optional<std::uint32_t> unsigned_32(std::string_view text) { return integer<std::uint32_t>(text, false); }
std::optional<std::uint16_t> unsigned_16(std::string_view text) { return integer<std::uint16_t>(text, false); }

std::optional<float> f32(std::string_view text) {
  if (text.empty()) return std::nullopt;
  bool minus = false;
  if (text.front() == '+' || text.front() == '-') {
    minus = text.front() == '-';
    text.remove_prefix(1);
    // One sign only.
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  }
  float value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Checked before the range error, so "1e99x" is refused and not read as infinite.
  if (end != text.data() + text.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Too large reads as infinite, too small as zero, as a float parse does.
    const std::string copy(text);
    // strtof needs a terminated string, which a view does not promise.
    value = std::strtof(copy.c_str(), nullptr);
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  // Negating last makes "-1e99" minus infinity.
  return minus ? -value : value;
}

std::optional<float> finite_f32(std::string_view text) {
  const auto value = f32(text);
  // Drops "inf", "nan" and "1e99"; "1e-99" still passes, as zero.
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

}  // namespace engine::setting_values
