/*
 * Builds a bounding-volume tree over triangles and packs it for the card. Tree::of_sided boxes
 * each triangle, then works through a stack of index ranges, choosing a cut for each by binned
 * surface-area cost and permuting one shared order array until the ranges are small. The triangles
 * are written out last, in that final order, which is what lets a leaf name its triangles by a
 * first index and a count. bytes() then copies both arrays unchanged.
 */
#include "engine/gpu/src/ground/tree.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace gpu::ground {

namespace {

constexpr float BIG = std::numeric_limits<float>::infinity();

struct Box {
  Point lo{BIG, BIG, BIG};
  Point hi{-BIG, -BIG, -BIG};
  void grow(const Point& p) {
    // std::min/max with the candidate second pass a NaN over.
    for (int k = 0; k < 3; ++k) {
      if (p[k] < lo[k]) lo[k] = p[k];
      if (p[k] > hi[k]) hi[k] = p[k];
    }
  }
  void grow(const Box& b) { grow(b.lo), grow(b.hi); }
  // Half the surface area, which is enough for comparing costs; clamping at 0 makes an empty box,
  // whose sides are minus infinity, count as nothing.
  float area() const {
    const float dx = std::max(hi[0] - lo[0], 0.0f), dy = std::max(hi[1] - lo[1], 0.0f),
                dz = std::max(hi[2] - lo[2], 0.0f);
    return dx * dy + dx * dz + dy * dz;
  }
};

// Floats ordered totally (as IEEE totalOrder): NaNs sort past infinities.
std::int32_t total_key(float f) {
  const auto bits = std::bit_cast<std::int32_t>(f);
  // For a negative float the shift gives 0x7FFFFFFF, flipping all bits but the sign so that larger
  // magnitudes sort lower; -0 becomes -1, just below +0 at 0. Positive floats pass unchanged.
  return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
}
bool total_less(float a, float b) { return total_key(a) < total_key(b); }

std::array<std::uint32_t, 8> node_of(const Box& box, std::uint32_t first, std::uint32_t count) {
  return {std::bit_cast<std::uint32_t>(box.lo[0]), std::bit_cast<std::uint32_t>(box.lo[1]),
          std::bit_cast<std::uint32_t>(box.lo[2]), first,
          std::bit_cast<std::uint32_t>(box.hi[0]), std::bit_cast<std::uint32_t>(box.hi[1]),
          std::bit_cast<std::uint32_t>(box.hi[2]), count};
}

constexpr std::uint32_t BINS = 12;

}  // namespace

