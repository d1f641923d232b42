#include "game/src/effects/snow_maps.hpp"

#include <array>

namespace game::effects::snow_maps {

namespace {

// By snow map number.
constexpr std::array<std::string_view, 22> NAMES = {
    "map0_s00", "map0_s01", "map0_s02", "map1_s00", "map1_s02", "map1_s03", "map1_s06", "map2_s00",
    "map2_s02", "map3_s00", "map3_s01", "map3_s06", "map4_s02", "map4_s03", "map4_s04", "map4_s05",
    "map5_s00", "map5_s01", "map5_s03", "map6_s00", "map6_s03", "map7_s03"};

}  // namespace

std::uint8_t SnowMap::of(std::string_view name) {
  if (name.size() != 8) return NONE;
  for (std::size_t i = 0; i < NAMES.size(); ++i) {
    if (NAMES[i] == name) return static_cast<std::uint8_t>(i);
  }
  return NONE;
}

}  // namespace game::effects::snow_maps
