/*
 * Unpacks two 16-bit words into rate codes and works out how many seconds each code takes. The
 * result of codes is the input of envelope, while song_segments fills a zeroed EnvelopeCodes
 * itself and keeps just the segments it needs from envelope. Underneath, rise and fall build one
 * segment each and take its time from rate. No state is kept between calls.
 */
#include "convert/src/envelopes.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace convert::envelopes {

namespace {

constexpr double LEVELS = 32768.0;  // the chip's 15-bit level
constexpr double TICKS = 44100.0;   // the chip's envelope ticks a second
constexpr float NEVER = std::numeric_limits<float>::infinity();

struct Rate {
  double seconds = 0.0;  // the time the whole range takes
  // Kept beside the time because fall derives its exponential floor from it.
  double divisor = 0.0;
};

// Seconds for a 7-bit rate `r` at step `s`.
Rate rate(unsigned r, unsigned s) {
  // Four rates further on, the time doubles. At step 7, rate 0 has divisor 7 * 2048 = 14336, about
  // 2.3 ticks, and rate 44 has divisor 7, about 4681 ticks. From 44 on the multiplier grows
  // instead, reaching its cap of 2^15 at rate 104. The unsigned shift - 11 would wrap below 44.
  const unsigned shift = r / 4;
  double divisor = s;
  double multiplier = 1.0;
  if (r < 44) {
    divisor = s * std::ldexp(1.0, 11 - static_cast<int>(shift));
  } else {
    multiplier = std::ldexp(1.0, static_cast<int>(std::min(shift - 11, 15u)));
  }
  return {multiplier * (LEVELS / divisor) / TICKS, divisor};
}

Rate rising(unsigned r) { return rate(r, 7 - r % 4); }
Rate falling(unsigned r) { return rate(r, 8 - r % 4); }

// A falling segment: exponential ones follow the curve with floor f.
EnvelopeSegment fall(unsigned r, bool exponential, float to_level) {
  const Rate f = falling(r);
  EnvelopeSegment segment{.exponential = exponential, .rising = false, .to_level = to_level};
  if (exponential) {
    // At rate 44 the divisor is 8 and the floor 1/16, so the time is 1 + ln(17/3), about 2.73
    // times the linear one. It covers the whole range whatever to_level is.
    const double floor = 1.0 / (2.0 * f.divisor);
    segment.floor = static_cast<float>(floor);
    segment.time = static_cast<float>(f.seconds * (1.0 + std::log((floor + 1.0) / (3.0 * floor))));
  } else {
    segment.time = static_cast<float>(f.seconds);
  }
  return segment;
}

// A rising segment to full scale; exponential ones take 1.75 times as long.
EnvelopeSegment rise(unsigned r, bool exponential) {
  EnvelopeSegment segment{.exponential = exponential, .rising = true, .to_level = 1.0f};
  if (r > 126) {
    segment.time = NEVER;
  } else {
    segment.time = static_cast<float>(rising(r).seconds * (exponential ? 1.75 : 1.0));
  }
  return segment;
}

}  // namespace

EnvelopeCodes codes(std::uint16_t first, std::uint16_t second) {
  return EnvelopeCodes{
      .attack_exponential = (first >> 15 & 1) != 0,
      .sustain_exponential = (second >> 15 & 1) != 0,
      .sustain_decreasing = (second >> 14 & 1) != 0,
      .release_exponential = (second >> 5 & 1) != 0,
      .attack_rate = static_cast<std::uint8_t>(first >> 8 & 0x7F),
      .decay_rate = static_cast<std::uint8_t>(first >> 4 & 0x0F),
      .sustain_level = static_cast<std::uint8_t>(first & 0x0F),
      .sustain_rate = static_cast<std::uint8_t>(second >> 6 & 0x7F),
      .release_rate = static_cast<std::uint8_t>(second & 0x1F),
  };
}

Envelope envelope(const EnvelopeCodes& c) {
  Envelope e;
  e.attack = rise(c.attack_rate, c.attack_exponential);

  // Level 0 gives 1/16 and level 15 gives full scale.
  const float sustain_to = std::min(static_cast<float>(c.sustain_level + 1) * 0.0625f, 1.0f);
  e.decay = fall(c.decay_rate * 4u, true, sustain_to);

  if (c.sustain_decreasing) {
    if (c.sustain_rate > 126) {
      e.sustain = EnvelopeSegment{.exponential = c.sustain_exponential, .rising = false, .time = NEVER};
    } else {
      e.sustain = fall(c.sustain_rate, c.sustain_exponential, 0.0f);
    }
  } else {
    e.sustain = rise(c.sustain_rate, c.sustain_exponential);
  }

  // Only code 31 (31 * 4 = 124) never ends; code 30 gives 120 and still falls to zero.
  if (c.release_rate * 4u > 123) {
    e.release = EnvelopeSegment{.exponential = c.release_exponential, .rising = false, .time = NEVER};
  } else {
    e.release = fall(c.release_rate * 4u, c.release_exponential, 0.0f);
  }
  return e;
}

std::vector<EnvelopeSegment> song_segments(std::uint8_t setting, std::uint8_t value) {
  const unsigned v = value & 0x7F;
  EnvelopeCodes c;
  switch (setting) {
    case 4:
    case 5:
      c.attack_exponential = setting == 5;
      // Inverted, so value 127 is rate 0, the fastest, and value 0 is rate 127, which never
      // arrives.
      c.attack_rate = static_cast<std::uint8_t>(127 - v);
      return {envelope(c).attack};
    case 6:
      c.decay_rate = static_cast<std::uint8_t>((v / 8) % 16);
      return {envelope(c).decay};
    case 7:
      c.sustain_level = static_cast<std::uint8_t>(v / 8);
      return {envelope(c).decay};
    case 8:
    case 9: {
      c.sustain_exponential = setting == 9;
      c.sustain_rate = static_cast<std::uint8_t>(127 - v);
      // Taken before the direction flag flips, since both runs come from the same codes.
      const EnvelopeSegment up = envelope(c).sustain;
      c.sustain_decreasing = true;
      return {up, envelope(c).sustain};
    }
    case 10:
    case 11:
      c.release_exponential = setting == 11;
      c.release_rate = static_cast<std::uint8_t>((127 - v) / 8);
      return {envelope(c).release};
    default:
      return {};
  }
}

}  // namespace convert::envelopes
