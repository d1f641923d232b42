/*
 * Decides how finely each face of a room is baked and where its chart goes. texel_sizes joins
 * faces into pieces by shared corners, gives small pieces finer texels and passes that fineness on
 * to faces they stand close over. inside_of turns a size into a chart's inside, chart orders the
 * charts tall first, and rows_of relies on that order when it packs them. After coarser raises the
 * sizes, insides, order and rows have to be worked out again.
 */
#include "engine/gpu/src/ground/rooms.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>

namespace gpu::ground::rooms {

namespace {

Point sub(const Point& a, const Point& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const Point& a, const Point& b) {
  return double{a[0]} * b[0] + double{a[1]} * b[1] + double{a[2]} * b[2];
}
float length(const Point& a) { return static_cast<float>(std::sqrt(dot(a, a))); }

std::array<Point, 4> corners_of(const Face& f) { return {f.a, f.b, f.c, f.d}; }

struct Box {
  Point lo{INFINITY, INFINITY, INFINITY};
  Point hi{-INFINITY, -INFINITY, -INFINITY};
  void grow(const Point& p) {
    for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
  }
};

// Clamping t keeps the nearest point on the segment; an edge with no length is measured to a.
float edge_distance(const Point& p, const Point& a, const Point& b) {
  const Point e = sub(b, a);
  const double ee = dot(e, e);
  double t = 0;
  if (ee > 1e-18) t = std::clamp(dot(sub(p, a), e) / ee, 0.0, 1.0);
  const Point q{static_cast<float>(a[0] + e[0] * t), static_cast<float>(a[1] + e[1] * t),
                static_cast<float>(a[2] + e[2] * t)};
  return length(sub(p, q));
}

}  // namespace

std::int32_t whole(double v) {
  // NaN is the one value unequal to itself. The clamp must come before the cast, which is
  // undefined out of range; -2.5 gives -3.
  if (!(v == v)) return 0;
  const double r = std::round(v);
  return static_cast<std::int32_t>(std::clamp(r, -2147483648.0, 2147483647.0));
}

std::vector<Triangle> halves(const std::array<Point, 4>& c, int count) {
  std::vector<Triangle> out{{c[0], c[1], c[2]}};
  if (count == 4) out.push_back({c[2], c[1], c[3]});
  return out;
}

// Solves for the shares u and v of p's projection onto the plane. If it falls inside, what remains
// of w is the distance; otherwise, or for a triangle with no area, the nearest edge decides. NaN
// distances are passed over, so infinity can come back.
float apart(const Point& p, const Triangle& t) {
  const Point e1 = sub(t[1], t[0]), e2 = sub(t[2], t[0]), w = sub(p, t[0]);
  const double a = dot(e1, e1), b = dot(e1, e2), c = dot(e2, e2), d = dot(w, e1), e = dot(w, e2);
  const double det = a * c - b * b;
  if (det > 1e-18) {
    const double u = (c * d - b * e) / det, v = (a * e - b * d) / det;
    if (u >= 0 && v >= 0 && u + v <= 1) {
      const Point r{static_cast<float>(w[0] - u * e1[0] - v * e2[0]), static_cast<float>(w[1] - u * e1[1] - v * e2[1]),
                    static_cast<float>(w[2] - u * e1[2] - v * e2[2])};
      return length(r);
    }
  }
  float best = std::numeric_limits<float>::infinity();
  for (const float dist : {edge_distance(p, t[0], t[1]), edge_distance(p, t[1], t[2]), edge_distance(p, t[2], t[0])})
    if (dist == dist) best = std::min(best, dist);
  return best;
}

std::vector<float> texel_sizes(const Transform& tf, const std::vector<Face>& faces) {
  const std::size_t n = faces.size();
  std::vector<std::array<Point, 4>> world(n);
  std::vector<int> counts(n);
  for (std::size_t j = 0; j < n; ++j) {
    counts[j] = faces[j].quad ? 4 : 3;
    const auto c = corners_of(faces[j]);
    for (int k = 0; k < counts[j]; ++k) world[j][k] = carried(tf, c[k]);
  }
  // Faces sharing a corner to the millimetre are one piece.
  std::vector<std::uint32_t> parent(n);
  std::iota(parent.begin(), parent.end(), 0u);
  auto find = [&](std::uint32_t x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  };
  std::map<std::array<std::int32_t, 3>, std::uint32_t> seen;
  for (std::size_t j = 0; j < n; ++j) {
    for (int k = 0; k < counts[j]; ++k) {
      const Point& p = world[j][k];
      const std::array<std::int32_t, 3> key{whole(p[0] / 0.001), whole(p[1] / 0.001), whole(p[2] / 0.001)};
      // The first face to reach a corner holds its key, and later ones are joined to that face's
      // piece: 0.4996 m and 0.5004 m both round to 500 and meet.
      const auto [at, fresh] = seen.try_emplace(key, static_cast<std::uint32_t>(j));
      if (!fresh) {
        const std::uint32_t a = find(at->second), b = find(static_cast<std::uint32_t>(j));
        if (a != b) parent[b] = a;
      }
    }
  }
  std::map<std::uint32_t, std::vector<std::uint32_t>> pieces;
  for (std::size_t j = 0; j < n; ++j) pieces[find(static_cast<std::uint32_t>(j))].push_back(static_cast<std::uint32_t>(j));
  std::vector<Box> face_box(n);
  std::vector<Point> facing(n);
  std::vector<std::uint32_t> piece_of(n);
  for (std::size_t j = 0; j < n; ++j) {
    for (int k = 0; k < counts[j]; ++k) face_box[j].grow(world[j][k]);
    const Point& f = faces[j].facing;
    // A direction takes the turn but not the place. The floor on l leaves a zero facing at zero,
    // which then fails the rise test below.
    const Point t{tf[0] * f[0] + tf[1] * f[1] + tf[2] * f[2], tf[3] * f[0] + tf[4] * f[1] + tf[5] * f[2],
                  tf[6] * f[0] + tf[7] * f[1] + tf[8] * f[2]};
    const float l = std::max(length(t), 1e-9f);
    facing[j] = {t[0] / l, t[1] / l, t[2] / l};
  }
  std::vector<float> sizes(n, TEXEL_COARSEST);
  for (const auto& [root, members] : pieces) {
    Box box;
    for (const std::uint32_t j : members) {
      piece_of[j] = root;
      for (int k = 0; k < counts[j]; ++k) box.grow(world[j][k]);
    }
    const float extent =
        std::max({std::max(box.hi[0] - box.lo[0], 0.0f), box.hi[1] - box.lo[1], box.hi[2] - box.lo[2]});
    // A piece 0.48 m long gets 0.02 m texels; from 1.44 m up it stays at the coarsest, and up to
    // 0.12 m it gets the finest.
    const float s = std::clamp(extent / 24.0f, TEXEL_FINEST, TEXEL_COARSEST);
    for (const std::uint32_t j : members) sizes[j] = std::min(sizes[j], s);
    if (!(s < TEXEL_COARSEST)) continue;
    std::vector<Point> corners;
    std::vector<Triangle> triangles;
    for (const std::uint32_t j : members) {
      for (int k = 0; k < counts[j]; ++k) corners.push_back(world[j][k]);
      for (const Triangle& t : halves(world[j], counts[j])) triangles.push_back(t);
    }
    for (std::size_t j = 0; j < n; ++j) {
      // Skipping faces already at s or finer loses nothing, since the clamp below never goes under
      // s.
      if (find(static_cast<std::uint32_t>(j)) == root || !(sizes[j] > s)) continue;
      // The 0.06 margin equals the coarsest texel, so a face farther off would be clamped back to
      // that size anyway.
      bool near = true;
      for (int k = 0; k < 3; ++k)
        near = near && face_box[j].lo[k] <= box.hi[k] + 0.06f && face_box[j].hi[k] >= box.lo[k] - 0.06f;
      if (!near) continue;
      bool rises = false;
      // Some corner of the piece has to stand more than 1 cm out on the facing side; pieces level
      // with or behind the face do not refine it.
      for (const Point& p : corners) rises = rises || dot(facing[j], sub(p, world[j][0])) > 0.01;
      if (!rises) continue;
      float d = std::numeric_limits<float>::max();
      const auto own = halves(world[j], counts[j]);
      // Measured both ways, because a small piece over a wide floor has its own corners nearest,
      // while the floor's are far off. With s = 0.02, a gap of 0.03 gives 0.03 and contact gives
      // 0.02.
      for (const Point& p : corners)
        for (const Triangle& t : own) d = std::min(d, apart(p, t));
      for (int k = 0; k < counts[j]; ++k)
        for (const Triangle& t : triangles) d = std::min(d, apart(world[j][k], t));
      sizes[j] = std::min(sizes[j], std::clamp(d, s, TEXEL_COARSEST));
    }
  }
  return sizes;
}

std::array<std::uint32_t, 2> inside_of(const Face& f, float texel) {
  float u = length(sub(f.b, f.a)), v = length(sub(f.c, f.a));
  // Opposite edges of a quad may differ, and the longer sets the count: 1 m at 0.06 gives 17
  // cells. Lengths are of the face as given, with no transform applied.
  if (f.quad) u = std::max(u, length(sub(f.d, f.c))), v = std::max(v, length(sub(f.d, f.b)));
  auto side = [&](float len) {
    const double cells = std::ceil(double{len} / texel);
    // Also catches NaN and edges of no length, which get one texel.
    if (!(cells >= 1)) return 1u;
    return static_cast<std::uint32_t>(std::min<double>(cells, INSIDE_MOST));
  };
  return {side(u), side(v)};
}

std::vector<std::uint32_t> chart(const std::vector<std::array<std::uint32_t, 2>>& insides) {
  std::vector<std::uint32_t> order(insides.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (insides[a][1] != insides[b][1]) return insides[a][1] > insides[b][1];
    return insides[a][0] > insides[b][0];
  });
  return order;
}

std::vector<Row> rows_of(const std::vector<std::array<std::uint32_t, 2>>& insides,
                         const std::vector<std::uint32_t>& order, std::uint32_t side) {
  std::vector<Row> rows;
  for (const std::uint32_t j : order) {
    const std::uint32_t w = insides[j][0] + 2, h = insides[j][1] + 2;
    // A row's height comes from its first chart, which covers the rest only because `order` puts
    // taller charts first. The + 2 above is a border texel on each side. A chart wider than `side`
    // still gets a row of its own.
    if (rows.empty() || rows.back().width + w > side) rows.push_back({0, h, {}});
    rows.back().charts.emplace_back(j, rows.back().width);
    rows.back().width += w;
  }
  return rows;
}

bool coarser(std::vector<float>& sizes) {
  if (std::all_of(sizes.begin(), sizes.end(), [](float s) { return s >= TEXEL_COARSEST; })) return false;
  // A size of 0.05 would become 0.0625 and is held at 0.06; from 0.005, twelve calls reach the
  // coarsest and the next returns false.
  for (float& s : sizes) s = std::min(s * 1.25f, TEXEL_COARSEST);
  return true;
}

}  // namespace gpu::ground::rooms
