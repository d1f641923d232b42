#pragma once
// A synthetic back for the torn back's tests and benchmark: a grid of quads
// on the chest bone (1) behind it (z = -0.1), a seam row whose lower edge is
// on bone 2, one triangle in front of the chest; an 11-layer picture whose
// layer 10 holds a red square; a fight animation of three bones; and a cube
// for the parasite that crosses the skin.

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "engine/core/src/assets.hpp"
#include "game/src/chars/on_back/torn.hpp"
#include "game/src/records/anims.hpp"

namespace game::testing::back {

using engine::assets::Mesh;
using engine::assets::Picture;

// An opaque skin texel that tells its place.
inline std::uint32_t skin(std::uint32_t x, std::uint32_t y) {
  return (100 + x % 100) | (60 + y % 100) << 8 | 50u << 16 | 0xFFu << 24;
}

// A picture whose every layer is the skin but layer 10, red in the square
// of half side r about (cx, cy) and grey elsewhere.
inline Picture layered(std::uint32_t w, std::uint32_t h, std::uint32_t layers, std::int32_t cx, std::int32_t cy,
                       std::int32_t r) {
  Picture p{w, h, layers, {}};
  p.texels.reserve(std::size_t{w} * h * layers * 4);
  for (std::uint32_t l = 0; l < layers; ++l) {
    for (std::uint32_t y = 0; y < h; ++y) {
      for (std::uint32_t x = 0; x < w; ++x) {
        const auto dx = static_cast<std::int32_t>(x) - cx, dy = static_cast<std::int32_t>(y) - cy;
        const bool in = dx >= -r && dx <= r && dy >= -r && dy <= r;
        const std::uint32_t t = l != 10 ? skin(x, y) : in ? 0xFF1010E0u : 0xFF808080u;
        for (int k = 0; k < 4; ++k) p.texels.push_back(static_cast<std::uint8_t>(t >> (8 * k)));
      }
    }
  }
  return p;
}

// One triangle per span, each at its own place behind the chest, its picture
// corners (1, 1), (1 + span, 1), (1, 1 + span); one part, material layer 2.
inline Mesh faces_of_spans(const std::vector<float>& spans) {
  Mesh m;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const float x = static_cast<float>(i), s = spans[i];
    const std::array<std::array<float, 2>, 3> xy = {{{x, 0}, {x + 0.5f, 0}, {x, 0.5f}}};
    const std::array<std::array<float, 2>, 3> uv = {{{1, 1}, {1 + s, 1}, {1, 1 + s}}};
    for (int k = 0; k < 3; ++k) {
      const auto v = static_cast<std::uint32_t>(m.corner_count());
      m.positions.insert(m.positions.end(), {xy[k][0], xy[k][1], -0.1f});
      m.normals.insert(m.normals.end(), {0, 0, -1});
      m.places.insert(m.places.end(), {uv[k][0], uv[k][1]});
      m.colours.insert(m.colours.end(), {static_cast<std::uint8_t>(10 * v), 20, 30, 255});
      m.bones.push_back(1);
      m.indices.push_back(v);
    }
  }
  m.materials = {{"pictures3d/vessa_back", 2}};
  m.parts = {{0, 0, static_cast<std::uint32_t>(m.indices.size())}};
  return m;
}

// A cube of half side h about the origin on bone 0, twelve triangles, or
// each face cut into n x n quads.
inline Mesh cube(float h, int n = 1) {
  Mesh m;
  if (n == 1) {
    for (int k = 0; k < 8; ++k) {
      m.positions.insert(m.positions.end(), {(k & 1) ? h : -h, (k & 2) ? h : -h, (k & 4) ? h : -h});
      m.normals.insert(m.normals.end(), {0, 0, 1});
      m.bones.push_back(0);
    }
    constexpr std::uint32_t FACES[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& f : FACES) m.indices.insert(m.indices.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
  } else {
    for (int axis = 0; axis < 3; ++axis) {
      for (const float side : {-h, h}) {
        const auto first = static_cast<std::uint32_t>(m.corner_count());
        for (int i = 0; i <= n; ++i) {
          for (int j = 0; j <= n; ++j) {
            std::array<float, 3> p{};
            p[static_cast<std::size_t>(axis)] = side;
            p[static_cast<std::size_t>((axis + 1) % 3)] = -h + 2 * h * static_cast<float>(i) / static_cast<float>(n);
            p[static_cast<std::size_t>((axis + 2) % 3)] = -h + 2 * h * static_cast<float>(j) / static_cast<float>(n);
            m.positions.insert(m.positions.end(), p.begin(), p.end());
            m.normals.insert(m.normals.end(), {0, 0, 1});
            m.bones.push_back(0);
          }
        }
        const auto at = [&](int i, int j) { return first + static_cast<std::uint32_t>(i * (n + 1) + j); };
        for (int i = 0; i < n; ++i) {
          for (int j = 0; j < n; ++j) {
            m.indices.insert(m.indices.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)});
          }
        }
      }
    }
  }
  m.parts = {{0, 0, static_cast<std::uint32_t>(m.indices.size())}};
  return m;
}

