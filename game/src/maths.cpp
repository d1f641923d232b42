/*
 * Works out the library's sines, roots, arc tangents, rotations and segment distances as integers
 * whose rounding is part of the result. Lengths go through `isqrt` and so through `root`,
 * directions through `atan2`, and the matrix, vector and segment code is built from those two.
 * `sin`, `cos`, `rotation`, `rotate_z` and `distance_to_segment` read a sine table the caller
 * hands in. Floating point appears only inside `root` and `octant`. Nothing is kept between calls
 * except the state of a `Random`.
 */
#include "game/src/maths.hpp"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace game::maths {

// The cast to unsigned before the mask takes a negative angle into the turn: -1 reads entry 4095.
std::int32_t sin(Sines table, std::int32_t angle) {
  const std::size_t index = static_cast<std::uint32_t>(angle) & 0xFFF;
  return index < table.size() ? table[index] : 0;
}

std::int32_t cos(Sines table, std::int32_t angle) { return sin(table, add(angle, QUARTER)); }

std::int32_t sine_entry(Sines table, std::int32_t index) {
  return index >= 0 && static_cast<std::size_t>(index) < table.size() ? table[static_cast<std::size_t>(index)] : 0;
}

std::int64_t screen_scale(std::int64_t z, std::int64_t h) {
  const std::int64_t zc = std::clamp<std::int64_t>(z, 1, 0xFFFF);
  // One extra fraction bit is worked out and then rounded away: h = 6, z = 3 gives 262144, and
  // (262144 + 1) >> 1 is 131072, which is 2.0 in 16.16.
  if (h >= 2 * zc) return (h * (std::int64_t{1} << 17) / zc + 1) >> 1;
  // `zc` is at least 1 and fits 16 bits, so `c` is 0 to 15 and `d` starts with its top bit at
  // 0x8000. `u` is the seed for 1 / d, and the two lines after it refine that once; the last line
  // puts the shift back through `h << c`.
  const int c = std::countl_zero(static_cast<std::uint32_t>(zc << 16));
  std::int64_t d = zc << c;
  const std::int64_t u = std::max<std::int64_t>(0x101, (0x40000 / (((d - 0x7FC0) >> 7) + 0x100) + 1) >> 1);
  d = (0x2000080 - d * u) >> 8;
  d = (d * u + 0x80) >> 8;
  return (d * (h << c) + 0x8000) >> 16;
}

Jump jump_of(std::uint32_t k) {
  // Composing x → a·x + c with itself: square-and-multiply over k's bits.
  Jump result;
  // `power` stands for 1, 2, 4, … draws in turn, and `result` starts as no draw at all, so k = 0
  // leaves a state unchanged. For k = 3 the low bit takes the single draw and the next bit adds
  // the double one.
  Jump power{Random::MULTIPLIER, Random::ADDEND};
  while (k != 0) {
    if (k & 1) {
      result = Jump{result.multiplier * power.multiplier, result.addend * power.multiplier + power.addend};
    }
    power = Jump{power.multiplier * power.multiplier, power.addend * power.multiplier + power.addend};
    k >>= 1;
  }
  return result;
}

std::uint32_t Random::jump(std::uint32_t k) {
  const Jump j = jump_of(k);
  return state = state * j.multiplier + j.addend;
}

std::uint32_t root(std::uint32_t n) {
  if (n == 0) return 0;
  const int z = std::countl_zero(n);
  // An even shift halves exactly under the root, so the result can be shifted back whole. For n =
  // 10000, z and k are 18, m is 156, r is 6394 and the last shift is 6: 409216, which `isqrt` cuts
  // to 99.
  const int k = z & 30;
  const std::uint32_t m = n > 255 ? n >> (24 - k) : n << (k - 24);
  const std::uint64_t x = static_cast<std::uint64_t>(m) << 18;
  // The two loops settle the floating-point estimate on the exact floor, so the result does not
  // depend on how the square root was rounded.
  auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(x)));
  while (r * r > x) --r;
  while ((r + 1) * (r + 1) <= x) ++r;
  return static_cast<std::uint32_t>(r) << ((z >> 1) ^ 15);
}

std::uint32_t isqrt(std::uint32_t n) { return root(n) >> 12; }

