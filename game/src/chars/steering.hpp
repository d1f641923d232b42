#pragma once
// The small steering rules the ground creatures share: moving a value
// toward another by a step, angle differences of 12-bit headings, turning a
// facing toward a goal, and the wrapping narrowings their fields need.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "game/src/maths.hpp"

namespace game::chars::steering {

// The low 16 or 32 bits, read back signed (the fields wrap as the console's do).
constexpr std::int16_t s16(std::int64_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }
constexpr std::int32_t s32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// v moved toward t by at most s.
constexpr std::int32_t approach(std::int32_t v, std::int32_t t, std::int32_t s) {
  return v > t ? s32(std::max<std::int64_t>(std::int64_t{v} - s, t))
               : s32(std::min<std::int64_t>(std::int64_t{v} + s, t));
}
constexpr std::int32_t decay(std::int32_t v, std::int32_t s) { return approach(v, 0, s); }

// A heading difference read as -2047 … 2048.
constexpr std::int32_t signed_angle(std::int32_t a) {
  a &= 0xFFF;
  return a > 2048 ? a - 4096 : a;
}
// The size of the difference of two headings, 0 … 2048.
constexpr std::int32_t angle_apart(std::int32_t a, std::int32_t b) { return std::abs(signed_angle(a - b)); }

// The facing moved toward `goal` by `step` the shorter way.
constexpr std::int16_t turned_by(std::int16_t facing, std::int32_t goal, std::int32_t step) {
  return s16(std::int64_t{facing} + (signed_angle(goal - facing) > 0 ? step : -step));
}
// The same, the goal taken exactly once the step would reach it.
constexpr std::int16_t turned_to(std::int16_t facing, std::int32_t goal, std::int32_t step) {
  return std::abs(signed_angle(goal - facing)) <= step ? s16(goal) : turned_by(facing, goal, step);
}

// A collision shape's box and cylinder offsets (values 6, 7 and 8, 9)
// turned by a facing of cosine c and sine s.
constexpr void turn_offsets(std::array<std::int16_t, 10>& v, std::int32_t c, std::int32_t s) {
  for (std::size_t i = 6; i <= 8; i += 2) {
    const std::int32_t x = v[i], z = v[i + 1];
    v[i] = s16((x * c + z * s) >> 12);
    v[i + 1] = s16((z * c - x * s) >> 12);
  }
}

// The game's normalised root, as the creatures' lengths and pushes take it.
inline std::uint32_t fixed_root(std::uint32_t q) { return maths::root(q); }

// The same root in Q12 (√(v × 4096)); 0 for 0.
inline std::int32_t q12_root(std::uint32_t v) { return static_cast<std::int32_t>(fixed_root(v) >> 6); }

}  // namespace game::chars::steering
