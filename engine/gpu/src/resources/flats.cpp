#include "engine/gpu/src/resources/flats.hpp"

#include "engine/gpu/src/looks.hpp"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <numeric>

namespace gpu::resources {
namespace {

using Vec = std::array<double, 3>;

// The plane test's bounds, as the 32-bit values they were chosen as.
constexpr double SAME_FACING = static_cast<double>(0.9999f);
constexpr double SAME_DISTANCE = static_cast<double>(0.0001953125f);
constexpr float NEAR_BOX = 0.0001953125f;
constexpr float DISTANCE_STEP = 0.00078125f;
constexpr double SHRINK = 0.99;

// One usable triangle.
struct Tri {
  // The corner places as the record holds them; worked as 64-bit floats,
  // which hold them exactly.
  std::array<std::array<float, 3>, 3> corners{};
  Vec normal{};
  double distance = 0;
  std::array<float, 6> bounds{};
  std::array<std::uint32_t, 3> vertices{};
  std::uint16_t bone = 0;
  std::uint8_t behind = 0;
  std::uint8_t stack = 0;
};

// The plane bucket: normal components times 64, distance in steps.
using Key = std::array<std::int32_t, 4>;

// Float to integer conversions saturate and give 0 for not-a-number.
std::int32_t saturated(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0f) return INT32_MAX;
  if (value < -2147483648.0f) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Disjoint sets over triangle numbers.
struct Sets {
  std::vector<std::uint32_t> parent;
  explicit Sets(std::size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0u); }
  std::uint32_t find(std::uint32_t x) {
    while (parent[x] != x) {
      parent[x] = parent[parent[x]];
      x = parent[x];
    }
    return x;
  }
  void join(std::uint32_t a, std::uint32_t b) {
    a = find(a);
    b = find(b);
    if (a == b) return;
    if (a < b) std::swap(a, b);
    parent[a] = b;
  }
};

void usable(const engine::assets::Mesh& mesh, std::vector<Tri>& tris) {
  const std::size_t vertex_count = mesh.positions.size() / 3;
  const std::size_t index_count = mesh.indices.size();
  tris.clear();
  for (const auto& part : mesh.parts) {
    const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{part.first} + part.count, index_count);
    for (std::uint64_t i = part.first; i + 3 <= end; i += 3) {
      Tri t;
      std::array<std::uint16_t, 3> bones{};
      for (int k = 0; k < 3; ++k) {
        const std::uint32_t v = mesh.indices[i + k];
        t.vertices[k] = v;
        for (int a = 0; a < 3; ++a) t.corners[k][a] = v < vertex_count ? mesh.positions[std::size_t{v} * 3 + a] : 0.0f;
        bones[k] = v < mesh.bones.size() ? mesh.bones[v] : 0;
        const std::uint8_t stack = v < mesh.stacks.size() ? mesh.stacks[v] : 0;
        t.stack = std::max(t.stack, stack);
      }
      if (bones[0] != bones[1] || bones[0] != bones[2]) continue;
      const auto& c = t.corners;
      const Vec p0{c[0][0], c[0][1], c[0][2]};
      const Vec e1{double{c[1][0]} - c[0][0], double{c[1][1]} - c[0][1], double{c[1][2]} - c[0][2]};
      const Vec e2{double{c[2][0]} - c[0][0], double{c[2][1]} - c[0][1], double{c[2][2]} - c[0][2]};
      const Vec cross{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
      const double length = std::sqrt(dot(cross, cross));
      // A length that is not a finite number would make a flat with no plane.
      if (!std::isfinite(length) || length < 1e-12) continue;
      t.normal = {cross[0] / length, cross[1] / length, cross[2] / length};
      t.distance = dot(p0, t.normal);
      for (int a = 0; a < 3; ++a) {
        float low = c[0][a];
        float high = low;
        for (int k = 1; k < 3; ++k) {
          low = std::min(low, c[k][a]);
          high = std::max(high, c[k][a]);
        }
        t.bounds[a] = low;
        t.bounds[3 + a] = high;
      }
      t.bone = bones[0];
      t.behind = part.behind;
      tris.push_back(t);
    }
  }
}

Key key_of(const Tri& t) {
  Key key{};
  for (int a = 0; a < 3; ++a) key[a] = saturated(std::round(static_cast<float>(t.normal[a]) * 64.0f));
  key[3] = saturated(std::floor(static_cast<float>(t.distance) / DISTANCE_STEP));
  return key;
}

bool one_plane(const Tri& a, const Tri& b) {
  return a.bone == b.bone && dot(a.normal, b.normal) >= SAME_FACING &&
         std::abs(a.distance - b.distance) <= SAME_DISTANCE;
}

bool boxes_meet(const Tri& a, const Tri& b) {
  for (int k = 0; k < 3; ++k) {
    if (a.bounds[k] > b.bounds[3 + k] + NEAR_BOX || b.bounds[k] > a.bounds[3 + k] + NEAR_BOX) return false;
  }
  return true;
}

using Flat2 = std::array<std::array<double, 2>, 3>;

// The axis along which `normal` is largest; the projection drops it and shrinks the triangle
// toward its centroid, so faces that only share an edge or a corner do not
// count as covering each other.
int dropped_axis(const Vec& normal) {
  const double x = std::abs(normal[0]), y = std::abs(normal[1]), z = std::abs(normal[2]);
  if (x > y && x > z) return 0;
  if (y >= x && y > z) return 1;
  return 2;
}

Flat2 projected(const Tri& t, int dropped) {
  const int u = dropped == 0 ? 1 : 0, v = dropped == 2 ? 1 : 2;
  Flat2 p{};
  for (int k = 0; k < 3; ++k) p[k] = {t.corners[k][u], t.corners[k][v]};
  const double cx = (p[0][0] + p[1][0] + p[2][0]) / 3.0;
  const double cy = (p[0][1] + p[1][1] + p[2][1]) / 3.0;
  for (auto& corner : p) corner = {cx + (corner[0] - cx) * SHRINK, cy + (corner[1] - cy) * SHRINK};
  return p;
}

// Separating axes: one of the six edge normals.
bool overlap(const Flat2& a, const Flat2& b) {
  for (const Flat2* edges : {&a, &b}) {
    for (int k = 0; k < 3; ++k) {
      const auto& p = (*edges)[k];
      const auto& q = (*edges)[(k + 1) % 3];
      const double nx = -(q[1] - p[1]), ny = q[0] - p[0];
      double a_low = INFINITY, a_high = -INFINITY, b_low = INFINITY, b_high = -INFINITY;
      for (int c = 0; c < 3; ++c) {
        const double pa = a[c][0] * nx + a[c][1] * ny;
        const double pb = b[c][0] * nx + b[c][1] * ny;
        a_low = std::min(a_low, pa);
        a_high = std::max(a_high, pa);
        b_low = std::min(b_low, pb);
        b_high = std::max(b_high, pb);
      }
      if (a_low >= b_high || b_low >= a_high) return false;
    }
  }
  return true;
}

void widen(std::array<float, 6>& box, const std::array<float, 6>& by) {
  for (int a = 0; a < 3; ++a) {
    box[a] = std::min(box[a], by[a]);
    box[3 + a] = std::max(box[3 + a], by[3 + a]);
  }
}

// The pair test of the sweep, keeping each face's projection: a face is
// projected the same way for nearly every pair it is in.
struct Pairs {
  const std::vector<Tri>& tris;
  Sets& overlaps;
  std::unique_ptr<Flat2[]> shapes;  // written before read: left unset
  std::vector<std::int8_t> drops;

