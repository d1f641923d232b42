#pragma once
// Resampling kernels: a windowed sinc (Kaiser window, beta 7) tabulated at
// 256 fractional positions plus one closing row, read by interpolating
// linearly between the two nearest rows. Voices, streams and the reverb all
// resample through one of these.

#include <cstdint>
#include <vector>

namespace engine_sound::kernel {

struct Kernel {
  // (phases + 1) rows of 2 x half taps, row by row, as 32-bit floats.
  std::vector<float> taps;
  std::uint64_t half = 0;
  std::uint64_t phases = 256;
  // Row o + 1 minus row o, for rows 0 to 255, as the 32-bit float
  // subtraction gives it: the reads interpolate with it.
  std::vector<float> deltas;

  // The full-band kernel of voices and streams: half 8, 16 taps a row.
  static Kernel windowed_sinc();
  // A kernel from rate `from` to rate `to`, narrowed when `to` is lower.
  static Kernel between(std::uint32_t from, std::uint32_t to);

  std::uint64_t width() const { return 2 * half; }
  const float* row(std::uint64_t o) const { return taps.data() + o * width(); }
  // (An eight-lane read of a row width that is not a multiple of eight
  // finishes the last taps lane by lane, in order.)

  // The value at `base` + `fraction` (0 <= fraction < 1) of a signal whose
  // 2 x half window frames base - half + 1 ... base + half are `window`.
  // The row weights are interpolated and summed in tap order, in 32-bit float.
  float read(const float* window, double fraction) const;
  // The same over signed 16-bit frames (scaled by the caller).
  float read(const std::int16_t* window, double fraction) const;
  // The same over every `stride`-th signed 16-bit value.
  float read(const std::int16_t* window, std::uint64_t stride, double fraction) const;
  // Two signals read at one position (the left and right of a stereo pair).
  void read2(const float* a, const float* b, double fraction, float& value_a, float& value_b) const;
  void read2(const std::int16_t* interleaved, double fraction, float& left, float& right) const;

  // Four reads at once, one a lane: the same results as four single reads,
  // each lane summing its taps in tap order, with the lanes side by side.
  void read4(const float* const windows[4], const double fractions[4], float values[4]) const;
  void read4(const std::int16_t* const windows[4], const double fractions[4], float values[4]) const;
  // Eight at once: eight lanes wide where the processor has them, else four
  // and four. The results are the single reads' all the same.
  void read8(const std::int16_t* const windows[8], const double fractions[8], float values[8]) const;
  void read8(const float* const windows[8], const double fractions[8], float values[8]) const;
  // Eight reads of interleaved stereo pairs: window l is the left value of
  // its first frame, each frame two values on.
  void read8_stereo(const std::int16_t* const windows[8], const double fractions[8], float lefts[8],
                    float rights[8]) const;
};

// True when the processor reads eight lanes at once (AVX2).
bool wide();

// Builds a kernel of the given cutoff (0 < cutoff <= 1) and half width.
Kernel make(double cutoff, std::uint64_t half);

// I0, the modified Bessel function of order 0, by its series.
double bessel_i0(double x);

}  // namespace engine_sound::kernel
