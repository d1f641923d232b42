/*
 * Turns plain descriptions into the byte images that readers are tested on. A laying function
 * reserves each table at the end of a growing buffer, writes the table's offset into the header
 * and returns the bytes together with those offsets. The sample descriptions can be changed before
 * laying, and single fields patched after it. Offsets in a library count from the library's own
 * start and collision offsets from byte 84 of the chunk, so both need their base added when a
 * chunk is patched. Counts are cut to the width of their field without a check.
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

// A byte image that grows when written past its end. Places are kept as offsets, not pointers,
// because growing may move the storage. Numbers are stored low byte first.
struct Buffer {
  std::vector<std::uint8_t> b;

  std::size_t size() const { return b.size(); }
  // Never shrinks, so a field can be patched in the middle without losing what follows; gaps read
  // as zero.
  void grow(std::size_t n) {
    if (b.size() < n) b.resize(n, 0);
  }
  void u8(std::size_t at, std::uint32_t v) {
    grow(at + 1);
    // Keeps the low eight bits only: a count of 256 is stored as 0.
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
  // Cuts the text to the field or pads it with zeros. A name as long as the field has no
  // terminator.
  void text(std::size_t at, const std::string& s, std::size_t field) {
    grow(at + field);
    for (std::size_t i = 0; i < field; ++i) b[at + i] = i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0;
  }
  // Appends `n` zero bytes at the end, aligned to 4 first; answers where.
  std::size_t add(std::size_t n) {
    // Rounds up to a multiple of 4: a size of 61 puts the next table at 64. Adding zero bytes
    // still pads and still answers a usable offset, so empty tables need no special case.
    std::size_t at = (b.size() + 3) & ~std::size_t{3};
    grow(at + n);
    return at;
  }
};

// ---- model libraries ----------------------------------------------------------

struct Prim {
  // With 255 in the fourth place the primitive is a triangle.
  std::array<std::uint8_t, 4> corners{0, 1, 2, 255};
  std::array<std::uint8_t, 4> shades{0, 1, 2, 0};
  std::array<std::array<std::uint8_t, 2>, 4> places{};
  std::uint16_t colour_set = 0;
  // The high byte is the material's index, so 0 << 8 selects the first one.
  std::uint16_t marks = 127 << 8;  // no material
};

// Each of the four lists is counted in a single byte of the mesh entry, so none may pass 255.
struct MeshDesc {
  std::vector<std::array<std::int16_t, 3>> corners;
  std::vector<std::array<std::uint8_t, 4>> normals;  // x, y, z, corners
  std::vector<std::uint8_t> shaded;
  std::vector<Prim> prims;
};

struct ModelDesc {
  std::string name;
  std::uint8_t first_corner = 0;
  std::uint8_t first_normal = 0;
  std::uint8_t marks = 0;
  std::vector<MeshDesc> meshes;
};

struct LibraryDesc {
  std::vector<std::string> materials;
  std::vector<ModelDesc> models;
  // If given, it needs an entry for each model, as one is read per model.
  std::vector<std::uint8_t> order;  // empty: 0, 1, ... in model order
};

// Offsets from the start of the library: the mesh's own entry first, then its five tables.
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

// Reserves tables in file order and fills in offsets as they become known. For one_triangle() the
// header ends at 20, materials start at 20, models at 44, the order at 60 and the mesh entry at
// 64; then come primitives at 88, x and y at 108, z at 120, and normals and shaded corners both at
// 128, as there are no normals. The library is 131 bytes long.
inline Library lay_library(const LibraryDesc& d) {
  Library l;
  Buffer& b = l.bytes;
  b.grow(20);
  b.u8(0, 0x30);
  b.u8(1, 6);
  b.u8(3, static_cast<std::uint32_t>(d.materials.size()));
  b.u8(8, static_cast<std::uint32_t>(d.models.size()));
  l.materials = b.add(24 * d.materials.size());
  // A material takes 24 bytes, of which only the eight of the name are set.
  for (std::size_t i = 0; i < d.materials.size(); ++i) b.text(l.materials + 24 * i, d.materials[i], 8);
  l.models = b.add(16 * d.models.size());
  l.order = b.add(d.models.size());
  for (std::size_t k = 0; k < d.models.size(); ++k) {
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
      ma.prims = b.add(20 * me.prims.size());
      // A corner is split over two tables: x and y together in four bytes, z alone in two.
      ma.xy = b.add(4 * me.corners.size());
      ma.z = b.add(2 * me.corners.size());
      ma.normals = b.add(4 * me.normals.size());
      ma.shaded = b.add(me.shaded.size());
      // The mesh entry is 24 bytes: four one-byte counts, then five 32-bit offsets in the order
      // the tables were reserved.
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
        // The four pairs are not evenly spaced. The gaps at 2 and 6 hold the colour set and the
        // marks, while the last two pairs sit side by side at 8 and 10. Corners and shades follow
        // at 12 and 16, which makes 20 bytes.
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


// ---- room chunks --------------------------------------------------------------------

struct UseDesc {
  std::string name;
  bool global = false;
};
struct InstanceDesc {
  std::uint32_t model = 0;
  // Nine 16-bit values from byte 4 of the instance end at byte 22, so two bytes stay zero before
  // the position at 24.
  std::array<std::int16_t, 9> rotation{4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
  std::array<std::int32_t, 3> position{};
};
struct GlowDesc {
  std::int16_t x = 0, y = 0, z = 0;
  std::int8_t kind = 0;
};
struct GroupDesc {
  std::vector<InstanceDesc> instances;
  std::vector<GlowDesc> glows;
  std::vector<std::array<std::int16_t, 4>> areas;
  std::array<std::int16_t, 4> bounds{};
};
struct SurfaceDesc {
  std::int16_t x = 0, height = 0, z = 0;
  std::uint16_t packed = 0;
  std::int16_t tilt_x = 0, tilt_z = 0;
};
struct EdgeDesc {
  std::uint16_t a = 0, b = 0;
  std::int16_t length = 1;
  // 255 lies outside the surfaces of small_chunk(), which has only surface 0.
  std::uint8_t corner0 = 0, corner1 = 0, surface0 = 255, surface1 = 255;
};
struct PostDesc {
  std::uint16_t packed = 0;
  std::int16_t x = 0, y = 0, z = 0, radius = 0;
};
struct CollisionDesc {
  std::int32_t x = 0, z = 0;
  std::vector<std::array<std::int16_t, 3>> corners;
  std::vector<SurfaceDesc> surfaces;
  std::vector<EdgeDesc> edges;
  std::vector<PostDesc> posts;
  std::int16_t cell_size = 0;
  std::uint8_t cells_x = 0, cells_z = 0;
  // Each pair gives where a cell starts in `elements` and in `cell_surfaces`; the next pair is
  // where it ends, hence the extra entry. The laying function does not check the number.
  std::vector<std::array<std::uint16_t, 2>> runs;  // cells_x * cells_z + 1 entries
  std::vector<std::uint8_t> elements;
  std::vector<std::uint8_t> cell_surfaces;
};
struct ChunkDesc {
  std::int8_t file_x = 0, file_z = 0;
  std::vector<UseDesc> uses;
  LibraryDesc library;
  std::vector<GroupDesc> groups;
  std::vector<std::uint8_t> order;
  std::array<std::array<std::uint8_t, 2>, 25> cells{};  // start, length
  CollisionDesc collision;
};
// Offsets from the start of the chunk, the collision tables included, although the file stores
// those relative to byte 84. Positions from the nested library are not kept.
struct Chunk {
  Buffer bytes;
  std::size_t uses = 0, groups = 0, order = 0, library = 0;
  std::vector<std::size_t> instances;  // per group
  std::size_t corners = 0, surfaces = 0, edges = 0, posts = 0, runs = 0, elements = 0, cell_surfaces = 0;
};

// The 132-byte header is written piece by piece as the tables find their places. The collision
// block begins inside it at byte 84, and the library goes last. In small_chunk() the uses land at
// 132, the groups at 164, the collision corners at 268 and the library at 336.
inline Chunk lay_chunk(const ChunkDesc& d) {
  Chunk c;
  Buffer& b = c.bytes;
  b.grow(132);
  b.u8(0, 20);
  // Signed file coordinates keep their bits: -2 is stored as 0xFE.
  b.u8(2, static_cast<std::uint8_t>(d.file_x));
  b.u8(3, static_cast<std::uint8_t>(d.file_z));
  b.u8(8, static_cast<std::uint32_t>(d.uses.size()));
  b.u8(9, static_cast<std::uint32_t>(d.groups.size()));
  b.u8(10, static_cast<std::uint32_t>(d.order.size()));
  for (std::size_t i = 0; i < 25; ++i) {
    // The 25 pairs fill bytes 28 to 77, ahead of the order's offset at 80.
    b.u8(28 + 2 * i, d.cells[i][0]);
    b.u8(29 + 2 * i, d.cells[i][1]);
  }
  c.uses = b.add(16 * d.uses.size());
  for (std::size_t i = 0; i < d.uses.size(); ++i) {
    b.u8(c.uses + 16 * i, d.uses[i].global ? 1 : 0);
    b.text(c.uses + 16 * i + 4, d.uses[i].name, 8);
  }
  // All group entries are reserved together, so they stay in one table while the lists of each
  // group follow behind.
  c.groups = b.add(24 * d.groups.size());
  for (std::size_t g = 0; g < d.groups.size(); ++g) {
    const GroupDesc& gd = d.groups[g];
    const std::size_t e = c.groups + 24 * g;
    b.u8(e, static_cast<std::uint32_t>(gd.instances.size()));
    b.u8(e + 1, static_cast<std::uint32_t>(gd.glows.size()));
    b.u8(e + 2, static_cast<std::uint32_t>(gd.areas.size()));
    for (std::size_t k = 0; k < 4; ++k) b.u16(e + 4 + 2 * k, static_cast<std::uint16_t>(gd.bounds[k]));
    // An empty list gets an offset too, equal to that of whatever is reserved next; only the count
    // tells a reader that nothing is there.
    const std::size_t in = b.add(36 * gd.instances.size());
    // Pushed for each group, even an empty one, so the index always matches the group's.
    c.instances.push_back(in);
    for (std::size_t j = 0; j < gd.instances.size(); ++j) {
      const InstanceDesc& id = gd.instances[j];
      b.u32(in + 36 * j, id.model);
      for (std::size_t k = 0; k < 9; ++k) b.u16(in + 36 * j + 4 + 2 * k, static_cast<std::uint16_t>(id.rotation[k]));
      for (std::size_t k = 0; k < 3; ++k) b.u32(in + 36 * j + 24 + 4 * k, static_cast<std::uint32_t>(id.position[k]));
    }
    const std::size_t gl = b.add(8 * gd.glows.size());
    for (std::size_t j = 0; j < gd.glows.size(); ++j) {
      b.u16(gl + 8 * j, static_cast<std::uint16_t>(gd.glows[j].x));
      b.u16(gl + 8 * j + 2, static_cast<std::uint16_t>(gd.glows[j].y));
      b.u16(gl + 8 * j + 4, static_cast<std::uint16_t>(gd.glows[j].z));
      b.u8(gl + 8 * j + 6, static_cast<std::uint8_t>(gd.glows[j].kind));
    }
    const std::size_t ar = b.add(8 * gd.areas.size());
    for (std::size_t j = 0; j < gd.areas.size(); ++j) {
      for (std::size_t k = 0; k < 4; ++k) b.u16(ar + 8 * j + 2 * k, static_cast<std::uint16_t>(gd.areas[j][k]));
    }
    b.u32(e + 12, static_cast<std::uint32_t>(in));
    b.u32(e + 16, static_cast<std::uint32_t>(gl));
    b.u32(e + 20, static_cast<std::uint32_t>(ar));
  }
  c.order = b.add(d.order.size());
  for (std::size_t i = 0; i < d.order.size(); ++i) b.u8(c.order + i, d.order[i]);
  b.u32(20, static_cast<std::uint32_t>(c.uses));
  b.u32(24, static_cast<std::uint32_t>(c.groups));
  b.u32(80, static_cast<std::uint32_t>(c.order));

  const CollisionDesc& cd = d.collision;
  b.u32(84, static_cast<std::uint32_t>(cd.x));
  b.u32(88, static_cast<std::uint32_t>(cd.z));
  b.u8(92, static_cast<std::uint32_t>(cd.corners.size()));
  b.u8(93, static_cast<std::uint32_t>(cd.surfaces.size()));
  b.u8(94, static_cast<std::uint32_t>(cd.edges.size()));
  b.u8(95, static_cast<std::uint32_t>(cd.posts.size()));
  c.corners = b.add(6 * cd.corners.size());
  for (std::size_t i = 0; i < cd.corners.size(); ++i) {
    for (std::size_t k = 0; k < 3; ++k) b.u16(c.corners + 6 * i + 2 * k, static_cast<std::uint16_t>(cd.corners[i][k]));
  }
  c.surfaces = b.add(12 * cd.surfaces.size());
  for (std::size_t i = 0; i < cd.surfaces.size(); ++i) {
    const SurfaceDesc& s = cd.surfaces[i];
    const std::size_t e = c.surfaces + 12 * i;
    b.u16(e, static_cast<std::uint16_t>(s.x));
    b.u16(e + 2, static_cast<std::uint16_t>(s.height));
    b.u16(e + 4, static_cast<std::uint16_t>(s.z));
    b.u16(e + 6, s.packed);
    b.u16(e + 8, static_cast<std::uint16_t>(s.tilt_x));
    b.u16(e + 10, static_cast<std::uint16_t>(s.tilt_z));
  }
  c.edges = b.add(10 * cd.edges.size());
  for (std::size_t i = 0; i < cd.edges.size(); ++i) {
    const EdgeDesc& e = cd.edges[i];
    const std::size_t at = c.edges + 10 * i;
    b.u16(at, e.a);
    b.u16(at + 2, e.b);
    b.u16(at + 4, static_cast<std::uint16_t>(e.length));
    b.u8(at + 6, e.corner0);
    b.u8(at + 7, e.corner1);
    b.u8(at + 8, e.surface0);
    b.u8(at + 9, e.surface1);
  }
  c.posts = b.add(10 * cd.posts.size());
  for (std::size_t i = 0; i < cd.posts.size(); ++i) {
    const PostDesc& p = cd.posts[i];
    const std::size_t at = c.posts + 10 * i;
    b.u16(at, p.packed);
    b.u16(at + 2, static_cast<std::uint16_t>(p.x));
    b.u16(at + 4, static_cast<std::uint16_t>(p.y));
    b.u16(at + 6, static_cast<std::uint16_t>(p.z));
    b.u16(at + 8, static_cast<std::uint16_t>(p.radius));
  }
  b.u16(112, static_cast<std::uint16_t>(cd.cell_size));
  b.u8(114, cd.cells_x);
  b.u8(115, cd.cells_z);
  c.runs = b.add(4 * cd.runs.size());
  for (std::size_t i = 0; i < cd.runs.size(); ++i) {
    b.u16(c.runs + 4 * i, cd.runs[i][0]);
    b.u16(c.runs + 4 * i + 2, cd.runs[i][1]);
  }
  c.elements = b.add(cd.elements.size());
  b.put(c.elements, cd.elements);
  c.cell_surfaces = b.add(cd.cell_surfaces.size());
  b.put(c.cell_surfaces, cd.cell_surfaces);
  // These two counts are 16 bits wide, unlike the one-byte counts of corners, surfaces, edges and
  // posts.
  b.u16(120, static_cast<std::uint16_t>(cd.elements.size()));
  b.u16(122, static_cast<std::uint16_t>(cd.cell_surfaces.size()));
  // Collision offsets count from the block's start at 84, so corners at 268 are stored as 184.
  b.u32(96, static_cast<std::uint32_t>(c.corners - 84));
  b.u32(100, static_cast<std::uint32_t>(c.surfaces - 84));
  b.u32(104, static_cast<std::uint32_t>(c.edges - 84));
  b.u32(108, static_cast<std::uint32_t>(c.posts - 84));
  b.u32(116, static_cast<std::uint32_t>(c.runs - 84));
  b.u32(124, static_cast<std::uint32_t>(c.elements - 84));
  b.u32(128, static_cast<std::uint32_t>(c.cell_surfaces - 84));

  // Reserving nothing only aligns the end to 4. The library is then copied in whole with its own
  // offsets unchanged, so they count from here and not from the start of the chunk.
  c.library = b.add(0);
  b.put(c.library, lay_library(d.library).bytes.b);
  b.u32(4, static_cast<std::uint32_t>(c.library));
  return c;
}

// A chunk with its own one-triangle model placed once, one glow and area,
// one drawing cell, and a collision of two corners, a surface, an edge, a
// post and a 1 x 2 grid.
inline ChunkDesc small_chunk() {
  ChunkDesc d;
  d.file_x = -2;
  d.file_z = 3;
  d.uses = {{"BOX", false}, {"TREE", true}};
  d.library = one_triangle();
  GroupDesc g;
  InstanceDesc in;
  in.model = 0;
  in.position = {1, -2, 3};
  g.instances = {in};
  g.glows = {{10, -20, 30, -1}};
  g.areas = {{-5, 5, -6, 6}};
  g.bounds = {-100, 100, -200, 200};
  // The second group is empty, so readers also meet zero counts.
  d.groups = {g, GroupDesc{}};
  d.order = {0, 1, 0};
  // The first cell takes order entries 0 and 1 and the last takes entry 2, which together use all
  // three.
  d.cells[0] = {0, 2};
  d.cells[24] = {2, 1};
  CollisionDesc& c = d.collision;
  c.x = -1024;
  c.z = 2048;
  c.corners = {{1, 2, 3}, {4, 5, 6}};
  c.surfaces = {{7, 8, 9, 0x7FFF, -1, -2}};
  // 0xC000 has only the top two bits set and 0x3FFF only the lower fourteen, so a reader that
  // splits these words at another bit gives visibly different values.
  c.edges = {{0xC000, 0x3FFF, 100, 0, 1, 0, 255}};
  c.posts = {{0x0FFF, 1, 2, 3, 50}};
  c.cell_size = 512;
  c.cells_x = 1;
  c.cells_z = 2;
  // For 1 x 2 cells there are three pairs. The first cell gets elements 0 and 1 and one surface;
  // the second starts where it ends and is empty. The last pair equals the lengths of both lists.
  c.runs = {{0, 0}, {2, 1}, {2, 1}};
  c.elements = {0, 1};
  c.cell_surfaces = {0};
  return d;
}

// ---- animations and cutscenes ----------------------------------------------------------

// A skeletal animation: r rotated and t translated bones, the bone table,
// then `frames` keyframes of patterned bytes.
inline Buffer anm(std::uint8_t r, std::uint8_t t, std::uint8_t bones, std::size_t frames) {
  Buffer b;
  b.grow(404);
  // The fixed header is 404 bytes, and the keyframes start right after it.
  b.u16(0, 404);
  b.u8(2, r);
  b.u8(3, t);
  // The size of one keyframe: three bytes for a translated bone and nine for a rotated one. One
  // translated and two rotated bones give 21.
  b.u16(4, 3u * t + 9u * r);
  b.u8(6, bones);
  b.u32(8, 0x00FF00F1);
  b.u8(18, 2);
  b.u8(19, 7);
  // Six bytes per bone from byte 20 leave room for 64 bones; with more, the keyframes would
  // overwrite the table.
  for (std::size_t i = 0; i < bones; ++i) {
    for (std::size_t k = 0; k < 6; ++k) b.u8(20 + 6 * i + k, static_cast<std::uint32_t>(i * 10 + k));
  }
  const std::size_t d = 3u * t + 9u * r;
  // Each byte is 7 more than the one before, modulo 256, so a read from a wrong offset shows up.
  // The number of frames is in no header field and shows only in the length, 404 + frames * d.
  for (std::size_t k = 0; k < frames * d; ++k) b.u8(404 + k, static_cast<std::uint32_t>(k * 7 + 1));
  return b;
}

// The bytes of a cutscene with the offsets of three of its tables; the hold tables and the
// character's keys are reached through the offsets stored in the bytes.
struct Scene {
  Buffer b;
  std::size_t segments = 0, characters = 0, camera_keys = 0;
};

// Two segments, one character "HERO" with a hold and two keys, a camera
// with one hold and one key.
inline Scene dms() {
  Scene s;
  Buffer& b = s.b;
  b.grow(44);
  b.u8(1, 1);
  b.u8(2, 2);
  // Negative and large values on purpose: 70000 does not fit in 16 bits, so a reader that takes
  // only half of the field fails.
  b.u32(12, static_cast<std::uint32_t>(-5));
  b.u32(16, 6);
  b.u32(20, 70000);
  s.segments = b.add(8);
  b.u16(s.segments, 1);
  b.u16(s.segments + 2, 30);
  b.u16(s.segments + 4, 31);
  // Stored as 0xFFFF, so it reads as -1 only when taken as signed.
  b.u16(s.segments + 6, static_cast<std::uint16_t>(-1));
  s.characters = b.add(16);
  // The entry is 16 bytes: key count at 0, hold count at 2, a four-byte name at 4, then the
  // offsets of holds and keys at 8 and 12. "HERO" fills its field and leaves no terminator.
  b.u16(s.characters, 2);
  b.u8(s.characters + 2, 1);
  b.text(s.characters + 4, "HERO", 4);
  const std::size_t hold = b.add(6);
  b.u16(hold, 0), b.u16(hold + 2, 10), b.u16(hold + 4, 1);
  const std::size_t keys = b.add(24);
  // Two keys of six 16-bit values, running from -3 to 8. For k below 3 the unsigned subtraction
  // wraps, and the cast keeps the right low bits: k = 0 gives 0xFFFD, which is -3.
  for (std::size_t k = 0; k < 12; ++k) b.u16(keys + 2 * k, static_cast<std::uint16_t>(k - 3));
  b.u32(s.characters + 8, static_cast<std::uint32_t>(hold));
  b.u32(s.characters + 12, static_cast<std::uint32_t>(keys));
  const std::size_t camera_hold = b.add(6);
  b.u16(camera_hold, 5), b.u16(camera_hold + 2, 6), b.u16(camera_hold + 4, 0);
  s.camera_keys = b.add(16);
  for (std::size_t k = 0; k < 8; ++k) b.u16(s.camera_keys + 2 * k, static_cast<std::uint16_t>(100 + k));
  b.u32(8, static_cast<std::uint32_t>(s.segments));
  b.u32(24, static_cast<std::uint32_t>(s.characters));
  // The camera has the same 16-byte layout as a character, but inside the header at 28 to 43 and
  // with the name left zero. Its single key is 16 bytes, not 12.
  b.u16(28, 1);
  b.u8(30, 1);
  b.u32(36, static_cast<std::uint32_t>(camera_hold));
  b.u32(40, static_cast<std::uint32_t>(s.camera_keys));
  return s;
}

}  // namespace convert::bytes
