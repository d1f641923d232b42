/*
 * Computes a torn back from plain records: it brings the back mesh into the chest bone's space,
 * gives each back triangle its own patch in a new picture, finds the outline where the parasite
 * passes through the skin, paints the wound and writes a mesh that uses the picture. A Back
 * carries the results from stage to stage, so the order is fixed: lay_out fills positions, faces
 * and picture size, hole measures against those faces, and the colours and zone sizes need the
 * hole. After that each look gets its picture and then its mesh. Making does this in shares over
 * many calls, while build runs the shared stages at once.
 */
#include "game/src/chars/on_back/torn.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "game/src/anim/playback.hpp"
#include "game/src/frame/units.hpp"

namespace game::chars::on_back::torn {

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float TWO_PI = 2 * PI;
constexpr float DEGREES = 0.017453292f;
// The skin's depth when a back has no faces at all.
constexpr float NO_SKIN = -0.075f;
// Sectors of 15 degrees each; the angle step written out at the end of hole must change with this.
constexpr int SECTORS = 24;

// Twice the signed area of the triangle a, b, c: (0,0), (1,0), (0,1) gives 1, and swapping two
// corners gives −1.
float cross(const Vec2& a, const Vec2& b, const Vec2& c) {
  return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

// Barycentric weights of p in triangle t, and the triangle's determinant.
std::pair<Vec3, float> weights(const std::array<Vec2, 3>& t, const Vec2& p) {
  const float det = cross(t[0], t[1], t[2]);
  // A flat triangle puts all weight on its first corner; callers tell it by the zero determinant.
  if (det == 0) return {{1, 0, 0}, 0};
  // For the triangle (0,0), (1,0), (0,1) and p = (0.25, 0.5) the weights are 0.25, 0.25, 0.5. They
  // add up to 1, and one below zero means p lies outside.
  const float w1 = cross(t[0], p, t[2]) / det, w2 = cross(t[0], t[1], p) / det;
  return {{1 - w1 - w2, w1, w2}, det};
}

Vec3 vertex(const std::vector<float>& list, std::uint32_t v) {
  const std::size_t i = 3 * std::size_t{v};
  // A vertex past the list reads as the origin, so a short list cannot be overrun.
  if (i + 2 >= list.size()) return {0, 0, 0};
  return {list[i], list[i + 1], list[i + 2]};
}
Vec2 place_of(const engine::assets::Mesh& m, std::uint32_t v) {
  const std::size_t i = 2 * std::size_t{v};
  if (i + 1 >= m.places.size()) return {0, 0};
  return {m.places[i], m.places[i + 1]};
}
std::optional<std::uint16_t> bone_of(const engine::assets::Mesh& m, std::uint32_t v) {
  if (v >= m.bones.size()) return std::nullopt;
  return m.bones[v];
}
// Bound to the chest bone, a vertex without a bone entry counting as bound.
bool on_chest(const engine::assets::Mesh& m, std::uint32_t v) {
  const auto b = bone_of(m, v);
  return !b || *b == 1;
}
std::uint32_t corner(const engine::assets::Mesh& m, std::size_t triangle, int k) {
  const std::size_t i = 3 * triangle + static_cast<std::size_t>(k);
  // A missing index reads as vertex 0.
  return i < m.indices.size() ? m.indices[i] : 0;
}

// Takes the floor and not the truncated value, so −0.25 gives 0.75 and negative angles wrap round.
float fraction(float v) { return v - std::floor(v); }

// A float's whole part as a 32-bit number; 0 for one that is not finite or
// lies outside the range (converted meshes are outside input).
std::int32_t whole(float v) {
  const float f = std::floor(v);
  return f >= -2147483648.0f && f < 2147483648.0f ? static_cast<std::int32_t>(f) : 0;
}

// The rim's wobble round the hole.
float wobble(float t) {
  // Stays between 0.89 and 1.11. Whole multiples of t make the curve close after a full turn. The
  // phases must equal those of rim_phases, or the painted hole and the modelled rim drift apart.
  return 1 + 0.5f * (0.08f * std::sin(3 * t + 4.2f) + 0.06f * std::sin(7 * t + 8.819999f) +
                     0.05f * std::sin(13 * t + 2.9399998f) + 0.03f * std::sin(23 * t + 13.859999f));
}
// The hole's radius at angle t, between its two sectors.
float radius_at(const TornShape& s, float t) {
  // At 37.5 degrees f is 2.5, so the radius is the mean of sectors 2 and 3.
  const float f = fraction(t / TWO_PI) * SECTORS;
  if (!std::isfinite(f)) return 0;
  // Rounding can bring f to 24 itself, which the remainder takes back to sector 0.
  const int k = ((whole(f) % SECTORS) + SECTORS) % SECTORS, k2 = (k + 1) % SECTORS;
  const float r = f - std::floor(f);
  return (1 - r) * s.radii[static_cast<std::size_t>(k)] + r * s.radii[static_cast<std::size_t>(k2)];
}

// sin(kθ) and cos(kθ) for the wobbles' multiples 3, 7, 13 and 23 of the
// angle of (a, b), by powers of its unit complex number: the painting asks
// them for every texel of the torn zone, where four sines each would cost
// more than the rest of the colour rule.
struct Multiples {
  std::array<float, 4> c{}, s{};  // k = 3, 7, 13, 23

  Multiples(float a, float b) {
    const float r = std::sqrt(a * a + b * b);
    using Z = std::pair<float, float>;
    const auto mul = [](Z p, Z q) { return Z{p.first * q.first - p.second * q.second, p.first * q.second + p.second * q.first}; };
    // At the centre there is no direction; angle 0 is used instead of dividing by zero.
    const Z z = r > 0 ? Z{a / r, b / r} : Z{1, 0};
    // Multiplying unit complex numbers adds their angles, so 7 is made as 4 + 3, 13 as 8 + 4 + 1
    // and 23 as 16 + 4 + 3.
    const Z z2 = mul(z, z), z3 = mul(z2, z), z4 = mul(z2, z2), z7 = mul(z4, z3), z8 = mul(z4, z4);
    const Z z13 = mul(mul(z8, z4), z), z16 = mul(z8, z8), z23 = mul(mul(z16, z4), z3);
    const Z all[4] = {z3, z7, z13, z23};
    for (int i = 0; i < 4; ++i) {
      c[static_cast<std::size_t>(i)] = all[i].first;
      s[static_cast<std::size_t>(i)] = all[i].second;
    }
  }
  // Σ weight_i · sin(k_i θ + phase_i).
  float sum(const std::array<float, 4>& weight, const std::array<float, 4>& phase_cos,
            const std::array<float, 4>& phase_sin) const {
    float v = 0;
    // sin(A + B) = sin A cos B + cos A sin B, with the phase's cosine and sine worked out
    // beforehand.
    for (std::size_t i = 0; i < 4; ++i) v += weight[i] * (s[i] * phase_cos[i] + c[i] * phase_sin[i]);
    return v;
  }
};

struct Phases {
  // Cosines and sines of four fixed phases, kept so that no texel has to compute them.
  std::array<float, 4> cos{}, sin{};
  explicit Phases(std::array<float, 4> p) {
    for (std::size_t i = 0; i < 4; ++i) {
      cos[i] = std::cos(p[i]);
      sin[i] = std::sin(p[i]);
    }
  }
};
const Phases& zone_phases() {
  // Other phases than the rim's, so the edge of the torn zone does not run parallel to the hole.
  static const Phases p({1.7f, 3.57f, 1.19f, 5.61f});
  return p;
}
const Phases& rim_phases() {
  // The same four phases as in wobble.
  static const Phases p({4.2f, 8.819999f, 2.9399998f, 13.859999f});
  return p;
}

std::uint8_t channel(float c) {
  // Held to 0..1 and rounded down: 0.5 becomes 127 and 1.0 becomes 255.
  const float v = std::clamp(c, 0.0f, 1.0f) * 255.0f;
  return static_cast<std::uint8_t>(std::min(255.0f, std::floor(v)));
}
// Red sits in the lowest byte and alpha in the highest, the order in which texel_at reads and
// packed writes the bytes.
std::uint32_t pack(const Vec3& c, std::uint8_t alpha = 255) {
  return std::uint32_t{channel(c[0])} | std::uint32_t{channel(c[1])} << 8 | std::uint32_t{channel(c[2])} << 16 |
         std::uint32_t{alpha} << 24;
}
Vec3 unpack(std::uint32_t t) {
  return {static_cast<float>(t & 0xFF) / 255.0f, static_cast<float>((t >> 8) & 0xFF) / 255.0f,
          static_cast<float>((t >> 16) & 0xFF) / 255.0f};
}
Vec3 mix(const Vec3& a, const Vec3& b, float t) {
  return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}
std::uint32_t u32(std::int32_t v) { return static_cast<std::uint32_t>(v); }
// Depends on the texel's coordinates alone, so a repeated making gives the same grain.
float noise(std::int32_t x, std::int32_t y) { return hash(u32(x) * 0x8DA6B343u ^ u32(y) * 0xD8163841u ^ 0x8DBAE5D9u); }

bool red(std::uint32_t t) {
  const std::uint32_t r = t & 0xFF, g = (t >> 8) & 0xFF, b = (t >> 16) & 0xFF;
  // Red must pass one and a half times green and blue, plus 8: with green 60 the bound is 98, so
  // red 100 counts, while with green 62 it is 101 and red 100 does not.
  return r > g + g / 2 + 8 && r > b + b / 2 + 8;
}

std::uint32_t texel_at(const engine::assets::Picture& p, std::uint32_t layer, std::int64_t x, std::int64_t y) {
  // Layers lie one below the other, so a y past the height reaches into the next layer;
  // flesh_colour relies on this. The index may wrap for a negative coordinate, but the test below
  // comes before any read.
  const std::uint64_t i = ((std::uint64_t{layer} * p.height + static_cast<std::uint64_t>(y)) * p.width +
                           static_cast<std::uint64_t>(x)) * 4;
  if (x < 0 || y < 0 || i + 3 >= p.texels.size()) return 0;
  return std::uint32_t{p.texels[i]} | std::uint32_t{p.texels[i + 1]} << 8 | std::uint32_t{p.texels[i + 2]} << 16 |
         std::uint32_t{p.texels[i + 3]} << 24;
}

}  // namespace

// ---- frames ---------------------------------------------------------------------------

Vec3 Frame::place(const Vec3& p) const {
  const Vec3 r = turn(p);
  return {r[0] + m[9], r[1] + m[10], r[2] + m[11]};
}
Vec3 Frame::turn(const Vec3& n) const {
  return {m[0] * n[0] + m[1] * n[1] + m[2] * n[2], m[3] * n[0] + m[4] * n[1] + m[5] * n[2],
          m[6] * n[0] + m[7] * n[1] + m[8] * n[2]};
}
// The result places a point first by `l` and then by this frame, so a child bone's frame is
// parent.then(local).
Frame Frame::then(const Frame& l) const {
  Frame f;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) f.m[3 * r + c] = m[3 * r] * l.m[c] + m[3 * r + 1] * l.m[3 + c] + m[3 * r + 2] * l.m[6 + c];
  }
  const Vec3 t = place({l.m[9], l.m[10], l.m[11]});
  f.m[9] = t[0];
  f.m[10] = t[1];
  f.m[11] = t[2];
  return f;
}
// Reads the bone's world matrix, so the bone has to be refreshed after a pose change first.
Frame Frame::of_world(const anim::bones::Bone& b) {
  Frame f;
  const engine::scene::Transform t = frame::units::placement(b.world_rotation, b.world_translation);
  std::copy(t.turn.begin(), t.turn.end(), f.m.begin());
  std::copy(t.move.begin(), t.move.end(), f.m.begin() + 9);
  return f;
}
Frame Frame::of_local(const anim::bones::Bone& b) {
  Frame f;
  const engine::scene::Transform t = frame::units::placement(b.rotation, b.translation);
  std::copy(t.turn.begin(), t.turn.end(), f.m.begin());
  std::copy(t.move.begin(), t.move.end(), f.m.begin() + 9);
  return f;
}

