/*
 * Checks inverse by multiplying each matrix with its result and comparing the product with the
 * identity, and checks that a matrix it cannot invert gives an empty result.
 */
#include "engine/core/src/matrix3.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace engine::matrix3 {
namespace {

// The product of two matrices, row by row.
Matrix3 times(const Matrix3& a, const Matrix3& b) {
  // The braces zero every cell, which the sums below need as their start.
  Matrix3 out{};
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t c = 0; c < 3; ++c) {
      for (std::size_t k = 0; k < 3; ++k) out[r][c] += a[r][k] * b[k][c];
    }
  }
  return out;
}

TEST(Inverse, UndoesATurnASquashAndAShearAndRefusesAFlatOne) {
  struct Case {
    const char* name;
    Matrix3 m;
    bool has;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // The small diagonal case has a determinant of 1e-5 cubed, or 1e-15: not zero, yet under the
  // limit, so it is refused like a flat one.
  const Case cases[] = {
      {"a quarter turn", {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}}, true},
      {"pitched and squashed in y", {{{1, 0, 0}, {0, 0.8077, 0.4666}, {0, -0.5, 0.866}}}, true},
      {"sheared", {{{2, 1, 0}, {0, 3, 1}, {1, 0, 4}}}, true},
      {"flat: two rows alike", {{{1, 2, 3}, {1, 2, 3}, {0, 0, 1}}}, false},
      {"a determinant below 1e-12", {{{1e-5, 0, 0}, {0, 1e-5, 0}, {0, 0, 1e-5}}}, false},
      {"not finite", {{{inf, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, false},
  };
  for (const Case& c : cases) {
    const auto inv = inverse(c.m);
    ASSERT_EQ(inv.has_value(), c.has) << c.name;
    if (!inv) continue;
    // For square matrices an inverse on the right is also one on the left, so a single product is
    // enough.
    const Matrix3 one = times(c.m, *inv);
    for (std::size_t r = 0; r < 3; ++r) {
      for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(one[r][k], r == k ? 1.0 : 0.0, 1e-12) << c.name;
    }
  }
  // A turn's inverse is its transpose.
  const auto turned = inverse(cases[0].m);
  ASSERT_TRUE(turned);
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ((*turned)[r][k], cases[0].m[k][r]);
  }
}

}  // namespace
}  // namespace engine::matrix3
