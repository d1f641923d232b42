/*
 * Turns a converted mesh into the buffers and per-part tables the renderer draws from. `faces_of`
 * comes first: it splits shared vertices into corners and rewrites the indices to match.
 * `write_corners` then fills in each corner from the record vertex named in `from`, for both the
 * host bytes of `mesh_bytes` and the mapped buffer of `mesh_on_card`. The corner format is fixed
 * jointly by `write_at`, `layout` and the storage binding, so a change to one has to be made in
 * all of them.
 */
#include "engine/gpu/src/resources/meshes.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>

namespace gpu::resources {
namespace {

using engine::assets::Mesh;

// Lets a mesh leave out an attribute table or carry a short one: the missing entries read as
// `missing`.
template <typename T>
T at_or(const std::vector<T>& values, std::size_t i, T missing) {
  return i < values.size() ? values[i] : missing;
}

}  // namespace

// The card reads little-endian words, as this host holds them.
static_assert(std::endian::native == std::endian::little);

// The offsets must match those in `layout`: 12 + 12 + 8 + 4 + 4 + 4 = 44 bytes with no gaps. The
// faces binding reads the same bytes as 4-byte words, so corner k starts at word 11k.
void Corner::write_at(std::uint8_t* at) const {
  std::memcpy(at, position.data(), 12);
  std::memcpy(at + 12, normal.data(), 12);
  std::memcpy(at + 24, place.data(), 8);
  std::memcpy(at + 32, shade.data(), 4);
  std::memcpy(at + 36, &bone, 4);
  std::memcpy(at + 40, &stack, 4);
}

void Corner::write(std::vector<std::uint8_t>& out) const {
  out.resize(out.size() + SIZE);
  // The address is taken after the resize, which may have moved the vector's memory.
  write_at(out.data() + out.size() - SIZE);
}

gpu_backend::VertexBufferLayout Corner::layout() {
  using gpu_backend::VertexFormat;
  return {SIZE,
          gpu_backend::VertexStepMode::vertex,
          {{VertexFormat::float32x3, 0, 0},
           {VertexFormat::float32x3, 12, 1},
           {VertexFormat::float32x2, 24, 2},
           {VertexFormat::unorm8x4, 32, 3},
           {VertexFormat::uint32, 36, 4},
           {VertexFormat::uint32, 40, 5}}};
}

// Corner v starts as a copy of vertex v, and the first face to use v keeps it; later faces get
// copies appended at the end. With 5 vertices and indices 0 1 2 2 1 3 2 3 4, the quad owns corners
// 0, 1, 2, 3. The triangle finds 2 and 3 taken, gets corners 5 and 6 and keeps 4, so its indices
// become 5 6 4 and `from` ends in 2, 3.
Faces faces_of(const Mesh& mesh, std::uint32_t vertex_count) {
  Faces out;
  out.from.resize(vertex_count);
  std::iota(out.from.begin(), out.from.end(), 0u);
  out.faces.resize(vertex_count);
  // Vertices no face uses keep this entry, which names only the corner itself.
  for (std::uint32_t k = 0; k < vertex_count; ++k) out.faces[k] = {k, k, k, NO_CORNER};
  out.indices = mesh.indices;
  std::vector<bool> used(vertex_count, false);

  const std::vector<std::uint32_t>& in = mesh.indices;
  for (const auto& part : mesh.parts) {
    // The sum is taken in 64 bits so that a large `first` plus `count` cannot wrap, then cut to
    // the indices that exist.
    const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{part.first} + part.count, in.size());
    std::uint64_t i = part.first;
    while (i + 3 <= end) {
      std::array<std::uint32_t, 4> vertices{in[i], in[i + 1], in[i + 2], 0};
      int corners = 3;
      // The second triangle must start with the first one's last two vertices in reverse: 0 1 2 2
      // 1 3 is the quad 0, 1, 2, 3, while 0 1 2 1 2 3 stays two triangles.
      if (i + 6 <= end && in[i + 3] == vertices[2] && in[i + 4] == vertices[1]) {
        vertices[3] = in[i + 5];
        corners = 4;
      }
      const std::uint64_t taken = corners == 4 ? 6 : 3;
      bool inside = true;
      for (int k = 0; k < corners; ++k) inside = inside && vertices[k] < vertex_count;
      if (!inside) {
        // The whole face is skipped, both halves of a quad included, before it can mark any vertex
        // as used.
        i += taken;
        continue;
      }
      std::array<std::uint32_t, 4> owned{NO_CORNER, NO_CORNER, NO_CORNER, NO_CORNER};
      for (int k = 0; k < corners; ++k) {
        const std::uint32_t v = vertices[k];
        int earlier = 0;
        while (earlier < k && vertices[earlier] != v) ++earlier;
        // A face that names one vertex twice, such as (7, 7, 8), uses one corner for both instead
        // of taking a copy.
        if (earlier < k) {
          owned[k] = owned[earlier];
        } else if (used[v]) {
          // The new corner's number is the length before the push; `from` and `faces` must grow
          // together, since both are indexed by corner.
          owned[k] = static_cast<std::uint32_t>(out.from.size());
          out.from.push_back(v);
          out.faces.push_back({});
        } else {
          owned[k] = v;
          used[v] = true;
        }
      }
      // The index list names the corner of the face's first equal vertex.
      auto corner_of = [&](std::uint32_t v) {
        for (int k = 0; k < corners; ++k)
          if (vertices[k] == v) return owned[k];
        return v;
      };
      // Reads the record's indices, not the rewritten ones, because `vertices` holds record vertex
      // numbers.
      for (std::uint64_t n = i; n < i + taken; ++n) out.indices[n] = corner_of(in[n]);
      // Runs once `owned` is complete, so each corner of the face gets the same full entry; a
      // triangle's fourth place stays `NO_CORNER`.
      for (int k = 0; k < corners; ++k) out.faces[owned[k]] = owned;
      i += taken;
    }
  }
  return out;
}

