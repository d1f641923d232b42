/*
 * Turns each bone's local transform into its place in the model's frame by multiplying down the
 * parent chain. Posing writes the local fields and clears `fresh`; refresh then recomputes a stale
 * bone, its parents before it.
 */
#include "game/src/anim/bones.hpp"

#include <algorithm>

namespace game::anim::bones {

std::int32_t clamped_product(const maths::Matrix& a, const maths::Matrix& b, int r, int c) {
  // The three products are summed before the one shift, so rounding happens once and goes
  // downward; 4096 * 4096 >> 12 gives 4096 back.
  const std::int64_t sum = std::int64_t{a[r][0]} * b[0][c] + std::int64_t{a[r][1]} * b[1][c] +
                           std::int64_t{a[r][2]} * b[2][c];
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum >> 12, -32768, 32767));
}

void Bones::grow(std::size_t n) {
  if (list.size() < n) list.resize(n);
}

void Bones::refresh(std::size_t i) {
  if (i >= list.size() || list[i].fresh != 0) return;
  // Marked before the parent is made, so a chain leading back here stops.
  list[i].fresh = 1;
  const auto parent = list[i].parent;
  if (!parent || *parent >= list.size() || *parent == i) {
    list[i].world_rotation = list[i].rotation;
    list[i].world_translation = list[i].translation;
    return;
  }
  // In a loop of two bones the inner call for the first returns at once, so the second builds on
  // the first's old world fields. The list isn't resized here, which keeps the references below
  // valid.
  refresh(*parent);
  const Bone& p = list[*parent];
  Bone& b = list[i];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) b.world_rotation[r][c] = clamped_product(p.world_rotation, b.rotation, r, c);
  for (int r = 0; r < 3; ++r) {
    const auto& row = p.world_rotation[r];
    const std::int64_t sum = std::int64_t{row[0]} * b.translation[0] + std::int64_t{row[1]} * b.translation[1] +
                             std::int64_t{row[2]} * b.translation[2];
    b.world_translation[r] = maths::add(p.world_translation[r], static_cast<std::int32_t>(sum >> 12));
  }
}

void Bones::turn(maths::Sines table, std::size_t i, std::int16_t x, std::int16_t y, std::int16_t z) {
  if (i >= list.size()) return;
  maths::Matrix turn_by{};
  maths::rotation(turn_by, table, {x, y, z}, static_cast<std::uint8_t>(maths::RotationOrder::YXZ));
  // Copied because the loop overwrites the rotation it multiplies.
  const maths::Matrix old = list[i].rotation;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) list[i].rotation[r][c] = clamped_product(old, turn_by, r, c);
}

}  // namespace game::anim::bones
