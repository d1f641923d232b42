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

game::saves::record::Save start_of(std::size_t map) {
  // The layout of the release's places, as the road's disc lays them.
  plan::Layout layout;
  for (const auto& place : convert::facts::supported().place_facts) layout.kinds.push_back(place.kind);
  const auto entry = layout.entry(map);
  game::saves::record::Save s;
  for (auto& slot : s.items) slot = game::saves::record::ItemSlot{255, 0, 0, 0};
  s.enemy_states.fill(~0u);
  s.map = static_cast<std::int32_t>(map);
  s.location = static_cast<std::int8_t>(map);
  s.corve = {entry[0], entry[1], 0};
  s.paper_map = 1;
  s.slots_used = 8;
  s.health = 409600;
  return s;
}

double strength(std::span<const float> stereo, double rate, double hertz) {
  // Goertzel's recurrence over the frames.
  const double w = 2 * std::numbers::pi * hertz / rate, k = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (std::size_t i = 0; i + 1 < stereo.size(); i += 2) {
    const double s0 = static_cast<double>(stereo[i]) + static_cast<double>(stereo[i + 1]) + k * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
  return std::sqrt(std::max(power, 0.0)) / static_cast<double>(std::max<std::size_t>(stereo.size() / 2, 1));
}

}  // namespace testing::road
