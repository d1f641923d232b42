/*
 * Turns a mesh into faces to bake and triangles that rays can strike, and carries the triangles
 * into the world. Shapes::of walks each part's index list, reads quads and triangles, works out a
 * facing for each, and adds triangles unless the surface or kept_by_marks rules them out.
 * triangles and sides run in step, one side per triangle, which placed relies on.
 */
#include "engine/gpu/src/ground/shapes.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/gpu/src/resources/meshes.hpp"

namespace gpu::ground {

namespace {

Point sub(const Point& a, const Point& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Point add(const Point& a, const Point& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
float dot(const Point& a, const Point& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Point cross(const Point& a, const Point& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float length(const Point& a) { return std::sqrt(dot(a, a)); }
Point scaled(const Point& a, float k) { return {a[0] * k, a[1] * k, a[2] * k}; }

// Three floats of `list` from entry `at * 3`; a coordinate past the list reads 0.
Point three(const std::vector<float>& list, std::uint64_t at) {
  Point p{};
  for (std::uint64_t k = 0; k < 3; ++k) {
    const std::uint64_t i = at * 3 + k;
    p[k] = i < list.size() ? list[i] : 0.0f;
  }
  return p;
}

std::array<float, 2> two(const std::vector<float>& list, std::uint64_t at) {
  std::array<float, 2> p{};
  for (std::uint64_t k = 0; k < 2; ++k) {
    const std::uint64_t i = at * 2 + k;
    p[k] = i < list.size() ? list[i] : 0.0f;
  }
  return p;
}

// Columns (or rows) a texel box reaches, held to 0 .. size - 1.
std::int64_t held(double v, std::uint32_t size) {
  const double top = size == 0 ? 0.0 : static_cast<double>(size - 1);
  return static_cast<std::int64_t>(std::clamp(v, 0.0, top));
}

}  // namespace

bool kept_by_marks(const Surface& s, const std::array<std::array<float, 2>, 3>& places) {
  // Without usable marks the triangle is kept; the other early returns below decide the same way.
  if (!s.marks || s.layer >= s.layers || s.marks->empty() || s.width == 0 || s.height == 0) return true;
  float lu = places[0][0], gu = lu, lv = places[0][1], gv = lv;
  for (const auto& p : places) {
    lu = std::min(lu, p[0]), gu = std::max(gu, p[0]);
    lv = std::min(lv, p[1]), gv = std::max(gv, p[1]);
  }
  for (const auto& p : places)
    if (!std::isfinite(p[0]) || !std::isfinite(p[1])) return true;
  // The box is in texels: 2.2 to 5.0 covers columns 2 to 4. This follows the finite check because
  // converting NaN to an integer is undefined.
  const std::int64_t x0 = held(std::floor(lu), s.width), x1 = held(std::ceil(gu) - 1.0, s.width);
  const std::int64_t y0 = held(std::floor(lv), s.height), y1 = held(std::ceil(gv) - 1.0, s.height);
  if (y1 < y0) return true;
  const std::vector<std::uint8_t>& marks = *s.marks;
  std::uint64_t read = 0, clear = 0;
  for (std::int64_t y = y0; y <= y1; ++y) {
    // A box with no width on a whole column would have x1 below x0; max still reads one column.
    for (std::int64_t x = x0; x <= std::max(x0, x1); ++x) {
      // Layers are stacked one under another: width 4, height 2, layer 1, x 3, y 0 gives (0 + 2) *
      // 4 + 3 = 11.
      const std::uint64_t at =
          (static_cast<std::uint64_t>(y) + std::uint64_t{s.height} * s.layer) * s.width + static_cast<std::uint64_t>(x);
      if (at >= marks.size()) continue;
      ++read;
      if (marks[at] == 0) ++clear;
    }
  }
  // More than 30% clear drops the triangle: 4 of 10 does, 2 of 10 does not.
  return !(read > 0 && static_cast<double>(clear) > 0.3 * static_cast<double>(read));
}

Shapes Shapes::of(const engine::assets::Mesh& mesh, const std::vector<Surface>& surfaces) {
  Shapes out;
  const auto vertex_count = static_cast<std::uint32_t>(std::min<std::size_t>(mesh.corner_count(), 0xFFFFFFFFu));
  const resources::Faces card = resources::faces_of(mesh, vertex_count);
  const std::vector<std::uint32_t>& list = card.indices;
  // A corner past the list gets a vertex number far beyond the mesh's lists, for which three and
  // two read 0; times 3 it still fits in 64 bits.
  auto vertex_of = [&](std::uint32_t corner) -> std::uint64_t {
    return corner < card.from.size() ? card.from[corner] : std::uint64_t{0xFFFFFFFFFFFF};
  };
  auto pairs = [&](std::uint32_t corner) {
    return corner < card.faces.size() && card.faces[corner][3] != resources::NO_CORNER;
  };
  for (std::uint32_t part_no = 0; part_no < mesh.parts.size(); ++part_no) {
    const auto& part = mesh.parts[part_no];
    const Surface* surface = part.material < surfaces.size() ? &surfaces[part.material] : nullptr;
    // A flat surface gives neither faces nor triangles, while a material with no surface entry is
    // treated as solid.
    if (surface && surface->flat) continue;
    const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{part.first} + part.count, list.size());
    std::uint64_t i = part.first;
    while (i + 3 <= end) {
      Face f;
      f.part = part_no;
      // A quad is six indices in the pattern a b c, c b d, such as 0 1 2 2 1 3, whose first corner
      // belongs to a face with a fourth corner; index i + 5 is then d.
      f.quad = i + 6 <= end && pairs(list[i]) && list[i + 3] == list[i + 2] && list[i + 4] == list[i + 1];
      f.corner_slots = {list[i], list[i + 1], list[i + 2], f.quad ? list[i + 5] : NO_SLOT};
      const int n = f.quad ? 4 : 3;
      std::array<Point, 4> at{}, raw{};
      for (int k = 0; k < n; ++k) {
        const std::uint64_t v = vertex_of(f.corner_slots[k]);
        at[k] = three(mesh.positions, v);
        raw[k] = three(mesh.normals, v);
        const float l = length(raw[k]);
        f.corner_facings[k] = l > 0 ? scaled(raw[k], 1.0f / l) : raw[k];
      }
      if (!f.quad) at[3] = at[0], f.corner_facings[3] = f.corner_facings[0], raw[3] = Point{};
      f.a = at[0], f.b = at[1], f.c = at[2], f.d = at[3];
      Point sum{};
      for (int k = 0; k < n; ++k) sum = add(sum, raw[k]);
      const Point x = cross(sub(f.b, f.a), sub(f.c, f.a));
      const float xl = length(x);
      if (xl > 1e-9f) {
        f.facing = scaled(x, 1.0f / xl);
        // The winding may run either way, so the summed corner normals choose the sign; for a face
        // with no area they give the facing themselves.
        if (dot(f.facing, sum) < 0) f.facing = scaled(f.facing, -1.0f);
      } else {
        f.facing = scaled(sum, 1.0f / std::max(length(sum), 1e-9f));
      }
      // A blended see-through face stays in faces but adds no triangles, so it does not block
      // rays.
      const bool traced = !(surface && surface->blended_see_through);
      if (traced) {
        std::array<std::array<std::uint32_t, 3>, 2> halves{{{0, 1, 2}, {2, 1, 3}}};
        for (int h = 0; h < (f.quad ? 2 : 1); ++h) {
          std::array<std::array<float, 2>, 3> places{};
          Triangle t{};
          for (int k = 0; k < 3; ++k) {
            const std::uint32_t slot = f.corner_slots[halves[h][k]];
            t[k] = at[halves[h][k]];
            places[k] = two(mesh.places, vertex_of(slot));
          }
          // Each half is judged by its own texels; skipping before both pushes keeps triangles and
          // sides in step.
          if (surface && !kept_by_marks(*surface, places)) continue;
          // 1 when the half winds with the facing and -1 against it, which lets a tracer tell
          // front from back.
          const float side = dot(f.facing, cross(sub(t[1], t[0]), sub(t[2], t[0]))) >= 0 ? 1.0f : -1.0f;
          out.triangles.push_back(t);
          out.sides.push_back(side);
        }
      }
      out.faces.push_back(f);
      i += f.quad ? 6 : 3;
    }
  }
  out.corners = card.from.size();
  for (int k = 0; k < 6; ++k) out.bounds[k / 3][k % 3] = k < static_cast<int>(mesh.bounds.size()) ? mesh.bounds[k] : 0.0f;
  return out;
}

Point carried(const Transform& t, const Point& p) {
  // t[0] to t[8] are the turn by rows, t[9] to t[11] the place.
  return {t[0] * p[0] + t[1] * p[1] + t[2] * p[2] + t[9], t[3] * p[0] + t[4] * p[1] + t[5] * p[2] + t[10],
          t[6] * p[0] + t[7] * p[1] + t[8] * p[2] + t[11]};
}

std::vector<Placed> Shapes::placed(const Transform& transform, float side_factor) const {
  std::vector<Placed> out;
  out.reserve(triangles.size());
  for (std::size_t i = 0; i < triangles.size(); ++i) {
    Placed p;
    for (int k = 0; k < 3; ++k) p.corners[k] = carried(transform, triangles[i][k]);
    // A side_factor of -1 swaps front and back for the whole placement, which suits a mirroring
    // transform, as that reverses winding.
    p.side = (i < sides.size() ? sides[i] : 0.0f) * side_factor;
    out.push_back(p);
  }
  return out;
}

std::array<Point, 2> world_box(const Transform& t, const std::array<Point, 2>& box) {
  constexpr float big = std::numeric_limits<float>::max();
  std::array<Point, 2> out{Point{big, big, big}, Point{-big, -big, -big}};
  // All eight corners are needed, as a turn can make any of them outermost. The bits of `corner`
  // choose the ends: 5 is binary 101, so high x, low y, high z.
  for (int corner = 0; corner < 8; ++corner) {
    const Point p{box[corner & 1][0], box[(corner >> 1) & 1][1], box[(corner >> 2) & 1][2]};
    const Point w = carried(t, p);
    for (int k = 0; k < 3; ++k) out[0][k] = std::min(out[0][k], w[k]), out[1][k] = std::max(out[1][k], w[k]);
  }
  return out;
}

}  // namespace gpu::ground
