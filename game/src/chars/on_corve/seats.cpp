/*
 * Makes copies of body parts whose surface swells over the portion of a worn item below its pocket
 * line. seat poses the body's triangles by their bones' rest transforms, keeps those on the item's
 * side, and maps them into the design's frame, where Bulge describes the swelling as a height over
 * x and y. Triangles near the item are split finely, cut at the pocket line, raised, and added on
 * top of the unchanged part, with walls closing the step along the pocket. Positions therefore
 * pass between three frames: the owning bone's, the placement bone's and the design's.
 */
#include "game/src/chars/on_corve/seats.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/src/loads.hpp"
#include "game/src/chars/on_corve/kit.hpp"

namespace game::chars::on_corve {

namespace {

using V3 = std::array<float, 3>;
using M3 = std::array<std::array<float, 3>, 3>;

V3 add(V3 a, V3 b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
V3 sub(V3 a, V3 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V3 scale(V3 a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
V3 times(const M3& m, V3 v) {
  return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
          m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}
// A vector of zero length comes back unchanged instead of being divided by zero.
V3 unit(V3 v) {
  const float l2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  if (!(l2 > 0)) return v;
  return scale(v, 1 / std::sqrt(l2));
}

constexpr M3 IDENTITY{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

M3 inverse(const M3& m) {
  const float det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                    m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                    m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  // A matrix that is nearly singular gives the identity, so callers always get usable numbers.
  if (!(std::fabs(det) > 1e-12f)) return IDENTITY;
  const float i = 1 / det;
  return {{{(m[1][1] * m[2][2] - m[1][2] * m[2][1]) * i, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * i,
            (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * i},
           {(m[1][2] * m[2][0] - m[1][0] * m[2][2]) * i, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * i,
            (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * i},
           {(m[1][0] * m[2][1] - m[1][1] * m[2][0]) * i, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * i,
            (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * i}}};
}

// A bone's rest transform and its inverse.
struct Frame {
  // inv must be the inverse of r for in() to undo out(); frame_of sets the two together.
  M3 r = IDENTITY, inv = IDENTITY;
  V3 t{0, 0, 0};
  V3 out(V3 p) const { return add(times(r, p), t); }   // bone frame to model
  V3 in(V3 p) const { return times(inv, sub(p, t)); }  // model to bone frame
};

Frame frame_of(const std::vector<Rest>& rest, std::size_t bone) {
  Frame f;
  // A bone outside the list gets the identity frame, so its positions count as model positions.
  if (bone >= rest.size()) return f;
  const Rest& m = rest[bone];
  // A rest transform holds nine matrix values row by row, then the translation at 9 to 11.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) f.r[r][c] = m[static_cast<std::size_t>(r * 3 + c)];
  f.t = {m[9], m[10], m[11]};
  f.inv = inverse(f.r);
  return f;
}

// A body triangle that the item may cover.
struct Candidate {
  std::size_t first = 0;  // its first index in the part's index list
  std::array<std::uint32_t, 3> vertex{};
  std::array<V3, 3> design{};  // corners in the design frame
  std::array<V3, 3> local{};   // positions in the placement bone's frame
  std::array<V3, 3> normal{};  // normals turned into that frame
};

// A piece's corner: design-frame position, weights on its candidate, raise and tilt.
struct Pc {
  V3 p{};
  // The weights add up to 1 and refer to the candidate's three corners, so position, normal and
  // place can all be blended from them.
  V3 w{};
  float h = 0, gx = 0, gy = 0;
};

// Height and tilt start at zero because Bulge::raise works them out afresh for the new point.
Pc lerp(const Pc& a, const Pc& b, float f) {
  return {add(a.p, scale(sub(b.p, a.p), f)), add(a.w, scale(sub(b.w, a.w), f)), 0, 0, 0};
}

struct Bulge {
  float cx, hx, cy, hy, depth, k, pocket;

  // Signed distance to a rectangle with corners rounded by 0.25, negative inside. On the middle of
  // a side q is 0.25, and taking off the radius gives 0.
  float distance(float x, float y) const {
    const float qx = std::fabs(x - cx) - hx + 0.25f, qy = std::fabs(y - cy) - hy + 0.25f;
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::min(std::max(qx, qy), 0.0f) + std::sqrt(ox * ox + oy * oy) - 0.25f;
  }
  // Flat inside, then a square, then a straight line. At 0.5 both forms give 0.25 with slope 1, so
  // the surface has no crease there.
  static float fall(float d) {
    if (d <= 0) return 0;
    if (d < 0.5f) return d * d;
    return d - 0.25f;
  }
  void raise(Pc& c) const {
    // Heights above the pocket are read at the pocket line.
    const float y = std::min(c.p[1], pocket);
    // The height is what is still missing between the body's own surface and the bulge, so a body
    // already further out is not raised.
    c.h = std::max(depth - k * fall(distance(c.p[0], y)) - c.p[2], 0.0f);
    if (c.h > 0) {
      // Central differences over 0.1 units. The sign is that of the fall, so adding these along
      // the axes tilts the normal away from the bulge's middle; unraised corners keep the body's
      // normal.
      c.gx = k * (fall(distance(c.p[0] + 0.05f, y)) - fall(distance(c.p[0] - 0.05f, y))) / 0.1f;
      c.gy = k * (fall(distance(c.p[0], y + 0.05f)) - fall(distance(c.p[0], y - 0.05f))) / 0.1f;
    } else {
      c.gx = c.gy = 0;
    }
  }
};

// Cuts a piece along y = pocket into three when it lies on both sides.
void cut(const std::array<Pc, 3>& t, float pocket, std::vector<std::array<Pc, 3>>& out) {
  int below = 0;
  // A corner exactly on the line counts as above it.
  for (const Pc& c : t) below += c.p[1] < pocket ? 1 : 0;
  if (below == 0 || below == 3) {
    out.push_back(t);
    return;
  }
  // The corner alone on its side goes first, the winding kept.
  const bool lone_below = below == 1;
  int lone = 0;
  for (int i = 0; i < 3; ++i) {
    if ((t[static_cast<std::size_t>(i)].p[1] < pocket) == lone_below) lone = i;
  }
  const Pc& a = t[static_cast<std::size_t>(lone)];
  const Pc& b = t[static_cast<std::size_t>((lone + 1) % 3)];
  const Pc& c = t[static_cast<std::size_t>((lone + 2) % 3)];
  const auto at = [&](const Pc& u, const Pc& v) {
    // The two ends lie on different sides, so the divisor is never zero. From y -3 to y 1 with the
    // pocket at 0 the fraction is 0.75.
    Pc m = lerp(u, v, (pocket - u.p[1]) / (v.p[1] - u.p[1]));
    // Set exactly, since rounding in the blend could move the point off the line that the wall
    // test in seat looks for.
    m.p[1] = pocket;
    return m;
  };
  const Pc ab = at(a, b), ac = at(a, c);
  // The lone corner's tip is one piece, and the four-sided remainder is split into two.
  out.push_back({a, ab, ac});
  out.push_back({ab, b, c});
  out.push_back({ab, c, ac});
}

}  // namespace

std::vector<std::pair<std::size_t, engine::scene::MeshName>> seat(engine::loads::Loads& loads, const Worn& worn,
                                                                   const Fit& fit, const std::vector<BodyPart>& parts,
                                                                   const std::vector<Rest>& rest,
                                                                   const std::string& tag, float pocket) {
  const design::Placement& placement = worn.design.placements[worn.placement];
  const std::uint16_t bone = placement.bone;
  std::vector<kit::Pt> points;
  for (const auto& v : worn.design.vertices) points.push_back({v.x, v.y, v.z});
  const auto b = kit::body_bounds(points, pocket);
  // Nothing below the pocket: nothing to bulge over.
  if (!b) return {};
  const float x0 = b->min.x, x1 = b->max.x, y0 = b->min.y;
  // The thickness counted is capped at 2.1, so an item reaching 3 gives a depth of 2.25, and one
  // reaching 1.5 gives 1.65.
  const float depth = std::min(b->max.z, 2.1f) + 0.15f;
  // The outline is 0.2 wider than the item and runs 10 past the pocket, which keeps its rounded
  // upper end away from the pocket line. With y0 at -12 and the pocket at 0 it spans -12.2 to 10.
  // The steepness k brings the surface down to -1 at 1.85 units outside the outline, where fall
  // gives 1.6.
  const Bulge bulge{(x0 + x1) / 2,
                    (x1 - x0) / 2 + 0.2f,
                    (y0 - 0.2f + pocket + 10) / 2,
                    (pocket + 10 - (y0 - 0.2f)) / 2,
                    depth,
                    (depth + 1) / 1.6f,
                    pocket};

  const Frame home = frame_of(rest, bone);
  const V3 origin = home.t;
  // The fit's offset, turned into model axes, tells which side of the body the item is on; exactly
  // 0 counts as positive.
  const float side_x = times(home.r, fit.t)[0];
  const float side = side_x < 0 ? -1.0f : 1.0f;
  M3 l_inv{};
  {
    // The transpose divided by the squared length of one column is the inverse only while fit.l is
    // a rotation with one scale for all axes.
    const float sq = std::max(fit.l[0][0] * fit.l[0][0] + fit.l[1][0] * fit.l[1][0] + fit.l[2][0] * fit.l[2][0],
                              0.000000000001f);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) l_inv[r][c] = fit.l[c][r] / sq;
  }
  // Design x and y point against the fitted axes, and design units are a hundredth of the bone
  // frame's. The axes and the lift below use the same signs, and the two must change together.
  const auto to_design = [&](V3 local) {
    const V3 d = times(l_inv, sub(local, fit.t));
    return V3{d[0] * -100, d[1] * -100, d[2] * 100};
  };
  const V3 axis_x = unit(times(fit.l, {-1, 0, 0}));
  const V3 axis_y = unit(times(fit.l, {0, -1, 0}));
  // Not made unit length, so the raise in corner() carries the fit's scale.
  const V3 lift = times(fit.l, {0, 0, 1});

  struct PartCandidates {
    const BodyPart* part;
    std::vector<Candidate> list;
  };
  std::vector<PartCandidates> all;
  bool any = false;
  for (const BodyPart& part : parts) {
    const engine::assets::Mesh& m = *part.mesh;
    const std::size_t corners = m.corner_count();
    // A vertex without a bone entry is taken to follow the placement bone.
    const auto bone_of = [&](std::uint32_t v) -> std::size_t { return v < m.bones.size() ? m.bones[v] : bone; };
    const auto position = [&](std::uint32_t v) -> V3 {
      return v < corners ? V3{m.positions[v * 3], m.positions[v * 3 + 1], m.positions[v * 3 + 2]} : V3{0, 0, 0};
    };
    const auto normal = [&](std::uint32_t v) -> V3 {
      return v * 3 + 2 < m.normals.size() ? V3{m.normals[v * 3], m.normals[v * 3 + 1], m.normals[v * 3 + 2]}
                                          : V3{0, 0, 0};
    };
    PartCandidates pc{&part, {}};
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
      Candidate c;
      c.first = i;
      V3 centroid{0, 0, 0};
      std::array<V3, 3> posed{};
      for (std::size_t k = 0; k < 3; ++k) {
        const std::uint32_t v = m.indices[i + k];
        c.vertex[k] = v;
        const Frame own = frame_of(rest, bone_of(v));
        posed[k] = own.out(position(v));
        centroid = add(centroid, scale(posed[k], 1.0f / 3));
        // Normals take only the rotation parts, through the model and into the placement bone's
        // frame.
        c.normal[k] = times(home.inv, times(own.r, normal(v)));
      }
      // The triangle's centre decides: it must have a smaller z than the placement bone and lie
      // more than 0.002 to the item's side, which leaves out the other half of the body.
      if (!(centroid[2] < origin[2]) || !(side * (centroid[0] - origin[0]) > 0.002f)) continue;
      for (std::size_t k = 0; k < 3; ++k) {
        c.local[k] = home.in(posed[k]);
        c.design[k] = to_design(c.local[k]);
      }
      pc.list.push_back(c);
    }
    any = any || !pc.list.empty();
    all.push_back(std::move(pc));
  }
  if (!any) return {};

  // Compares bounding boxes with a margin, so a triangle let through here may still end up
  // unraised.
  const auto in_region = [&](const Candidate& c) {
    float lx = c.design[0][0], hx = lx, ly = c.design[0][1], hy = ly;
    for (const V3& p : c.design) {
      lx = std::min(lx, p[0]), hx = std::max(hx, p[0]), ly = std::min(ly, p[1]), hy = std::max(hy, p[1]);
    }
    return hx > x0 - 3.4f && lx < x1 + 3.4f && ly < pocket + 0.5f && hy > y0 - 3.4f;
  };
  float longest = 0;
  for (const auto& pc : all) {
    for (const Candidate& c : pc.list) {
      if (!in_region(c)) continue;
      for (std::size_t k = 0; k < 3; ++k) {
        const V3 e = sub(c.design[(k + 1) % 3], c.design[k]);
        longest = std::max(longest, std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]));
      }
    }
  }
  // One count serves all triangles, so neighbours split a shared edge at the same points and leave
  // no gaps. A longest edge of 7.3 gives 14 steps of about half a unit; the limit of 48 bounds the
  // work, as the pieces grow with the square.
  const int n = static_cast<int>(std::clamp(std::trunc(longest * 2), 1.0f, 48.0f));

  std::vector<std::pair<std::size_t, engine::scene::MeshName>> out;
  for (const auto& pc : all) {
    // A part without candidates gets no entry in the result. One whose candidates all lie outside
    // the region still gets a plain copy.
    if (pc.list.empty()) continue;
    const engine::assets::Mesh& m = *pc.part->mesh;
    const std::size_t corners = m.corner_count();
    const auto material_of = [&](std::size_t first) -> std::int32_t {
      for (const auto& part : m.parts) {
        // The sum is made in 64 bits so that it cannot wrap. A triangle in no range falls back to
        // material 0.
        if (first >= part.first && first < std::uint64_t{part.first} + part.count) return static_cast<std::int32_t>(part.material);
      }
      return 0;
    };
    const auto colour_of = [&](std::uint32_t v) -> std::array<std::uint8_t, 4> {
      if (std::uint64_t{v} * 4 + 3 < m.colours.size())
        return {m.colours[v * 4], m.colours[v * 4 + 1], m.colours[v * 4 + 2], m.colours[v * 4 + 3]};
      return {128, 128, 128, 128};
    };
    const auto bone_of = [&](std::uint32_t v) -> std::uint16_t { return v < m.bones.size() ? m.bones[v] : bone; };
    const auto place_of = [&](std::uint32_t v) -> std::array<float, 2> {
      if (std::uint64_t{v} * 2 + 1 < m.places.size()) return {m.places[v * 2], m.places[v * 2 + 1]};
      return {0, 0};
    };

    Making making;
    making.mesh.materials = m.materials;
    // The part is rebuilt whole before anything is added, because the bulge lies over the original
    // surface and does not replace it.
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
      std::array<Making::Corner, 3> k{};
      for (std::size_t j = 0; j < 3; ++j) {
        const std::uint32_t v = m.indices[i + j];
        if (v < corners) k[j].position = {m.positions[v * 3], m.positions[v * 3 + 1], m.positions[v * 3 + 2]};
        if (std::uint64_t{v} * 3 + 2 < m.normals.size())
          k[j].normal = {m.normals[v * 3], m.normals[v * 3 + 1], m.normals[v * 3 + 2]};
        const auto place = place_of(v);
        k[j].u = place[0];
        k[j].v = place[1];
        k[j].colour = colour_of(v);
        k[j].bone = bone_of(v);
      }
      making.triangle(material_of(i), k[0], k[1], k[2]);
    }

    // A corner over the candidate, worked in the placement bone's frame.
    const auto corner = [&](const Candidate& c, const Pc& p, bool wall) {
      V3 position = add(add(scale(c.local[0], p.w[0]), scale(c.local[1], p.w[1])), scale(c.local[2], p.w[2]));
      const V3 across = unit(add(add(scale(c.normal[0], p.w[0]), scale(c.normal[1], p.w[1])), scale(c.normal[2], p.w[2])));
      // The lift follows the item's outward axis, with h turned back from design units. The small
      // step along the body's normal keeps the new layer from coinciding with the old one where h
      // is 0.
      position = add(add(position, scale(lift, p.h / 100)), scale(across, 0.0015f));
      V3 normal = wall ? axis_y : unit(add(add(across, scale(axis_x, p.gx)), scale(axis_y, p.gy)));
      std::size_t heaviest = 0;
      for (std::size_t j = 1; j < 3; ++j) {
        // With equal weights the later corner wins. A corner has a single bone, so the heaviest
        // vertex supplies both bone and colour, while places are blended.
        if (p.w[j] >= p.w[heaviest]) heaviest = j;
      }
      const std::uint32_t v = c.vertex[heaviest];
      Making::Corner out;
      out.bone = bone_of(v);
      if (out.bone != bone) {
        const Frame other = frame_of(rest, out.bone);
        // Positions are stored in the frame of the corner's own bone, so the point goes out to the
        // model and into that bone's frame.
        position = other.in(home.out(position));
        normal = times(other.inv, times(home.r, normal));
      }
      out.position = position;
      out.normal = normal;
      float u = 0, vv = 0;
      for (std::size_t j = 0; j < 3; ++j) {
        const auto place = place_of(c.vertex[j]);
        u += place[0] * p.w[j];
        vv += place[1] * p.w[j];
      }
      out.u = u;
      out.v = vv;
      out.colour = colour_of(v);
      return out;
    };

    for (const Candidate& c : pc.list) {
      if (!in_region(c)) continue;
      const std::int32_t material = material_of(c.first);
      const auto grid = [&](int i, int j) {
        const float a = static_cast<float>(i) / static_cast<float>(n), bb = static_cast<float>(j) / static_cast<float>(n);
        // Steps i and j become the weights of the first two corners: with n at 4, point (1, 2) has
        // weights 0.25, 0.5 and 0.25.
        const V3 w{a, bb, 1 - a - bb};
        Pc p;
        p.w = w;
        p.p = add(add(scale(c.design[0], w[0]), scale(c.design[1], w[1])), scale(c.design[2], w[2]));
        return p;
      };
      std::vector<std::array<Pc, 3>> pieces;
      for (int i = 0; i < n; ++i) {
        for (int j = 0; j + i < n; ++j) {
          cut({grid(i, j), grid(i + 1, j), grid(i, j + 1)}, pocket, pieces);
          // Fills the gap between upright pieces with one turned over, in the same winding. With n
          // at 4 there are 10 upright and 6 turned, 16 in all before cutting.
          if (i + j < n - 1) cut({grid(i + 1, j), grid(i + 1, j + 1), grid(i, j + 1)}, pocket, pieces);
        }
      }
      for (auto& piece : pieces) {
        // After the cut no piece crosses the line, so its centre tells the side for the whole
        // piece.
        const float cy = (piece[0].p[1] + piece[1].p[1] + piece[2].p[1]) / 3;
        if (!(cy < pocket)) continue;  // at or above the pocket: not raised
        bool shows = false;
        for (Pc& k : piece) {
          bulge.raise(k);
          shows = shows || k.h > 0 || k.gx != 0 || k.gy != 0;
        }
        // A piece with no height and no tilt would only double the skin, so it is left out.
        if (shows) making.triangle(material, corner(c, piece[0], false), corner(c, piece[1], false), corner(c, piece[2], false));
        for (std::size_t e = 0; e < 3; ++e) {
          const Pc& a = piece[e];
          const Pc& bb = piece[(e + 1) % 3];
          // Only an edge with both ends on the pocket line can carry a wall.
          if (std::fabs(a.p[1] - pocket) > 0.0001f || std::fabs(bb.p[1] - pocket) > 0.0001f) continue;
          if (!(std::max(a.h, bb.h) > 0.01f)) continue;
          // Copies without height are the foot of the wall on the skin, below the raised edge.
          Pc a0 = a, b0 = bb;
          a0.h = b0.h = 0;
          const auto ka = corner(c, a, true), kb = corner(c, bb, true), kb0 = corner(c, b0, true),
                     ka0 = corner(c, a0, true);
          // The wall's two triangles are each added in both windings, so the step is closed from
          // above and from inside.
          making.triangle(material, ka, kb, kb0);
          making.triangle(material, ka, kb0, kb);
          making.triangle(material, ka, kb0, ka0);
          making.triangle(material, ka, ka0, kb0);
        }
      }
    }
    engine::assets::Mesh mesh = std::move(making).finish();
    // The part number keeps the names of parts seated under one tag apart.
    const std::string name = fmt::format("meshes/made-on-corve-seat-{}.{}", tag, pc.part->number);
    loads.hand_made(name, mesh);
    out.emplace_back(pc.part->number, engine::scene::MeshName(name));
  }
  return out;
}

}  // namespace game::chars::on_corve
