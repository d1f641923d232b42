#pragma once
// Which maps can have weather: a map known here has a snow map number that
// chooses its snow and rain; any other map has none.

#include <cstdint>
#include <string_view>

namespace game::effects::snow_maps {

struct SnowMap {
  static constexpr std::uint8_t NONE = 255;
  // The snow map number of the map named `name` (0 to 21), or NONE.
  static std::uint8_t of(std::string_view name);
};

}  // namespace game::effects::snow_maps
