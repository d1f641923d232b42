/*
 * Checks three steps: two packed words become envelope codes, codes become timed segments with a
 * target level, and a single song setting becomes segments of its own. The expected times are
 * worked out in double from the rate arithmetic and narrowed to float just before the comparison.
 * The song checks mostly compare against what envelope() returns, so they hold only as far as the
 * tests before them do.
 */
#include "convert/src/envelopes.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace convert::envelopes {
namespace {

// Infinity compares equal to itself, so EXPECT_EQ works on it, and a finite time is less than it,
// which the rate 126 check relies on.
constexpr float NEVER = std::numeric_limits<float>::infinity();

TEST(Envelopes, CodesComeFromTheTwoWords) {
  // The words are 0xD593 and 0xDAF7. In the first, bit 15 is the attack curve, bits 8 to 14 the
  // attack rate, bits 4 to 7 the decay and bits 0 to 3 the sustain level. In the second, bits 15
  // and 14 are the sustain curve and direction, bits 6 to 12 the sustain rate, bit 5 the release
  // curve and bits 0 to 4 the release rate.
  const EnvelopeCodes c = codes(0x8000 | 0x55 << 8 | 0x9 << 4 | 0x3, 0x8000 | 0x4000 | 0x6B << 6 | 0x20 | 0x17);
  EXPECT_TRUE(c.attack_exponential);
  EXPECT_TRUE(c.sustain_exponential);
  EXPECT_TRUE(c.sustain_decreasing);
  EXPECT_TRUE(c.release_exponential);
  EXPECT_EQ(c.attack_rate, 0x55);
  EXPECT_EQ(c.decay_rate, 9);
  EXPECT_EQ(c.sustain_level, 3);
  EXPECT_EQ(c.sustain_rate, 0x6B);
  EXPECT_EQ(c.release_rate, 0x17);
  const EnvelopeCodes none = codes(0, 0);
  EXPECT_FALSE(none.attack_exponential || none.sustain_exponential || none.sustain_decreasing || none.release_exponential);
}

// Attack times by rate: below 44 the divisor grows, from 44 the multiplier,
// which stops at 2^15 (shift 26 and above).
TEST(Envelopes, AttackTimes) {
  struct Case {
    std::uint8_t rate;
    bool exponential;
    double seconds;
  };
  // The two low bits of a rate pick the step, 7 down to 4, and the bits above are the shift. Rate
  // 43 is shift 10 with step 4, so the divisor is 4 * 2^(11 - 10) = 8; rate 100 is shift 25 with
  // step 7, so the multiplier is 2^14.
  const Case cases[] = {
      {0, false, 32768.0 / (7 * 2048) / 44100},
      {0, true, 1.75 * 32768.0 / (7 * 2048) / 44100},
      {1, false, 32768.0 / (6 * 2048) / 44100},
      {43, false, 32768.0 / (4 * 2) / 44100},
      {44, false, 32768.0 / 7 / 44100},
      {100, false, 16384.0 * 32768.0 / 7 / 44100},
      {104, false, 32768.0 * 32768.0 / 7 / 44100},
      {108, false, 32768.0 * 32768.0 / 7 / 44100},
      {126, false, 32768.0 * 32768.0 / 5 / 44100},
  };
  for (const Case& c : cases) {
    const Envelope e = envelope(EnvelopeCodes{.attack_exponential = c.exponential, .attack_rate = c.rate});
    EXPECT_FLOAT_EQ(e.attack.time, static_cast<float>(c.seconds)) << int{c.rate};
    EXPECT_EQ(e.attack.to_level, 1.0f);
    EXPECT_TRUE(e.attack.rising);
    EXPECT_EQ(e.attack.exponential, c.exponential);
    EXPECT_EQ(e.attack.floor, 0.0f);
  }
  // 127 stands outside the formula, which would give it a finite time.
  EXPECT_EQ(envelope(EnvelopeCodes{.attack_rate = 127}).attack.time, NEVER);
}

TEST(Envelopes, DecayIsAnExponentialFallToTheSustainLevel) {
  // Decay 0 has step 8 and the full 2048, so the floor is 1 / 32768 and the time 2 / 44100 * (1 +
  // ln(10923)), about 0.47 ms.
  const double divisor = 8.0 * 2048;
  const double f = 1 / (2 * divisor);
  const double seconds = 32768.0 / divisor / 44100 * (1 + std::log((f + 1) / (3 * f)));
  const Envelope e = envelope(EnvelopeCodes{.sustain_level = 0});
  EXPECT_FLOAT_EQ(e.decay.time, static_cast<float>(seconds));
  EXPECT_FLOAT_EQ(e.decay.floor, static_cast<float>(f));
  EXPECT_TRUE(e.decay.exponential);
  EXPECT_FALSE(e.decay.rising);
  // The level is (code + 1) / 16, so code 0 still leaves a sixteenth.
  EXPECT_EQ(e.decay.to_level, 0.0625f);
  EXPECT_EQ(envelope(EnvelopeCodes{.sustain_level = 15}).decay.to_level, 1.0f);
  EXPECT_EQ(envelope(EnvelopeCodes{.sustain_level = 7}).decay.to_level, 0.5f);
  // Decay 15 is rate 60: shift 15, multiplier 2^4, step 8.
  const double f15 = 1.0 / 16;
  // The multiplier stretches the time, here to about 4.06 s, but leaves the floor at 1 / (2 * 8),
  // the same as at rate 44.
  EXPECT_FLOAT_EQ(envelope(EnvelopeCodes{.decay_rate = 15}).decay.time,
                  static_cast<float>(16 * 32768.0 / 8 / 44100 * (1 + std::log((f15 + 1) / (3 * f15)))));
}

TEST(Envelopes, SustainBothWays) {
  // A rising sustain follows the attack arithmetic, including the factor 1.75 for the curve.
  const Envelope up = envelope(EnvelopeCodes{.sustain_exponential = true, .sustain_rate = 44});
  EXPECT_FLOAT_EQ(up.sustain.time, static_cast<float>(1.75 * 32768.0 / 7 / 44100));
  EXPECT_TRUE(up.sustain.rising);
  EXPECT_TRUE(up.sustain.exponential);
  EXPECT_EQ(up.sustain.to_level, 1.0f);

  const Envelope down = envelope(EnvelopeCodes{.sustain_decreasing = true, .sustain_rate = 45});
  EXPECT_FLOAT_EQ(down.sustain.time, static_cast<float>(32768.0 / 7 / 44100));  // falling step 8 - 1
  EXPECT_FALSE(down.sustain.rising);
  EXPECT_EQ(down.sustain.floor, 0.0f);
  EXPECT_EQ(down.sustain.to_level, 0.0f);

  // Curved and falling together switch to the decay arithmetic, with its floor and logarithm.
  const Envelope curve = envelope(EnvelopeCodes{.sustain_exponential = true, .sustain_decreasing = true, .sustain_rate = 44});
  EXPECT_FLOAT_EQ(curve.sustain.floor, 1.0f / 16);
  EXPECT_FLOAT_EQ(curve.sustain.time,
                  static_cast<float>(32768.0 / 8 / 44100 * (1 + std::log((1.0 / 16 + 1) / (3.0 / 16)))));

  EXPECT_EQ(envelope(EnvelopeCodes{.sustain_rate = 127}).sustain.time, NEVER);
  EXPECT_EQ(envelope(EnvelopeCodes{.sustain_decreasing = true, .sustain_rate = 127}).sustain.time, NEVER);
  EXPECT_LT(envelope(EnvelopeCodes{.sustain_rate = 126}).sustain.time, NEVER);
}

TEST(Envelopes, Release) {
  // Release codes count in fours, so 31 would be rate 124, which the formula could still time; the
  // code itself has to mean "never".
  EXPECT_EQ(envelope(EnvelopeCodes{.release_rate = 31}).release.time, NEVER);
  const Envelope e = envelope(EnvelopeCodes{.release_rate = 30});
  // Code 30 is rate 120, shift 30. The multiplier stops at 2^15, which gives about 3043 s.
  EXPECT_FLOAT_EQ(e.release.time, static_cast<float>(32768.0 * 32768.0 / 8 / 44100));
  EXPECT_EQ(e.release.to_level, 0.0f);
  EXPECT_FALSE(e.release.rising);
  EXPECT_FALSE(e.release.exponential);
  const Envelope x = envelope(EnvelopeCodes{.release_exponential = true, .release_rate = 0});
  EXPECT_TRUE(x.release.exponential);
  EXPECT_FLOAT_EQ(x.release.floor, static_cast<float>(1.0 / 32768));
}

TEST(Envelopes, SongSettings) {
  // Setting 4: 127 is the fastest attack, 0 one that never ends.
  auto fastest = song_segments(4, 127);
  ASSERT_EQ(fastest.size(), 1u);
  EXPECT_EQ(fastest[0], envelope(EnvelopeCodes{.attack_rate = 0}).attack);
  EXPECT_EQ(song_segments(4, 0)[0].time, NEVER);
  EXPECT_EQ(song_segments(5, 127)[0], envelope(EnvelopeCodes{.attack_exponential = true}).attack);
  EXPECT_EQ(song_segments(6, 0x7F)[0], envelope(EnvelopeCodes{.decay_rate = 15}).decay);
  EXPECT_EQ(song_segments(7, 64)[0], envelope(EnvelopeCodes{.sustain_level = 8}).decay);
  // The rate is 127 - 83 = 44. One value yields both directions, the rising segment first.
  auto sustain = song_segments(9, 83);
  ASSERT_EQ(sustain.size(), 2u);
  EXPECT_EQ(sustain[0], envelope(EnvelopeCodes{.sustain_exponential = true, .sustain_rate = 44}).sustain);
  EXPECT_EQ(sustain[1],
            envelope(EnvelopeCodes{.sustain_exponential = true, .sustain_decreasing = true, .sustain_rate = 44}).sustain);
  // Values 7 here and 0 in the next check both end at release rate 15; setting 11 adds the curve.
  EXPECT_EQ(song_segments(10, 7)[0], envelope(EnvelopeCodes{.release_rate = 15}).release);
  EXPECT_EQ(song_segments(11, 0)[0], envelope(EnvelopeCodes{.release_exponential = true, .release_rate = 15}).release);
  // Settings just outside 4 to 11 give an empty list instead of an error.
  EXPECT_TRUE(song_segments(3, 10).empty());
  EXPECT_TRUE(song_segments(12, 10).empty());
}

}  // namespace
}  // namespace convert::envelopes
