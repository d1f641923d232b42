#pragma once
// Faces of a mesh that lie in one plane, and among them the faces that cover
// one another there. Such faces would fight in the depth buffer; the game
// draws them in a fixed order, which the renderer keeps by drawing each face
// a little nearer than those it is drawn over. This finds what it needs:
// flats (one per plane and bone), their patches (the faces of one overlap
// set with one `behind`), which patches lie over which, a mesh-wide sheet
// number per patch and, per record vertex, the sheet + 1 of the patch that
// claimed it.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/src/assets.hpp"

namespace gpu::resources {

// The faces of one overlap set with one `behind` value.
struct Patch {
  std::array<float, 6> bounds{};  // least x, y, z, greatest x, y, z
  std::uint32_t sheet = 0;        // its number among all patches of the mesh
  std::uint32_t overlap = 0;      // its overlap set's number
  std::uint8_t behind = 0;
  std::uint8_t stack = 0;         // the largest `stack` of its triangles

  friend bool operator==(const Patch&, const Patch&) = default;
};

// A pair of patches lying one over the other: `behind` is drawn behind `front`.
struct Over {
  std::uint32_t overlap = 0;
  std::uint32_t behind = 0;  // sheet
  std::uint32_t front = 0;   // sheet

  friend bool operator==(const Over&, const Over&) = default;
};

// One plane of the mesh: the faces of one bone lying in it.
struct Flat {
  std::vector<Patch> patches;
  std::vector<Over> overs;
  std::array<float, 6> bounds{};
  std::array<float, 4> plane{};  // unit normal and distance of the face that began it
  std::uint16_t bone = 0;
};

struct Flats {
  std::vector<Flat> flats;
  std::uint32_t sheets = 0;  // the number of patches
  // Per record vertex: the sheet + 1 of the patch that claimed it, 0 for none.
  std::vector<std::uint32_t> vertex_sheets;
};

// Reads only the record; never fails. Faces of mixed bones, and faces whose
// normal is shorter than 1e-12 or not a number, take part in no flat.
Flats flats_of(const engine::assets::Mesh& mesh);

}  // namespace gpu::resources
