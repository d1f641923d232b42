#include "game/src/records/chunks.hpp"

namespace game::records::chunks {

engine::Status Collision::check() const {
  const std::uint64_t grid = static_cast<std::uint64_t>(cells_x) * cells_z;
  if (grid != 0 && cell_size <= 0) return engine::fail("collision: cell_size {} is not above 0", cell_size);
  if (grid != cells.size()) {
    return engine::fail("collision: {} x {} cells, but {} are stored", cells_x, cells_z, cells.size());
  }
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const Edge& e = edges[i];
    if (e.corner0 >= corners.size() || e.corner1 >= corners.size()) {
      return engine::fail("collision: edge {} names a corner outside the {} corners", i, corners.size());
    }
    if ((e.surface0 && *e.surface0 >= surfaces.size()) || (e.surface1 && *e.surface1 >= surfaces.size())) {
      return engine::fail("collision: edge {} names a surface outside the {} surfaces", i, surfaces.size());
    }
  }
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

static int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::pair<std::int8_t, std::int8_t>> cell_of(std::string_view name) {
  if (name.size() < 4) return std::nullopt;
  std::string_view digits = name.substr(name.size() - 4);
  int v[4];
  for (int i = 0; i < 4; ++i) {
    v[i] = hex(digits[static_cast<std::size_t>(i)]);
    if (v[i] < 0) return std::nullopt;
  }
  auto x = static_cast<std::int8_t>(static_cast<std::uint8_t>(v[0] * 16 + v[1]));
  auto z = static_cast<std::int8_t>(static_cast<std::uint8_t>(v[2] * 16 + v[3]));
  return std::pair{x, z};
}

}  // namespace game::records::chunks
