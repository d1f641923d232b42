#include "testing/src/road/visit.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "convert/src/facts.hpp"
#include "testing/src/road/plan.hpp"

namespace testing::road {
namespace {

// The words of the log lines that tell of a refusal.
constexpr std::string_view REFUSALS[] = {
    "no record",              // a record a kind, a map or the player asked for
    "done with nothing",      // a load whose record is not in the folder or does not read
    "past the",               // a number past the game's table
    "not read",               // a record the renderer or a reader could not read
    "not in the map's table", // a special animation the place does not have
    "has no movie",           "no picture",     "has no magazine", "has no sort key",
    "not in the maps' record", "no active chunk count", "does not exist",
};

}  // namespace

bool refusal(std::string_view line) {
  return std::any_of(std::begin(REFUSALS), std::end(REFUSALS),
                     [&](std::string_view word) { return line.find(word) != std::string_view::npos; });
}

saves::Save start_of(std::size_t map) {
  // The layout of the release's places, as the road's disc lays them.
  plan::Layout layout;
  for (const auto& place : convert::facts::supported().place_facts) layout.kinds.push_back(place.kind);
  const auto entry = layout.entry(map);
  saves::Save s;
  s.map = static_cast<std::int32_t>(map);
  s.location = static_cast<std::int8_t>(map);
  s.corve = {entry[0], entry[1], 0};
  s.paper_map = 1;
  s.slots_used = 8;
  s.health = 409600;
  return s;
}

double strength(std::span<const float> stereo, double rate, double hertz) {
  // Goertzel's recurrence over each quarter second, the strengths averaged:
  // a song's notes start again every beat, which spreads a key's pitch into
  // lines a few hertz apart; a quarter second's reach of 4 Hz takes them in.
  const double w = 2 * std::numbers::pi * hertz / rate, k = 2 * std::cos(w);
  const auto stretch = static_cast<std::size_t>(rate / 4);
  const std::size_t frames = stereo.size() / 2;
  double sum = 0;
  std::size_t stretches = 0;
  for (std::size_t from = 0; from + stretch <= frames; from += stretch, ++stretches) {
    double s1 = 0, s2 = 0;
    for (std::size_t i = 2 * from; i < 2 * (from + stretch); i += 2) {
      const double s0 = static_cast<double>(stereo[i]) + static_cast<double>(stereo[i + 1]) + k * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    sum += std::sqrt(std::max(s1 * s1 + s2 * s2 - k * s1 * s2, 0.0)) / static_cast<double>(stretch);
  }
  return stretches == 0 ? 0 : sum / static_cast<double>(stretches);
}

}  // namespace testing::road
