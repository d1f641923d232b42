#pragma once
// Hand-made item model files and item pictures built from their formats: a
// TMD builder whose laid-out bytes name where each part lies, so that a test
// patches one field, and 4-bit pictures with colour rows.

#include <array>
#include <cstdint>
#include <vector>

#include "convert/tests/tim_maker.hpp"

namespace convert::tests::item {

using Triple = std::array<std::int16_t, 3>;

// A primitive's header word: word count, flags and mode.
inline std::uint32_t header(std::uint8_t mode, std::uint32_t words, std::uint8_t flags = 0) {
  return (words & 0xFF) << 8 | std::uint32_t{flags} << 16 | std::uint32_t{mode} << 24;
}

// A corner word: vertex index in the high half, normal index in the low.
inline std::uint32_t corner(std::uint32_t vertex, std::uint32_t normal) { return vertex << 16 | (normal & 0xFFFF); }

// A texel word: u, v and the high half.
inline std::uint32_t texel(std::uint8_t u, std::uint8_t v, std::uint16_t high = 0) {
  return std::uint32_t{u} | std::uint32_t{v} << 8 | std::uint32_t{high} << 16;
}

using Prim = std::vector<std::uint32_t>;  // header word first

inline Prim plain_triangle(std::array<std::uint8_t, 3> rgb, std::array<std::uint32_t, 3> vertices,
                           std::array<std::uint32_t, 3> normals = {0, 0, 0}, bool semi = false) {
  Prim p = {header(semi ? 0x32 : 0x30, 4), std::uint32_t{rgb[0]} | std::uint32_t{rgb[1]} << 8 | std::uint32_t{rgb[2]} << 16};
  for (int k = 0; k < 3; ++k) p.push_back(corner(vertices[k], normals[k]));
  return p;
}

inline Prim plain_quad(std::array<std::uint8_t, 3> rgb, std::array<std::uint32_t, 4> vertices,
                       std::array<std::uint32_t, 4> normals = {0, 0, 0, 0}) {
  Prim p = {header(0x38, 5), std::uint32_t{rgb[0]} | std::uint32_t{rgb[1]} << 8 | std::uint32_t{rgb[2]} << 16};
  for (int k = 0; k < 4; ++k) p.push_back(corner(vertices[k], normals[k]));
  return p;
}

// A textured triangle or quad (by the number of corners given).
inline Prim textured(std::uint16_t page, std::uint16_t colour_row, const std::vector<std::array<std::uint8_t, 2>>& uv,
                     const std::vector<std::uint32_t>& vertices, const std::vector<std::uint32_t>& normals,
                     bool semi = false) {
  const bool quad = vertices.size() == 4;
  const std::uint8_t mode = static_cast<std::uint8_t>((quad ? 0x3C : 0x34) | (semi ? 2 : 0));
  Prim p = {header(mode, quad ? 8 : 6)};
  for (std::size_t k = 0; k < vertices.size(); ++k) {
    const std::uint16_t high = k == 0 ? colour_row : k == 1 ? page : 0;
    p.push_back(texel(uv[k][0], uv[k][1], high));
  }
  for (std::size_t k = 0; k < vertices.size(); ++k) p.push_back(corner(vertices[k], normals[k]));
  return p;
}

struct Object {
  std::vector<Triple> vertices;
  std::vector<Triple> normals{};
  std::vector<Prim> prims{};
  std::uint32_t scale = 0;
};

struct Laid {
  std::vector<std::uint8_t> bytes;
  std::vector<std::size_t> entry;     // each object's 28-byte entry
  std::vector<std::size_t> vertices;  // each object's vertex table (file offset)
  std::vector<std::size_t> normals;
  std::vector<std::vector<std::size_t>> prims;  // each primitive's header (file offset)
};

struct Tmd {
  std::uint32_t id = 0x41;
  std::uint32_t flags = 0;
  std::vector<Object> objects;

  Laid lay() const {
    Laid l;
    auto& b = l.bytes;
    put32(b, id);
    put32(b, flags);
    put32(b, static_cast<std::uint32_t>(objects.size()));
    b.resize(12 + 28 * objects.size());
    auto set32 = [&](std::size_t at, std::uint32_t v) {
      for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    for (std::size_t k = 0; k < objects.size(); ++k) {
      const Object& o = objects[k];
      const std::size_t e = 12 + 28 * k;
      l.entry.push_back(e);
      auto triples = [&](const std::vector<Triple>& list) {
        const std::size_t at = b.size();
        for (const Triple& t : list) {
          for (std::int16_t v : t) put16(b, static_cast<std::uint16_t>(v));
          put16(b, 0);
        }
        return at;
      };
      l.vertices.push_back(triples(o.vertices));
      l.normals.push_back(triples(o.normals));
      const std::size_t prims = b.size();
      l.prims.emplace_back();
      for (const Prim& p : o.prims) {
        l.prims.back().push_back(b.size());
        for (std::uint32_t w : p) put32(b, w);
      }
      set32(e, static_cast<std::uint32_t>(l.vertices.back() - 12));
      set32(e + 4, static_cast<std::uint32_t>(o.vertices.size()));
      set32(e + 8, static_cast<std::uint32_t>(l.normals.back() - 12));
      set32(e + 12, static_cast<std::uint32_t>(o.normals.size()));
      set32(e + 16, static_cast<std::uint32_t>(prims - 12));
      set32(e + 20, static_cast<std::uint32_t>(o.prims.size()));
      set32(e + 24, o.scale);
    }
    return l;
  }
};

// A 4-bit picture with `rows` colour rows of 16 words, `words` texel words
// wide (4 texels each) and `height` rows high.
inline std::vector<std::uint8_t> picture(std::uint32_t rows, std::uint32_t words, std::uint32_t height) {
  return four_bit(rows, words, height);
}

// A place entry: page, x / 4, y, colour table x (texels) and first row.
inline std::array<std::uint8_t, 8> place(std::uint8_t page, std::uint8_t x4, std::uint8_t y, std::uint16_t colour_x,
                                         std::uint16_t first_row) {
  return {0,
          page,
          x4,
          y,
          static_cast<std::uint8_t>(colour_x),
          static_cast<std::uint8_t>(colour_x >> 8),
          static_cast<std::uint8_t>(first_row),
          static_cast<std::uint8_t>(first_row >> 8)};
}

// A colour-row word: colour table x / 16 and the row.
inline std::uint16_t colour_row(std::uint16_t x16, std::uint16_t row) {
  return static_cast<std::uint16_t>((x16 & 0x3F) | row << 6);
}

}  // namespace convert::tests::item
