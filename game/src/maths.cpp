#include "game/src/maths.hpp"

#include <bit>
#include <cmath>

namespace game::maths {

std::int32_t sin(Sines table, std::int32_t angle) {
  const std::size_t index = static_cast<std::uint32_t>(angle) & 0xFFF;
  return index < table.size() ? table[index] : 0;
}

std::int32_t cos(Sines table, std::int32_t angle) { return sin(table, add(angle, QUARTER)); }

Jump jump_of(std::uint32_t k) {
  // Composing x → a·x + c with itself: square-and-multiply over k's bits.
  Jump result;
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

std::uint32_t isqrt(std::uint32_t n) {
  if (n == 0) return 0;
  const int z = std::countl_zero(n);
  const int k = z & ~1;
  const std::uint32_t m = n > 255 ? n >> (24 - k) : n << (k - 24);
  const std::uint64_t x = static_cast<std::uint64_t>(m) << 18;
  auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(x)));
  while (r * r > x) --r;
  while ((r + 1) * (r + 1) <= x) ++r;
  return static_cast<std::uint32_t>(static_cast<std::uint32_t>(r) << (15 - z / 2)) >> 12;
}

std::int32_t flat_length(std::int32_t dx, std::int32_t dz) {
  const std::uint32_t ax = dx < 0 ? 0u - static_cast<std::uint32_t>(dx) : static_cast<std::uint32_t>(dx);
  const std::uint32_t az = dz < 0 ? 0u - static_cast<std::uint32_t>(dz) : static_cast<std::uint32_t>(dz);
  const std::uint32_t m = ax > az ? ax : az;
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

}  // namespace game::maths
