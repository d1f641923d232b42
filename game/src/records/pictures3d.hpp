#pragma once
// The index of the 3D pictures (record "pictures3d/index"): every converted
// texture-array picture with the material that uses it and its palettes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/src/named.hpp"

namespace game::records::pictures3d {

using engine::named::field;

// The record name of the index.
inline constexpr std::string_view INDEX = "pictures3d/index";

struct Entry {
  static constexpr std::string_view type_name = "game::records::pictures3d::Entry";
  std::string name;
  std::string material;
  std::uint32_t rows = 0;
  std::uint32_t palettes = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Entry&, const Entry&) = default;
};

struct Pictures3d {
  static constexpr std::string_view type_name = "game::records::pictures3d::Pictures3d";
  std::vector<Entry> pictures;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Pictures3d&, const Pictures3d&) = default;

  // The entry with exactly that name, or nothing.
  static const Entry* named(const std::vector<Entry>& entries, std::string_view name);
  // The entry whose material is `material`, or nothing.
  static const Entry* of_material(const std::vector<Entry>& entries, std::string_view material);
};

// The record name of palette k of a picture: the name itself for 0, else the
// name, ".p" and k.
std::string in_palette(std::string_view name, std::uint32_t k);

}  // namespace game::records::pictures3d
