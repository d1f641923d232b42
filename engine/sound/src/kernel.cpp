/*
 * Builds tables of windowed-sinc weights and reads signals through them at fractional positions.
 * `make` fills the rows and their differences; a read picks a row by the fraction, blends towards
 * the next one and sums weight times sample over the window. The single, paired, four-lane and
 * eight-lane reads do the same float operations in the same tap order, so which one a caller takes
 * is a matter of speed. The eight-lane reads choose between AVX2 code and narrower code by a flag
 * set at start-up.
 */
#include "engine/sound/src/kernel.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace engine_sound::kernel {

// Sums 1 + (x/2)^2 + (x/2)^4 / 4 + ..., making each term from the last by multiplying with (half /
// k) squared, so no factorial is worked out. For x = 2 the terms run 1, 1, 0.25, 0.0278. An x of 0
// ends after one round with 1.
double bessel_i0(double x) {
  double sum = 1.0;
  double term = 1.0;
  const double half = x / 2.0;
  for (int k = 1;; ++k) {
    const double factor = half / k;
    term *= factor * factor;
    // Written as a negated greater-than so that a NaN term also counts as the last; a plain
    // less-or-equal would be false for NaN and the loop would not end.
    const bool last = !(term > 1e-12 * sum);
    sum += term;
    if (last) break;
  }
  return sum;
}

// Row o holds the weights for a position o / 256 past the frame at window index half - 1. With
// half 8 and o = 128, index 7 has t = -0.5 and index 8 has t = 0.5, so the two get equal weights.
// Row 256 is the same curve moved on by one whole frame; it is there so that row 255 has a next
// row to blend towards.
Kernel make(double cutoff, std::uint64_t half) {
  Kernel kernel;
  kernel.half = half;
  kernel.phases = 256;
  assert(kernel.half >= 1 && kernel.phases >= 1);
  const std::uint64_t width = 2 * half;
  kernel.taps.resize((kernel.phases + 1) * width);
  const double window_scale = 1.0 / bessel_i0(7.0);
  std::vector<double> row(width);
  for (std::uint64_t o = 0; o <= kernel.phases; ++o) {
    double sum = 0.0;
    for (std::uint64_t i = 0; i < width; ++i) {
      const double t = static_cast<double>(i) - (static_cast<double>(half) - 1.0) - static_cast<double>(o) / 256.0;
      const double ct = cutoff * t;
      // The sinc is 0 / 0 at its centre, where its limit is 1.
      const double s = std::fabs(ct) < 1e-12 ? 1.0 : std::sin(std::numbers::pi * ct) / (std::numbers::pi * ct);
      const double a = t / static_cast<double>(half);
      // The window falls to its lowest at |a| = 1. Beyond that the root's argument would be
      // negative, so the weight is set to 0 without taking it.
      const double w = std::fabs(a) > 1.0 ? 0.0 : bessel_i0(7.0 * std::sqrt(1.0 - a * a)) * window_scale;
      row[i] = s * w;
      sum += row[i];
    }
    float* out = kernel.taps.data() + o * width;
    // Dividing by the row's sum makes its weights add up to 1, within float rounding, so a
    // constant signal keeps its level whatever the fraction.
    for (std::uint64_t i = 0; i < width; ++i) out[i] = static_cast<float>(row[i] / sum);
  }
  kernel.deltas.resize(kernel.phases * width);
  // Index i + width is the same tap one row further on. The deltas are one row shorter than the
  // taps, which keeps that index in range.
  for (std::uint64_t i = 0; i < kernel.deltas.size(); ++i) kernel.deltas[i] = kernel.taps[i + width] - kernel.taps[i];
  return kernel;
}

Kernel Kernel::windowed_sinc() { return make(1.0, 8); }

// Going down in rate, the cutoff falls to the ratio of the rates and the window widens to match:
// 48000 to 24000 gives cutoff 0.5, half 16 and 32 taps. Going up, the cutoff stays at 1 and half
// at 8. `to` must be above 0, as the half width is divided by the cutoff.
Kernel Kernel::between(std::uint32_t from, std::uint32_t to) {
  const double cutoff = std::min(static_cast<double>(to) / static_cast<double>(from), 1.0);
  const auto half = static_cast<std::uint64_t>(std::ceil(8.0 / cutoff));
  return make(cutoff, half);
}