  Pairs(const std::vector<Tri>& tris, Sets& overlaps)
      : tris(tris), overlaps(overlaps), shapes(std::make_unique_for_overwrite<Flat2[]>(tris.size())),
        drops(tris.size(), -1) {}

  const Flat2& shape(std::uint32_t t, int drop) {
    if (drops[t] != drop) {
      shapes[t] = projected(tris[t], drop);
      drops[t] = static_cast<std::int8_t>(drop);
    }
    return shapes[t];
  }
  // `a` comes first in the sorted list.
  void test(std::uint32_t a, std::uint32_t b) {
    const Tri& i = tris[a];
    const Tri& j = tris[b];
    if (!boxes_meet(i, j) || !one_plane(i, j)) return;
    const int drop = dropped_axis(i.normal);
    const Flat2 first = shape(a, drop);
    if (overlap(first, shape(b, drop))) overlaps.join(a, b);
  }
};

// The sweep over a list sorted along `axis`: each triangle against the
// later ones until one begins at or beyond its end there.
void sweep(const std::vector<Tri>& tris, const std::vector<std::uint32_t>& list, int axis, Pairs& pairs) {
  std::vector<float> low(list.size()), high(list.size());
  for (std::size_t k = 0; k < list.size(); ++k) {
    low[k] = tris[list[k]].bounds[axis];
    high[k] = tris[list[k]].bounds[3 + axis];
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    for (std::size_t j = i + 1; j < list.size() && low[j] < high[i]; ++j) pairs.test(list[i], list[j]);
  }
}

// The same pairs as the sweep, found through a grid over two axes: a pair
// is tested once, in the first cell both boxes reach, and only when the
// sweep would have reached it. Long lists of a wide floor would otherwise
// compare every face with its whole column.
void join_overlaps(const std::vector<Tri>& tris, const std::vector<std::uint32_t>& list, int axis, Pairs& pairs) {
  const std::size_t m = list.size();
  const int other = axis == 0 ? (std::abs(tris[list[0]].normal[1]) <= std::abs(tris[list[0]].normal[2]) ? 1 : 2)
                              : (std::abs(tris[list[0]].normal[0]) <= std::abs(tris[list[0]].normal[2]) ? 0 : 2);
  if (m < 64) return sweep(tris, list, axis, pairs);
  float low[2] = {INFINITY, INFINITY}, high[2] = {-INFINITY, -INFINITY};
  const int axes[2] = {axis, other};
  for (std::uint32_t t : list) {
    for (int g = 0; g < 2; ++g) {
      low[g] = std::min(low[g], tris[t].bounds[axes[g]] - NEAR_BOX);
      high[g] = std::max(high[g], tris[t].bounds[3 + axes[g]] + NEAR_BOX);
    }
  }
  const auto side = static_cast<std::uint32_t>(std::ceil(std::sqrt(static_cast<double>(m) / 4)));
  double scale[2];
  for (int g = 0; g < 2; ++g) {
    const double extent = static_cast<double>(high[g]) - low[g];
    scale[g] = extent > 0 && std::isfinite(extent) ? side / extent : 0;
  }
  auto cell = [&](float v, int g) {
    const double c = (static_cast<double>(v) - low[g]) * scale[g];
    return static_cast<std::uint32_t>(std::clamp(c, 0.0, static_cast<double>(side - 1)));
  };
  struct Reach {
    std::uint32_t x0, y0, x1, y1;
  };
  std::vector<Reach> reach(m);
  std::vector<std::uint32_t> count(std::size_t{side} * side + 1, 0);
  std::size_t total = 0;
  for (std::size_t k = 0; k < m; ++k) {
    const auto& b = tris[list[k]].bounds;
    Reach& r = reach[k];
    r = {cell(b[axis] - NEAR_BOX, 0), cell(b[other] - NEAR_BOX, 1), cell(b[3 + axis] + NEAR_BOX, 0),
         cell(b[3 + other] + NEAR_BOX, 1)};
    total += std::size_t{r.x1 - r.x0 + 1} * (r.y1 - r.y0 + 1);
    // Faces spanning much of the list are better swept.
    if (total > 16 * m) return sweep(tris, list, axis, pairs);
  }
  for (const Reach& r : reach)
    for (std::uint32_t y = r.y0; y <= r.y1; ++y)
      for (std::uint32_t x = r.x0; x <= r.x1; ++x) ++count[std::size_t{y} * side + x + 1];
  for (std::size_t c = 1; c < count.size(); ++c) count[c] += count[c - 1];
  std::vector<std::uint32_t> in_cell(total);
  std::vector<std::uint32_t> fill(count.begin(), count.end() - 1);
  for (std::uint32_t k = 0; k < m; ++k) {
    const Reach& r = reach[k];
    for (std::uint32_t y = r.y0; y <= r.y1; ++y)
      for (std::uint32_t x = r.x0; x <= r.x1; ++x) in_cell[fill[std::size_t{y} * side + x]++] = k;
  }
  // The boxes in list order, so the pair loop reads them close together.
  std::vector<std::array<float, 6>> boxes(m);
  for (std::size_t k = 0; k < m; ++k) boxes[k] = tris[list[k]].bounds;
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      const std::size_t c = std::size_t{y} * side + x;
      for (std::uint32_t u = count[c]; u < count[c + 1]; ++u) {
        const std::uint32_t p = in_cell[u];  // list positions, ascending within the cell
        const std::array<float, 6>& bp = boxes[p];
        for (std::uint32_t w = u + 1; w < count[c + 1]; ++w) {
          const std::uint32_t q = in_cell[w];
          const std::array<float, 6>& bq = boxes[q];
          if (bq[axis] >= bp[3 + axis]) continue;  // the sweep stops before it
          if (bp[0] > bq[3] + NEAR_BOX || bq[0] > bp[3] + NEAR_BOX || bp[1] > bq[4] + NEAR_BOX ||
              bq[1] > bp[4] + NEAR_BOX || bp[2] > bq[5] + NEAR_BOX || bq[2] > bp[5] + NEAR_BOX)
            continue;
          if (std::max(reach[p].x0, reach[q].x0) != x || std::max(reach[p].y0, reach[q].y0) != y) continue;
          pairs.test(list[p], list[q]);
        }
      }
    }
  }
}

