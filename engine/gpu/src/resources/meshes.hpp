#pragma once
// A converted mesh on the card: corners no two faces share, an index buffer,
// a faces buffer telling every corner which face it belongs to, the bind
// group over both, and the host-side tables the drawing reads per part.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/src/assets.hpp"
#include "engine/gpu/src/gpu_backend.hpp"
#include "engine/gpu/src/resources/flats.hpp"

namespace gpu::resources {

// No corner: the fourth corner of a triangle's faces entry.
inline constexpr std::uint32_t NO_CORNER = 0xFFFFFFFF;

// The scene shader's vertex input, 44 bytes little-endian.
struct Corner {
  static constexpr std::uint64_t SIZE = 44;
  std::array<float, 3> position{};
  std::array<float, 3> normal{};
  std::array<float, 2> place{};            // texels across, down
  std::array<std::uint8_t, 4> shade{};     // the game's colour, 128 = unchanged
  std::uint32_t bone = 0;
  std::uint32_t stack = 0;                 // bits 0-7 the vertex's stacks, 8 up its sheet + 1

  // Appends the 44 bytes in field order.
  void write(std::vector<std::uint8_t>& out) const;
  // Writes them at `at`, which has room for them.
  void write_at(std::uint8_t* at) const;
  // The vertex layout the pipelines declare for the corner buffer.
  static gpu_backend::VertexBufferLayout layout();
};

// Every face owns its corners: a vertex shared by faces is copied.
struct Faces {
  std::vector<std::uint32_t> indices;               // the record's, rewritten to corners
  std::vector<std::uint32_t> from;                  // per corner: the record vertex it copies
  std::vector<std::array<std::uint32_t, 4>> faces;  // per corner: its face's corners
};

// Gives every face its own corners. A face is a triangle, or the quad
// (a, b, c, d) written as (a, b, c)(c, b, d); a face naming a vertex at or
// past `vertex_count` keeps its indices and gets no faces entry.
Faces faces_of(const engine::assets::Mesh& mesh, std::uint32_t vertex_count);

// The draw entry the store makes of one of the mesh's materials.
struct MaterialDraw {
  std::optional<std::uint32_t> picture;  // picture id in the store
  std::uint32_t layer = 0;
  float ordered_at = 0;
  bool see_through = false;
  bool dither = false;
  bool flat = false;
  std::uint8_t blend = 0;

  friend bool operator==(const MaterialDraw&, const MaterialDraw&) = default;
};

struct GpuMesh {
  std::vector<engine::assets::MeshPart> parts;
  std::vector<MaterialDraw> materials;  // filled by the store when the mesh arrives
  std::vector<std::optional<std::array<float, 4>>> part_places;  // least across, down, greatest
  std::vector<Flat> flats;
  std::vector<std::optional<std::array<float, 6>>> part_bounds;
  std::vector<std::uint8_t> part_checks;  // the drawing's cache per part, 0 when fresh
  gpu_backend::Buffer vertices;
  gpu_backend::Buffer indices;
  gpu_backend::BindGroup bind_group;
  std::array<float, 6> bounds{};
  std::uint32_t sheets = 0;
  bool bent = false;  // moved by bones
};

// The bytes of the three buffers; none is ever empty.
struct MeshBytes {
  std::vector<std::uint8_t> corners;
  std::vector<std::uint8_t> indices;
  std::vector<std::uint8_t> faces;
};
MeshBytes mesh_bytes(const engine::assets::Mesh& mesh, const Faces& faces,
                     const std::vector<std::uint32_t>& vertex_sheets);

// The "faces" layout: bindings 0 (the corners as words) and 1 (the faces
// entries), read-only storage seen by the vertex stage.
gpu_backend::BindGroupLayout make_faces_layout(const gpu_backend::Device& device);

// Builds the mesh's buffers and tables on the card; `faces_layout` is the
// store's "faces" layout. Never fails.
GpuMesh mesh_on_card(const gpu_backend::Device& device, const gpu_backend::BindGroupLayout& faces_layout,
                     const engine::assets::Mesh& mesh);

}  // namespace gpu::resources
