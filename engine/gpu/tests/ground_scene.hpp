#pragma once
// Faces and the triangles they are traced as, for the grounding's tests and benchmarks.

#include <algorithm>
#include <vector>

#include "engine/core/src/assets.hpp"

#include "engine/gpu/src/ground/room_file.hpp"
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

// A mesh of quads, each (a, b, c, d) with its own four corners and facing.
struct Quads {
  engine::assets::Mesh mesh;
  void add(gpu::ground::Point a, gpu::ground::Point b, gpu::ground::Point c, gpu::ground::Point d, gpu::ground::Point n) {
    const auto base = static_cast<std::uint32_t>(mesh.positions.size() / 3);
    for (const gpu::ground::Point& p : {a, b, c, d}) {
      mesh.positions.insert(mesh.positions.end(), p.begin(), p.end());
      mesh.normals.insert(mesh.normals.end(), n.begin(), n.end());
    }
    mesh.places.insert(mesh.places.end(), {0, 0, 1, 0, 0, 1, 1, 1});
    mesh.colours.insert(mesh.colours.end(), 16, 128);
    mesh.bones.insert(mesh.bones.end(), 4, 0);
    mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base + 2, base + 1, base + 3});
  }
  engine::assets::Mesh done() {
    engine::assets::MeshPart part;
    part.count = static_cast<std::uint32_t>(mesh.indices.size());
    mesh.parts = {part};
    mesh.materials = {{}};
    gpu::ground::Point lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (std::size_t k = 0; k < mesh.positions.size(); ++k)
      lo[k % 3] = std::min(lo[k % 3], mesh.positions[k]), hi[k % 3] = std::max(hi[k % 3], mesh.positions[k]);
    mesh.bounds = {lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]};
    return mesh;
  }
};

// A floor 4 m square of 1 m tiles at y = 0, looking up (-y).
inline engine::assets::Mesh floor4() {
  Quads q;
  for (int z = 0; z < 4; ++z)
    for (int x = 0; x < 4; ++x) {
      const float x0 = static_cast<float>(x), z0 = static_cast<float>(z);
      q.add({x0, 0, z0}, {x0 + 1, 0, z0}, {x0, 0, z0 + 1}, {x0 + 1, 0, z0 + 1}, {0, -1, 0});
    }
  return q.done();
}

// A box of side s from the origin, standing on y = 0 (reaching up to -s).
inline engine::assets::Mesh box(float s) {
  Quads q;
  q.add({0, -s, 0}, {s, -s, 0}, {0, -s, s}, {s, -s, s}, {0, -1, 0});  // top
  q.add({0, 0, 0}, {s, 0, 0}, {0, 0, s}, {s, 0, s}, {0, 1, 0});      // bottom
  q.add({0, 0, 0}, {s, 0, 0}, {0, -s, 0}, {s, -s, 0}, {0, 0, -1});
  q.add({0, 0, s}, {s, 0, s}, {0, -s, s}, {s, -s, s}, {0, 0, 1});
  q.add({0, 0, 0}, {0, 0, s}, {0, -s, 0}, {0, -s, s}, {-1, 0, 0});
  q.add({s, 0, 0}, {s, 0, s}, {s, -s, 0}, {s, -s, s}, {1, 0, 0});
  return q.done();
}

// A uniform w x h room ground (contact c, sky s) with the given vertex places.
inline gpu::ground::RoomGround uniform_room(std::uint32_t w, std::uint32_t h, std::uint8_t c, std::uint8_t s,
                                            std::vector<std::array<float, 2>> positions) {
  gpu::ground::RoomGround g;
  g.width = w, g.height = h;
  g.texels.reserve(std::size_t{2} * w * h);
  for (std::uint32_t k = 0; k < w * h; ++k) {
    g.texels.push_back(c);
    g.texels.push_back(s);
  }
  g.positions = std::move(positions);
  return g;
}

// floor4's ground: 8 x 8 texels of contact c and sky s, each tile 2 x 2 of them.
inline gpu::ground::RoomGround floor4_ground(std::uint8_t c, std::uint8_t s) {
  std::vector<std::array<float, 2>> places;
  for (int t = 0; t < 16; ++t) {
    const float u = static_cast<float>(t % 4) * 2, v = static_cast<float>(t / 4) * 2;
    for (const auto& corner : {std::array<float, 2>{0, 0}, {2, 0}, {0, 2}, {2, 2}})
      places.push_back({u + corner[0], v + corner[1]});
  }
  return uniform_room(8, 8, c, s, std::move(places));
}

}  // namespace gpu::testing
