/*
 * Checks that a chunk's collision lists agree with each other, turns the end of a chunk name into
 * grid coordinates, and lists the members a visitor walks for each chunk record. Collision data
 * refers to its corners, surfaces, edges and posts by index, and check() tests those indices
 * against the list sizes, stopping at the first mismatch with a message that names it. The visits
 * only hand members on and compare nothing.
 */
#include "game/src/records/chunks.hpp"

namespace game::records::chunks {

engine::Status Collision::check() const {
  // Widened before multiplying: 65536 x 65536 cells would wrap to 0 in 32 bits and pass for an
  // empty grid.
  const std::uint64_t grid = static_cast<std::uint64_t>(cells_x) * cells_z;
  // An empty grid may carry any cell size; the size matters only once there are cells.
  if (grid != 0 && cell_size <= 0) return engine::fail("collision: cell_size {} is not above 0", cell_size);
  if (grid != cells.size()) {
    return engine::fail("collision: {} x {} cells, but {} are stored", cells_x, cells_z, cells.size());
  }
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const Edge& e = edges[i];
    if (e.corner0 >= corners.size() || e.corner1 >= corners.size()) {
      return engine::fail("collision: edge {} names a corner outside the {} corners", i, corners.size());
    }
    // An absent surface is valid and skipped, since it marks the side on which the edge stops a
    // body; only a stored index is tested.
    if ((e.surface0 && *e.surface0 >= surfaces.size()) || (e.surface1 && *e.surface1 >= surfaces.size())) {
      return engine::fail("collision: edge {} names a surface outside the {} surfaces", i, surfaces.size());
    }
  }
  // Edges and posts share one numbering, edges first. With 10 edges and 3 posts, elements 0 to 9
  // are edges, 10 to 12 are posts, and 13 fails.
  const std::uint64_t elements = static_cast<std::uint64_t>(edges.size()) + posts.size();
  for (std::size_t i = 0; i < cells.size(); ++i) {
    for (std::uint32_t e : cells[i].elements) {
      if (e >= elements) return engine::fail("collision: cell {} names element {} of {}", i, e, elements);
    }
    for (std::uint32_t s : cells[i].surfaces) {
      if (s >= surfaces.size()) return engine::fail("collision: cell {} names surface {} of {}", i, s, surfaces.size());
    }
  }
  return {};
}

// Gives -1 for anything but a digit or an upper-case A to F, so lower-case hex is refused.
static int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Only the last four characters are read; what stands before them is not looked at.
std::optional<std::pair<std::int8_t, std::int8_t>> cell_of(std::string_view name) {
  if (name.size() < 4) return std::nullopt;
  std::string_view digits = name.substr(name.size() - 4);
  int v[4];
  for (int i = 0; i < 4; ++i) {
    v[i] = hex(digits[static_cast<std::size_t>(i)]);
    if (v[i] < 0) return std::nullopt;
  }
  // Going through uint8_t first keeps the byte's bits, and the signed cast then gives the negative
  // cells: FF02 yields 255, which becomes x = -1, and z = 2.
  auto x = static_cast<std::int8_t>(static_cast<std::uint8_t>(v[0] * 16 + v[1]));
  auto z = static_cast<std::int8_t>(static_cast<std::uint8_t>(v[2] * 16 + v[3]));
  return std::pair{x, z};
}

}  // namespace game::records::chunks

namespace game::records::chunks {

// The records' fields, written and read by the same walk.
void ModelUse::visit(engine::named::Visitor& v) {
  field(v, "name", name);
  field(v, "global", global);
}

void Instance::visit(engine::named::Visitor& v) {
  field(v, "model", model);
  field(v, "rotation", rotation);
  field(v, "position", position);
}

void Glow::visit(engine::named::Visitor& v) {
  field(v, "x", x);
  field(v, "y", y);
  field(v, "z", z);
  field(v, "kind", kind);
}

void Area::visit(engine::named::Visitor& v) {
  field(v, "min_x", min_x);
  field(v, "max_x", max_x);
  field(v, "min_z", min_z);
  field(v, "max_z", max_z);
}

void Group::visit(engine::named::Visitor& v) {
  field(v, "instances", instances);
  field(v, "glows", glows);
  field(v, "areas", areas);
  field(v, "min_x", min_x);
  field(v, "max_x", max_x);
  field(v, "min_z", min_z);
  field(v, "max_z", max_z);
}

void Cell::visit(engine::named::Visitor& v) {
  field(v, "groups", groups);
}

void Corner::visit(engine::named::Visitor& v) {
  field(v, "x", x);
  field(v, "y", y);
  field(v, "z", z);
}

void Surface::visit(engine::named::Visitor& v) {
  field(v, "x", x);
  field(v, "height", height);
  field(v, "z", z);
  field(v, "tilt_x", tilt_x);
  field(v, "tilt_z", tilt_z);
  field(v, "ground", ground);
  field(v, "no_height", no_height);
  field(v, "slot", slot);
  field(v, "flag_bit", flag_bit);
}

// surface0 and surface1 are handed on as optionals: absent differs from index 0, which names the
// first surface.
void Edge::visit(engine::named::Visitor& v) {
  field(v, "dir_x", dir_x);
  field(v, "dir_z", dir_z);
  field(v, "length", length);
  field(v, "flag_bit", flag_bit);
  field(v, "corner0", corner0);
  field(v, "corner1", corner1);
  field(v, "surface0", surface0);
  field(v, "surface1", surface1);
}

void Post::visit(engine::named::Visitor& v) {
  field(v, "ground", ground);
  field(v, "no_height", no_height);
  field(v, "flag_bit", flag_bit);
  field(v, "x", x);
  field(v, "y", y);
  field(v, "z", z);
  field(v, "radius", radius);
}

void CollisionCell::visit(engine::named::Visitor& v) {
  field(v, "elements", elements);
  field(v, "surfaces", surfaces);
}

// Edges, posts and cells refer to the lists beside them by index, so reordering or shortening one
// list means renumbering its users; check() catches only indices that fall outside.
void Collision::visit(engine::named::Visitor& v) {
  field(v, "x", x);
  field(v, "z", z);
  field(v, "corners", corners);
  field(v, "surfaces", surfaces);
  field(v, "edges", edges);
  field(v, "posts", posts);
  field(v, "cell_size", cell_size);
  field(v, "cells_x", cells_x);
  field(v, "cells_z", cells_z);
  field(v, "cells", cells);
}

void Chunk::visit(engine::named::Visitor& v) {
  field(v, "file_x", file_x);
  field(v, "file_z", file_z);
  field(v, "models", models);
  field(v, "library", library);
  field(v, "groups", groups);
  field(v, "cells", cells);
  field(v, "collision", collision);
}

void ChunkFile::visit(engine::named::Visitor& v) {
  field(v, "name", name);
  field(v, "file", file);
}

void Chunks::visit(engine::named::Visitor& v) {
  field(v, "chunks", chunks);
}

}  // namespace game::records::chunks
