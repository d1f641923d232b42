#pragma once
// Sizing and laying out a room's faces for the bake: each face's texel size
// (coarse for large surfaces, finer for small pieces and for the faces they
// stand over), the inside of its chart, and the charts' order and rows.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/gpu/src/ground/shapes.hpp"

namespace gpu::ground::rooms {

inline constexpr float TEXEL_COARSEST = 0.06f;
inline constexpr float TEXEL_FINEST = 0.005f;
inline constexpr std::uint32_t INSIDE_MOST = 254;

// A face's triangles: (a, b, c), and (c, b, d) for four corners.
std::vector<Triangle> halves(const std::array<Point, 4>& corners, int count);
// The distance from `p` to the nearest point of the triangle.
float apart(const Point& p, const Triangle& t);

// The texel size in metres of every face, placed by `transform`.
std::vector<float> texel_sizes(const Transform& transform, const std::vector<Face>& faces);

// Nearest whole number, halves away from zero, held to the i32 range.
std::int32_t whole(double v);

// Makes every texel size a quarter coarser, at most TEXEL_COARSEST; false
// (nothing changed) when every one is already that coarse.
bool coarser(std::vector<float>& sizes);

// A face's chart inside (w, h) at `texel` metres a texel, each 1 .. 254.
std::array<std::uint32_t, 2> inside_of(const Face& face, float texel);

// The faces' numbers by inside height, then width, both descending; equal
// keys keep face order.
std::vector<std::uint32_t> chart(const std::vector<std::array<std::uint32_t, 2>>& insides);

struct Row {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> charts;  // (face, x offset)
};
// Packs charts side by side in `order` into rows at most `side` wide.
std::vector<Row> rows_of(const std::vector<std::array<std::uint32_t, 2>>& insides,
                         const std::vector<std::uint32_t>& order, std::uint32_t side);

}  // namespace gpu::ground::rooms
