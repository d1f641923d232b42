/*
 * Inverts a 3 × 3 matrix by cofactors, refusing one whose determinant is not finite or too small
 * to divide by.
 */
#include "engine/core/src/matrix3.hpp"

#include <cmath>

namespace engine::matrix3 {

std::optional<Matrix3> inverse(const Matrix3& m) {
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return std::nullopt;
  Matrix3 inv{};
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t c = 0; c < 3; ++c) {
      // The cofactor of (c, r) over the determinant.
      const std::size_t r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
      // The cyclic indices carry the sign: at r = 0, c = 1 this is m[2][1] * m[0][2] - m[2][2] *
      // m[0][1], already negated.
      inv[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
    }
  }
  return inv;
}

}  // namespace engine::matrix3