Frame placement(const Numbers& n) {
  const float s = n.size / 100, t = n.turn * DEGREES, a = n.angle * DEGREES;
  const float ct = std::cos(t), st = std::sin(t), ca = std::cos(a), sa = std::sin(a);
  Frame f;
  // A rotation times size / 100, so normals turned by it shrink too. With turn and angle 0 the
  // local y axis runs along the bone's z and the local z along −y. The default numbers put the
  // origin at about (−0.01, −0.118, −0.053).
  f.m = {s * ct, s * st * sa, s * st * ca, s * st, -s * ct * sa, -s * ct * ca, 0, s * ca, -s * sa,
         -n.across / 100, -n.up / 100 - 0.078125f, s * (n.depth / 100) * 0.2f - 0.0859375f};
  return f;
}

std::vector<Frame> fight_frames(const records::anims::Anim& fight) {
  anim::bones::Bones bones;
  anim::playback::init_bones(fight, bones);
  anim::playback::PoseSource source;
  // Borrowed, with a deleter that does nothing: `fight` belongs to the caller and the source must
  // not outlive it.
  source.anim = std::shared_ptr<const records::anims::Anim>(&fight, [](const records::anims::Anim*) {});
  // Both keyframes are 24, so this is one still pose, the one in which the back is laid out.
  anim::playback::set_pose(source, bones, 24, 24, 0);
  std::vector<Frame> frames;
  for (std::size_t i = 0; i < bones.list.size(); ++i) {
    bones.refresh(i);
    frames.push_back(Frame::of_world(bones.list[i]));
  }
  return frames;
}

// ---- the skin -------------------------------------------------------------------------

void Back::index_faces() {
  // Emptied first: without cells, skin tests every face, which is slower but gives the same
  // answer.
  cells = {};
  if (faces.empty()) return;
  float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const BackFace& f : faces) {
    for (const Vec3& c : f.corners) {
      x0 = std::min(x0, c[0]);
      y0 = std::min(y0, c[1]);
      x1 = std::max(x1, c[0]);
      y1 = std::max(y1, c[1]);
    }
  }
  // About one face a cell, at most 64 cells a side.
  const float span = std::max(x1 - x0, y1 - y0);
  if (!(span > 0) || !std::isfinite(span)) return;  // every face is tested then
  // 50 faces give 7 cells along the longer side, so a span of 0.7 makes cells of 0.1.
  const auto side = static_cast<std::int32_t>(std::clamp(std::sqrt(static_cast<float>(faces.size())), 1.0f, 64.0f));
  cells.size = span / static_cast<float>(side);
  cells.x0 = x0;
  cells.y0 = y0;
  // One more than the division gives, so that the largest coordinate still falls into a cell;
  // hence 65 and not 64.
  cells.columns = std::clamp(static_cast<std::int32_t>((x1 - x0) / cells.size) + 1, 1, 65);
  cells.rows = std::clamp(static_cast<std::int32_t>((y1 - y0) / cells.size) + 1, 1, 65);
  cells.faces.assign(static_cast<std::size_t>(cells.columns * cells.rows), {});
  const auto cell = [this](float v, float origin, std::int32_t count) {
    return std::clamp(static_cast<std::int32_t>(std::floor((v - origin) / cells.size)), 0, count - 1);
  };
  for (std::size_t i = 0; i < faces.size(); ++i) {
    const auto& c = faces[i].corners;
    // A little past the face's bounds: its edge's tolerance reaches out too.
    const float lx = std::min({c[0][0], c[1][0], c[2][0]}), hx = std::max({c[0][0], c[1][0], c[2][0]});
    const float ly = std::min({c[0][1], c[1][1], c[2][1]}), hy = std::max({c[0][1], c[1][1], c[2][1]});
    // A thousandth of the face's larger side, ten times the share by which skin lets a weight go
    // below zero. Without it a point near a cell's border could miss a face that covers it.
    const float m = 0.001f * std::max(hx - lx, hy - ly) + 1e-6f;
    for (std::int32_t r = cell(ly - m, y0, cells.rows); r <= cell(hy + m, y0, cells.rows); ++r) {
      for (std::int32_t k = cell(lx - m, x0, cells.columns); k <= cell(hx + m, x0, cells.columns); ++k) {
        // A face is listed in each cell its bounds touch, so skin has to look into one cell only.
        cells.faces[static_cast<std::size_t>(r * cells.columns + k)].push_back(static_cast<std::uint32_t>(i));
      }
    }
  }
}

std::pair<float, std::size_t> Back::skin(float x, float y) const {
  // Looks straight along z at (x, y) and returns the depth and the face hit.
  if (faces.empty()) return {NO_SKIN, 0};
  std::optional<std::pair<float, std::size_t>> best;
  const auto test = [&](std::size_t f) {
    const auto& c = faces[f].corners;
    const std::array<Vec2, 3> t = {Vec2{c[0][0], c[0][1]}, Vec2{c[1][0], c[1][1]}, Vec2{c[2][0], c[2][1]}};
    const auto [w, det] = weights(t, {x, y});
    // A face seen edge-on has no area here and cannot give a depth.
    if (std::abs(det) < 1e-12f) return;
    if (w[0] < -0.0001f || w[1] < -0.0001f || w[2] < -0.0001f) return;
    const float z = w[0] * c[0][2] + w[1] * c[1][2] + w[2] * c[2][2];
    // Of several faces over one point the one with the least z wins: the back's outside faces −z.
    if (!best || z < best->first) best = {z, f};
  };
  if (cells.faces.empty()) {
    for (std::size_t f = 0; f < faces.size(); ++f) test(f);
  } else {
    const float cx = std::floor((x - cells.x0) / cells.size), cy = std::floor((y - cells.y0) / cells.size);
    // Outside the grid no face can cover the point, so the search goes on with the nearest one.
    if (cx >= 0 && cy >= 0 && cx < static_cast<float>(cells.columns) && cy < static_cast<float>(cells.rows)) {
      const auto i = static_cast<std::size_t>(static_cast<std::int32_t>(cy) * cells.columns + static_cast<std::int32_t>(cx));
      for (const std::uint32_t f : cells.faces[i]) test(f);
    }
  }
  if (best) return *best;
  // Nothing covers the point: the face with the closest centre answers with its mean depth, so
  // callers get a usable depth just beyond the back's edge.
  std::size_t nearest = 0;
  float least = std::numeric_limits<float>::max();
  for (std::size_t f = 0; f < faces.size(); ++f) {
    const auto& c = faces[f].corners;
    const float dx = (c[0][0] + c[1][0] + c[2][0]) / 3 - x, dy = (c[0][1] + c[1][1] + c[2][1]) / 3 - y;
    const float d = dx * dx + dy * dy;
    if (d < least) {
      least = d;
      nearest = f;
    }
  }
  const auto& c = faces[nearest].corners;
  return {(c[0][2] + c[1][2] + c[2][2]) / 3, nearest};
}