std::int32_t flat_length(std::int32_t dx, std::int32_t dz) {
  const std::uint32_t ax = dx < 0 ? 0u - static_cast<std::uint32_t>(dx) : static_cast<std::uint32_t>(dx);
  const std::uint32_t az = dz < 0 ? 0u - static_cast<std::uint32_t>(dz) : static_cast<std::uint32_t>(dz);
  const std::uint32_t m = ax > az ? ax : az;
  // Up to 0x400000 the shifted sides are at most 0x4000 in size, which keeps the sum of squares
  // within 2^29. With dx = 0x4000 and dz = 0, p is 4, the root is 1024 and the answer is 16384
  // again.
  const int p = m < 0x4000 ? 0 : m < 0x40000 ? 4 : m < 0x400000 ? 8 : 12;
  const std::int32_t sx = dx >> p;
  const std::int32_t sz = dz >> p;
  const std::uint32_t sum = static_cast<std::uint32_t>(add(mul(sx, sx), mul(sz, sz)));
  return shl(static_cast<std::int32_t>(isqrt(sum)), static_cast<unsigned>(p));
}

namespace {

// round(atan((8q + 3) / 8192) · 2048 / π), ties away from zero.
std::int32_t octant(std::int64_t q) {
  const double a = std::atan(static_cast<double>(8 * q + 3) / 8192.0) * 2048.0 / 3.14159265358979323846;
  return static_cast<std::int32_t>(std::round(a));
}

}  // namespace

std::int32_t atan2(std::int32_t y, std::int32_t x) {
  const std::int64_t ay = y < 0 ? -static_cast<std::int64_t>(y) : y;
  const std::int64_t ax = x < 0 ? -static_cast<std::int64_t>(x) : x;
  if (ay == 0 && ax == 0) return 0;
  std::int32_t f;
  // The smaller side is divided by the larger, so the divisor is never 0 and `octant` covers only
  // an eighth of a turn. From 0x200000 on, the divisor is scaled down instead of the dividend up.
  // For (-1, -1), q is 1024 and f is 512; the sign of x makes it 1536 and the sign of y -1536.
  if (ay < ax) {
    const std::int64_t q = ay >= 0x200000 ? ay / (ax >> 10) : (ay << 10) / ax;
    f = octant(q);
  } else {
    const std::int64_t q = ax >= 0x200000 ? ax / (ay >> 10) : (ax << 10) / ay;
    f = 1024 - octant(q);
  }
  if (x < 0) f = 2048 - f;
  return y < 0 ? -f : f;
}

namespace {

// w / 2 rounded toward zero.
constexpr std::int32_t half(std::int32_t w) { return (w + (w < 0 ? 1 : 0)) >> 1; }

}  // namespace

void rotation(Matrix& out, Sines table, const Angles& angles, std::uint8_t order) {
  const std::int32_t x = angles[0], y = angles[1], z = angles[2];
  std::int32_t p, a, b;
  // `p` is the middle turn, whose sine stands alone in the matrix; `a` and `b` are the outer two.
  // YXZ is worked as ZXY of the negated angles, transposed, so the third row of PLACES is the
  // second with rows and columns swapped.
  if (order == 0) {
    p = y, a = x, b = z;
  } else if (order == 1) {
    p = x, a = z, b = y;
  } else {
    p = neg(x), a = neg(z), b = neg(y);
  }
  const std::int32_t s = sin(table, p), t = cos(table, p);
  const std::int32_t m = (cos(table, add(a, b)) * (4096 + s)) >> 12;
  const std::int32_t i = (cos(table, sub(a, b)) * (4096 - s)) >> 12;
  const std::int32_t n = (sin(table, add(a, b)) * (4096 + s)) >> 12;
  const std::int32_t r = (sin(table, sub(a, b)) * (s - 4096)) >> 12;
  // The minus is applied before the shift: a product of 1 gives -1, where negating afterwards
  // would give 0.
  const std::int32_t e[9] = {
      s,
      half(r + n),
      half(m + i),
      half(i - m),
      half(n - r),
      (t * cos(table, b)) >> 12,
      (-(t * sin(table, b))) >> 12,
      (-(t * sin(table, a))) >> 12,
      (t * cos(table, a)) >> 12,
  };
  // Where e1 … e9 go, as (row, column), per order.
  static constexpr std::uint8_t PLACES[3][9][2] = {
      {{0, 2}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {0, 0}, {0, 1}, {1, 2}, {2, 2}},
      {{2, 1}, {0, 2}, {0, 0}, {1, 2}, {1, 0}, {2, 2}, {2, 0}, {0, 1}, {1, 1}},
      {{1, 2}, {2, 0}, {0, 0}, {2, 1}, {0, 1}, {2, 2}, {0, 2}, {1, 0}, {1, 1}},
  };
  const auto& places = PLACES[order <= 1 ? order : 2];
  out = Matrix{};
  for (int k = 0; k < 9; ++k) out[places[k][0]][places[k][1]] = wrap16(e[k]);
}

