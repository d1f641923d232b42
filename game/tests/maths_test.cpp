/*
 * Checks the game's integer arithmetic against exact results, from the random generator and
 * wrapping 32-bit sums up to the rotations and distances built on them. Angles count 4096 to a
 * turn and fractions 4096 to one, so a quarter turn is 1024. Sines come from a table the caller
 * passes in; the later tests build one in floating point and use the same maths as their
 * reference. Lengths inherit the low bits the square root drops, so several expected values lie
 * just below the true ones.
 */
#include "game/src/maths.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace m = game::maths;

TEST(Random, OneDrawIsTheConsoleGenerator) {
  m::Random r;
  EXPECT_EQ(r.next(), 1013904223u);
  EXPECT_EQ(r.next(), 1013904223u * 1664525u + 1013904223u);
  // This state acts as -1, so the draw is the addend minus the multiplier, 1012239698: the product
  // has to wrap in 32 bits.
  m::Random s{0xFFFFFFFFu};
  EXPECT_EQ(s.next(), 0xFFFFFFFFu * 1664525u + 1013904223u);
}

// Several draws fold into one multiply and add. Two draws multiply by 1664525 squared and add
// 1013904223 x (1664525 + 1), both wrapped; zero draws must give 1 and 0, which leave the state
// alone.
TEST(Random, ComposedConstantsAreTheOnesTheGameUses) {
  struct Case {
    std::uint32_t k, multiplier, addend;
  };
  const Case cases[] = {
      {0, 1, 0},
      {1, 1664525u, 1013904223u},
      {2, 389569705u, 1196435762u},
      {3, 2940799637u, static_cast<std::uint32_t>(-775096599)},
      {4, 158984081u, static_cast<std::uint32_t>(-1426500812)},
      {5, static_cast<std::uint32_t>(-1432516515), 1649599747u},
  };
  for (const auto& c : cases) {
    const m::Jump j = m::jump_of(c.k);
    EXPECT_EQ(j.multiplier, c.multiplier) << c.k;
    EXPECT_EQ(j.addend, c.addend) << c.k;
  }
}

TEST(Random, AJumpEqualsThatManyDraws) {
  for (std::uint32_t k : {0u, 1u, 2u, 5u, 12u, 15u, 1000u, 123457u}) {
    m::Random one{0xDEADBEEF};
    for (std::uint32_t i = 0; i < k; ++i) one.next();
    m::Random jumped{0xDEADBEEF};
    jumped.jump(k);
    EXPECT_EQ(one, jumped) << k;
  }
}

TEST(Random, ADrawsUsualValueIsBits17AndUp) {
  m::Random r{12345};
  const std::uint32_t expected = (12345u * 1664525u + 1013904223u) >> 17;
  EXPECT_EQ(r.next15(), expected);
  EXPECT_LE(expected, 32767u);
}

// Plain signed overflow is undefined in C++, so code that counts on the wrap has to go through
// these helpers. Twice the maximum is 2^32 - 2, which reads as -2; the smallest value negates to
// itself.
TEST(Wrapping, SignedOverflowWrapsAsTheConsole) {
  constexpr auto max = std::numeric_limits<std::int32_t>::max();
  constexpr auto min = std::numeric_limits<std::int32_t>::min();
  EXPECT_EQ(m::add(max, 1), min);
  EXPECT_EQ(m::sub(min, 1), max);
  EXPECT_EQ(m::mul(0x10000, 0x10000), 0);
  EXPECT_EQ(m::mul(max, 2), -2);
  EXPECT_EQ(m::neg(min), min);
  EXPECT_EQ(m::shl(1, 31), min);
  EXPECT_EQ(m::wrap16(0x18000), -32768);
  EXPECT_EQ(m::wrap16(-1), -1);
  EXPECT_EQ(m::wrap16(0x7FFF), 32767);
}