namespace {

// The two rows a read interpolates between, as the row and its delta.
struct Rows {
  // Both pointers lead into the kernel's own vectors, so they hold while the kernel lives and its
  // tables are not resized.
  const float* row;
  const float* delta;
  float w;
};

// Splits the fraction into a row and a weight towards the next: 0.3 gives phase 76.8, so row 76
// and w 0.8. The 256 and 255 must agree with the phases `make` tabulates. The cap keeps the lookup
// inside the deltas: a fraction rounded up to 1.0 gives row 255 with w 1, which is the closing
// row.
inline Rows rows_at(const Kernel& k, double fraction) {
  const double phase = fraction * 256.0;
  // 0 <= fraction < 1, so the row fits an int and the cheap conversion serves.
  const int row = std::min(static_cast<int>(phase), 255);
  const float w = static_cast<float>(phase - static_cast<double>(row));
  const std::size_t at = static_cast<std::size_t>(row) * k.width();
  return {k.taps.data() + at, k.deltas.data() + at, w};
}

// `stride` counts values, not bytes, so 2 walks one channel of interleaved stereo. The order of
// the additions matters: the wider reads repeat it to round alike.
template <typename T>
float read_one(const Kernel& kernel, const T* window, std::uint64_t stride, double fraction) {
  const Rows r = rows_at(kernel, fraction);
  float value = 0.0f;
  for (std::uint64_t j = 0; j < kernel.width(); ++j) {
    const float k = r.row[j] + r.delta[j] * r.w;
    value += k * static_cast<float>(window[j * stride]);
  }
  return value;
}

// The most taps a row of any kernel here has (a 192 kHz output into the
// reverb gives 2 x 70).
constexpr std::uint64_t MOST_TAPS = 512;

// Blends the weights once and uses them for both signals, since these share a fraction. A row too
// wide for the fixed stack array falls back on two single reads, which blend the weights twice for
// the same values.
template <typename T>
void read_two(const Kernel& kernel, const T* a, const T* b, std::uint64_t stride, double fraction, float& va,
              float& vb) {
  const std::uint64_t width = kernel.width();
  if (width > MOST_TAPS) {
    va = read_one(kernel, a, stride, fraction);
    vb = read_one(kernel, b, stride, fraction);
    return;
  }
  const Rows r = rows_at(kernel, fraction);
  float k[MOST_TAPS];
  for (std::uint64_t j = 0; j < width; ++j) k[j] = r.row[j] + r.delta[j] * r.w;
  float sa = 0.0f;
  float sb = 0.0f;
  for (std::uint64_t j = 0; j < width; ++j) {
    sa += k[j] * static_cast<float>(a[j * stride]);
    sb += k[j] * static_cast<float>(b[j * stride]);
  }
  va = sa;
  vb = sb;
}

#if defined(__SSE2__)
inline __m128 load4(const float* at) { return _mm_loadu_ps(at); }
inline __m128 load4(const std::int16_t* at) {
  // Loads just the eight bytes of four values. Pairing each value with itself puts it in the top
  // half of a 32-bit lane, and the arithmetic shift brings it down with its sign: 0xFFFE becomes
  // 0xFFFEFFFE, then -2.
  const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
  return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16));
}

// Lane l sums its own taps in tap order; the four lanes run side by side, so
// the additions of one read no longer wait on each other.
template <typename T>
void read_four(const Kernel& kernel, const T* const windows[4], const double fractions[4], float values[4]) {
  const std::uint64_t width = kernel.width();
  Rows r[4];
  for (int l = 0; l < 4; ++l) r[l] = rows_at(kernel, fractions[l]);
  __m128 w[4];
  for (int l = 0; l < 4; ++l) w[l] = _mm_set1_ps(r[l].w);
  __m128 sum = _mm_setzero_ps();
  std::uint64_t j = 0;
  // Takes whole groups of four taps. A half of 9 gives 18 taps: four groups here and two taps for
  // the loop at the end.
  for (; j + 4 <= width; j += 4) {
    __m128 p[4];
    for (int l = 0; l < 4; ++l) {
      const __m128 k = _mm_add_ps(load4(r[l].row + j), _mm_mul_ps(load4(r[l].delta + j), w[l]));
      p[l] = _mm_mul_ps(k, load4(windows[l] + j));
    }
    // Before this, p[l] holds four taps of lane l; after it, p[c] holds tap j + c of all four
    // lanes. Adding p[0] to p[3] one by one then keeps each lane's sum in tap order, which float
    // rounding depends on.
    _MM_TRANSPOSE4_PS(p[0], p[1], p[2], p[3]);
    sum = _mm_add_ps(sum, p[0]);
    sum = _mm_add_ps(sum, p[1]);
    sum = _mm_add_ps(sum, p[2]);
    sum = _mm_add_ps(sum, p[3]);
  }
  _mm_storeu_ps(values, sum);
  for (; j < width; ++j) {
    for (int l = 0; l < 4; ++l) {
      const float k = r[l].row[j] + r[l].delta[j] * r[l].w;
      values[l] += k * static_cast<float>(windows[l][j]);
    }
  }
}
#else
template <typename T>
void read_four(const Kernel& kernel, const T* const windows[4], const double fractions[4], float values[4]) {
  for (int l = 0; l < 4; ++l) values[l] = read_one(kernel, windows[l], 1, fractions[l]);
}
#endif