void rotate_z(Matrix& out, Sines table, const Matrix& in, std::int32_t angle) {
  const std::int32_t c = cos(table, angle), s = sin(table, angle);
  for (int col = 0; col < 3; ++col) {
    const std::int32_t r0 = in[0][col], r1 = in[1][col];
    out[0][col] = wrap16(sub(q12_32(c, r0), q12_32(s, r1)));
    out[1][col] = wrap16(add(q12_32(s, r0), q12_32(c, r1)));
    out[2][col] = in[2][col];
  }
}

}  // namespace game::maths

namespace game::maths::matrix {

Angles to_angles_yxz(const Matrix& m) {
  const auto h = static_cast<std::int32_t>(
      isqrt(static_cast<std::uint32_t>(add(mul(m[0][2], m[0][2]), mul(m[2][2], m[2][2])))));
  const std::int32_t x = wrap16(atan2(neg(m[1][2]), h));
  std::int32_t y, z;
  // With x a quarter turn up or down, y and z turn about the same axis and cannot be told apart,
  // so z is set to 0 and y takes the whole turn.
  if (x == -1024) {
    y = atan2(neg(m[0][1]), neg(m[2][1]));
    z = 0;
  } else if (x == 1024) {
    y = atan2(m[0][1], m[2][1]);
    z = 0;
  } else {
    y = atan2(m[0][2], m[2][2]);
    z = atan2(m[1][0], m[1][1]);
  }
  return {x, wrap16(y), wrap16(z)};
}

}  // namespace game::maths::matrix

namespace game::maths::vector {

std::array<std::int32_t, 4> to_angles(std::int32_t x, std::int32_t y, std::int32_t z) {
  const std::int32_t flat_sum = add(mul(x, x), mul(z, z));
  const auto flat = static_cast<std::int32_t>(isqrt(static_cast<std::uint32_t>(flat_sum)));
  const auto length = static_cast<std::int32_t>(isqrt(static_cast<std::uint32_t>(add(flat_sum, mul(y, y)))));
  // Straight up, as in (0, 4096, 0), gives a flat length of 0, so x is -1024 and y is 0.
  return {atan2(neg(y), flat), atan2(x, z), 0, length};
}

}  // namespace game::maths::vector

namespace game::maths::geometry {

SegmentDistance distance_to_segment(Sines table, std::int32_t px, std::int32_t pz, std::int32_t ax, std::int32_t az,
                                    std::int32_t bx, std::int32_t bz) {
  const std::int32_t alpha = atan2(sub(px, ax), sub(pz, az));
  const std::int32_t beta = atan2(sub(px, bx), sub(pz, bz));
  const std::int32_t gamma = atan2(sub(bx, ax), sub(bz, az));
  const auto sq = [](std::int32_t v) { return mul(v, v); };
  const auto da = static_cast<std::int32_t>(
      isqrt(static_cast<std::uint32_t>(add(sq(sub(px, ax) >> 6), sq(sub(pz, az) >> 6)))));
  const auto db = static_cast<std::int32_t>(
      isqrt(static_cast<std::uint32_t>(add(sq(sub(px, bx) >> 6), sq(sub(pz, bz) >> 6)))));
  const std::int32_t e = shl(da, 6), f = shl(db, 6);
  const std::int32_t d = std::abs(q12(e, sin(table, sub(alpha, gamma))));
  const bool a_bigger = f < e;
  const std::int32_t big = a_bigger ? da : db, small = a_bigger ? db : da;
  const std::int32_t s2 = add(sq(sub(bx, ax) >> 6), sq(sub(bz, az) >> 6));
  // When the longer side's square reaches the sum of the other two, the foot lies at or beyond the
  // nearer end, and that end is the answer. With a = (0, 0), b = (1280, 0) and p = (-640, 0), the
  // sides are 10, 30 and 20: 900 >= 400 + 100, so the distance is 640 and the fraction 0.
  if (sq(big) >= add(s2, sq(small))) {
    return e < f ? SegmentDistance{static_cast<std::uint32_t>(e), 0}
                 : SegmentDistance{static_cast<std::uint32_t>(f), 4096};
  }
  const std::int64_t j = std::abs(static_cast<std::int64_t>(q12(e, cos(table, sub(alpha, gamma)))));
  const std::int64_t k = std::abs(static_cast<std::int64_t>(q12(f, cos(table, sub(beta, gamma)))));
  const std::int64_t num = j << 12, den = j + k;
  std::int32_t fraction;
  if (den == 0) {
    fraction = num >= 0 ? -1 : 1;
  } else {
    const std::int64_t q = num / den;
    fraction = (q < INT32_MIN || q > INT32_MAX) ? 0 : static_cast<std::int32_t>(q);
  }
  return {static_cast<std::uint32_t>(d), static_cast<std::int16_t>(wrap16(fraction))};
}

}  // namespace game::maths::geometry
