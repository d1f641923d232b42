#include "testing/src/road/plan.hpp"

#include <algorithm>
#include <cmath>

namespace testing::road::plan {
namespace {

// The rooms of a kind stand on a 3 x 3 grid of spots 14 m apart in the
// cell, each drawn only from within 7 m of its middle.
constexpr std::int32_t PITCH = 3584, FIRST = 1536, REACH = 1792;

}  // namespace

std::size_t Layout::slot(std::size_t m) const {
  std::size_t before = 0;
  for (std::size_t i = 0; i < m && i < kinds.size(); ++i) before += kinds[i] == kinds[m] ? 1 : 0;
  return before;
}

Room Layout::room(std::size_t m) const {
  const std::size_t s = slot(m) % 9;
  const std::int32_t cx = FIRST + PITCH * static_cast<std::int32_t>(s % 3);
  const std::int32_t cz = FIRST + PITCH * static_cast<std::int32_t>(s / 3);
  // The opening place is walked furthest by a new game: its room is 5 m
  // square; every other room 2.5 to 3 m wide and 3 to 3.75 m deep, by its
  // number.
  const auto n = static_cast<std::int32_t>(m);
  const std::int32_t width = m == 0 ? 1280 : 640 + 64 * (n % 3);
  const std::int32_t depth = m == 0 ? 1280 : 768 + 64 * (n % 4);
  Room r;
  r.x0 = cx - width / 2;
  r.x1 = r.x0 + width;
  r.z0 = cz - depth / 2;
  r.z1 = r.z0 + depth;
  r.area = {static_cast<std::int16_t>(cx - REACH), static_cast<std::int16_t>(cx + REACH),
            static_cast<std::int16_t>(cz - REACH), static_cast<std::int16_t>(cz + REACH)};
  return r;
}

std::array<std::int32_t, 2> Layout::entry(std::size_t m) const {
  const Room r = room(m);
  return {16 * (r.x0 + (r.x1 - r.x0) / 3), 16 * (r.z0 + 128)};
}

Code code_of(std::size_t m) {
  // The pairs of different hues in order, taken 17 apart (17 and 45 share
  // no factor): places next to each other differ in both hues.
  std::vector<Code> pairs;
  for (std::uint8_t a = 0; a < HUES; ++a)
    for (std::uint8_t b = static_cast<std::uint8_t>(a + 1); b < HUES; ++b) pairs.push_back({a, b});
  return pairs[(m * 17) % pairs.size()];
}

std::array<std::uint8_t, 3> colour_of(std::uint8_t hue) {
  // Full saturation and value at 36 * hue degrees.
  const double h = 36.0 * hue / 60.0;
  const double x = 1 - std::abs(std::fmod(h, 2.0) - 1);
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(h)) {
    case 0: r = 1, g = x; break;
    case 1: r = x, g = 1; break;
    case 2: g = 1, b = x; break;
    case 3: g = x, b = 1; break;
    case 4: r = x, b = 1; break;
    default: r = 1, b = x; break;
  }
  const auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(v * 255)); };
  return {byte(r), byte(g), byte(b)};
}

std::uint16_t texel_of(std::uint8_t hue) {
  const auto c = colour_of(hue);
  const auto five = [](std::uint8_t v) { return static_cast<std::uint16_t>((v * 31 + 127) / 255); };
  return static_cast<std::uint16_t>(five(c[0]) | five(c[1]) << 5 | five(c[2]) << 10);
}

std::optional<std::uint8_t> hue_of(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const int most = std::max({r, g, b}), least = std::min({r, g, b});
  // Too dark or too grey to tell.
  if (most < 40 || (most - least) * 100 < 40 * most) return std::nullopt;
  const double d = most - least;
  double h;
  if (most == r) {
    h = std::fmod((g - b) / d + 6.0, 6.0);
  } else if (most == g) {
    h = (b - r) / d + 2.0;
  } else {
    h = (r - g) / d + 4.0;
  }
  const double degrees = h * 60.0;
  const double step = degrees / 36.0;
  const long nearest = std::lround(step);
  if (std::abs(step - static_cast<double>(nearest)) > 0.5) return std::nullopt;
  return static_cast<std::uint8_t>(nearest % static_cast<long>(HUES));
}

std::array<std::size_t, HUES> hue_counts(std::span<const std::uint8_t> pixels, std::size_t channels) {
  std::array<std::size_t, HUES> counts{};
  if (channels < 3) return counts;
  for (std::size_t i = 0; i + 2 < pixels.size(); i += channels) {
    if (const auto h = hue_of(pixels[i], pixels[i + 1], pixels[i + 2])) ++counts[*h];
  }
  return counts;
}

}  // namespace testing::road::plan