#if defined(__x86_64__)
// Eight lanes of 32-bit floats where the processor has them; no fused
// multiply-add, so every product and sum rounds as the single read's do.
__attribute__((target("avx2"))) inline __m256 wide8(const float* at) { return _mm256_loadu_ps(at); }
__attribute__((target("avx2"))) inline __m256 wide8(const std::int16_t* at) {
  return _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))));
}

// The eight vectors p[0..7] turned so that vector c holds element c of each,
// and added into `sum` in that order.
__attribute__((target("avx2"))) inline __m256 add_turned(__m256 sum, const __m256 p[8]) {
  // The unpacks and shuffles work inside each 128-bit half. So b0 holds element 0 of p[0..3] in
  // its low half and element 4 in its high half, and b4 the same for p[4..7].
  const __m256 a0 = _mm256_unpacklo_ps(p[0], p[1]);
  const __m256 a1 = _mm256_unpackhi_ps(p[0], p[1]);
  const __m256 a2 = _mm256_unpacklo_ps(p[2], p[3]);
  const __m256 a3 = _mm256_unpackhi_ps(p[2], p[3]);
  const __m256 a4 = _mm256_unpacklo_ps(p[4], p[5]);
  const __m256 a5 = _mm256_unpackhi_ps(p[4], p[5]);
  const __m256 a6 = _mm256_unpacklo_ps(p[6], p[7]);
  const __m256 a7 = _mm256_unpackhi_ps(p[6], p[7]);
  const __m256 b0 = _mm256_shuffle_ps(a0, a2, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 b1 = _mm256_shuffle_ps(a0, a2, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 b2 = _mm256_shuffle_ps(a1, a3, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 b3 = _mm256_shuffle_ps(a1, a3, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 b4 = _mm256_shuffle_ps(a4, a6, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 b5 = _mm256_shuffle_ps(a4, a6, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 b6 = _mm256_shuffle_ps(a5, a7, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 b7 = _mm256_shuffle_ps(a5, a7, _MM_SHUFFLE(3, 2, 3, 2));
  // 0x20 joins the low halves, giving elements 0 to 3 in turn; 0x31 joins the high halves, giving
  // 4 to 7. Swapping any of these additions would change the rounding.
  sum = _mm256_add_ps(sum, _mm256_permute2f128_ps(b0, b4, 0x20));
  sum = _mm256_add_ps(sum, _mm256_permute2f128_ps(b1, b5, 0x20));
  sum = _mm256_add_ps(sum, _mm256_permute2f128_ps(b2, b6, 0x20));
  sum = _mm256_add_ps(sum, _mm256_permute2f128_ps(b3, b7, 0x20));
  sum = _mm256_add_ps(sum, _mm256_permute2f128_ps(b0, b4, 0x31));
  sum = _mm256_add_ps(sum, _mm256_permute2f128_ps(b1, b5, 0x31));
  sum = _mm256_add_ps(sum, _mm256_permute2f128_ps(b2, b6, 0x31));
  sum = _mm256_add_ps(sum, _mm256_permute2f128_ps(b3, b7, 0x31));
  return sum;
}

// Holds AVX2 instructions whatever the build targets, so it may be called only where WIDE is true.
template <typename T>
__attribute__((target("avx2"))) void read_eight_wide(const Kernel& kernel, const T* const windows[8],
                                                      const double fractions[8], float values[8]) {
  const std::uint64_t width = kernel.width();
  Rows r[8];
  for (int l = 0; l < 8; ++l) r[l] = rows_at(kernel, fractions[l]);
  __m256 sum = _mm256_setzero_ps();
  std::uint64_t j = 0;
  for (; j + 8 <= width; j += 8) {
    __m256 p[8];
    for (int l = 0; l < 8; ++l) {
      const __m256 w = _mm256_broadcast_ss(&r[l].w);
      const __m256 k = _mm256_add_ps(_mm256_loadu_ps(r[l].row + j), _mm256_mul_ps(_mm256_loadu_ps(r[l].delta + j), w));
      p[l] = _mm256_mul_ps(k, wide8(windows[l] + j));
    }
    // Turned: vector c then holds tap j + c of every lane.
    sum = add_turned(sum, p);
  }
  _mm256_storeu_ps(values, sum);
  for (; j < width; ++j) {
    for (int l = 0; l < 8; ++l) {
      const float k = r[l].row[j] + r[l].delta[j] * r[l].w;
      values[l] += k * static_cast<float>(windows[l][j]);
    }
  }
}


// Stereo pairs read as 32-bit words: the low half, sign extended, is the
// left value, the high half the right.
__attribute__((target("avx2"))) void read_eight_stereo_wide(const Kernel& kernel, const std::int16_t* const windows[8],
                                                             const double fractions[8], float lefts[8],
                                                             float rights[8]) {
  const std::uint64_t width = kernel.width();
  Rows r[8];
  for (int l = 0; l < 8; ++l) r[l] = rows_at(kernel, fractions[l]);
  __m256 sum_left = _mm256_setzero_ps();
  __m256 sum_right = _mm256_setzero_ps();
  std::uint64_t j = 0;
  for (; j + 8 <= width; j += 8) {
    __m256 pl[8];
    __m256 pr[8];
    for (int l = 0; l < 8; ++l) {
      const __m256 w = _mm256_broadcast_ss(&r[l].w);
      const __m256 k = _mm256_add_ps(_mm256_loadu_ps(r[l].row + j), _mm256_mul_ps(_mm256_loadu_ps(r[l].delta + j), w));
      const __m256i pairs = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(windows[l] + 2 * j));
      // Shifting left by 16 drops the right value and moves the left one's sign bit to the top, so
      // the shift back extends it. The right value already sits at the top and needs one shift.
      pl[l] = _mm256_mul_ps(k, _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_slli_epi32(pairs, 16), 16)));
      pr[l] = _mm256_mul_ps(k, _mm256_cvtepi32_ps(_mm256_srai_epi32(pairs, 16)));
    }
    sum_left = add_turned(sum_left, pl);
    sum_right = add_turned(sum_right, pr);
  }
  _mm256_storeu_ps(lefts, sum_left);
  _mm256_storeu_ps(rights, sum_right);
  for (; j < width; ++j) {
    for (int l = 0; l < 8; ++l) {
      const float k = r[l].row[j] + r[l].delta[j] * r[l].w;
      lefts[l] += k * static_cast<float>(windows[l][2 * j]);
      rights[l] += k * static_cast<float>(windows[l][2 * j + 1]);
    }
  }
}

// Asked once; the processor's features are read first, as this runs while
// the program's statics are made.
const bool WIDE = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
#endif

}  // namespace

namespace {
// The four-lane road covers lanes 0 to 3, then 4 to 7. WIDE is false until the statics here are
// made, so a read from an earlier static takes that road too.
template <typename T>
void read_eight(const Kernel& kernel, const T* const windows[8], const double fractions[8], float values[8]) {
#if defined(__x86_64__)
  if (WIDE) {
    read_eight_wide(kernel, windows, fractions, values);
    return;
  }
#endif
  read_four(kernel, windows, fractions, values);
  read_four(kernel, windows + 4, fractions + 4, values + 4);
}
}  // namespace

bool wide() {
#if defined(__x86_64__)
  return WIDE;
#else
  return false;
#endif
}

void Kernel::read8(const std::int16_t* const windows[8], const double fractions[8], float values[8]) const {
  read_eight(*this, windows, fractions, values);
}

void Kernel::read8(const float* const windows[8], const double fractions[8], float values[8]) const {
  read_eight(*this, windows, fractions, values);
}

void Kernel::read8_stereo(const std::int16_t* const windows[8], const double fractions[8], float lefts[8],
                          float rights[8]) const {
#if defined(__x86_64__)
  if (WIDE) {
    read_eight_stereo_wide(*this, windows, fractions, lefts, rights);
    return;
  }
#endif
  for (int l = 0; l < 8; ++l) read2(windows[l], fractions[l], lefts[l], rights[l]);
}

float Kernel::read(const float* window, double fraction) const { return read_one(*this, window, 1, fraction); }

float Kernel::read(const std::int16_t* window, double fraction) const {
  return read_one(*this, window, 1, fraction);
}

float Kernel::read(const std::int16_t* window, std::uint64_t stride, double fraction) const {
  return read_one(*this, window, stride, fraction);
}

void Kernel::read2(const float* a, const float* b, double fraction, float& value_a, float& value_b) const {
  read_two(*this, a, b, 1, fraction, value_a, value_b);
}

// The right channel is the same walk begun one value later, so the window must hold 2 x width
// values.
void Kernel::read2(const std::int16_t* interleaved, double fraction, float& left, float& right) const {
  read_two(*this, interleaved, interleaved + 1, 2, fraction, left, right);
}

void Kernel::read4(const float* const windows[4], const double fractions[4], float values[4]) const {
  read_four(*this, windows, fractions, values);
}

void Kernel::read4(const std::int16_t* const windows[4], const double fractions[4], float values[4]) const {
  read_four(*this, windows, fractions, values);
}

}  // namespace engine_sound::kernel
