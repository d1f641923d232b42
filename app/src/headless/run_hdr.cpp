/*
 * Works out how a simulated HDR screen changes the picture, as a factor s and a power g. make
 * stores now and most before it calls follow, which derives mode, s and g from them and the
 * settings. look and said read that result, so follow has to run again after a settings change.
 */
#include "app/src/headless/run_hdr.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

namespace quellmoor_vantorel::headless {

// Up to 1600 only the part above 1 scales with peak: now 3 and peak 800 give (2400 + 800) / 1600 =
// 2. Beyond it the whole value scales: peak 3200 gives 6.
float picture_factor(float now, std::uint16_t peak) {
  if (now <= 1.0f) return 1.0f;
  const float p = peak;
  return p <= 1600.0f ? (now * p + (1600.0f - p)) / 1600.0f : now * p / 1600.0f;
}

float strength_power(float now, float most, std::uint16_t peak) {
  const float m = std::max(now, most);
  if (!(m > 1.0f)) return 1.0f;
  // With m = 4 and peak 1600, x is 4 and the power is log 4 / log 16 = 0.5; from x = 16 on it
  // stays 1.
  const float x = 1.0f + (m - 1.0f) * static_cast<float>(peak) / 1600.0f;
  return x < 16.0f ? std::log(x) / std::log(16.0f) : 1.0f;
}

RunHdr RunHdr::make(const engine::hdr::Hdr& hdr, const engine::black_level::BlackLevel& black_level,
                    engine::hdr::Looks looks, float now, float most) {
  RunHdr r;
  r.looks = std::move(looks);
  r.now = now;
  r.most = most;
  r.follow(hdr, black_level);
  return r;
}

bool RunHdr::follow(const engine::hdr::Hdr& hdr, const engine::black_level::BlackLevel& black_level) {
  std::uint8_t m = engine::hdr::OFF;
  float new_s = 1.0f, new_g = 1.0f;
  if (hdr.mode != engine::hdr::OFF && black_level.on) {
    m = hdr.mode;
    new_s = picture_factor(now, hdr.peak);
    new_g = strength_power(now, most, hdr.peak);
  }
  // Unchanged inputs give exactly the same floats, so plain equality is enough to report no
  // change.
  if (m == mode && new_s == s && new_g == g) return false;
  mode = m;
  s = new_s;
  g = new_g;
  return true;
}

std::string RunHdr::said(std::uint16_t peak) const {
  if (mode == engine::hdr::OFF) return "not in use";
  return fmt::format("{} at HDR PEAK {}", mode == engine::hdr::DARK ? "dark" : "lit", peak);
}

std::optional<gpu::renderer::HdrOn> RunHdr::look() const {
  if (mode == engine::hdr::OFF) return std::nullopt;
  gpu::renderer::HdrOn on{mode == engine::hdr::DARK ? looks.dark : looks.lit, s};
  on.profile.power = g;
  return on;
}

}  // namespace quellmoor_vantorel::headless