// C++'s own / and % are undefined in both cases. Dividing by zero gives -1, or 1 for a negative
// dividend, and leaves the dividend as the remainder. Otherwise the quotient truncates toward zero
// and the remainder takes the dividend's sign: -7 / 2 is -3, rest -1.
TEST(Divider, ByZeroAndTheSmallestByMinusOne) {
  struct Case {
    std::int32_t a, b, q, r;
  };
  constexpr auto min = std::numeric_limits<std::int32_t>::min();
  const Case cases[] = {
      {7, 2, 3, 1},   {-7, 2, -3, -1}, {7, -2, -3, 1}, {5, 0, -1, 5},
      {0, 0, -1, 0},  {-5, 0, 1, -5},  {min, -1, min, 0}, {min, 1, min, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(m::div(c.a, c.b), c.q) << c.a << " / " << c.b;
    EXPECT_EQ(m::rem(c.a, c.b), c.r) << c.a << " % " << c.b;
  }
}

TEST(FixedPoint, ProductsShiftRightByTwelve) {
  EXPECT_EQ(m::q12(4096, 4096), 4096);
  EXPECT_EQ(m::q12(2048, 3), 1);
  EXPECT_EQ(m::q12(-1, 1), -1);  // arithmetic shift: toward minus infinity
  EXPECT_EQ(m::q12(409600, 4096), 409600);
  // The pacing's constants: one frame gives 68 and 668 (Part's own formula).
  EXPECT_EQ(m::q12(1, 279569), 68);
  EXPECT_EQ(m::q12(1, 2740197), 668);
  // Multiplying before the shift keeps the fractions: four frames give 273, not 4 x 68 = 272, and
  // 2675, not 4 x 668 = 2672.
  EXPECT_EQ(m::q12(4, 279569), 273);
  EXPECT_EQ(m::q12(4, 2740197), 2675);
}

// A half turn comes out negative, since the range is -2048 to 2047.
TEST(Angles, WrapIntoHalfTurns) {
  struct Case {
    std::int32_t in, out;
  };
  const Case cases[] = {{0, 0}, {2047, 2047}, {2048, -2048}, {-2048, -2048}, {-2049, 2047},
                        {4096, 0}, {5000, 904}, {-4097, -1}};
  for (const auto& c : cases) EXPECT_EQ(m::wrap_angle(c.in), c.out) << c.in;
}

// Each entry holds its own index, so a result shows which entry was read. The cosine reads a
// quarter turn further on: 3072 + 1024 masks to entry 0.
TEST(Angles, SineTableLookUpMasksAndReadsZeroPastTheEnd) {
  std::vector<std::int16_t> table(4096);
  for (int i = 0; i < 4096; ++i) table[i] = static_cast<std::int16_t>(i);
  EXPECT_EQ(m::sin(table, 5), 5);
  EXPECT_EQ(m::sin(table, 4096 + 5), 5);
  EXPECT_EQ(m::sin(table, -1), 4095);
  EXPECT_EQ(m::cos(table, 0), 1024);
  EXPECT_EQ(m::cos(table, 3072), 0);
  EXPECT_EQ(m::sin({}, 100), 0);
  // The mask keeps an index below 4096, not below the table's size, so a shorter table needs a
  // bound of its own.
  const std::vector<std::int16_t> short_table(10, 7);
  EXPECT_EQ(m::sin(short_table, 9), 7);
  EXPECT_EQ(m::sin(short_table, 10), 0);
}

// Even perfect squares can fall short: 10000 gives 99 and 1000000 gives 999. A more exact root
// would change the lengths built on it.
TEST(SquareRoot, KeepsOnlyTheTopBits) {
  struct Case {
    std::uint32_t n, root;
  };
  const Case cases[] = {
      {0, 0},          {1, 1},         {4, 2},          {255, 15},
      {256, 16},       {10000, 99},    {1000000, 999},  {1u << 30, 32768},
      {1u << 31, 46336}, {0xFFFFFFFFu, 65400},
  };
  for (const auto& c : cases) EXPECT_EQ(m::isqrt(c.n), c.root) << c.n;
}

// The normalised root is scaled by 4096. For 10000 it is 409216, about 99.9, which the shift by 12
// cuts to 99.
TEST(SquareRoot, TheNormalisedRootKeepsItsLowBitsAndIsqrtDropsThem) {
  struct Case {
    std::uint32_t n, root;
  };
  const Case cases[] = {
      {0, 0},          {1, 4096},         {2, 5792},       {3, 7094},       {4, 8192},
      {116, 44112},    {255, 65400},      {256, 65536},    {4096, 262144},  {10000, 409216},
      {1u << 30, 134217728}, {0xFFFFFFFFu, 267878400},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(m::root(c.n), c.root) << c.n;
    EXPECT_EQ(m::isqrt(c.n), c.root >> 12) << c.n;
  }
}

TEST(SquareRoot, FlatLengthPreShifts) {
  EXPECT_EQ(m::flat_length(0, 0), 0);
  EXPECT_EQ(m::flat_length(3, 4), 5);
  EXPECT_EQ(m::flat_length(-3, 4), 5);
  // 0x4000 and up shift by 4 first: (0x4000 >> 4)² = 1024², root 1024, back 16384.
  EXPECT_EQ(m::flat_length(0x4000, 0), 0x4000);
  EXPECT_EQ(m::flat_length(0, -0x40000), 0x40000);
  // This size needs a larger shift than 4: shifted by 4 it is 0x40000, whose square 2^36 would
  // wrap to 0.
  EXPECT_EQ(m::flat_length(0x400000, 0), 0x400000);
  // The squares wrap in 32 bits, as on the console: (0x7FFFF)² keeps 0xFFF00001.
  EXPECT_EQ(m::flat_length(0x7FFFFFFF, 0), 65400 << 12);
}

TEST(ArcTangent, HeadingsOfTheAxesAndDiagonals) {
  struct Case {
    std::int32_t y, x, angle;
  };
  // atan2(dx, dz): 0 faces +z, 1024 faces +x, −1024 faces −x, 2048 faces −z.
  const Case cases[] = {
      {0, 0, 0},        {0, 100, 0},       {100, 0, 1024},   {-100, 0, -1024},
      {0, -100, 2048},  {100, 100, 512},   {-100, -100, -1536}, {1, 1000000, 0},
      {0x7FFFFFFF, 0x7FFFFFFF, 512},
  };
  for (const auto& c : cases) EXPECT_EQ(m::atan2(c.y, c.x), c.angle) << c.y << ", " << c.x;
}

// Both ends are allowed because straight back is 2048 here, while wrap_angle turns 2048 into
// -2048.
TEST(ArcTangent, StaysWithinAHalfTurnEachWay) {
  for (std::int32_t y = -3000; y <= 3000; y += 250) {
    for (std::int32_t x = -3000; x <= 3000; x += 250) {
      const std::int32_t a = m::atan2(y, x);
      EXPECT_GE(a, -2048);
      EXPECT_LE(a, 2048);
    }
  }
}

// ---- rotations, angles of a matrix or vector, distance to a segment --------

namespace {

// Rounding to the nearest makes the quarter points exact: entry 1024 is 4096 and entry 2048 is 0.
std::vector<std::int16_t> sine_table() {
  std::vector<std::int16_t> t(4096);
  for (std::size_t k = 0; k < t.size(); ++k) {
    t[k] = static_cast<std::int16_t>(std::lround(std::sin(2 * 3.14159265358979323846 * static_cast<double>(k) / 4096) * 4096));
  }
  return t;
}

using Real = std::array<std::array<double, 3>, 3>;

Real product(const Real& a, const Real& b) {
  Real r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
  return r;
}

Real turn(char axis, std::int32_t angle) {
  const double a = angle * 2 * 3.14159265358979323846 / 4096, c = std::cos(a), s = std::sin(a);
  if (axis == 'x') return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
  if (axis == 'y') return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
  return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

}  // namespace

TEST(Rotation, NoTurnIsTheIdentityInEveryOrder) {
  const auto sines = sine_table();
  for (std::uint8_t order : {0, 1, 2, 7}) {
    m::Matrix out;
    m::rotation(out, sines, {0, 0, 0}, order);
    EXPECT_EQ(out, (m::Matrix{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}})) << int(order);
  }
}

TEST(Rotation, ComposesTheThreeTurnsInItsOrder) {
  const auto sines = sine_table();
  const m::Angles cases[] = {{300, 700, -200}, {-1000, 2500, 1500}, {1024, 0, 0}, {0, 1024, 0}, {17, -3000, 999}};
  for (const auto& a : cases) {
    const Real x = turn('x', a[0]), y = turn('y', a[1]), z = turn('z', a[2]);
    // The index is the order: 0 is X·Y·Z, 1 is Z·X·Y, 2 is Y·X·Z. The margin of 6 in 4096 below
    // covers what fixed-point rounding loses.
    const Real expected[3] = {product(product(x, y), z), product(product(z, x), y), product(product(y, x), z)};
    for (std::uint8_t order = 0; order < 3; ++order) {
      m::Matrix out;
      m::rotation(out, sines, a, order);
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(out[i][j], expected[order][i][j] * 4096, 6) << int(order) << i << j;
    }
  }
  m::Matrix quarter;
  m::rotation(quarter, sines, {0, 1024, 0}, 2);
  EXPECT_EQ(quarter, (m::Matrix{{{0, 0, 4096}, {0, 4096, 0}, {-4096, 0, 0}}}));
}

TEST(Rotation, AWholeTurnMoreIsTheSameAndAMissingTableReadsZero) {
  const auto sines = sine_table();
  m::Matrix a, b;
  m::rotation(a, sines, {300, 700, -200}, 2);
  m::rotation(b, sines, {300 + 4096, 700 - 4096, -200 + 4096}, 2);
  EXPECT_EQ(a, b);
  m::Matrix none;
  m::rotation(none, {}, {300, 700, -200}, 2);
  EXPECT_EQ(none, m::Matrix{});
  // A table of a quarter turn: the cosines past it read 0, nothing fails.
  const std::vector<std::int16_t> quarter(sines.begin(), sines.begin() + 1024);
  // At zero angles the sines read entry 0 and the cosines entry 1024, the first past this table,
  // so the result is all zero and not the identity.
  m::Matrix short_table;
  m::rotation(short_table, quarter, {0, 0, 0}, 2);
  EXPECT_EQ(short_table, m::Matrix{});
}

TEST(Rotation, TurningAboutZLeavesTheThirdRow) {
  const auto sines = sine_table();
  const m::Matrix in{{{4096, 100, -200}, {5, 4096, 7}, {-11, 13, 4096}}};
  m::Matrix out;
  // The turn is applied from the left and mixes the first two rows: with cosine 0 and sine 1, the
  // first becomes minus the old second and the second becomes the old first.
  m::rotate_z(out, sines, in, 1024);
  EXPECT_EQ(out[2], in[2]);
  EXPECT_EQ(out[0], (std::array<std::int32_t, 3>{-5, -4096, -7}));
  EXPECT_EQ(out[1], (std::array<std::int32_t, 3>{4096, 100, -200}));
}

TEST(MatrixAngles, GiveBackTheTurnsOfAYxzMatrix) {
  const auto sines = sine_table();
  for (const m::Angles& a : {m::Angles{300, 700, -200}, m::Angles{-500, -1500, 900}, m::Angles{0, 2000, 0}}) {
    m::Matrix r;
    m::rotation(r, sines, a, 2);
    const m::Angles back = m::matrix::to_angles_yxz(r);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], a[i], 3) << i;
  }
  // Looking straight along the vertical: x is a quarter turn, the rest is y.
  m::Matrix up{};
  up[1][2] = -4096;
  up[0][1] = 4096;
  const m::Angles got = m::matrix::to_angles_yxz(up);
  EXPECT_EQ(got, (m::Angles{1024, 1024, 0}));
}

