#pragma once
// The camera as effects and places read it. Two turns: the world-to-camera
// turn V is the copy the camera publishes for the drawing code (its own turn
// transposed, the y row scaled for the console's pixel aspect, 16-bit held),
// so view y already carries the aspect that an un-projection divides out;
// the camera-to-world turn C is the camera's own matrix, whose columns are
// the camera's axes in the world.

#include <algorithm>
#include <array>
#include <cstdint>

#include "game/src/world.hpp"
#include "game/src/frame/units.hpp"

namespace game::effects::view {

// Row r of V applied to v (scene units), the sum shifted right by 12.
template <class T>
std::int64_t turn(const camera::View& view, std::size_t r, const std::array<T, 3>& v) {
  const auto& m = view.console[r];
  return (std::int64_t{m[0]} * v[0] + std::int64_t{m[1]} * v[1] + std::int64_t{m[2]} * v[2]) >> 12;
}

// V (p - eye): a scene point (units of 16) in view space; [2] is its depth.
template <class T>
std::array<std::int64_t, 3> of_point(const camera::View& view, const std::array<T, 3>& p) {
  const std::array<std::int64_t, 3> d{std::int64_t{p[0]} - view.eye[0], std::int64_t{p[1]} - view.eye[1],
                                      std::int64_t{p[2]} - view.eye[2]};
  return {turn(view, 0, d), turn(view, 1, d), turn(view, 2, d)};
}

// Column k of C: the camera's axis k (0 right, 1 down, 2 forward) in the world, Q12.
inline std::array<std::int32_t, 3> axis(const camera::View& view, std::size_t k) {
  return {view.matrix[0][k], view.matrix[1][k], view.matrix[2][k]};
}

// eye + (C v) >> 12: a view-space offset carried back to a scene point.
inline std::array<std::int64_t, 3> to_world(const camera::View& view, const std::array<std::int64_t, 3>& v) {
  std::array<std::int64_t, 3> out{};
  for (std::size_t k = 0; k < 3; ++k) {
    const auto& c = view.matrix[k];
    out[k] = view.eye[k] + ((std::int64_t{c[0]} * v[0] + std::int64_t{c[1]} * v[1] + std::int64_t{c[2]} * v[2]) >> 12);
  }
  return out;
}

// The point at view depth d that shows at screen (sx, sy) (from the centre):
// the projection undone (distance taken as at least 1), its y by the pixel
// aspect, carried back by C; in frame units (world / 4096).
inline std::array<float, 3> at_screen(const world::World& world, std::int32_t sx, std::int32_t sy, std::int32_t d) {
  const std::int64_t h = std::max(world.projection_distance, 1);
  const auto p = to_world(world.view, {std::int64_t{sx} * d / h, std::int64_t{sy} * d * 4096 / 3822 / h, d});
  return frame::units::grid_place(p);
}

// A view-space point (x, y at depth z) on the screen, by the projection
// distance h: the depth held to 1..65535, the console's screen scale.
inline std::array<std::int32_t, 2> project(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t h) {
  const std::int64_t s = maths::screen_scale(std::clamp(z, 1, 65535), h);
  return {static_cast<std::int32_t>((s * x) >> 16), static_cast<std::int32_t>((s * y) >> 16)};
}

// The weather, the lighter and the beam: V's rows, the eye (units of 16)
// and the projection distance (at least 1).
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
    for (std::size_t k = 0; k < 3; ++k) c.rows[r][k] = world.view.console[r][k];
  }
  c.row = c.rows[2];
  c.eye = world.view.eye;
  c.projection = std::max(world.projection_distance, 1);
  return c;
}

}  // namespace game::effects::view
