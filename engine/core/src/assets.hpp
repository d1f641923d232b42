#pragma once
// The converted asset records the renderer and the game load: meshes,
// texture-array pictures and skeletons.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/src/named.hpp"

namespace engine::assets {

// One run of a mesh's indices drawn with one material.
struct MeshPart {
  static constexpr std::string_view type_name = "engine::assets::MeshPart";
  std::uint32_t material = 0;  // index in the mesh's materials
  std::uint32_t first = 0;     // counted in indices
  std::uint32_t count = 0;     // counted in indices
  std::uint16_t group = 0;
  std::uint8_t behind = 0;     // layer steps in the game's drawing order

  void visit(named::Visitor& v);
  friend bool operator==(const MeshPart&, const MeshPart&) = default;
};

struct Material {
  static constexpr std::string_view type_name = "engine::assets::Material";
  std::string picture;      // "pictures3d/<name>", or empty for none
  std::uint32_t layer = 0;
  std::uint8_t blend = 0;   // an engine::scene::Blend number
  bool see_through = false;
  bool dither = false;
  float ordered_at = 0;
  bool flat = false;

  void visit(named::Visitor& v);
  // The blend as drawn: a stored value of 6 or more reads as 0.
  std::uint8_t blend_number() const { return blend < 6 ? blend : 0; }
  friend bool operator==(const Material&, const Material&) = default;
};

// A converted mesh (record folder "meshes"). Per-corner lists may be shorter
// than the corner count.
struct Mesh {
  static constexpr std::string_view type_name = "engine::assets::Mesh";
  std::vector<float> positions;          // x y z per corner, metres
  std::vector<float> normals;            // x y z per corner
  std::vector<float> places;             // u v per corner, texels of the part's picture
  std::vector<std::uint8_t> colours;     // r g b a per corner, 128 = unchanged
  std::vector<std::uint16_t> bones;      // one per corner
  std::vector<std::uint32_t> indices;    // three per triangle
  std::vector<MeshPart> parts;
  std::vector<Material> materials;
  std::vector<float> bounds;             // least x y z, greatest x y z
  std::vector<std::uint8_t> stacks;      // one per corner, or empty

  void visit(named::Visitor& v);
  std::size_t corner_count() const { return positions.size() / 3; }
  friend bool operator==(const Mesh&, const Mesh&) = default;
};

// A texture-array picture (record folder "pictures3d"): layers one after the
// other, each width x height RGBA texels, rows top to bottom.
struct Picture {
  static constexpr std::string_view type_name = "engine::assets::Picture";
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t layers = 0;
  std::vector<std::uint8_t> texels;

  void visit(named::Visitor& v);
  friend bool operator==(const Picture&, const Picture&) = default;
};

// A skeleton (record folder "skeletons"): a parent per bone (-1 for a root)
// and twelve floats per bone at rest: a 3x3 rotation row by row, then a
// translation.
struct Skeleton {
  static constexpr std::string_view type_name = "engine::assets::Skeleton";
  std::vector<std::int16_t> parents;
  std::vector<float> rest;

  void visit(named::Visitor& v);
  friend bool operator==(const Skeleton&, const Skeleton&) = default;
};

}  // namespace engine::assets
