#include "engine/sound/src/kernel.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

namespace engine_sound::kernel {

double bessel_i0(double x) {
  double sum = 1.0;
  double term = 1.0;
  const double half = x / 2.0;
  for (int k = 1;; ++k) {
    const double factor = half / k;
    term *= factor * factor;
    const bool last = !(term > 1e-12 * sum);
    sum += term;
    if (last) break;
  }
  return sum;
}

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
      const double s = std::fabs(ct) < 1e-12 ? 1.0 : std::sin(std::numbers::pi * ct) / (std::numbers::pi * ct);
      const double a = t / static_cast<double>(half);
      const double w = std::fabs(a) > 1.0 ? 0.0 : bessel_i0(7.0 * std::sqrt(1.0 - a * a)) * window_scale;
      row[i] = s * w;
      sum += row[i];
    }
    float* out = kernel.taps.data() + o * width;
    for (std::uint64_t i = 0; i < width; ++i) out[i] = static_cast<float>(row[i] / sum);
  }
  return kernel;
}

Kernel Kernel::windowed_sinc() { return make(1.0, 8); }

Kernel Kernel::between(std::uint32_t from, std::uint32_t to) {
  const double cutoff = std::min(static_cast<double>(to) / static_cast<double>(from), 1.0);
  const auto half = static_cast<std::uint64_t>(std::ceil(8.0 / cutoff));
  return make(cutoff, half);
}

namespace {

struct Rows {
  const float* r0;
  const float* r1;
  float w;
};

inline Rows rows_at(const Kernel& k, double fraction) {
  const double phase = fraction * 256.0;
  const std::uint64_t row = std::min<std::uint64_t>(static_cast<std::uint64_t>(phase), 255);
  const float w = static_cast<float>(phase - static_cast<double>(row));
  return {k.row(row), k.row(row + 1), w};
}

}  // namespace

float Kernel::read(const float* window, double fraction) const {
  const Rows r = rows_at(*this, fraction);
  float value = 0.0f;
  for (std::uint64_t j = 0; j < width(); ++j) {
    const float k = r.r0[j] + (r.r1[j] - r.r0[j]) * r.w;
    value += k * window[j];
  }
  return value;
}

float Kernel::read(const std::int16_t* window, double fraction) const {
  const Rows r = rows_at(*this, fraction);
  float value = 0.0f;
  for (std::uint64_t j = 0; j < width(); ++j) {
    const float k = r.r0[j] + (r.r1[j] - r.r0[j]) * r.w;
    value += k * static_cast<float>(window[j]);
  }
  return value;
}

float Kernel::read(const std::int16_t* window, std::uint64_t stride, double fraction) const {
  const Rows r = rows_at(*this, fraction);
  float value = 0.0f;
  for (std::uint64_t j = 0; j < width(); ++j) {
    const float k = r.r0[j] + (r.r1[j] - r.r0[j]) * r.w;
    value += k * static_cast<float>(window[j * stride]);
  }
  return value;
}

}  // namespace engine_sound::kernel