RimPoint Back::rim(int i, int r) const {
  // Four rings from inside the hole outwards, each an offset from its edge as a share of m and a
  // lift off the skin as a share of h. The second ring stands highest; the last dips just below
  // the skin, which hides its border.
  static constexpr std::array<std::pair<float, float>, 4> RINGS = {{{-0.45f, 0.45f}, {0.0f, 1.0f}, {0.5f, 0.55f}, {1.0f, -0.3f}}};
  float mean = 0;
  for (float v : shape.radii) mean += v;
  mean /= SECTORS;
  // A mean radius of 0.04 gives m = 0.016 and h = 0.0064.
  const float m = std::clamp(mean * 0.4f, 0.005f, 0.02f), h = std::clamp(mean * 0.16f, 0.002f, 0.007f);
  const auto [scale, lift] = RINGS[static_cast<std::size_t>(std::clamp(r, 0, 3))];
  // i = 32 gives the angle of i = 0 again, which closes the ring.
  const float t = static_cast<float>(i) * TWO_PI / 32;
  const float rho = wobble(t) * radius_at(shape, t) + scale * m;
  const Vec2& u = shape.axis;
  const float ct = std::cos(t), st = std::sin(t);
  RimPoint p;
  // Turns the parts along and across the axis back into x and y, the inverse of the split made in
  // hole and torn_texel.
  p.x = shape.centre[0] + rho * ct * u[0] + rho * st * u[1];
  p.y = shape.centre[1] + rho * ct * u[1] - rho * st * u[0];
  const auto [depth, face] = skin(p.x, p.y);
  p.face = face;
  // Lifted towards −z, away from the body.
  p.z = depth - lift * h;
  // Step 32 lands on column 127 although its angle is that of step 0, so the strip does not run
  // backwards over its whole width in the last quad. The rings fall at rows 0, 3.4, 7.2 and 11,
  // matching the offsets that paint_rim gives its 12 rows.
  p.made = {static_cast<float>(rim_x) + 0.5f + (static_cast<float>(i) / 32) * 127,
            static_cast<float>(rim_y) + 0.5f + ((scale + 0.45f) / 1.45f) * 11};
  return p;
}

// ---- the layout -----------------------------------------------------------------------

std::optional<Unmade> lay_out(Back& back, const engine::assets::Mesh& mesh, std::span<const Frame> frames) {
  // Bone 1 is the chest; without a frame for it the identity is used.
  const Frame chest = frames.size() > 1 ? frames[1] : Frame{};
  // The chest frame's inverse turn: its matrix transposed.
  const auto unturn = [&chest](const Vec3& v) {
    const auto& m = chest.m;
    return Vec3{m[0] * v[0] + m[3] * v[1] + m[6] * v[2], m[1] * v[0] + m[4] * v[1] + m[7] * v[2],
                m[2] * v[0] + m[5] * v[1] + m[8] * v[2]};
  };
  const std::size_t n = mesh.corner_count();
  back.positions.assign(n, {0, 0, 0});
  back.normals.assign(n, {0, 0, 0});
  for (std::uint32_t v = 0; v < n; ++v) {
    const Vec3 p = vertex(mesh.positions, v), nn = vertex(mesh.normals, v);
    const auto b = bone_of(mesh, v);
    // Corners on the chest, or without a bone, are in its space already.
    if (!b || *b == 1) {
      back.positions[v] = p;
      back.normals[v] = nn;
      continue;
    }
    // Other corners go through their own bone to the world and from there into the chest's space,
    // so that the whole back can be measured in one space in the fight's pose.
    const Frame f = *b < frames.size() ? frames[*b] : Frame{};
    const Vec3 q = f.place(p);
    back.positions[v] = unturn({q[0] - chest.m[9], q[1] - chest.m[10], q[2] - chest.m[11]});
    back.normals[v] = unturn(f.turn(nn));
  }
  // Patches are set in rows from left to right: cursor is the next free column, row_top the row's
  // upper edge, tallest its height so far.
  std::uint32_t cursor = 0, row_top = 0, tallest = 0;
  bool any = false;
  for (const auto& part : mesh.parts) {
    if (part.material >= mesh.materials.size()) continue;
    const std::uint32_t layer = mesh.materials[part.material].layer;
    // The same two picture layers that convert reads; other parts of the mesh are left as they
    // are.
    if (layer != 2 && layer != 10) continue;
    for (std::size_t t = part.first / 3; t < (std::size_t{part.first} + part.count) / 3; ++t) {
      if (3 * t + 2 >= mesh.indices.size()) break;
      BackFace face;
      face.triangle = t;
      float z = 0;
      for (int k = 0; k < 3; ++k) {
        const std::uint32_t v = corner(mesh, t, k);
        face.corners[static_cast<std::size_t>(k)] = v < n ? back.positions[v] : Vec3{0, 0, 0};
        face.picture_corners[static_cast<std::size_t>(k)] = place_of(mesh, v);
        z += face.corners[static_cast<std::size_t>(k)][2];
      }
      // A corner that is not a finite number keeps the face off the back.
      const bool finite = std::all_of(face.corners.begin(), face.corners.end(), [](const Vec3& c) {
        return std::isfinite(c[0]) && std::isfinite(c[1]) && std::isfinite(c[2]);
      }) && std::all_of(face.picture_corners.begin(), face.picture_corners.end(), [](const Vec2& q) {
        return std::isfinite(q[0]) && std::isfinite(q[1]);
      });
      // Only faces lying at least 0.02 behind the bone on average belong to the back; the rest
      // stay with the source picture.
      if (!finite || !(z / 3 <= -0.02f)) continue;
      Vec2 lo = face.picture_corners[0], hi = lo;
      for (const Vec2& q : face.picture_corners) {
        lo = {std::min(lo[0], q[0]), std::min(lo[1], q[1])};
        hi = {std::max(hi[0], q[0]), std::max(hi[1], q[1])};
      }
      // Two made texels for each source texel plus a border of 3: a face 10.5 texels wide takes
      // 24. Worked out in double and tested before the cast, as a huge value would not fit an
      // unsigned number.
      const double w = std::ceil(2.0 * (double{hi[0]} - lo[0])) + 3, h = std::ceil(2.0 * (double{hi[1]} - lo[1])) + 3;
      if (!(w <= MADE_WIDTH) || !(h <= MOST_HEIGHT)) {
        return Unmade{fmt::format("back face {} is {} texels wide, more than a row of {}", t, w, MADE_WIDTH)};
      }
      face.width = static_cast<std::uint32_t>(w);
      face.height = static_cast<std::uint32_t>(h);
      // The face does not fit into what is left of the row, so the next row begins below the
      // tallest patch.
      if (any && cursor + face.width > MADE_WIDTH) {
        row_top += tallest;
        cursor = 0;
        tallest = face.height;
      } else {
        tallest = cursor == 0 ? face.height : std::max(tallest, face.height);
      }
      any = true;
      face.x = cursor;
      face.y = row_top;
      cursor += face.width;
      for (int k = 0; k < 3; ++k) {
        const Vec2& q = face.picture_corners[static_cast<std::size_t>(k)];
        // The offset of 1.5 keeps the triangle off the patch's edges: over those 10.5 texels the
        // corners run from 1.5 to 22.5 in a patch of 24.
        face.made_corners[static_cast<std::size_t>(k)] = {2 * (q[0] - lo[0]) + static_cast<float>(face.x) + 1.5f,
                                                          2 * (q[1] - lo[1]) + static_cast<float>(face.y) + 1.5f};
      }
      back.faces.push_back(face);
      // The 14 rows are one free row, the rim's 12 and one more below. Tested at each face, so
      // that an oversized back stops early.
      if (std::uint64_t{row_top} + tallest + 14 > MOST_HEIGHT) {
        return Unmade{fmt::format("the back's picture would be more than {} texels tall", MOST_HEIGHT)};
      }
    }
  }
  const std::uint32_t rows = any ? row_top + tallest : 0;
  back.rim_x = 0;
  back.rim_y = rows + 1;
  back.width = MADE_WIDTH;
  // The next power of two, at least 16: 100 rows of patches need 114 and get 128.
  back.height = std::max<std::uint32_t>(16, std::bit_ceil(rows + 14));
  // Must follow the last push to faces, as the cells hold face numbers; hole and rim both search
  // through them.
  back.index_faces();
  if (back.height > MOST_HEIGHT) return Unmade{fmt::format("the back's picture would be more than {} texels tall", MOST_HEIGHT)};
  return std::nullopt;
}