namespace {

// Writes the corners of `faces.from` at `out`, 44 bytes each.
void write_corners(const Mesh& mesh, const Faces& faces, const std::vector<std::uint32_t>& vertex_sheets,
                   std::uint8_t* out) {
  const std::size_t vertex_count = mesh.positions.size() / 3;
  for (std::uint32_t v : faces.from) {
    Corner c;
    if (v < vertex_count) {
      for (int a = 0; a < 3; ++a) c.position[a] = mesh.positions[std::size_t{v} * 3 + a];
    }
    for (int a = 0; a < 3; ++a) c.normal[a] = at_or(mesh.normals, std::size_t{v} * 3 + a, 0.0f);
    for (int a = 0; a < 2; ++a) c.place[a] = at_or(mesh.places, std::size_t{v} * 2 + a, 0.0f);
    // A vertex without a colour gets 128 in all four bytes, which leaves the shade unchanged,
    // where zeros would not.
    for (int a = 0; a < 4; ++a) c.shade[a] = at_or(mesh.colours, std::size_t{v} * 4 + a, std::uint8_t{128});
    c.bone = at_or(mesh.bones, v, std::uint16_t{0});
    // A vertex with stacks 3 and sheet entry 2 gives 3 | (2 << 8) = 515; a missing sheet entry
    // gives 0 in the upper bits.
    c.stack = at_or(mesh.stacks, v, std::uint8_t{0}) | (at_or(vertex_sheets, v, 0u) << 8);
    c.write_at(out);
    out += Corner::SIZE;
  }
}

}  // namespace

MeshBytes mesh_bytes(const Mesh& mesh, const Faces& faces, const std::vector<std::uint32_t>& vertex_sheets) {
  MeshBytes out;
  out.corners.resize(faces.from.size() * Corner::SIZE);
  write_corners(mesh, faces, vertex_sheets, out.corners.data());
  if (out.corners.empty()) out.corners.assign(Corner::SIZE, 0);

  // At least one index (4 bytes) and, below, one faces entry (16 bytes) are kept, as zeros, for a
  // mesh that has none.
  out.indices.resize(std::max<std::size_t>(faces.indices.size(), 1) * 4, 0);
  if (!faces.indices.empty()) std::memcpy(out.indices.data(), faces.indices.data(), faces.indices.size() * 4);
  out.faces.resize(std::max<std::size_t>(faces.faces.size(), 1) * 16, 0);
  if (!faces.faces.empty()) std::memcpy(out.faces.data(), faces.faces.data(), faces.faces.size() * 16);
  return out;
}

gpu_backend::BindGroupLayout make_faces_layout(const gpu_backend::Device& device) {
  using namespace gpu_backend;
  // Both bindings are read-only storage, which is why `mesh_on_card` gives the corner buffer
  // STORAGE usage as well as VERTEX.
  const BufferBindingLayout read_only{BufferBindingType::read_only_storage};
  return device.create_bind_group_layout(
      {"faces", {{0, ShaderStage::VERTEX, read_only}, {1, ShaderStage::VERTEX, read_only}}});
}