void group(const std::vector<Tri>& tris, const std::map<Key, std::vector<std::uint32_t>>& buckets, Sets& planes,
           Sets& overlaps) {
  Pairs pairs(tris, overlaps);
  std::vector<std::uint32_t> list;
  std::vector<std::uint32_t> representatives;
  std::vector<std::uint64_t> keys;
  for (const auto& [key, own] : buckets) {
    list = own;
    if (key[3] != INT32_MAX) {
      auto next = buckets.find(Key{key[0], key[1], key[2], key[3] + 1});
      if (next != buckets.end()) list.insert(list.end(), next->second.begin(), next->second.end());
    }
    const Vec& first = tris[own.front()].normal;
    const int axis = std::abs(first[0]) >= std::abs(first[1]) && std::abs(first[0]) >= std::abs(first[2]) ? 1 : 0;
    // Sorted as one 64-bit key: the start's total order, then the number.
    keys.clear();
    for (std::uint32_t t : list)
      keys.push_back(
          (std::uint64_t{static_cast<std::uint32_t>(looks::total_order(tris[t].bounds[axis])) ^ 0x80000000u} << 32) | t);
    std::sort(keys.begin(), keys.end());
    for (std::size_t k = 0; k < keys.size(); ++k) list[k] = static_cast<std::uint32_t>(keys[k]);

    representatives.clear();
    for (std::uint32_t t : list) {
      bool joined = false;
      for (std::uint32_t r : representatives) {
        if (one_plane(tris[t], tris[r])) {
          planes.join(r, t);
          joined = true;
          break;
        }
      }
      if (!joined) representatives.push_back(t);
    }

    join_overlaps(tris, list, axis, pairs);
  }
}

}  // namespace

