#pragma once
// A converted mesh as the grounding traces and charts it: the faces as the
// card draws them (triangles and quads with their facings) and the
// triangles that block rays, each with its lit side.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/src/assets.hpp"

namespace gpu::ground {

using Point = std::array<float, 3>;
using Triangle = std::array<Point, 3>;
// A placement: a 3x3 linear part in rows, then the translation.
using Transform = std::array<float, 12>;

inline constexpr std::uint32_t NO_SLOT = 0xFFFFFFFF;

struct Face {
  std::array<std::uint32_t, 4> corner_slots{};  // the fourth is NO_SLOT for a triangle
  std::uint32_t part = 0;
  Point a{}, b{}, c{}, d{};                     // a triangle's d repeats a
  Point facing{};
  std::array<Point, 4> corner_facings{};
  bool quad = false;
};

// One per material of the mesh as the card keeps it.
struct Surface {
  std::shared_ptr<const std::vector<std::uint8_t>> marks;  // 0 clear, 128 see-through, 255 solid
  std::uint32_t width = 0, height = 0, layers = 0, layer = 0;
  bool flat = false;
  bool blended_see_through = false;
};

struct Placed {
  Triangle corners{};
  float side = 1;
};

struct Shapes {
  std::vector<Face> faces;
  std::vector<Triangle> triangles;  // mesh coordinates
  std::vector<float> sides;         // +1 when the winding points to the lit side
  std::uint64_t corners = 0;
  std::array<Point, 2> bounds{};

  static Shapes of(const engine::assets::Mesh& mesh, const std::vector<Surface>& surfaces);
  // Every triangle carried into the world, its side times `side_factor`.
  std::vector<Placed> placed(const Transform& transform, float side_factor) const;
};

Point carried(const Transform& t, const Point& p);
// The box (least, greatest) carried by `t`, as the bounds of its eight corners.
std::array<Point, 2> world_box(const Transform& t, const std::array<Point, 2>& box);

// Whether a triangle of the given texture places survives the cut-out
// test against `surface`'s marks: dropped when more than 0.3 of the marks
// its texel box reads are clear.
bool kept_by_marks(const Surface& surface, const std::array<std::array<float, 2>, 3>& places);

}  // namespace gpu::ground
