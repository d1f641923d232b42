#pragma once
// How the game's flames are drawn: how far a flame is laid over a figure
// and its size, overall and per light kind, from the "fire." settings.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine::settings {
class Settings;
}

namespace gpu::flames {

// A light kind's own values; an unset one takes the overall value.
struct OwnLook {
  std::optional<float> over_figure;
  std::optional<float> size;
  bool operator==(const OwnLook&) const = default;
};

struct Flames {
  std::vector<std::pair<std::string, OwnLook>> own;  // in the order first met
  float over_figure = 0.125f;                         // metres
  float size = 1.0f;                                  // factor

  // Reads every "fire." key; a bad one prints its line and changes nothing.
  static Flames from_settings(const engine::settings::Settings& settings);

  bool operator==(const Flames&) const = default;
};

}  // namespace gpu::flames