GpuMesh mesh_on_card(const gpu_backend::Device& device, const gpu_backend::BindGroupLayout& faces_layout,
                     const Mesh& mesh) {
  using namespace gpu_backend;
  const std::size_t vertex_count = mesh.positions.size() / 3;
  // Held to 32 bits because corner numbers are 32-bit.
  const Faces faces = faces_of(mesh, static_cast<std::uint32_t>(std::min<std::size_t>(vertex_count, UINT32_MAX)));
  Flats flats = flats_of(mesh);

  // The corners are written straight into the new buffer's memory; a new
  // buffer reads as zeros, which is the one corner of a mesh without any.
  GpuMesh out;
  const std::uint64_t corner_bytes = std::max<std::uint64_t>(faces.from.size(), 1) * Corner::SIZE;
  out.vertices = device.create_buffer({"mesh", corner_bytes, BufferUsage::VERTEX | BufferUsage::STORAGE, true});
  if (auto range = out.vertices.get_mapped_range(); range.size() >= faces.from.size() * Corner::SIZE)
    write_corners(mesh, faces, flats.vertex_sheets, reinterpret_cast<std::uint8_t*>(range.data()));
  // The buffer has to be unmapped before the card may use it, so the corners must be written by
  // now.
  out.vertices.unmap();
  // Stands in for missing data: its first word is the single index, all four words the single
  // faces entry.
  static const std::array<std::uint32_t, 4> nothing{};
  out.indices = device.create_buffer_init(
      "mesh", BufferUsage::INDEX,
      std::as_bytes(faces.indices.empty() ? std::span<const std::uint32_t>(nothing.data(), 1)
                                                : std::span<const std::uint32_t>(faces.indices)));
  Buffer faces_buffer = device.create_buffer_init(
      "mesh", BufferUsage::STORAGE,
      faces.faces.empty() ? std::as_bytes(std::span<const std::uint32_t>(nothing))
                          : std::as_bytes(std::span<const std::array<std::uint32_t, 4>>(faces.faces)));
  out.bind_group = device.create_bind_group(
      {"mesh", faces_layout, {{0, BufferBinding{out.vertices}}, {1, BufferBinding{faces_buffer}}}});

  out.parts = mesh.parts;
  out.part_places.reserve(mesh.parts.size());
  out.part_bounds.reserve(mesh.parts.size());
  // Bounds come from the record's own indices and vertices, which the split into corners does not
  // move. A part with no indices in range gets empty values, and one entry is pushed per part so
  // the tables stay in step with `parts`.
  for (const auto& part : mesh.parts) {
    const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{part.first} + part.count, mesh.indices.size());
    std::optional<std::array<float, 4>> places;
    std::optional<std::array<float, 6>> box;
    for (std::uint64_t i = part.first; i < end; ++i) {
      const std::size_t v = mesh.indices[i];
      const float u = at_or(mesh.places, v * 2, 0.0f), w = at_or(mesh.places, v * 2 + 1, 0.0f);
      std::array<float, 3> p{};
      if (v < vertex_count) p = {mesh.positions[v * 3], mesh.positions[v * 3 + 1], mesh.positions[v * 3 + 2]};
      // The first vertex sets both ends of each range, so no made-up starting value can widen it.
      // Places (8, 16) then (40, 4) give {8, 4, 40, 16}.
      if (!places) {
        places = std::array<float, 4>{u, w, u, w};
        box = std::array<float, 6>{p[0], p[1], p[2], p[0], p[1], p[2]};
        continue;
      }
      auto& r = *places;
      r = {std::min(r[0], u), std::min(r[1], w), std::max(r[2], u), std::max(r[3], w)};
      auto& b = *box;
      for (int a = 0; a < 3; ++a) {
        b[a] = std::min(b[a], p[a]);
        b[3 + a] = std::max(b[3 + a], p[a]);
      }
    }
    out.part_places.push_back(places);
    out.part_bounds.push_back(box);
  }
  out.part_checks.assign(mesh.parts.size(), 0);
  out.flats = std::move(flats.flats);
  // A record with fewer than six bounds leaves the rest at zero.
  for (std::size_t a = 0; a < 6 && a < mesh.bounds.size(); ++a) out.bounds[a] = mesh.bounds[a];
  out.sheets = flats.sheets;
  // Bone 0 alone does not count as bent, nor does a mesh without a bone table.
  out.bent = std::any_of(mesh.bones.begin(), mesh.bones.end(), [](std::uint16_t b) { return b != 0; });
  return out;
}

}  // namespace gpu::resources
