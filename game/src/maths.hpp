#pragma once
// The game's one numeric library: Q12 fixed point (4096 is 1.0), angles in
// 4096ths of a turn, wrapping 32-bit arithmetic (the console wraps; signed
// overflow here never is undefined behaviour), the console's divider, the
// random generator with its multi-step jumps, the integer square root and
// the arc tangent. Every subsystem of the game calls these; none writes its
// own.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace game::maths {

// ---- wrapping arithmetic -------------------------------------------------
// Done in unsigned 32 bits and read back as signed, as the console's
// registers do.

constexpr std::int32_t wrap(std::uint32_t bits) { return static_cast<std::int32_t>(bits); }
constexpr std::int32_t add(std::int32_t a, std::int32_t b) {
  return wrap(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t sub(std::int32_t a, std::int32_t b) {
  return wrap(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
constexpr std::int32_t mul(std::int32_t a, std::int32_t b) {
  return wrap(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
constexpr std::int32_t neg(std::int32_t a) { return wrap(0u - static_cast<std::uint32_t>(a)); }
// A left shift of a signed value, its bits lost off the top as on the console.
constexpr std::int32_t shl(std::int32_t a, unsigned n) {
  return wrap(static_cast<std::uint32_t>(a) << (n & 31));
}
// The low 16 bits, sign-extended.
constexpr std::int32_t wrap16(std::int32_t a) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(a)); }

// The console's divider: a / 0 is −1 for a ≥ 0 and +1 for a < 0; the
// smallest value divided by −1 is itself; otherwise toward zero.
constexpr std::int32_t div(std::int32_t a, std::int32_t b) {
  if (b == 0) return a >= 0 ? -1 : 1;
  if (b == -1) return neg(a);
  return a / b;
}
// The remainder that goes with `div`: a % 0 is a; the smallest value % −1 is 0.
constexpr std::int32_t rem(std::int32_t a, std::int32_t b) {
  if (b == 0) return a;
  if (b == -1) return 0;
  return a % b;
}

// ---- Q12 fixed point -----------------------------------------------------

inline constexpr std::int32_t ONE = 4096;

// a·b >> 12 with the product in 64 bits, kept to 32 bits as the console keeps
// its low word (the shift is arithmetic).
constexpr std::int32_t q12(std::int32_t a, std::int32_t b) {
  return wrap(static_cast<std::uint32_t>(
      static_cast<std::uint64_t>((static_cast<std::int64_t>(a) * b) >> 12)));
}
// a·b >> 12 with a 32-bit wrapping product, where the console multiplies in 32 bits.
constexpr std::int32_t q12_32(std::int32_t a, std::int32_t b) { return mul(a, b) >> 12; }

// ---- angles --------------------------------------------------------------

inline constexpr std::int32_t TURN = 4096;
inline constexpr std::int32_t QUARTER = 1024;
inline constexpr std::int32_t HALF = 2048;

// An angle difference taken into −2048 … 2047.
constexpr std::int32_t wrap_angle(std::int32_t a) { return ((a + HALF) & (TURN - 1)) - HALF; }

// The game data's sine table: Q12 entries by angle. sin(a) is entry a & 4095,
// cos(a) entry (a + 1024) & 4095; an entry past the table, or no table, reads 0.
using Sines = std::span<const std::int16_t>;
std::int32_t sin(Sines table, std::int32_t angle);
std::int32_t cos(Sines table, std::int32_t angle);
// Entry `index` as it stands, not wrapped to a turn: 0 below 0 or past the table.
std::int32_t sine_entry(Sines table, std::int32_t index);

// ---- the random generator ------------------------------------------------

// One 32-bit state; a draw is x·1664525 + 1013904223, modulo 2^32.
struct Random {
  static constexpr std::uint32_t MULTIPLIER = 1664525u;
  static constexpr std::uint32_t ADDEND = 1013904223u;

  std::uint32_t state = 0;

  // One draw: the new state.
  std::uint32_t next() { return state = state * MULTIPLIER + ADDEND; }
  // One draw's usual value: the new state's bits 17 and up (0 … 32767).
  std::uint32_t next15() { return next() >> 17; }
  // k draws at once by the composed constants; the same state as k `next`s.
  std::uint32_t jump(std::uint32_t k);

  bool operator==(const Random&) const = default;
};

// The multiplier and addend of k draws taken at once (k = 1: 1664525 and
// 1013904223; k = 2: 389569705 and 1196435762; …).
struct Jump {
  std::uint32_t multiplier = 1;
  std::uint32_t addend = 0;
};
Jump jump_of(std::uint32_t k);

// The state after one draw from `x`, without a generator.
constexpr std::uint32_t step_random(std::uint32_t x) { return x * Random::MULTIPLIER + Random::ADDEND; }

// ---- roots and the arc tangent -------------------------------------------

// The console's normalised root, close to 4096 × √n: n's top 7 or 8
// significant bits (an even shift) take part, their exact root is shifted
// back whole. 0 for 0.
std::uint32_t root(std::uint32_t n);

// The console's integer square root, `root` >> 12: only the top 7 or 8
// significant bits of n take part, so it can fall short of the exact root
// (isqrt(10000) = 99); kept on purpose, distances and reaches depend on it.
std::uint32_t isqrt(std::uint32_t n);

// The length of (dx, dz) through `isqrt`, both shifted right by 0, 4, 8 or 12
// bits first when the larger reaches 0x4000, 0x40000 or 0x400000, and the
// root shifted back; the squares and sum in 32-bit wrapping arithmetic.
std::int32_t flat_length(std::int32_t dx, std::int32_t dz);

// The 12-bit angle of the vector (x, y) measured as the console does, in
// −2048 … 2048: atan2(dx, dz) is 0 facing +z and 1024 facing +x. The most
// negative 32-bit value is outside its domain.
std::int32_t atan2(std::int32_t y, std::int32_t x);

// The console's screen scale of a view depth, H / z as a 16.16 value: z is
// held to 1..65535 and, unless H ≥ 2z, the reciprocal is the console's
// seeded one, whose rounding shows in the picture.
std::int64_t screen_scale(std::int64_t z, std::int64_t h);

// ---- rotations -----------------------------------------------------------

// A 3 x 3 Q12 matrix, row-major; the routines here store each element wrapped
// to 16 bits, as the console's matrix registers hold them.
using Matrix = std::array<std::array<std::int32_t, 3>, 3>;
using Angles = std::array<std::int32_t, 3>;  // about x, y, z

// The order in which `rotation` composes its three turns.
enum class RotationOrder : std::uint8_t { XYZ = 0, ZXY = 1, YXZ = 2 };

// The rotation of angles [x, y, z] in the order of `order` (0 XYZ, 1 ZXY, any
// other value YXZ), built by the console's half-sum form whose rounding is
// part of the result.
void rotation(Matrix& out, Sines table, const Angles& angles, std::uint8_t order);
// out = Rz(angle)·in; `out` is another matrix than `in`.
void rotate_z(Matrix& out, Sines table, const Matrix& in, std::int32_t angle);

}  // namespace game::maths

namespace game::maths::matrix {
// Angles [x, y, z] whose YXZ rotation is `m`, each in the 16-bit range.
Angles to_angles_yxz(const Matrix& m);
}  // namespace game::maths::matrix

namespace game::maths::vector {
// The angles [x, y, 0] whose YXZ rotation turns +z onto v, then v's length.
std::array<std::int32_t, 4> to_angles(std::int32_t x, std::int32_t y, std::int32_t z);
}  // namespace game::maths::vector

namespace game::maths::geometry {

// A point's distance to a segment, and where its foot lies (Q12: 0 at a,
// 4096 at b).
struct SegmentDistance {
  std::uint32_t distance = 0;
  std::int16_t fraction = 0;
  friend bool operator==(const SegmentDistance&, const SegmentDistance&) = default;
};

// Distance from (px, pz) to the segment a-b in the ground plane, worked at
// 1/64 scale through `isqrt` as the console did; a point as far from both
// ends counts as nearer to b.
SegmentDistance distance_to_segment(Sines table, std::int32_t px, std::int32_t pz, std::int32_t ax, std::int32_t az,
                                    std::int32_t bx, std::int32_t bz);

}  // namespace game::maths::geometry
