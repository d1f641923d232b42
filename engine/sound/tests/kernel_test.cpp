/*
 * Checks the resampling kernel: its table of tap rows, its width for a pair of rates, and the
 * routines that read a signal at a fractional position through it. A read takes a pointer to the
 * first frame of its window, which for a half width of 8 lies seven frames before the frame being
 * read, and the fraction of a frame to go on from there. The tests go from the table's shape to
 * the plain read on known signals, and then hold the multi-lane reads to the plain read's exact
 * result.
 */
#include "engine/sound/src/kernel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace engine_sound::kernel {
namespace {

// Row 0 stands for a fraction of 0 and puts its whole weight on tap 7; row 256 stands for a
// fraction of 1 and puts it on tap 8, the next frame. That closing row is why 256 phases need 257
// rows. A row that did not sum to one would change the level of a constant signal.
TEST(Kernel, WindowedSincRowsAreUnitImpulsesAtTheirEndsAndSumToOne) {
  const Kernel k = Kernel::windowed_sinc();
  EXPECT_EQ(k.half, 8u);
  EXPECT_EQ(k.phases, 256u);
  ASSERT_EQ(k.taps.size(), 257u * 16u);
  for (std::uint64_t j = 0; j < 16; ++j) {
    EXPECT_NEAR(k.row(0)[j], j == 7 ? 1.0f : 0.0f, 1e-7f) << "row 0 tap " << j;
    EXPECT_NEAR(k.row(256)[j], j == 8 ? 1.0f : 0.0f, 1e-7f) << "row 256 tap " << j;
  }
  for (std::uint64_t o = 0; o <= 256; ++o) {
    float sum = 0.0f;
    for (std::uint64_t j = 0; j < 16; ++j) sum += k.row(o)[j];
    EXPECT_NEAR(sum, 1.0f, 4e-7f) << "row " << o;
  }
}

TEST(Kernel, HalfWidthsByRates) {
  struct Case {
    std::uint32_t from, to;
    std::uint64_t half;
  };
  // Going down in rate widens the half width by from / to, rounded up: 8 x 48000 / 22050 = 17.4
  // gives 18, and 8 x 96000 / 22050 = 34.8 gives 35. Going up or staying level keeps 8.
  const Case cases[] = {{48000, 22050, 18}, {22050, 48000, 8}, {44100, 44100, 8}, {44100, 22050, 16},
                        {96000, 22050, 35}};
  for (const Case& c : cases) EXPECT_EQ(Kernel::between(c.from, c.to).half, c.half) << c.from << " to " << c.to;
}

TEST(Kernel, UpwardAndEqualRatesGiveTheFullBandTable) {
  const Kernel full = Kernel::windowed_sinc();
  EXPECT_EQ(Kernel::between(22050, 48000).taps, full.taps);
  EXPECT_EQ(Kernel::between(44100, 44100).taps, full.taps);
}

TEST(Kernel, ReadingAtAnIntegerPositionGivesTheFrame) {
  const Kernel k = Kernel::windowed_sinc();
  std::vector<float> x(64);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::sin(0.7f * static_cast<float>(i)) * 0.9f;
  // The 16-tap window covers p - 7 to p + 8, so these bounds keep it inside the 64 frames.
  for (std::size_t p = 7; p + 9 <= x.size(); ++p) {
    EXPECT_NEAR(k.read(x.data() + p - 7, 0.0), x[p], 1e-6f) << p;
  }
}

TEST(Kernel, ReadingBetweenFramesFollowsASlowSine) {
  const Kernel k = Kernel::windowed_sinc();
  std::vector<float> x(64);
  const double w = 2.0 * M_PI / 32.0;
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(std::sin(w * static_cast<double>(i)));
  for (double f : {0.1, 0.25, 0.5, 0.77, 0.999}) {
    const double p = 30.0 + f;
    // The window starts at frame 23 and ends at 38, clear of both ends of the signal.
    EXPECT_NEAR(k.read(x.data() + 30 - 7, f), std::sin(w * p), 2e-3) << f;
  }
}

TEST(Kernel, SixteenBitReadsMatchFloatReads) {
  const Kernel k = Kernel::windowed_sinc();
  std::int16_t pcm[32];
  float as_float[32];
  for (int i = 0; i < 32; ++i) {
    pcm[i] = static_cast<std::int16_t>((i * 7919) % 65536 - 32768);
    // No scaling to 1.0 takes place, and a float holds each 16-bit value exactly, so the two reads
    // can be compared for equality.
    as_float[i] = static_cast<float>(pcm[i]);
  }
  for (double f : {0.0, 0.3, 0.9}) {
    EXPECT_EQ(k.read(pcm + 4, f), k.read(as_float + 4, f));
  }
  // The right channel is silent, so a read that stepped by one instead of two would mix in zeros
  // and miss the mono result. Offset 8 is frame 4, as in the mono read.
  std::int16_t stereo[64];
  for (int i = 0; i < 32; ++i) {
    stereo[2 * i] = pcm[i];
    stereo[2 * i + 1] = 0;
  }
  EXPECT_EQ(k.read(stereo + 8, 2, 0.4), k.read(pcm + 4, 0.4));
}

// The paired and four-lane reads are only faster: their results are the
// single read's, bit for bit.
TEST(Kernel, PairedAndFourLaneReadsEqualSingleReadsExactly) {
  // 400 entries cover the widest kernel here: 70 taps from index 301 end at 370.
  std::vector<std::int16_t> pcm(400);
  std::vector<float> signal(400);
  std::uint32_t x = 99;
  for (std::size_t i = 0; i < pcm.size(); ++i) {
    x = x * 1664525u + 1013904223u;
    pcm[i] = static_cast<std::int16_t>(x >> 16);
    signal[i] = static_cast<float>(static_cast<std::int32_t>(x)) * 1e-9f;
  }
  for (const Kernel& k : {Kernel::windowed_sinc(), Kernel::between(48000, 22050), Kernel::between(96000, 22050)}) {
    const double eight[8] = {0.0, 0.123456789, 0.5, 0.99999, 0.25, 0.7, 0.001, 0.3333};
    const std::int16_t* eight_windows[8] = {&pcm[0], &pcm[1], &pcm[2], &pcm[90], &pcm[91], &pcm[300], &pcm[301], &pcm[7]};
    float eight_values[8];
    k.read8(eight_windows, eight, eight_values);
    for (int l = 0; l < 8; ++l) EXPECT_EQ(eight_values[l], k.read(eight_windows[l], eight[l])) << k.half << " " << l;
    const float* eight_floats[8] = {&signal[0], &signal[3], &signal[4], &signal[100], &signal[101], &signal[102],
                                    &signal[250], &signal[251]};
    k.read8(eight_floats, eight, eight_values);
    for (int l = 0; l < 8; ++l) EXPECT_EQ(eight_values[l], k.read(eight_floats[l], eight[l])) << k.half << " " << l;
    // Interleaved windows reach twice as far. At half 8 the last index read is 301 + 1 + 2 x 15 =
    // 332; at half 35 it would be 440, beyond the data.
    if (k.half == 8) {
      float lefts[8];
      float rights[8];
      k.read8_stereo(eight_windows, eight, lefts, rights);
      for (int l = 0; l < 8; ++l) {
        EXPECT_EQ(lefts[l], k.read(eight_windows[l], 2, eight[l])) << l;
        EXPECT_EQ(rights[l], k.read(eight_windows[l] + 1, 2, eight[l])) << l;
      }
    }
    const double fractions[4] = {0.0, 0.123456789, 0.5, 0.99999};
    const std::int16_t* pcm_windows[4] = {&pcm[0], &pcm[13], &pcm[77], &pcm[200]};
    const float* float_windows[4] = {&signal[5], &signal[6], &signal[150], &signal[151]};
    float pcm_values[4];
    float float_values[4];
    k.read4(pcm_windows, fractions, pcm_values);
    k.read4(float_windows, fractions, float_values);
    for (int l = 0; l < 4; ++l) {
      EXPECT_EQ(pcm_values[l], k.read(pcm_windows[l], fractions[l])) << k.half << " lane " << l;
      EXPECT_EQ(float_values[l], k.read(float_windows[l], fractions[l])) << k.half << " lane " << l;
      float a;
      float b;
      // This overload reads two separate windows at one fraction; lane 3 is paired with window 0.
      // The overload below takes one interleaved window and gives its left and right values.
      k.read2(float_windows[l], float_windows[(l + 1) % 4], fractions[l], a, b);
      EXPECT_EQ(a, k.read(float_windows[l], fractions[l]));
      EXPECT_EQ(b, k.read(float_windows[(l + 1) % 4], fractions[l]));
      k.read2(pcm_windows[l], fractions[l], a, b);
      EXPECT_EQ(a, k.read(pcm_windows[l], 2, fractions[l]));
      EXPECT_EQ(b, k.read(pcm_windows[l] + 1, 2, fractions[l]));
    }
  }
}

TEST(Kernel, BesselSeriesMatchesKnownValues) {
  EXPECT_DOUBLE_EQ(bessel_i0(0.0), 1.0);
  // The allowed error is absolute, so it is wider for the much larger value at 7.
  EXPECT_NEAR(bessel_i0(1.0), 1.2660658777520082, 1e-11);
  EXPECT_NEAR(bessel_i0(7.0), 168.59390851028962, 1e-8);
}

}  // namespace
}  // namespace engine_sound::kernel