Tree Tree::of_sided(const std::vector<Triangle>& triangles, const std::vector<float>& sides) {
  Tree tree;
  const std::size_t n = triangles.size();
  if (n == 0) {
    // No triangles still give one node, its box inverted (least 0, greatest -1) so that it
    // encloses no point.
    tree.nodes.push_back(node_of(Box{{0, 0, 0}, {-1, -1, -1}}, 0, 0));
    return tree;
  }
  std::vector<Box> boxes(n);
  std::vector<Point> centres(n);
  for (std::size_t t = 0; t < n; ++t) {
    for (const Point& p : triangles[t]) boxes[t].grow(p);
    for (int k = 0; k < 3; ++k) centres[t][k] = (boxes[t].lo[k] + boxes[t].hi[k]) * 0.5f;
  }
  std::vector<std::uint32_t> order(n);
  for (std::size_t t = 0; t < n; ++t) order[t] = static_cast<std::uint32_t>(t);
  tree.nodes.reserve(2 * n / 4 + 2);
  tree.nodes.emplace_back();
  struct Work {
    std::uint32_t node, start, end;
  };
  std::vector<Work> stack{{0, 0, static_cast<std::uint32_t>(n)}};
  while (!stack.empty()) {
    const Work w = stack.back();
    stack.pop_back();
    const std::uint32_t count = w.end - w.start;
    Box box, cbox;
    for (std::uint32_t i = w.start; i < w.end; ++i) box.grow(boxes[order[i]]), cbox.grow(centres[order[i]]);
    if (count <= 4) {
      tree.nodes[w.node] = node_of(box, w.start, count);
      continue;
    }
    const Point ext{cbox.hi[0] - cbox.lo[0], cbox.hi[1] - cbox.lo[1], cbox.hi[2] - cbox.lo[2]};
    // The widest spread of centres wins, ties going to the later axis: extents (2, 2, 1) choose y
    // and (2, 2, 2) choose z.
    int axis = total_less(ext[1], ext[0]) ? 0 : 1;
    if (!total_less(ext[2], ext[axis])) axis = 2;
    const std::uint32_t middle = w.start + count / 2;
    auto sorted_middle = [&] {
      // A plain < on NaN centres would break the strict ordering the sort requires; total_less
      // keeps it.
      std::stable_sort(order.begin() + w.start, order.begin() + w.end, [&](std::uint32_t a, std::uint32_t b) {
        return total_less(centres[a][axis], centres[b][axis]);
      });
      return middle;
    };
    std::uint32_t split = 0;
    const float extent = ext[axis];
    if (extent > 1e-6f) {
      Box bin_box[BINS];
      std::uint32_t bin_count[BINS] = {};
      auto bin_of = [&](std::uint32_t t) {
        const float f = (centres[t][axis] - cbox.lo[axis]) / extent * static_cast<float>(BINS);
        // The range test comes before the cast because converting a NaN or an out-of-range float
        // is undefined. The largest centre lands on 12 and is held to bin 11.
        const auto b = f >= 0 && f < 4294967296.0f ? static_cast<std::uint32_t>(f) : 0u;
        return std::min(b, BINS - 1);
      };
      for (std::uint32_t i = w.start; i < w.end; ++i) {
        const std::uint32_t b = bin_of(order[i]);
        bin_box[b].grow(boxes[order[i]]);
        ++bin_count[b];
      }
      std::uint32_t best = 0;
      float best_cost = BIG;
      for (std::uint32_t s = 1; s < BINS; ++s) {
        Box left, right;
        std::uint32_t lc = 0, rc = 0;
        for (std::uint32_t b = 0; b < s; ++b)
          if (bin_count[b]) left.grow(bin_box[b]), lc += bin_count[b];
        for (std::uint32_t b = s; b < BINS; ++b)
          if (bin_count[b]) right.grow(bin_box[b]), rc += bin_count[b];
        if (lc == 0 || rc == 0) continue;
        const float cost = left.area() * static_cast<float>(lc) + right.area() * static_cast<float>(rc);
        // The first usable cut is taken whatever its cost, so an infinite or NaN cost still leaves
        // a choice.
        if (best == 0 || cost < best_cost) best = s, best_cost = cost;
      }
      if (best == 0) {
        split = sorted_middle();
      } else {
        std::uint32_t k = 0;
        for (std::uint32_t i = w.start; i < w.end; ++i)
          if (bin_of(order[i]) < best) std::swap(order[i], order[w.start + k]), ++k;
        split = (k == 0 || k >= count || k == count / 2) ? sorted_middle() : w.start + k;
      }
    } else if (count > 16) {
      // When the centres coincide no plane separates them; halving the range as it stands keeps
      // such leaves to 16 at most: 40 triangles go to 20 and 20, then to four leaves of 10.
      split = middle;
    } else {
      tree.nodes[w.node] = node_of(box, w.start, count);
      continue;
    }
    // Children are added as a pair, since the parent stores only the left index. Nodes are
    // addressed by index because growing the vector may move them.
    const auto left = static_cast<std::uint32_t>(tree.nodes.size());
    tree.nodes.emplace_back();
    tree.nodes.emplace_back();
    tree.nodes[w.node] = node_of(box, left, 0);
    stack.push_back({left, w.start, split});
    stack.push_back({left + 1, split, w.end});
  }
  tree.triangles.reserve(n);
  for (const std::uint32_t t : order) {
    const Triangle& c = triangles[t];
    // sides follows the caller's numbering, so it is read with t and not with the position in the
    // new order.
    const float side = t < sides.size() ? sides[t] : 0.0f;
    tree.triangles.push_back({c[0][0], c[0][1], c[0][2], side, c[1][0] - c[0][0], c[1][1] - c[0][1],
                              c[1][2] - c[0][2], 0, c[2][0] - c[0][0], c[2][1] - c[0][1], c[2][2] - c[0][2], 0});
  }
  return tree;
}

Tree::Bytes Tree::bytes() const {
  Bytes out;
  out.nodes.resize(nodes.size() * 32);
  if (!nodes.empty()) std::memcpy(out.nodes.data(), nodes.data(), out.nodes.size());
  if (triangles.empty()) {
    out.triangles.assign(48, 0);
  } else {
    out.triangles.resize(triangles.size() * 48);
    std::memcpy(out.triangles.data(), triangles.data(), out.triangles.size());
  }
  return out;
}

}  // namespace gpu::ground
