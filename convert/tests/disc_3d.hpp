#pragma once
// The files the 3D steps read, for a disc of the 3D steps or of all of them.

#include <string>
#include <vector>

#include "convert/src/items.hpp"
#include "convert/tests/disc_maker.hpp"
#include "convert/tests/file_bytes.hpp"
#include "convert/tests/item_bytes.hpp"
#include "convert/tests/map_bytes.hpp"
#include "convert/tests/picture_disc.hpp"
#include "convert/tests/tim_maker.hpp"

namespace convert::tests {

inline constexpr std::uint8_t ANIM_FOLDER = 1, BG_FOLDER = 2, CHARA_FOLDER = 3;
inline constexpr std::uint8_t ANM_FILE = 4, PLM_FILE = 5, IPD_FILE = 6;

// Every file the 3D steps read: libraries, chunks, animations, the places'
// map files, the pictures, and the item models.
inline std::vector<maker::DiscFile> files_3d() {
  std::vector<maker::DiscFile> files = {
      {.folder = CHARA_FOLDER,
       .name = "HERO",
       .extension = PLM_FILE,
       .bytes = bytes::lay_library(bytes::one_triangle()).bytes.b},
      {.folder = CHARA_FOLDER, .name = "HERO", .extension = ANM_FILE, .bytes = bytes::anm(2, 1, 3, 4).b},
      {.folder = BG_FOLDER,
       .name = "AB0102",
       .extension = IPD_FILE,
       .bytes = bytes::lay_chunk(bytes::small_chunk()).bytes.b},
      {.folder = ANIM_FOLDER, .name = "HB_BASE", .extension = ANM_FILE, .bytes = bytes::anm(1, 1, 1, 0).b}};
  for (auto& f : bytes::places().files) files.push_back(std::move(f));
  Files pictures = effect_files();
  pictures.push_back({"BG/WALL.TIM", four_bit(1, 4, 8)});
  for (const std::string& file : items::picture_files()) pictures.push_back({file, four_bit(1, 4, 8)});
  for (const auto& [model, picture] : items::LISTED) pictures.push_back({std::string(model), item::Tmd{}.lay().bytes});
  item::Object key;
  key.vertices = {{0, 0, 0}, {256, 0, 0}, {0, 256, 0}};
  key.normals = {{0, 0, 4096}};
  key.prims = {item::textured(0, 0, {{0, 0}, {1, 1}, {2, 2}}, {0, 1, 2}, {0, 0, 0})};
  pictures.push_back({"ITEM/KEY.TMD", item::Tmd{.objects = {key}}.lay().bytes});
  for (const auto& [name, bytes] : pictures) files.push_back(row_of(name, bytes));
  return files;
}

}  // namespace convert::tests