// ---- the hole -------------------------------------------------------------------------

TornShape hole(const Back& back, const Parasite& parasite, const Numbers& numbers) {
  // The same placement that the drawn parasite is posed with, so the hole lies where the creature
  // passes through.
  const Frame place = placement(numbers);
  std::vector<std::vector<Vec2>> outlines;
  if (parasite.anim != nullptr) {
    anim::bones::Bones bones;
    anim::playback::init_bones(*parasite.anim, bones);
    anim::playback::PoseSource source;
    source.anim = std::shared_ptr<const records::anims::Anim>(parasite.anim, [](const records::anims::Anim*) {});
    // The creature moves, so its outline is taken at each of the keyframes 0 to 19 and the hole is
    // made from their mean.
    for (std::int32_t k = 0; k < 20; ++k) {
      anim::playback::set_pose(source, bones, k, k, 0);
      std::vector<Frame> frames;
      std::vector<bool> made;
      for (std::size_t i = 0; i < bones.list.size(); ++i) {
        const auto& b = bones.list[i];
        // A bone without a parent takes the placement instead of its own pose: the creature stays
        // anchored while the bones below it move.
        if (!b.parent) {
          frames.push_back(place);
        } else {
          const std::size_t p = *b.parent;
          // Parents are expected before their children; one that comes later is not known yet and
          // counts as the identity.
          const Frame parent = p < frames.size() && made[p] ? frames[p] : Frame{};
          frames.push_back(parent.then(Frame::of_local(b)));
        }
        made.push_back(true);
      }
      std::vector<Vec3> corners;
      for (const auto& part : parasite.parts) {
        for (std::size_t i = 0; i + 2 < part.indices.size(); i += 3) {
          for (std::size_t c = 0; c < 3; ++c) {
            const std::uint32_t v = part.indices[i + c];
            const auto b = bone_of(part, v);
            const Frame f = b && *b < frames.size() ? frames[*b] : Frame{};
            corners.push_back(f.place(vertex(part.positions, v)));
          }
        }
      }
      std::vector<float> depth(corners.size());
      // Positive for a corner outside the skin, negative for one inside the body.
      for (std::size_t i = 0; i < corners.size(); ++i) depth[i] = back.skin(corners[i][0], corners[i][1]).first - corners[i][2];
      std::vector<Vec2> points;
      for (std::size_t i = 0; i + 2 < corners.size(); i += 3) {
        for (std::size_t e = 0; e < 3; ++e) {
          const Vec3& a = corners[i + e];
          const Vec3& b = corners[i + (e + 1) % 3];
          const float da = depth[i + e], db = depth[i + (e + 1) % 3];
          // An edge with one end on each side passes through the skin. Depths 0.03 and −0.01 give
          // t = 0.75, the point three quarters of the way from a to b. Two triangles sharing an
          // edge give the point twice.
          if ((da > 0) != (db > 0)) {
            const float t = da / (da - db);
            const Vec2 p{a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])};
            if (std::isfinite(p[0]) && std::isfinite(p[1])) points.push_back(p);
          }
        }
      }
      // Where nothing crosses, corners within 0.015 of the skin stand in, so a creature that
      // merely touches it still leaves an outline.
      if (points.empty()) {
        for (const Vec3& c : corners) {
          if (std::abs(depth[static_cast<std::size_t>(&c - corners.data())]) < 0.015f && std::isfinite(c[0]) &&
              std::isfinite(c[1])) {
            points.push_back({c[0], c[1]});
          }
        }
      }
      outlines.push_back(std::move(points));
    }
  }
  TornShape s;
  std::size_t count = 0;
  Vec2 sum{0, 0};
  for (const auto& o : outlines) {
    for (const Vec2& p : o) {
      sum[0] += p[0];
      sum[1] += p[1];
      ++count;
    }
  }
  // No contact at any keyframe: a round hole of radius 0.015 at the placement's origin, with the
  // axis along −y.
  if (count == 0) {
    s.radii.fill(0.015f);
    s.centre = {-numbers.across / 100, -numbers.up / 100 - 0.078125f};
    s.axis = {0, -1};
    s.ex = 0.02f;
    s.ey = 0.015f;
    return s;
  }
  // The mean over the points of all keyframes, so a keyframe with more crossings pulls harder.
  s.centre = {sum[0] / static_cast<float>(count), sum[1] / static_cast<float>(count)};
  const float sz = numbers.size / 100, t = numbers.turn * DEGREES, a = numbers.angle * DEGREES;
  // The third column of the placement's matrix in x and y, which is the creature's local z axis
  // laid flat on the back. Sector 0 lies in its direction.
  Vec2 u = {sz * std::cos(a) * std::sin(t), -sz * std::cos(a) * std::cos(t)};
  const float len = std::max(std::hypot(u[0], u[1]), 0.0001f);
  s.axis = u = {u[0] / len, u[1] / len};
  std::array<float, SECTORS> mean{};
  int profiles = 0;
  for (const auto& o : outlines) {
    if (o.empty()) continue;
    std::array<std::optional<float>, SECTORS> sector{};
    for (const Vec2& p : o) {
      const float dx = p[0] - s.centre[0], dy = p[1] - s.centre[1];
      const float along = u[0] * dx + u[1] * dy, across = u[1] * dx - u[0] * dy;
      float f = std::atan2(across, along) / TWO_PI;
      if (f < 0) f += 1;
      // Rounds to the nearest sector: 0.98 of a turn gives 24, which wraps to 0.
      const int k = ((whole(SECTORS * f + 0.5f) % SECTORS) + SECTORS) % SECTORS;
      const float r = std::sqrt(along * along + across * across);
      auto& kept = sector[static_cast<std::size_t>(k)];
      // The farthest point of a sector counts, so the hole encloses the outline.
      if (!kept || r > *kept) kept = r;
    }
    for (int k = 0; k < SECTORS; ++k) {
      if (sector[static_cast<std::size_t>(k)]) {
        mean[static_cast<std::size_t>(k)] += *sector[static_cast<std::size_t>(k)];
        continue;
      }
      // An empty sector is filled from the nearest filled one on each side, the closer weighing
      // more: 0.04 one sector away and 0.02 three away give 0.035.
      std::optional<std::pair<float, int>> up, down;
      for (int g = 1; g < SECTORS && !up; ++g) {
        if (const auto& v = sector[static_cast<std::size_t>((k + g) % SECTORS)]) up = {{*v, g}};
      }
      for (int g = 1; g < SECTORS && !down; ++g) {
        if (const auto& v = sector[static_cast<std::size_t>((k - g + SECTORS) % SECTORS)]) down = {{*v, g}};
      }
      float r = 0.015f;
      if (up && down) {
        r = (up->first * static_cast<float>(down->second) + down->first * static_cast<float>(up->second)) /
            static_cast<float>(down->second + up->second);
      }
      mean[static_cast<std::size_t>(k)] += r;
    }
    ++profiles;
  }
  // profiles is at least 1 here, as some outline held a point.
  for (float& r : mean) r /= static_cast<float>(profiles);
  // Two rounds of smoothing round the circle; a lone peak of 1 ends as 0.0625, 0.25, 0.375, 0.25,
  // 0.0625. Reads from a copy, so that a sector does not see its neighbour's new value.
  for (int pass = 0; pass < 2; ++pass) {
    const auto before = mean;
    for (int k = 0; k < SECTORS; ++k) {
      mean[static_cast<std::size_t>(k)] = 0.25f * before[static_cast<std::size_t>((k + SECTORS - 1) % SECTORS)] +
                                          0.5f * before[static_cast<std::size_t>(k)] +
                                          0.25f * before[static_cast<std::size_t>((k + 1) % SECTORS)];
    }
  }
  for (int k = 0; k < SECTORS; ++k) {
    // A margin of 0.002 keeps the hole a little wider than the creature.
    const float r = mean[static_cast<std::size_t>(k)] + 0.002f;
    s.radii[static_cast<std::size_t>(k)] = r;
    const float angle = 15.0f * DEGREES * static_cast<float>(k);
    // ex and ey are the hole's reach along and across its axis; the torn zone is sized from them.
    s.ex = std::max(s.ex, std::abs(r * std::cos(angle)));
    s.ey = std::max(s.ey, std::abs(r * std::sin(angle)));
  }
  s.ex += 0.006f;
  s.ey += 0.006f;
  return s;
}

// ---- the picture -----------------------------------------------------------------------