// A record of `bones` bones hung one from the other, with no keyframes: the
// pose is the bones' starting place.
inline records::anims::Anim still_anim(std::uint8_t bones) {
  records::anims::Anim a;
  a.bone_count = bones;
  for (std::uint8_t b = 0; b < bones; ++b) {
    records::anims::Bone bone;
    bone.parent = static_cast<std::int8_t>(b - 1);
    bone.rotation = static_cast<std::int8_t>(-128);
    bone.translation = static_cast<std::int8_t>(-128);
    bone.initial_translation = {0, 0, 0};
    a.bones.push_back(bone);
  }
  return a;
}

inline constexpr float X0 = -0.25f, Y0 = -0.32f, STEP = 0.04f;

// The grid's size, its picture's and the red square's; the defaults are the tests'.
struct Size {
  int columns = 10, rows = 9;
  std::uint32_t picture = 96;
  std::int32_t red_half = 6;
  float texels_per_unit = 200;
  int parasite_cuts = 1;
};

struct Synthetic {
  int columns, rows;  // the grid of quads
  Mesh back;
  Picture picture;
  records::anims::Anim fight = still_anim(3);
  records::anims::Anim parasite_anim = still_anim(1);
  std::vector<Mesh> parasite_parts;

  explicit Synthetic(Size size = {})
      : columns(size.columns),
        rows(size.rows),
        picture(layered(size.picture, size.picture, 11, static_cast<std::int32_t>(size.picture * 5 / 12),
                        static_cast<std::int32_t>(size.picture * 5 / 12), size.red_half)),
        parasite_parts{cube(0.2f, size.parasite_cuts)} {
    const float scale = size.texels_per_unit;
    // Grid vertices: rows + 2 rows of columns + 1, the last row on bone 2.
    const auto at = [this](int c, int r) { return static_cast<std::uint32_t>(1 + r * (columns + 1) + c); };
    // Vertex 0: the front triangle's, with two more after the grid.
    back.positions = {0, 0, 0.05f};
    back.normals = {0, 0, 1};
    back.places = {1, 1};
    back.colours = {1, 2, 3, 255};
    back.bones = {1};
    for (int r = 0; r <= rows + 1; ++r) {
      for (int c = 0; c <= columns; ++c) {
        const float x = X0 + STEP * static_cast<float>(c), y = Y0 + STEP * static_cast<float>(r);
        back.positions.insert(back.positions.end(), {x, y, -0.1f});
        back.normals.insert(back.normals.end(), {0, 0, -1});
        back.places.insert(back.places.end(), {(x - X0) * scale, (y - Y0) * scale});
        back.colours.insert(back.colours.end(), {static_cast<std::uint8_t>(7 * r), static_cast<std::uint8_t>(9 * c), 40, 255});
        back.bones.push_back(r == rows + 1 ? 2 : 1);
      }
    }
    const auto front = static_cast<std::uint32_t>(back.corner_count());
    back.positions.insert(back.positions.end(), {0.02f, 0, 0.05f, 0, 0.02f, 0.05f});
    back.normals.insert(back.normals.end(), {0, 0, 1, 0, 0, 1});
    back.places.insert(back.places.end(), {2, 1, 1, 2});
    back.colours.insert(back.colours.end(), {1, 2, 3, 255, 1, 2, 3, 255});
    back.bones.insert(back.bones.end(), {1, 1});
    back.indices = {0, front, front + 1};
    for (int r = 0; r <= rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        const std::uint32_t a = at(c, r), b = at(c + 1, r), d = at(c, r + 1), e = at(c + 1, r + 1);
        back.indices.insert(back.indices.end(), {a, b, e, a, e, d});
      }
    }
    back.materials = {{"pictures3d/vessa_front", 0}, {"pictures3d/vessa_back", 2}};
    back.parts = {{0, 0, 3}, {1, 3, static_cast<std::uint32_t>(back.indices.size() - 3)}};
  }

  chars::on_back::torn::Inputs inputs() const {
    chars::on_back::torn::Inputs in;
    in.back = &back;
    in.picture = &picture;
    in.fight = &fight;
    in.parasite = {&parasite_anim, parasite_parts};
    return in;
  }
  // A chest vertex of the seam row and the vertex below it on bone 2.
  std::pair<std::uint32_t, std::uint32_t> seam_pair() const {
    const auto at = [this](int c, int r) { return static_cast<std::uint32_t>(1 + r * (columns + 1) + c); };
    return {at(3, rows), at(3, rows + 1)};
  }
};

// FNV-1a over the bytes.
inline std::uint64_t checksum(std::span<const std::uint8_t> bytes) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (const std::uint8_t b : bytes) h = (h ^ b) * 0x100000001B3ull;
  return h;
}

// The made pictures of the synthetic back, as this toolchain makes them.
inline constexpr std::uint64_t POSSESSED_SUM = 16414519570951952206ull;
inline constexpr std::uint64_t SAVED_SUM = 9855227005100966623ull;

}  // namespace game::testing::back
