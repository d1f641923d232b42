#pragma once
// The fog of the step: a 128-entry table of fog levels by depth made from
// the light's fog distance and the game's fog curve, and the colour of
// effects seen through it.

#include <array>
#include <cstdint>

#include "game/src/records/tables3d.hpp"

namespace game::environment::fog {

struct Fog {
  std::array<std::uint8_t, 128> table{};  // 0 clear .. 255 full fog, by depth
  std::int32_t distance = 0;  // fog distance >> 4
  std::int32_t distance_beyond = 0;  // (fog distance + 4096) >> 4
  std::int32_t shift = 0;  // the table spans 2^shift (world units >> 4)
  std::int32_t at_reach = 0;  // 0..4096, the fog's own strength at the light's reach
  records::tables3d::Rgb colour{};

  // The table for a fog distance (world units) over the curve's 17 points.
  void make(std::int32_t fog_distance, const std::array<std::int32_t, 17>& curve);
  // The fog's strength at the fog reach R (world units), kept in `at_reach`.
  void measure_reach(std::int32_t reach);

  // An effect's colour 0xRRGGBB at intensity `a` and depth `z`, fogged: the
  // lit channels in bytes 5..3 (red highest) above the fog's own in 2..0.
  std::uint64_t colours(std::uint8_t a, std::int32_t z, std::uint32_t colour) const;
};

}  // namespace game::environment::fog
