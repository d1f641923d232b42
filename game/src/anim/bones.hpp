#pragma once
// A model's bone list: each bone's local rotation and translation as posing
// writes them, and its place in the model's frame made from them on demand.
// Q12 fixed point (4096 = 1.0), angles in 4096ths of a turn.

#include <cstdint>
#include <optional>
#include <vector>

#include "game/src/maths.hpp"

namespace game::anim::bones {

struct Bone {
  std::optional<std::uint32_t> parent;  // absent: the root or a bone hung from nothing
  maths::Matrix rotation{};
  std::array<std::int32_t, 3> translation{};
  maths::Matrix world_rotation{};
  std::array<std::int32_t, 3> world_translation{};
  std::uint32_t fresh = 0;  // 0: the world fields are stale
  friend bool operator==(const Bone&, const Bone&) = default;
};

inline constexpr maths::Matrix IDENTITY{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}};

struct Bones {
  std::vector<Bone> list;  // index 0 is the root; never shortened

  // Appends zeroed bones up to n.
  void grow(std::size_t n);
  // Makes bone i's world fields current, its stale parents first. A parent
  // outside the list counts as none; each bone is made at most once per call,
  // so a cycle of parents ends. An index outside the list does nothing.
  void refresh(std::size_t i);
  // Turns bone i's local rotation by the YXZ rotation of the three angles:
  // L becomes L·R, clamped to 16 bits. Leaves `fresh` alone.
  void turn(maths::Sines table, std::size_t i, std::int16_t x, std::int16_t y, std::int16_t z);
};

// The product element (a·b row r, column c) >> 12 with a 64-bit sum, clamped
// to the 16-bit range.
std::int32_t clamped_product(const maths::Matrix& a, const maths::Matrix& b, int r, int c);

}  // namespace game::anim::bones
