#pragma once
// Cameras as the camera publishes them, straight, turned a quarter about the
// vertical axis and pitched down by 30 degrees, points placed along a
// camera's own axes and where the view puts them.

#include <array>
#include <cstdint>

#include "game/src/camera/follow.hpp"
#include "game/src/world.hpp"

namespace game::testing {

struct TurnedCamera {
  const char* name;
  maths::Matrix turn;  // camera to world: its columns are right, down and forward
};

inline const std::array<TurnedCamera, 3> TURNED_CAMERAS{{
    {"straight", {{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}}},
    {"a quarter turn", {{{0, 0, 4096}, {0, 4096, 0}, {-4096, 0, 0}}}},  // looks along +x
    {"pitched down", {{{4096, 0, 0}, {0, 3547, 2048}, {0, -2048, 3547}}}},
}};

inline void look(world::World& world, const maths::Matrix& turn, const camera::Point& eye) {
  camera::follow::publish(world.view, camera::ViewRecord{turn, eye}, true);
}

// eye + right x + down y + forward z, through the turn's columns (scene units).
inline camera::Point along(const maths::Matrix& turn, const camera::Point& eye, std::int32_t x, std::int32_t y,
                           std::int32_t z) {
  camera::Point p{};
  for (std::size_t k = 0; k < 3; ++k) {
    p[k] = eye[k] + static_cast<std::int32_t>((std::int64_t{turn[k][0]} * x + std::int64_t{turn[k][1]} * y +
                                               std::int64_t{turn[k][2]} * z) / 4096);
  }
  return p;
}

// Where the console's view puts the point p: world y squashed by the pixel
// aspect, then turned by the camera's turn transposed. For a camera that
// does not pitch this is its right, down x 3822/4096 and forward offsets.
inline std::array<double, 3> view_of(const maths::Matrix& turn, const camera::Point& eye, const camera::Point& p) {
  const std::array<double, 3> d{static_cast<double>(p[0] - eye[0]), static_cast<double>(p[1] - eye[1]) * 3822 / 4096,
                                static_cast<double>(p[2] - eye[2])};
  std::array<double, 3> out{};
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t k = 0; k < 3; ++k) out[r] += turn[k][r] * d[k] / 4096;
  }
  return out;
}

}  // namespace game::testing