std::vector<std::uint32_t> convert(const engine::assets::Picture& p) {
  // Gives layer 2 as a single layer in which each texel that is red in layer 10 takes the layer 2
  // colour of the nearest one that is not. Both layers are read from the source, so replaced
  // colours do not spread further.
  const std::int64_t w = p.width, h = p.height;
  std::vector<std::uint32_t> out(static_cast<std::size_t>(w * h));
  for (std::int64_t y = 0; y < h; ++y) {
    for (std::int64_t x = 0; x < w; ++x) out[static_cast<std::size_t>(y * w + x)] = texel_at(p, 2, x, y);
  }
  // Without a layer 10 nothing can be marked, and layer 2 is taken as it stands.
  if (p.layers <= 10 || w == 0 || h == 0) return out;
  // The chessboard distance of every texel to the nearest that is not red
  // in layer 10 (two passes), so that only the ring at that distance is
  // searched, in the ring search's own order.
  const auto at = [w](std::int64_t x, std::int64_t y) { return static_cast<std::size_t>(y * w + x); };
  std::vector<std::uint8_t> is_red(static_cast<std::size_t>(w * h));
  for (std::int64_t y = 0; y < h; ++y) {
    for (std::int64_t x = 0; x < w; ++x) is_red[at(x, y)] = red(texel_at(p, 10, x, y)) ? 1 : 0;
  }
  // More than the distances this search can use, yet small enough that adding 1 does not overflow.
  constexpr std::int32_t FAR = 1 << 20;
  std::vector<std::int32_t> d(static_cast<std::size_t>(w * h));
  // The first pass carries distances from the left and from above, the second from the right and
  // from below; together they give the exact chessboard distance.
  for (std::int64_t y = 0; y < h; ++y) {
    for (std::int64_t x = 0; x < w; ++x) {
      std::int32_t v = is_red[at(x, y)] ? FAR : 0;
      if (v != 0) {
        for (const auto& [dx, dy] : {std::pair{-1, 0}, std::pair{-1, -1}, std::pair{0, -1}, std::pair{1, -1}}) {
          const std::int64_t nx = x + dx, ny = y + dy;
          if (nx >= 0 && nx < w && ny >= 0) v = std::min(v, d[at(nx, ny)] + 1);
        }
      }
      d[at(x, y)] = v;
    }
  }
  for (std::int64_t y = h - 1; y >= 0; --y) {
    for (std::int64_t x = w - 1; x >= 0; --x) {
      std::int32_t v = d[at(x, y)];
      if (v == 0) continue;
      for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{1, 1}, std::pair{0, 1}, std::pair{-1, 1}}) {
        const std::int64_t nx = x + dx, ny = y + dy;
        if (nx >= 0 && nx < w && ny < h) v = std::min(v, d[at(nx, ny)] + 1);
      }
      d[at(x, y)] = v;
    }
  }
  for (std::int64_t y = 0; y < h; ++y) {
    for (std::int64_t x = 0; x < w; ++x) {
      const std::int32_t k = d[at(x, y)];
      // Distance 0 keeps its own colour; a texel more than 63 away from any unmarked one does too,
      // as does a layer that is red all over.
      if (k == 0 || k > 63) continue;
      bool found = false;
      for (std::int64_t ry = y - k; ry <= y + k && !found; ++ry) {
        if (ry < 0 || ry >= h) continue;
        const bool edge_row = ry == y - k || ry == y + k;
        // Top and bottom rows are walked texel by texel, the rows between only at their two ends:
        // for k = 3 the step is 6. k is at least 1 here, so the step is not zero.
        for (std::int64_t rx = x - k; rx <= x + k; rx += edge_row ? 1 : 2 * k) {
          if (rx < 0 || rx >= w || is_red[at(rx, ry)]) continue;
          // The first hit from the top row down and from left to right wins, which settles ties
          // the same way each time.
          out[at(x, y)] = texel_at(p, 2, rx, ry);
          found = true;
          break;
        }
      }
    }
  }
  return out;
}

std::array<float, 3> flesh_colour(const engine::assets::Picture& p, const engine::assets::Mesh* second) {
  const std::array<float, 3> fallback{0.85f, 0.66f, 0.55f};
  // With no second part, or no usable texel in it, this fixed colour stands in.
  if (second == nullptr) return fallback;
  double r = 0, g = 0, b = 0;
  std::size_t n = 0;
  for (const auto& part : second->parts) {
    const std::uint32_t layer = part.material < second->materials.size() ? second->materials[part.material].layer : 0;
    for (std::size_t t = part.first / 3; t < (std::size_t{part.first} + part.count) / 3; ++t) {
      if (3 * t + 2 >= second->indices.size()) break;
      // One sample at the middle of each triangle, so triangles weigh the same whatever their
      // size.
      Vec2 mean{0, 0};
      for (int k = 0; k < 3; ++k) {
        const Vec2 q = place_of(*second, corner(*second, t, k));
        mean[0] += q[0] / 3;
        mean[1] += q[1] / 3;
      }
      const double x = std::floor(mean[0]), y = std::floor(mean[1]);
      // Written as a negation so that a place which is not a number is dropped too.
      if (!(x >= 0 && x < p.width && y >= 0 && y < p.height)) continue;
      const std::uint32_t texel = texel_at(p, 0, static_cast<std::int64_t>(x),
                                           static_cast<std::int64_t>(y) + std::int64_t{p.height} * layer);
      // Fully transparent texels carry no skin colour and are left out of the mean.
      if ((texel >> 24) == 0) continue;
      const Vec3 c = unpack(texel);
      r += c[0];
      g += c[1];
      b += c[2];
      ++n;
    }
  }
  if (n == 0) return fallback;
  return {static_cast<float>(r / static_cast<double>(n)), static_cast<float>(g / static_cast<double>(n)),
          static_cast<float>(b / static_cast<double>(n))};
}

float hash(std::uint32_t v) {
  // Each step wraps in 32 bits. The low 16 bits give a value from 0 to 1, both ends included; 0
  // gives 0.
  v ^= v >> 13;
  v *= 0x5BD1E995u;
  v ^= v >> 15;
  return static_cast<float>(v & 0xFFFF) / 65535.0f;
}

std::uint32_t torn_texel(std::uint32_t texel, const std::array<float, 3>& flesh, const TornShape& s, bool saved,
                         std::int32_t x, std::int32_t y, float px, float py, float zx, float zy) {
  // x and y are the texel in the made picture and serve only the grain; px and py are the point on
  // the back in the chest's space, which decides the colour. So neighbouring patches agree along a
  // shared edge.
  const float dx = px - s.centre[0], dy = py - s.centre[1];
  const float a = s.axis[0] * dx + s.axis[1] * dy, b = s.axis[1] * dx - s.axis[0] * dy;
  // 1 on an ellipse with the half axes zx and zy.
  const float raw = std::sqrt((a / zx) * (a / zx) + (b / zy) * (b / zy));
  // The wobble's divisor is at most 1.22: past 1.62 the zone's edge (1.325)
  // is behind, whatever the angle, and the texel stays as it is.
  if (raw > 1.62f) return texel;
  const Multiples turns(a, b);
  // e is the distance with the ragged edge at 1. Going outwards come the bare flesh, a frayed band
  // up to 1.13, a shaded band up to 1.325 and then the untouched picture.
  const float e = raw / (1 + turns.sum({0.08f, 0.06f, 0.05f, 0.03f}, zone_phases().cos, zone_phases().sin));
  if (e >= 1.325f) return texel;
  const float n = noise(x, y);
  const Vec3 own = unpack(texel);
  const Vec3 fl{flesh[0], flesh[1], flesh[2]};
  const auto scaled = [](const Vec3& c, float f) { return Vec3{c[0] * f, c[1] * f, c[2] * f}; };
  // Brightness climbs from 0.82 at 1.13 to 1 at 1.325, so the shading meets the untouched picture
  // without a step.
  if (e > 1.13f) return pack(scaled(own, ((e - 1 - 0.13f) / 0.195f) * 0.18f + 0.82f));
  if (e > 1) {
    // Hashed by pairs of columns, so the fray is made of pieces two texels wide: a bit more than
    // half keep their own colour, darkened, and the others show flesh.
    const float h = hash(u32(x / 2) * 0x8DA6B343u ^ u32(y) * 0xD8163841u ^ 0xBA25B255u);
    return pack(h > 0.45f ? scaled(own, 0.55f + 0.25f * n) : scaled(fl, 0.7f));
  }
  const float t = std::atan2(b, a);
  const float rim_wobble = 1 + 0.5f * turns.sum({0.08f, 0.06f, 0.05f, 0.03f}, rim_phases().cos, rim_phases().sin);
  // 1 on the hole's edge. The same wobble and radii shape the rim's mesh, so the paint and the
  // mesh line up.
  const float rho = std::sqrt(a * a + b * b) / (rim_wobble * radius_at(s, t));
  const Vec3 base = scaled(fl, 0.94f + 0.08f * n);
  // Full brightness from 0.88 inwards, falling to 0.78 at the edge of the flesh.
  const float shade = 0.78f + 0.22f * std::clamp((1 - e) / 0.12f, 0.0f, 1.0f);
  Vec3 colour{};
  if (!saved) {
    if (rho <= 1) {
      // Inside the hole the red darkens towards the centre, to 0.7 of its value at the edge.
      const float k = 0.7f + 0.3f * rho;
      colour = {(0.24f + 0.06f * n) * k, 0.045f * k, 0.045f * k};
    } else {
      // The sore tint is strongest at the hole's edge and gone at rho 1.9.
      const float q = std::clamp(1 - (rho - 1) / 0.9f, 0.0f, 1.0f);
      colour = mix(base, {0.7f, 0.34f, 0.32f}, 0.6f * q * q);
      // Thin dark lines where the bent sine crosses zero; they fade out towards rho 2.3.
      if (rho < 2.3f && std::abs(std::sin(6 * t + 1.6f * std::sin(2 * t + 3 * rho))) < 0.05f) {
        colour = mix(colour, {0.36f, 0.14f, 0.2f}, 0.5f * std::min((2.3f - rho) / 1.3f, 1.0f));
      }
    }
  } else if (rho <= 0.5f) {
    colour = {0.22f + 0.08f * n, 0.03f, 0.03f};
  } else {
    const float q3 = hash(u32(x / 3) * 0x8DA6B343u ^ u32(y / 3) * 0xD8163841u ^ 0x23F04C17u);
    // The red fades from rho 0.5 to 0.95. Its strength varies by blocks of 3 by 3 texels, which
    // roughens the border.
    const float tt = std::clamp(1 - (rho - 0.5f) / 0.45f, 0.0f, 1.0f) * (0.7f + 0.3f * q3);
    // Strips 1/330 of a unit wide, taken from the place on the back and not from the texel, so a
    // run carries on across patches.
    const std::uint32_t q = u32(whole(px * 330)) * 0x8DA6B343u;
    float g = 0;
    // About four strips in ten get a run. It starts below the centre, is between 0.02 and 0.11
    // long, and thins from 0.85 to 0.34 at its end.
    if (hash(q ^ 0xF7857F9Bu) > 0.6f) {
      const float down = py - (s.centre[1] + 0.3f * s.ex);
      const float l = 0.09f * hash(q ^ 0x2F9347DAu) * std::sqrt(hash(q ^ 0x47A90F19u)) + 0.02f;
      if (std::abs(px - s.centre[0]) < s.ey && down > 0 && down < l) g = 0.85f * (1 - 0.6f * down / l);
    }
    // The stronger of the two is used, so a run over the red border does not darken it twice.
    colour = mix(base, {0.46f + 0.08f * n, 0.04f, 0.04f}, std::max(tt, g));
  }
  // Painted texels come out opaque, whatever alpha the source had; only the untouched ones keep
  // theirs.
  return pack(scaled(colour, shade));
}

