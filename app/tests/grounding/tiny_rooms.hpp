#pragma once
// Tiny rooms for the bake: a chunk list and, for each chunk, a floor 1 m
// square at y = 0 looking up, as converted records.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "app/src/grounding.hpp"
#include "engine/core/src/assets.hpp"
#include "engine/core/src/named.hpp"
#include "game/src/records/chunks.hpp"

namespace quellmoor_vantorel::grounding::testing_rooms {

inline engine::assets::Mesh floor_mesh() {
  engine::assets::Mesh m;
  m.positions = {0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1};
  m.normals = {0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0};
  m.places = {0, 0, 1, 0, 0, 1, 1, 1};
  m.colours.assign(16, 128);
  m.bones.assign(4, 0);
  m.indices = {0, 1, 2, 2, 1, 3};
  m.parts = {{0, 0, 6, 0, 0}};
  m.materials = {{}};
  m.bounds = {0, 0, 0, 1, 0, 1};
  return m;
}

// What a bake reported: (step, first count, second count) each.
using Reports = std::vector<std::array<std::uint64_t, 3>>;
inline Told recording(Reports& reports) {
  return [&reports](std::uint8_t step, std::uint64_t first, std::uint64_t second) {
    reports.push_back({step, first, second});
    return engine::Status{};
  };
}

// Writes the chunk list of `names` and a floor mesh for each of `floors`.
inline void write_rooms(const std::filesystem::path& data, const std::vector<std::string>& names,
                        const std::vector<std::string>& floors) {
  game::records::chunks::Chunks list;
  std::uint32_t number = 0;
  for (const std::string& n : names) list.chunks.push_back({n, ++number});
  ASSERT_TRUE(engine::named::write_record(data, "chunks/chunks", list));
  for (const std::string& n : floors) {
    auto mesh = floor_mesh();
    ASSERT_TRUE(engine::named::write_record(data, "meshes/" + n, mesh));
  }
}

}  // namespace quellmoor_vantorel::grounding::testing_rooms
