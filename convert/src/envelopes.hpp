#pragma once
// The sound chip's envelope codes (rate codes and mode bits packed into two
// 16-bit words per tone) turned into envelope segments in seconds, the form
// the sound renderer walks. The one place where chip codes become segments:
// bank tones and the envelope settings songs change both come through here.

#include <cstdint>
#include <vector>

#include "engine/core/src/mixer.hpp"

namespace convert::envelopes {

using engine::mixer::Envelope;
using engine::mixer::EnvelopeSegment;

struct EnvelopeCodes {
  bool attack_exponential = false;
  bool sustain_exponential = false;
  bool sustain_decreasing = false;
  bool release_exponential = false;
  std::uint8_t attack_rate = 0;    // 0..127
  std::uint8_t decay_rate = 0;     // 0..15
  std::uint8_t sustain_level = 0;  // 0..15
  std::uint8_t sustain_rate = 0;   // 0..127
  std::uint8_t release_rate = 0;   // 0..31
};

// The codes of a tone's two envelope words.
EnvelopeCodes codes(std::uint16_t first, std::uint16_t second);

// The four segments the codes describe.
Envelope envelope(const EnvelopeCodes& codes);

// The segments a song installs when it sets envelope setting `setting` (4 to
// 11) to the 7-bit `value`: one, or two for the sustain settings (upward
// run, then downward run); none for any other setting.
std::vector<EnvelopeSegment> song_segments(std::uint8_t setting, std::uint8_t value);

}  // namespace convert::envelopes
