#pragma once
// Faces and the triangles they are traced as, for the grounding's tests and benchmarks.

#include <vector>

#include "engine/gpu/src/ground/shapes.hpp"

namespace gpu::testing {

using gpu::ground::Face;
using gpu::ground::Point;
using gpu::ground::Triangle;

// A face from four corners (a, b, c, d: triangles (a, b, c), (c, b, d)),
// facing `n` at every corner.
inline Face face(Point a, Point b, Point c, Point d, Point n, bool quad = true) {
  Face f;
  f.a = a, f.b = b, f.c = c, f.d = quad ? d : a;
  f.facing = n;
  f.corner_facings = {n, n, n, n};
  f.quad = quad;
  return f;
}

struct Scene {
  std::vector<Triangle> triangles;
  std::vector<float> sides;
  // Adds the face's triangles, lit on the side its facing shows.
  void add(const Face& f) {
    auto one = [&](const Point& a, const Point& b, const Point& c) {
      const Point e1{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
      const Point x{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
      triangles.push_back({a, b, c});
      sides.push_back(x[0] * f.facing[0] + x[1] * f.facing[1] + x[2] * f.facing[2] >= 0 ? 1.0f : -1.0f);
    };
    one(f.a, f.b, f.c);
    if (f.quad) one(f.c, f.b, f.d);
  }
};

}  // namespace gpu::testing