Flats flats_of(const engine::assets::Mesh& mesh) {
  Flats out;
  const std::size_t vertex_count = mesh.positions.size() / 3;
  out.vertex_sheets.assign(vertex_count, 0);
  // Each loader thread keeps its working list between meshes: touching
  // fresh memory for every mesh costs more than the work on it.
  thread_local std::vector<Tri> scratch;
  usable(mesh, scratch);
  const std::vector<Tri>& tris = scratch;
  if (tris.empty()) return out;

  std::map<Key, std::vector<std::uint32_t>> buckets;
  for (std::uint32_t t = 0; t < tris.size(); ++t) buckets[key_of(tris[t])].push_back(t);
  Sets planes(tris.size()), overlaps(tris.size());
  group(tris, buckets, planes, overlaps);

  constexpr std::uint32_t NONE = UINT32_MAX;
  std::vector<std::uint32_t> flat_of_plane(tris.size(), NONE);
  std::vector<std::uint32_t> number_of_overlap(tris.size(), NONE);
  std::uint32_t overlap_count = 0;
  // The patches of each overlap set, one per `behind`, chained from the set's root.
  struct PatchRef {
    std::uint32_t flat, patch, next;
    std::uint8_t behind;
  };
  std::vector<PatchRef> refs;
  std::vector<std::uint32_t> first_ref(tris.size(), NONE);
  for (std::uint32_t t = 0; t < tris.size(); ++t) {
    const Tri& tri = tris[t];
    const std::uint32_t plane = planes.find(t);
    std::uint32_t& flat_number = flat_of_plane[plane];
    if (flat_number == NONE) {
      flat_number = static_cast<std::uint32_t>(out.flats.size());
      Flat flat;
      flat.bounds = tri.bounds;
      flat.plane = {static_cast<float>(tri.normal[0]), static_cast<float>(tri.normal[1]),
                    static_cast<float>(tri.normal[2]), static_cast<float>(tri.distance)};
      flat.bone = tri.bone;
      out.flats.push_back(std::move(flat));
    } else {
      widen(out.flats[flat_number].bounds, tri.bounds);
    }

    const std::uint32_t set = overlaps.find(t);
    if (number_of_overlap[set] == NONE) number_of_overlap[set] = overlap_count++;
    std::uint32_t ref = first_ref[set];
    while (ref != NONE && refs[ref].behind != tri.behind) ref = refs[ref].next;
    std::uint32_t sheet;
    if (ref == NONE) {
      Flat& flat = out.flats[flat_number];
      refs.push_back({flat_number, static_cast<std::uint32_t>(flat.patches.size()), first_ref[set], tri.behind});
      first_ref[set] = static_cast<std::uint32_t>(refs.size() - 1);
      sheet = out.sheets++;
      flat.patches.push_back({tri.bounds, sheet, number_of_overlap[set], tri.behind, tri.stack});
    } else {
      Patch& patch = out.flats[refs[ref].flat].patches[refs[ref].patch];
      widen(patch.bounds, tri.bounds);
      patch.stack = std::max(patch.stack, tri.stack);
      sheet = patch.sheet;
    }
    for (std::uint32_t v : tri.vertices) {
      if (v < vertex_count && out.vertex_sheets[v] == 0) out.vertex_sheets[v] = sheet + 1;
    }
  }

  // Overs: patches of one overlap set in a flat, in list order both ways.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> by_overlap;  // (overlap, patch)
  std::vector<std::uint32_t> group_of;
  for (Flat& flat : out.flats) {
    const std::size_t n = flat.patches.size();
    if (n < 2) continue;
    by_overlap.clear();
    for (std::uint32_t p = 0; p < n; ++p) by_overlap.emplace_back(flat.patches[p].overlap, p);
    std::sort(by_overlap.begin(), by_overlap.end());
    group_of.assign(n, 0);
    for (std::uint32_t k = 0; k < n; ++k)
      group_of[by_overlap[k].second] = k > 0 && by_overlap[k - 1].first == by_overlap[k].first ? group_of[by_overlap[k - 1].second] : k;
    for (const Patch& a : flat.patches) {
      const std::uint32_t start = group_of[&a - flat.patches.data()];
      for (std::uint32_t k = start; k < n && by_overlap[k].first == a.overlap; ++k) {
        const Patch& b = flat.patches[by_overlap[k].second];
        if (a.behind > b.behind) flat.overs.push_back({a.overlap, a.sheet, b.sheet});
      }
    }
  }
  return out;
}

}  // namespace gpu::resources
