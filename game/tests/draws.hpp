#pragma once
// Test support: generator states chosen by the draws they give, and draws
// chosen by the angles they give (bits 17 to 28, as the effects and the
// places take an angle from a draw).

#include <cstdint>
#include <optional>

#include "game/src/maths.hpp"

namespace game::testing::draws {

// The state whose next draw is `x`: the draw undone by the multiplier's inverse.
inline std::uint32_t before(std::uint32_t x) {
  std::uint32_t inverse = 1;
  for (int i = 0; i < 5; ++i) inverse *= 2u - maths::Random::MULTIPLIER * inverse;  // Newton's steps mod 2^32
  return (x - maths::Random::ADDEND) * inverse;
}

// A generator whose next draw is `x`.
inline maths::Random drawing(std::uint32_t x) { return maths::Random{before(x)}; }

// A draw of angle `a` whose next draw has angle `b`; nothing when none is.
inline std::optional<std::uint32_t> angles(std::int32_t a, std::int32_t b) {
  for (std::uint32_t low = 0; low < (1u << 20); ++low) {
    const std::uint32_t x = (static_cast<std::uint32_t>(a) << 17) | (low & 0x1FFFF) | ((low >> 17) << 29);
    if (static_cast<std::int32_t>((maths::step_random(x) >> 17) & 0xFFF) == b) return x;
  }
  return std::nullopt;
}

}  // namespace game::testing::draws
