#pragma once
// The one conversion of each kind of value the game hands the engine, from
// the game's units to the frame's. The frame measures places and sizes in
// metres, turns and directions as plain factors. The game measures places in
// world units (4096 to a metre, y down) or in grid units, the world's >> 4
// (256 to a metre): the grid, the camera's eye, the world objects, the
// bones' translations and the converted meshes' corners stand in grid
// units. Turns, directions and factors are Q12 (4096 = 1.0).

#include <array>
#include <cstdint>
#include <type_traits>

#include "engine/core/src/scene.hpp"
#include "game/src/maths.hpp"

namespace game::frame::units {

using engine::scene::Transform;
using engine::scene::Vec3;

inline constexpr float WORLD_PER_METRE = 4096.0f;
inline constexpr float GRID_PER_METRE = 256.0f;
inline constexpr float Q12_ONE = 4096.0f;

namespace detail {
// v / per: a whole number in float, a worked one (double) in double first.
template <class T>
constexpr float over(T v, float per) {
  static_assert(std::is_arithmetic_v<T>);
  if constexpr (std::is_floating_point_v<T>) {
    return static_cast<float>(static_cast<double>(v) / per);
  } else {
    return static_cast<float>(v) / per;
  }
}
template <class X, class Y, class Z>
constexpr Vec3 over(X x, Y y, Z z, float per) {
  return {over(x, per), over(y, per), over(z, per)};
}
}  // namespace detail

// A length or one coordinate in world units, in metres.
template <class T>
constexpr float world_size(T world) {
  return detail::over(world, WORLD_PER_METRE);
}
// A length or one coordinate in grid units (world >> 4), in metres.
template <class T>
constexpr float grid_size(T grid) {
  return detail::over(grid, GRID_PER_METRE);
}
// A Q12 factor (a level, a tint, a matrix entry) as a plain one.
template <class T>
constexpr float factor(T q12) {
  return detail::over(q12, Q12_ONE);
}

// A place in world units, in metres.
template <class X, class Y, class Z>
constexpr Vec3 world_place(X x, Y y, Z z) {
  return detail::over(x, y, z, WORLD_PER_METRE);
}
template <class T>
constexpr Vec3 world_place(const std::array<T, 3>& p) {
  return world_place(p[0], p[1], p[2]);
}
// A place in grid units, in metres.
template <class X, class Y, class Z>
constexpr Vec3 grid_place(X x, Y y, Z z) {
  return detail::over(x, y, z, GRID_PER_METRE);
}
template <class T>
constexpr Vec3 grid_place(const std::array<T, 3>& p) {
  return grid_place(p[0], p[1], p[2]);
}
// A Q12 direction.
template <class T>
constexpr Vec3 direction(const std::array<T, 3>& d) {
  return detail::over(d[0], d[1], d[2], Q12_ONE);
}

// The item view's own unit: its things' places and its eye are in the item
// scenes' units, as its meshes' corners, 256 of them to one of the view's.
inline constexpr float ITEM_VIEW_PER_UNIT = 256.0f;
template <class T>
constexpr float item_view_size(T v) {
  return detail::over(v, ITEM_VIEW_PER_UNIT);
}
template <class T>
constexpr Vec3 item_view_place(const std::array<T, 3>& p) {
  return detail::over(p[0], p[1], p[2], ITEM_VIEW_PER_UNIT);
}

// A Q12 turn, row by row.
std::array<float, 9> turn(const maths::Matrix& m);

// A thing placed by a Q12 turn at a place in grid units: a bone's world
// transform, a world object.
Transform placement(const maths::Matrix& turn, const std::array<std::int32_t, 3>& grid);

}  // namespace game::frame::units
