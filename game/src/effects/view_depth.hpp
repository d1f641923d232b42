#pragma once
// The camera as the weather, the lighter and the beam read it: the view
// matrix's rows held to 16 bits, the eye (units of 16) and the projection
// distance (at least 1).

#include <algorithm>
#include <array>
#include <cstdint>

#include "game/src/world.hpp"

namespace game::effects::view {

struct Camera {
  std::array<std::array<std::int32_t, 3>, 3> rows{};
  std::array<std::int32_t, 3> row{};  // the depth row
  std::array<std::int32_t, 3> eye{};
  std::int32_t projection = 1;

  // The view depth (units of 16) of a point in units of 16.
  std::int32_t depth(std::int32_t x, std::int32_t y, std::int32_t z) const {
    const std::int64_t s = std::int64_t{row[0]} * (std::int64_t{x} - eye[0]) + std::int64_t{row[1]} * (std::int64_t{y} - eye[1]) +
                           std::int64_t{row[2]} * (std::int64_t{z} - eye[2]);
    return static_cast<std::int32_t>(s >> 12);
  }
};

inline Camera camera_of(const world::World& world) {
  Camera c;
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t k = 0; k < 3; ++k) c.rows[r][k] = std::clamp(world.view.matrix[r][k], -32768, 32767);
  }
  c.row = c.rows[2];
  c.eye = world.view.eye;
  c.projection = std::max(world.projection_distance, 1);
  return c;
}

}  // namespace game::effects::view