void paint(const Back& back, std::uint8_t key, std::vector<std::uint32_t>& made, std::uint32_t from_row,
           std::uint32_t to_row) {
  // The first band sizes and clears the buffer; later bands find it at full size and keep what is
  // there. A band writes only its own rows.
  made.resize(std::size_t{back.width} * back.height, 0);
  const bool saved = key == 1;
  const std::int64_t w = back.picture_width, h = back.picture_height;
  to_row = std::min(to_row, back.height);
  for (const BackFace& f : back.faces) {
    for (std::uint32_t y = std::max(f.y, from_row); y < f.y + f.height && y < to_row; ++y) {
      for (std::uint32_t x = f.x; x < f.x + f.width && x < back.width; ++x) {
        const Vec2 centre{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
        auto [wt, det] = weights(f.made_corners, centre);
        if (std::abs(det) < 1e-9f) {
          wt = {1, 0, 0};
        } else {
          // Border texels lie outside the triangle: weights −0.2, 0.6, 0.6 become 0, 0.5, 0.5, a
          // point on its edge. This fills the border with edge colours, so that smoothed drawing
          // does not pull in blank texels.
          for (float& v : wt) v = std::max(v, 0.0f);
          const float sum = std::max(wt[0] + wt[1] + wt[2], 1e-6f);
          for (float& v : wt) v /= sum;
        }
        Vec2 src{0, 0}, pt{0, 0};
        for (std::size_t k = 0; k < 3; ++k) {
          src[0] += wt[k] * f.picture_corners[k][0];
          src[1] += wt[k] * f.picture_corners[k][1];
          pt[0] += wt[k] * f.corners[k][0];
          pt[1] += wt[k] * f.corners[k][1];
        }
        std::uint32_t source = 0;
        if (w > 0 && h > 0) {
          // Held inside the source picture; a value that is not a number goes to 0, and the cast
          // comes only after the bounds are tested.
          const auto held = [](float v, std::int64_t most) {
            const float f = std::floor(v);
            return !(f >= 0) ? std::int64_t{0} : f >= static_cast<float>(most) ? most : static_cast<std::int64_t>(f);
          };
          const std::int64_t sx = held(src[0], w - 1), sy = held(src[1], h - 1);
          const std::size_t i = static_cast<std::size_t>(sy * w + sx);
          if (i < back.converted.size()) source = back.converted[i];
        }
        made[std::size_t{y} * back.width + x] = torn_texel(source, back.flesh, back.shape, saved, static_cast<std::int32_t>(x),
                                                           static_cast<std::int32_t>(y), pt[0], pt[1], back.zx, back.zy);
      }
    }
  }
}

void paint_rim(const Back& back, std::vector<std::uint32_t>& made) {
  // Paints the strip that Back::rim points into: columns run round the hole, rows from its inside
  // outwards. Runs after the patches, in rows of its own.
  made.resize(std::size_t{back.width} * back.height, 0);
  float mean = 0;
  for (float v : back.shape.radii) mean += v;
  // Must match m in Back::rim, or the strip's colours slide against the mesh.
  const float m = std::clamp(mean / SECTORS * 0.4f, 0.005f, 0.02f);
  const Vec3 fl{back.flesh[0], back.flesh[1], back.flesh[2]};
  const std::uint32_t flesh_texel = pack(fl);
  const Vec2& u = back.shape.axis;
  for (int j = 0; j < 12; ++j) {
    // Row 0 is −0.45 and row 11 is 1, the offsets of the first and last ring.
    const float s = (static_cast<float>(j) / 11) * 1.45f - 0.45f;
    for (int i = 0; i < 128; ++i) {
      const std::uint32_t x = back.rim_x + static_cast<std::uint32_t>(i), y = back.rim_y + static_cast<std::uint32_t>(j);
      if (x >= back.width || y >= back.height) continue;
      // Divided by 127, so the last column has the first one's angle and the strip closes.
      const float t = static_cast<float>(i) * TWO_PI / 127;
      const float rho = wobble(t) * radius_at(back.shape, t) + s * m;
      const float px = back.shape.centre[0] + rho * std::cos(t) * u[0] + rho * std::sin(t) * u[1];
      const float py = back.shape.centre[1] + rho * std::cos(t) * u[1] - rho * std::sin(t) * u[0];
      const auto xi = static_cast<std::int32_t>(x), yi = static_cast<std::int32_t>(y);
      const float n = noise(xi, yi);
      const float q = hash(u32(xi / 2) * 0x8DA6B343u ^ 0x505B1893u);
      // Shifts the colour bands by up to 0.125 for each pair of columns, so that they do not run
      // as clean circles.
      const float v = s + 0.25f * (q - 0.5f);
      const float dark = 0.24f + 0.06f * n, redness = 0.55f + 0.06f * n;
      Vec3 c{};
      // Four bands outwards: the dark of the hole, a climb to raw red at 0.3, a blend to reddened
      // skin at 0.55, then a fade into the torn zone. Neighbouring bands meet at the same colour,
      // so their ends must be changed together.
      if (v < 0) {
        c = {dark, 0.045f, 0.045f};
      } else if (v < 0.3f) {
        const float k = v / 0.3f;
        c = {dark + (redness - dark) * k, 0.045f + 0.155f * k, 0.045f + 0.145f * k};
      } else {
        const float k = 0.92f + 0.08f * n;
        const Vec3 skin{fl[0] * k + (0.7f - fl[0] * k) * 0.4f, fl[1] * k + (0.36f - fl[1] * k) * 0.4f,
                        fl[2] * k + (0.33f - fl[2] * k) * 0.4f};
        if (v < 0.55f) {
          const float k2 = 4 * (v - 0.3f);
          c = {redness + (skin[0] - redness) * k2, 0.2f + (skin[1] - 0.2f) * k2, 0.19f + (skin[2] - 0.19f) * k2};
        } else {
          // The colour the patches have at this point, laid over plain flesh, so the rim's outer
          // edge blends into them. Always the possessed look, as the saved one has no rim.
          const Vec3 torn_colour =
              unpack(torn_texel(flesh_texel, back.flesh, back.shape, false, xi, yi, px, py, back.zx, back.zy));
          c = mix(skin, torn_colour, std::min((v - 0.55f) / 0.45f, 1.0f));
        }
      }
      made[std::size_t{y} * back.width + x] = pack(c);
    }
  }
}

engine::assets::Picture packed(const Back& back, const std::vector<std::uint32_t>& made) {
  engine::assets::Picture out;
  out.width = back.width;
  out.height = back.height;
  out.layers = 1;
  out.texels.resize(made.size() * 4);
  for (std::size_t i = 0; i < made.size(); ++i) {
    // Shifts byte by byte, so the order is red, green, blue, alpha on any machine.
    for (int k = 0; k < 4; ++k) out.texels[4 * i + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(made[i] >> (8 * k));
  }
  return out;
}

engine::assets::Picture picture(const Back& back, std::uint8_t key) {
  std::vector<std::uint32_t> made;
  // The whole picture in one go, with the same steps that Making spreads over its shares.
  paint(back, key, made, 0, back.height);
  if (key != 1) paint_rim(back, made);
  return packed(back, made);
}

// ---- the mesh -------------------------------------------------------------------------------

namespace {

// Compares exact bits and not values, which gives a strict order for the set; 0 and −0 count as
// different.
Position bits(const Vec3& p) { return {std::bit_cast<std::uint32_t>(p[0]), std::bit_cast<std::uint32_t>(p[1]), std::bit_cast<std::uint32_t>(p[2])}; }

std::pair<Position, Position> edge(const engine::assets::Mesh& m, std::uint32_t a, std::uint32_t b) {
  const Position pa = bits(vertex(m.positions, a)), pb = bits(vertex(m.positions, b));
  // The smaller end goes first, so the same edge walked either way gives one key.
  return pa < pb ? std::pair{pa, pb} : std::pair{pb, pa};
}

}  // namespace

// Collects the edges of the back that run from a corner on the chest to one on another bone. They
// are kept by position, so triangles beyond the back that share such an edge are split at the same
// point and no gap opens.
SeamSet seams(const Back& back, const engine::assets::Mesh& mesh) {
  SeamSet set;
  for (const BackFace& f : back.faces) {
    for (int e = 0; e < 3; ++e) {
      const std::uint32_t a = corner(mesh, f.triangle, e), b = corner(mesh, f.triangle, (e + 1) % 3);
      if (!bone_of(mesh, a) && !bone_of(mesh, b)) continue;
      if (on_chest(mesh, a) != on_chest(mesh, b)) set.insert(edge(mesh, a, b));
    }
  }
  return set;
}

// Splits a triangle at its marked edges. A pair (k, k) is the corner itself and (k, l) the new
// point on the edge between the two; the pieces keep the triangle's winding.
std::vector<Triangle> pieces(const std::array<std::uint32_t, 3>& v, const SeamSet& seam, const engine::assets::Mesh& mesh) {
  std::array<bool, 3> marked{};
  int count = 0;
  for (int e = 0; e < 3; ++e) {
    marked[static_cast<std::size_t>(e)] = seam.contains(edge(mesh, v[static_cast<std::size_t>(e)], v[static_cast<std::size_t>((e + 1) % 3)]));
    count += marked[static_cast<std::size_t>(e)] ? 1 : 0;
  }
  const auto c8 = [](int k) { return static_cast<std::uint8_t>(((k % 3) + 3) % 3); };
  const auto pair = [&](int k, int l) { return CornerPair{c8(k), c8(l)}; };
  // With no edge marked, or all three, the triangle stays whole.
  if (count == 0 || count == 3) return {Triangle{pair(0, 0), pair(1, 1), pair(2, 2)}};
  if (count == 1) {
    // Edge i runs from corner i to j. With edge 0 marked the pieces are 0, 01, 2 and 01, 1, 2. j
    // and p may pass 2; c8 wraps them.
    const int i = marked[0] ? 0 : marked[1] ? 1 : 2, j = i + 1, p = i + 2;
    return {Triangle{pair(i, i), pair(i, j), pair(p, p)}, Triangle{pair(i, j), pair(j, j), pair(p, p)}};
  }
  // c and d bound the one unmarked edge. With edge 0 unmarked the pieces are 0, 1, 12, then 0, 12,
  // 20, then 20, 12, 2.
  const int c = !marked[0] ? 0 : !marked[1] ? 1 : 2, d = c + 1, p = c + 2;
  return {Triangle{pair(c, c), pair(d, d), pair(d, p)}, Triangle{pair(c, c), pair(d, p), pair(p, c)},
          Triangle{pair(p, c), pair(d, p), pair(p, p)}};
}

// Appends to each list the source has and leaves absent lists absent. New corners line up only if
// the lists were brought to full length first, as mesh does.
void copy_corner(engine::assets::Mesh& made, const engine::assets::Mesh& mesh, std::uint32_t v, const Vec2& q) {
  const Vec3 p = vertex(mesh.positions, v);
  made.positions.insert(made.positions.end(), p.begin(), p.end());
  if (!mesh.normals.empty()) {
    const Vec3 n = vertex(mesh.normals, v);
    made.normals.insert(made.normals.end(), n.begin(), n.end());
  }
  made.places.insert(made.places.end(), q.begin(), q.end());
  if (!mesh.colours.empty()) {
    for (std::size_t k = 0; k < 4; ++k) {
      const std::size_t i = 4 * std::size_t{v} + k;
      made.colours.push_back(i < mesh.colours.size() ? mesh.colours[i] : 0);
    }
  }
  if (!mesh.bones.empty()) made.bones.push_back(v < mesh.bones.size() ? mesh.bones[v] : 0);
  if (!mesh.stacks.empty()) made.stacks.push_back(v < mesh.stacks.size() ? mesh.stacks[v] : 0);
}

std::uint32_t Back::joint_corner(engine::assets::Mesh& made, const engine::assets::Mesh& mesh, std::uint32_t a,
                                 std::uint32_t b, const Vec2& qa, const Vec2& qb) const {
  // Starts from the end on the chest, so the new corner is bound there and comes out the same
  // whichever way the edge is walked.
  const bool a_first = on_chest(mesh, a);
  const std::uint32_t x = a_first ? a : b, y = a_first ? b : a;
  const Vec2 qx = a_first ? qa : qb, qy = a_first ? qb : qa;
  const auto index = static_cast<std::uint32_t>(made.corner_count());
  copy_corner(made, mesh, x, {qx[0] + 0.75f * (qy[0] - qx[0]), qx[1] + 0.75f * (qy[1] - qx[1])});
  const auto at = [](const std::vector<Vec3>& list, std::uint32_t v) { return v < list.size() ? list[v] : Vec3{0, 0, 0}; };
  const Vec3 px = at(positions, x), py = at(positions, y);
  // Three quarters of the way towards the other bone's corner, measured in the chest's space. The
  // source's own positions cannot be mixed, as the two ends belong to different bones.
  for (std::size_t k = 0; k < 3; ++k) made.positions[3 * std::size_t{index} + k] = px[k] + 0.75f * (py[k] - px[k]);
  if (!mesh.normals.empty()) {
    const Vec3 nx = at(normals, x), ny = at(normals, y);
    const Vec3 n = mix(nx, ny, 0.75f);
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const float lx = std::sqrt(nx[0] * nx[0] + nx[1] * nx[1] + nx[2] * nx[2]);
    const float ly = std::sqrt(ny[0] * ny[0] + ny[1] * ny[1] + ny[2] * ny[2]);
    // Mixing two directions shortens them: unit normals at right angles give 0.79. The length is
    // therefore mixed on its own and put back.
    const float want = lx + 0.75f * (ly - lx);
    for (std::size_t k = 0; k < 3; ++k) made.normals[3 * std::size_t{index} + k] = len > 1e-6f ? n[k] / len * want : 0;
  }
  if (!mesh.colours.empty()) {
    for (std::size_t k = 0; k < 4; ++k) {
      const auto byte = [&](std::uint32_t v) {
        const std::size_t i = 4 * std::size_t{v} + k;
        return i < mesh.colours.size() ? static_cast<float>(mesh.colours[i]) : 0.0f;
      };
      const float c = byte(x) + 0.75f * (byte(y) - byte(x));
      made.colours[4 * std::size_t{index} + k] = static_cast<std::uint8_t>(std::min(255.0f, std::floor(c)));
    }
  }
  return index;
}

engine::assets::Mesh mesh(const Back& back, const engine::assets::Mesh& source, std::uint8_t key, const std::string& picture_name) {
  // Starts as a copy with all source corners, so triangles outside the back keep their indices;
  // only new corners are appended.
  engine::assets::Mesh made = source;
  made.indices.clear();
  made.parts.clear();
  // Every per-corner list as long as the corners, so that appended corners line up.
  const std::size_t n = made.corner_count();
  made.positions.resize(3 * n);
  made.places.resize(2 * n);
  if (!made.normals.empty()) made.normals.resize(3 * n);
  if (!made.colours.empty()) made.colours.resize(4 * n);
  if (!made.bones.empty()) made.bones.resize(n);
  if (!made.stacks.empty()) made.stacks.resize(n);
  const SeamSet seam = seams(back, source);
  std::vector<std::vector<const BackFace*>> faces_of(source.parts.size());
  // Marks the source triangles that belong to the back, so that the first pass leaves them to the
  // second.
  std::vector<std::uint8_t> is_back(source.indices.size() / 3 + 1, 0);
  for (const BackFace& f : back.faces) {
    if (f.triangle < is_back.size()) is_back[f.triangle] = 1;
  }
  for (std::size_t p = 0; p < source.parts.size(); ++p) {
    const auto& part = source.parts[p];
    const auto first = static_cast<std::uint32_t>(made.indices.size());
    for (std::size_t t = part.first / 3; t < (std::size_t{part.first} + part.count) / 3; ++t) {
      if (3 * t + 2 >= source.indices.size()) break;
      if (is_back[t]) continue;
      const std::array<std::uint32_t, 3> v = {corner(source, t, 0), corner(source, t, 1), corner(source, t, 2)};
      // Triangles off the back are split as well where they touch a seam; otherwise gaps would
      // show along it.
      for (const Triangle& tri : pieces(v, seam, source)) {
        for (const auto& [k, l] : tri) {
          if (k == l) {
            made.indices.push_back(v[k]);
          } else {
            made.indices.push_back(back.joint_corner(made, source, v[k], v[l], place_of(source, v[k]), place_of(source, v[l])));
          }
        }
      }
    }
    const auto count = static_cast<std::uint32_t>(made.indices.size()) - first;
    // A part whose triangles all went to the back is dropped, so part numbers can differ from the
    // source's.
    if (count > 0) made.parts.push_back({part.material, first, count, part.group, part.behind});
  }
  for (const BackFace& f : back.faces) {
    for (std::size_t p = 0; p < source.parts.size(); ++p) {
      const auto& part = source.parts[p];
      if (f.triangle >= part.first / 3 && f.triangle < (std::size_t{part.first} + part.count) / 3) {
        faces_of[p].push_back(&f);
        // A triangle belongs to the first part that covers it, so it is written once.
        break;
      }
    }
  }
  std::optional<engine::assets::MeshPart> first_back;
  for (std::size_t p = 0; p < source.parts.size(); ++p) {
    if (faces_of[p].empty()) continue;
    const auto& part = source.parts[p];
    engine::assets::Material material = part.material < source.materials.size() ? source.materials[part.material]
                                                                                : engine::assets::Material{};
    material.picture = picture_name;
    // The made picture has a single layer.
    material.layer = 0;
    const auto material_index = static_cast<std::uint32_t>(made.materials.size());
    made.materials.push_back(material);
    const auto first = static_cast<std::uint32_t>(made.indices.size());
    for (const BackFace* f : faces_of[p]) {
      const std::array<std::uint32_t, 3> v = {corner(source, f->triangle, 0), corner(source, f->triangle, 1),
                                              corner(source, f->triangle, 2)};
      for (const Triangle& tri : pieces(v, seam, source)) {
        for (const auto& [k, l] : tri) {
          if (k == l) {
            // The index is taken before the corner is appended. Corners are not shared between
            // back faces, as each face has its own patch in the picture.
            made.indices.push_back(static_cast<std::uint32_t>(made.corner_count()));
            copy_corner(made, source, v[k], f->made_corners[k]);
          } else {
            made.indices.push_back(back.joint_corner(made, source, v[k], v[l], f->made_corners[k], f->made_corners[l]));
          }
        }
      }
    }
    const engine::assets::MeshPart written{material_index, first, static_cast<std::uint32_t>(made.indices.size()) - first,
                                           part.group, part.behind};
    made.parts.push_back(written);
    if (!first_back) first_back = written;
  }
  // Only the possessed look has a rim: 32 steps by 3 bands of two triangles each, 576 corners in
  // all.
  if (key == 0 && first_back) {
    const auto first = static_cast<std::uint32_t>(made.indices.size());
    static constexpr std::array<std::array<int, 2>, 6> CORNERS = {{{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}}};
    for (int i = 0; i < 32; ++i) {
      for (int r = 0; r < 3; ++r) {
        for (const auto& [di, dr] : CORNERS) {
          const RimPoint p = back.rim(i + di, r + dr);
          const std::size_t t = p.face < back.faces.size() ? back.faces[p.face].triangle : 0;
          // The new corner borrows its normal and colours from the face beneath, from a corner
          // bound to the chest when there is one.
          std::uint32_t v = corner(source, t, 0);
          for (int k = 0; k < 3; ++k) {
            if (bone_of(source, corner(source, t, k)) == std::optional<std::uint16_t>(1)) {
              v = corner(source, t, k);
              break;
            }
          }
          const auto index = static_cast<std::uint32_t>(made.corner_count());
          copy_corner(made, source, v, p.made);
          // Overwrites the borrowed position with the rim point.
          made.positions[3 * std::size_t{index}] = p.x;
          made.positions[3 * std::size_t{index} + 1] = p.y;
          made.positions[3 * std::size_t{index} + 2] = p.z;
          // Rim points are in the chest's space, so they are bound to bone 1 whatever bone the
          // borrowed corner had.
          if (made.bones.size() == index + 1) {
            made.bones[index] = 1;
          } else {
            made.bones.resize(index + 1, 0);
            made.bones[index] = 1;
          }
          made.indices.push_back(index);
        }
      }
    }
    made.parts.push_back({first_back->material, first, static_cast<std::uint32_t>(made.indices.size()) - first,
                          first_back->group, first_back->behind});
  }
  return made;
}

// ---- both looks' shared part ----------------------------------------------------------

namespace {

// The shares of what both looks share.
enum Shared : std::size_t { LAYOUT, HOLE, CONVERTED, SHARED };

// One share of the shared part of `back`; false (with why) when the layout does not fit.
bool shared_share(Back& back, const Inputs& in, std::size_t stage, std::string& why) {
  // One stage a call, each reading what the earlier ones left in `back`.
  switch (stage) {
    case LAYOUT: {
      const std::vector<Frame> frames = fight_frames(*in.fight);
      if (auto unmade = lay_out(back, *in.back, frames)) {
        why = unmade->why;
        return false;
      }
      return true;
    }
    case HOLE: back.shape = hole(back, in.parasite, in.numbers); return true;
    default:
      back.picture_width = in.picture->width;
      back.picture_height = in.picture->height;
      back.converted = convert(*in.picture);
      back.flesh = flesh_colour(*in.picture, in.second);
      // The zone reaches past the hole by a fixed margin and by the "torn" number: at 14 that adds
      // 0.028 along the axis and 0.014 across it.
      back.zx = back.shape.ex * 1.1f + 0.015f + 0.2f * in.numbers.torn / 100;
      back.zy = back.shape.ey * 1.25f + 0.012f + 0.1f * in.numbers.torn / 100;
      return true;
  }
}

}  // namespace

std::optional<Back> build(const Inputs& in, std::string* why) {
  Back back;
  // The second part may be absent, as flesh_colour has a colour of its own; these three may not.
  if (in.back == nullptr || in.picture == nullptr || in.fight == nullptr) return std::nullopt;
  std::string unmade;
  for (std::size_t stage = 0; stage < SHARED; ++stage) {
    if (!shared_share(back, in, stage, unmade)) {
      if (why) *why = unmade;
      return std::nullopt;
    }
  }
  return back;
}

// Keeps the inputs' pointers, so the records must outlive the making. Looks are made in the order
// given.
Making::Making(Inputs in, std::vector<std::pair<std::uint8_t, std::string>> wanted) : in_(in) {
  for (auto& [key, name] : wanted) looks.push_back({key, std::move(name), {}, {}, false});
  if (in_.back == nullptr || in_.picture == nullptr || in_.fight == nullptr) {
    why = "its records are missing";
    stage_ = DONE;
  }
}

bool Making::step() {
  // Calls after the end do nothing and return true again.
  if (stage_ == DONE) return true;
  if (stage_ < SHARED) {
    // An unfit layout ends the making with `why` set and no look done.
    if (!shared_share(back_, in_, stage_, why)) {
      stage_ = DONE;
      return true;
    }
    ++stage_;
  } else if (Look& look = looks[look_]; row_ < back_.height) {
    // The picture, a band of rows a share; the last band with the rim.
    paint(back_, look.key, texels_, row_, row_ + ROWS);
    row_ += ROWS;
    if (row_ >= back_.height) {
      if (look.key != 1) paint_rim(back_, texels_);
      look.picture = packed(back_, texels_);
      // Emptied, so that the next look's first band starts from zeros again.
      texels_.clear();
    }
  } else {
    // The mesh is a share of its own after the last band, and only then does the look count as
    // done.
    look.mesh = mesh(back_, *in_.back, look.key, look.picture_name);
    look.done = true;
    ++look_;
    row_ = 0;
  }
  // Also ends a making with no looks as soon as the shared part is done, so looks[look_] above is
  // not read past its end.
  if (stage_ == SHARED && look_ == looks.size()) {
    stage_ = DONE;
    back_ = {};  // what the looks shared is no longer wanted
  }
  return stage_ == DONE;
}

}  // namespace game::chars::on_back::torn
