#include "game/src/maths.hpp"

#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace m = game::maths;

TEST(Random, OneDrawIsTheConsoleGenerator) {
  m::Random r;
  EXPECT_EQ(r.next(), 1013904223u);
  EXPECT_EQ(r.next(), 1013904223u * 1664525u + 1013904223u);
  m::Random s{0xFFFFFFFFu};
  EXPECT_EQ(s.next(), 0xFFFFFFFFu * 1664525u + 1013904223u);
}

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
  EXPECT_EQ(m::q12(4, 279569), 273);
  EXPECT_EQ(m::q12(4, 2740197), 2675);
}

TEST(Angles, WrapIntoHalfTurns) {
  struct Case {
    std::int32_t in, out;
  };
  const Case cases[] = {{0, 0}, {2047, 2047}, {2048, -2048}, {-2048, -2048}, {-2049, 2047},
                        {4096, 0}, {5000, 904}, {-4097, -1}};
  for (const auto& c : cases) EXPECT_EQ(m::wrap_angle(c.in), c.out) << c.in;
}

TEST(Angles, SineTableLookUpMasksAndReadsZeroPastTheEnd) {
  std::vector<std::int16_t> table(4096);
  for (int i = 0; i < 4096; ++i) table[i] = static_cast<std::int16_t>(i);
  EXPECT_EQ(m::sin(table, 5), 5);
  EXPECT_EQ(m::sin(table, 4096 + 5), 5);
  EXPECT_EQ(m::sin(table, -1), 4095);
  EXPECT_EQ(m::cos(table, 0), 1024);
  EXPECT_EQ(m::cos(table, 3072), 0);
  EXPECT_EQ(m::sin({}, 100), 0);
  const std::vector<std::int16_t> short_table(10, 7);
  EXPECT_EQ(m::sin(short_table, 9), 7);
  EXPECT_EQ(m::sin(short_table, 10), 0);
}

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

TEST(SquareRoot, FlatLengthPreShifts) {
  EXPECT_EQ(m::flat_length(0, 0), 0);
  EXPECT_EQ(m::flat_length(3, 4), 5);
  EXPECT_EQ(m::flat_length(-3, 4), 5);
  // 0x4000 and up shift by 4 first: (0x4000 >> 4)² = 1024², root 1024, back 16384.
  EXPECT_EQ(m::flat_length(0x4000, 0), 0x4000);
  EXPECT_EQ(m::flat_length(0, -0x40000), 0x40000);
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

TEST(ArcTangent, StaysWithinAHalfTurnEachWay) {
  for (std::int32_t y = -3000; y <= 3000; y += 250) {
    for (std::int32_t x = -3000; x <= 3000; x += 250) {
      const std::int32_t a = m::atan2(y, x);
      EXPECT_GE(a, -2048);
      EXPECT_LE(a, 2048);
    }
  }
}
