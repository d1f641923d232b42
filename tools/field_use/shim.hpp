/*
 * Supplies std::source_location from the compiler's builtins: current() fills a value that the
 * accessors then read back.
 */
#pragma once
// clang 14 has no __builtin_source_location, so libstdc++ leaves this out.
#include <cstdint>
namespace std {
struct source_location {
  // The builtins must stay default arguments: there they take the caller's position, while in the
  // body they would give this header's own.
  static constexpr source_location current(const char* file = __builtin_FILE(), const char* function = __builtin_FUNCTION(),
                                           unsigned line = __builtin_LINE(), unsigned column = __builtin_COLUMN()) noexcept {
    source_location s; s.file_ = file; s.function_ = function; s.line_ = line; s.column_ = column; return s;
  }
  constexpr source_location() noexcept = default;
  constexpr std::uint_least32_t line() const noexcept { return line_; }
  constexpr std::uint_least32_t column() const noexcept { return column_; }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr const char* function_name() const noexcept { return function_; }
 private:
  const char* file_ = ""; const char* function_ = ""; unsigned line_ = 0, column_ = 0;
};
}