TEST(VectorAngles, HeadingPitchAndLength) {
  struct Case {
    std::int32_t x, y, z, ax, ay, length;
  };
  const Case cases[] = {
      {0, 0, 10000, 0, 0, 9980},     // straight ahead; the length falls short as isqrt does
      {10000, 0, 0, 0, 1024, 9980},  // a quarter turn
      {0, -10000, 0, 1024, 0, 9980},  // straight up (y grows downward)
      {0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(m::vector::to_angles(c.x, c.y, c.z), (std::array<std::int32_t, 4>{c.ax, c.ay, 0, c.length}))
        << c.x << " " << c.y << " " << c.z;
  }
}

// After the table come the point, a and b, each as two flat coordinates. The fraction runs from 0
// at a to 4096 at b. The true distance in the three end cases is 6400; 6336 is the root's
// shortfall.
TEST(SegmentDistance, EndsAndTheFootBetweenThem) {
  const auto sines = sine_table();
  using m::geometry::distance_to_segment;
  // Beyond b: the distance to b, at b.
  EXPECT_EQ(distance_to_segment(sines, 0, 12800, 0, 0, 0, 6400), (m::geometry::SegmentDistance{6336, 4096}));
  // Before a: the distance to a, at a.
  EXPECT_EQ(distance_to_segment(sines, 0, -6400, 0, 0, 0, 6400), (m::geometry::SegmentDistance{6336, 0}));
  // As far from both ends (a segment of no length): counts as nearer to b.
  EXPECT_EQ(distance_to_segment(sines, 6400, 0, 0, 0, 0, 0), (m::geometry::SegmentDistance{6336, 4096}));
  // Beside the middle: the perpendicular distance and a fraction near one half.
  const auto mid = distance_to_segment(sines, 6400, 3200, 0, 0, 0, 6400);
  EXPECT_NEAR(static_cast<double>(mid.distance), 6400, 200);
  EXPECT_NEAR(mid.fraction, 2048, 100);
}
