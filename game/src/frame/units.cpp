/*
 * Scales a game rotation and grid place into the engine's transform: a matrix entry of 2048
 * becomes 0.5, a grid coordinate of 512 becomes 2 metres.
 */
#include "game/src/frame/units.hpp"

namespace game::frame::units {

std::array<float, 9> turn(const maths::Matrix& m) {
  std::array<float, 9> out{};
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t c = 0; c < 3; ++c) out[r * 3 + c] = factor(m[r][c]);
  }
  return out;
}

Transform placement(const maths::Matrix& rotation, const std::array<std::int32_t, 3>& grid) {
  Transform t;
  t.turn = turn(rotation);
  t.move = grid_place(grid);
  return t;
}

}  // namespace game::frame::units
