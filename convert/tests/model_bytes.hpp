/*
 * Turns a LibraryDesc into the bytes of a little-endian library file, whose tables are joined by
 * addresses counted from its start. lay_library reserves each table at the end of a Buffer, then
 * writes its count and address into the header or entry that owns it. The resulting Library
 * carries the bytes together with a tree of positions, ModelAt for a model and MeshAt for a mesh.
 * A test can therefore change the description before laying, or overwrite bytes at a known
 * position afterwards. Values are not checked, so a description may also be a faulty one.
 */
#pragma once
// Lays out model libraries, room chunks, animations and cutscenes as the
// disc holds them, from plain descriptions, and remembers where each table
// went so that a test can patch one field.

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace convert::bytes {

// A write first grows the vector with zeros up to its own end, so fields may be written in any
// order and gaps read as zero. Growth may move the storage, which is why positions are kept as
// offsets and not as pointers.
struct Buffer {
  std::vector<std::uint8_t> b;

  std::size_t size() const { return b.size(); }
  void grow(std::size_t n) {
    if (b.size() < n) b.resize(n, 0);
  }
  void u8(std::size_t at, std::uint32_t v) {
    grow(at + 1);
    // Only the low byte is kept: a count of 256 would be written as 0.
    b[at] = static_cast<std::uint8_t>(v);
  }
  void u16(std::size_t at, std::uint32_t v) {
    grow(at + 2);
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  void u32(std::size_t at, std::uint32_t v) {
    grow(at + 4);
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  void put(std::size_t at, const std::vector<std::uint8_t>& bytes) {
    grow(at + bytes.size());
    std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
  }
  void text(std::size_t at, const std::string& s, std::size_t field) {
    grow(at + field);
    // A string of `field` characters leaves no room for an ending zero, and a longer one is cut.
    // Zeros inside the string are copied like other characters.
    for (std::size_t i = 0; i < field; ++i) b[at + i] = i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0;
  }
  // Appends `n` zero bytes at the end, aligned to 4 first; answers where.
  std::size_t add(std::size_t n) {
    // Rounds up to a multiple of 4, so a size of 61 gives 64. With `n` 0 the padding is still
    // added, and the answer is the new end.
    std::size_t at = (b.size() + 3) & ~std::size_t{3};
    grow(at + n);
    return at;
  }
};

// ---- model libraries ----------------------------------------------------------

struct Prim {
  // 255 in the fourth place makes a triangle; a corner number there makes a quad.
  std::array<std::uint8_t, 4> corners{0, 1, 2, 255};
  std::array<std::uint8_t, 4> shades{0, 1, 2, 0};
  std::array<std::array<std::uint8_t, 2>, 4> places{};
  // The set's number sits above six low bits: 5 << 6 is set 5.
  std::uint16_t colour_set = 0;
  std::uint16_t marks = 127 << 8;  // no material
};

struct MeshDesc {
  std::vector<std::array<std::int16_t, 3>> corners;
  std::vector<std::array<std::uint8_t, 4>> normals;  // x, y, z, corners
  std::vector<std::uint8_t> shaded;
  std::vector<Prim> prims;
};

struct ModelDesc {
  std::string name;
  // Number of the model's first own corner slot: with 3 here and two corners, its slots are 3 and
  // 4.
  std::uint8_t first_corner = 0;
  std::uint8_t first_normal = 0;
  std::uint8_t marks = 0;
  std::vector<MeshDesc> meshes;
};

struct LibraryDesc {
  std::vector<std::string> materials;
  std::vector<ModelDesc> models;
  std::vector<std::uint8_t> order;  // empty: 0, 1, ... in model order
};

struct MeshAt {
  std::size_t entry = 0, prims = 0, xy = 0, z = 0, normals = 0, shaded = 0;
};
struct ModelAt {
  std::size_t entry = 0, meshes = 0;
  std::vector<MeshAt> mesh;
};
struct Library {
  Buffer bytes;
  std::size_t materials = 0, models = 0, order = 0;
  std::vector<ModelAt> model;
};

inline Library lay_library(const LibraryDesc& d) {
  Library l;
  Buffer& b = l.bytes;
  b.grow(20);
  b.u8(0, 0x30);
  b.u8(1, 6);
  b.u8(3, static_cast<std::uint32_t>(d.materials.size()));
  b.u8(8, static_cast<std::uint32_t>(d.models.size()));
  l.materials = b.add(24 * d.materials.size());
  for (std::size_t i = 0; i < d.materials.size(); ++i) b.text(l.materials + 24 * i, d.materials[i], 8);
  l.models = b.add(16 * d.models.size());
  l.order = b.add(d.models.size());
  for (std::size_t k = 0; k < d.models.size(); ++k) {
    // A given order is indexed without a check, so it needs at least one entry per model.
    b.u8(l.order + k, d.order.empty() ? static_cast<std::uint32_t>(k) : d.order[k]);
  }
  b.u32(4, static_cast<std::uint32_t>(l.materials));
  b.u32(12, static_cast<std::uint32_t>(l.models));
  b.u32(16, static_cast<std::uint32_t>(l.order));
  for (std::size_t k = 0; k < d.models.size(); ++k) {
    const ModelDesc& m = d.models[k];
    ModelAt at;
    at.entry = l.models + 16 * k;
    b.text(at.entry, m.name, 8);
    b.u8(at.entry + 8, static_cast<std::uint32_t>(m.meshes.size()));
    b.u8(at.entry + 9, m.first_corner);
    b.u8(at.entry + 10, m.first_normal);
    b.u8(at.entry + 11, m.marks);
    at.meshes = b.add(24 * m.meshes.size());
    b.u32(at.entry + 12, static_cast<std::uint32_t>(at.meshes));
    for (std::size_t i = 0; i < m.meshes.size(); ++i) {
      const MeshDesc& me = m.meshes[i];
      MeshAt ma;
      ma.entry = at.meshes + 24 * i;
      // Reserved before the entry is written, since the entry needs the addresses. An empty table
      // gets a position too, which may equal that of the next one.
      ma.prims = b.add(20 * me.prims.size());
      ma.xy = b.add(4 * me.corners.size());
      ma.z = b.add(2 * me.corners.size());
      ma.normals = b.add(4 * me.normals.size());
      ma.shaded = b.add(me.shaded.size());
      b.u8(ma.entry, static_cast<std::uint32_t>(me.prims.size()));
      b.u8(ma.entry + 1, static_cast<std::uint32_t>(me.corners.size()));
      b.u8(ma.entry + 2, static_cast<std::uint32_t>(me.normals.size()));
      b.u8(ma.entry + 3, static_cast<std::uint32_t>(me.shaded.size()));
      b.u32(ma.entry + 4, static_cast<std::uint32_t>(ma.prims));
      b.u32(ma.entry + 8, static_cast<std::uint32_t>(ma.xy));
      b.u32(ma.entry + 12, static_cast<std::uint32_t>(ma.z));
      b.u32(ma.entry + 16, static_cast<std::uint32_t>(ma.normals));
      b.u32(ma.entry + 20, static_cast<std::uint32_t>(ma.shaded));
      for (std::size_t n = 0; n < me.corners.size(); ++n) {
        b.u16(ma.xy + 4 * n, static_cast<std::uint16_t>(me.corners[n][0]));
        b.u16(ma.xy + 4 * n + 2, static_cast<std::uint16_t>(me.corners[n][1]));
        b.u16(ma.z + 2 * n, static_cast<std::uint16_t>(me.corners[n][2]));
      }
      for (std::size_t n = 0; n < me.normals.size(); ++n) {
        for (std::size_t c = 0; c < 4; ++c) b.u8(ma.normals + 4 * n + c, me.normals[n][c]);
      }
      for (std::size_t n = 0; n < me.shaded.size(); ++n) b.u8(ma.shaded + n, me.shaded[n]);
      for (std::size_t j = 0; j < me.prims.size(); ++j) {
        const Prim& p = me.prims[j];
        const std::size_t pa = ma.prims + 20 * j;
        // The four pairs are not in one run: colour_set takes bytes 2-3 and marks bytes 6-7
        // between them.
        constexpr std::size_t PLACES[4] = {0, 4, 8, 10};
        for (std::size_t c = 0; c < 4; ++c) {
          b.u8(pa + PLACES[c], p.places[c][0]);
          b.u8(pa + PLACES[c] + 1, p.places[c][1]);
          b.u8(pa + 12 + c, p.corners[c]);
          b.u8(pa + 16 + c, p.shades[c]);
        }
        b.u16(pa + 2, p.colour_set);
        b.u16(pa + 6, p.marks);
      }
      at.mesh.push_back(ma);
    }
    l.model.push_back(std::move(at));
  }
  return l;
}

// One model of one mesh with one triangle, and a material: the smallest
// library that reads.
inline LibraryDesc one_triangle() {
  // Laid out, this has its material at 20, model at 44, order at 60, mesh at 64, primitive at 88,
  // x and y at 108, z at 120, and both the empty normals and the shaded corners at 128, 131 bytes
  // in all.
  LibraryDesc d;
  d.materials = {"WALL"};
  ModelDesc m;
  m.name = "BOX";
  MeshDesc me;
  me.corners = {{0, 0, 0}, {256, 0, 0}, {0, 256, 0}};
  me.shaded = {0, 1, 2};
  Prim p;
  p.marks = 0 << 8;
  p.places = {{{1, 2}, {3, 4}, {5, 6}, {0, 0}}};
  me.prims = {p};
  m.meshes = {me};
  d.models = {m};
  return d;
}

}  // namespace convert::bytes
