// Feeds arbitrary bytes to the mesh record decoder and what it accepts to
// the corners-per-face and flat-face steps of putting a mesh on the card:
// nothing may crash or read outside the record, and what they give must
// hold together (corners, sheets and faces entries in range).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/core/src/assets.hpp"
#include "engine/core/src/named.hpp"
#include "engine/gpu/src/resources/flats.hpp"
#include "engine/gpu/src/resources/meshes.hpp"

namespace {

void must(bool held) {
  if (!held) std::abort();
}

void check(const engine::assets::Mesh& mesh) {
  const auto vertex_count = static_cast<std::uint32_t>(mesh.positions.size() / 3);
  const gpu::resources::Faces faces = gpu::resources::faces_of(mesh, vertex_count);
  must(faces.indices.size() == mesh.indices.size());
  must(faces.from.size() == faces.faces.size() && faces.from.size() >= vertex_count);
  for (std::uint32_t v : faces.from) must(v < vertex_count);
  for (const auto& entry : faces.faces)
    for (std::uint32_t c : entry) must(c == gpu::resources::NO_CORNER || c < faces.from.size());
  const gpu::resources::Flats flats = gpu::resources::flats_of(mesh);
  must(flats.vertex_sheets.size() == vertex_count);
  for (std::uint32_t s : flats.vertex_sheets) must(s <= flats.sheets);
  std::uint64_t patches = 0;
  for (const auto& flat : flats.flats) {
    patches += flat.patches.size();
    for (const auto& over : flat.overs) must(over.behind < flats.sheets && over.front < flats.sheets);
  }
  must(patches == flats.sheets);
  const gpu::resources::MeshBytes bytes = gpu::resources::mesh_bytes(mesh, faces, flats.vertex_sheets);
  must(bytes.corners.size() == std::max<std::size_t>(faces.from.size(), 1) * gpu::resources::Corner::SIZE);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  // Small limits keep each run quick; the steps' own bounds are what is tried.
  const engine::named::Limits limits{std::uint64_t{1} << 22, std::uint64_t{1} << 16};
  engine::assets::Mesh mesh;
  if (engine::named::decode_into(bytes, mesh, limits)) check(mesh);
  // Most mutations break the compressed frame; the body reader is reached
  // with inputs of its own.
  engine::assets::Mesh body;
  if (engine::named::decode_body_visit(
          bytes, [](void* p, engine::named::Visitor& v) { static_cast<engine::assets::Mesh*>(p)->visit(v); }, &body,
          limits))
    check(body);
  return 0;
}
