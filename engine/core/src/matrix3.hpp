#pragma once
// 3 × 3 matrices of doubles, row by row: the inverse by which a view is
// undone (the renderer's view rows from the camera's turn, the game's point
// behind a screen place).

#include <array>
#include <optional>

namespace engine::matrix3 {

using Matrix3 = std::array<std::array<double, 3>, 3>;

// The inverse; none when the determinant is not finite or of magnitude
// below 1e-12.
std::optional<Matrix3> inverse(const Matrix3& m);

}  // namespace engine::matrix3
