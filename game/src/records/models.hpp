#pragma once
// Model libraries (record folder "models", and the library inside each chunk):
// the console models of a character kind, a map kind or one chunk, with
// their materials and the order the kind's parts are drawn in.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/src/named.hpp"

namespace game::records::models {

using engine::named::field;

struct Material {
  static constexpr std::string_view type_name = "game::records::models::Material";
  std::string name;  // a name ending in "H" counts in the chunk eviction order

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Material&, const Material&) = default;
};

struct Corner {
  static constexpr std::string_view type_name = "game::records::models::Corner";
  std::int16_t x = 0, y = 0, z = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Corner&, const Corner&) = default;
};

struct Normal {
  static constexpr std::string_view type_name = "game::records::models::Normal";
  std::int8_t x = 0, y = 0, z = 0;
  std::uint32_t corners = 0;  // how many corners share this normal

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Normal&, const Normal&) = default;
};

struct Primitive {
  static constexpr std::string_view type_name = "game::records::models::Primitive";
  std::array<std::uint32_t, 4> corners{};
  bool triangle = false;
  std::array<std::uint32_t, 4> shades{};
  std::array<std::array<std::uint32_t, 2>, 4> places{};  // texel u, v per corner
  std::optional<std::uint32_t> material;                  // index in the library's materials
  std::uint32_t colours = 0;
  bool semi = false;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Primitive&, const Primitive&) = default;
};

struct Mesh {
  static constexpr std::string_view type_name = "game::records::models::Mesh";
  std::vector<Corner> corners;
  std::vector<Normal> normals;
  std::vector<std::uint32_t> shaded_corners;
  std::vector<Primitive> primitives;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Mesh&, const Mesh&) = default;
};

struct Model {
  static constexpr std::string_view type_name = "game::records::models::Model";
  std::string name;
  std::string drawing;  // "shaded", "lit_by_normals" or "flat"
  std::uint8_t flat_mode = 0;
  std::uint8_t layer = 0;
  std::uint32_t first_corner = 0;
  std::uint32_t first_normal = 0;
  std::vector<Mesh> meshes;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Model&, const Model&) = default;
};

struct Models {
  static constexpr std::string_view type_name = "game::records::models::Models";
  std::vector<Material> materials;
  std::vector<Model> models;
  std::vector<std::uint32_t> draw_order;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Models&, const Models&) = default;

  // The model of that name; a later model of the same name wins, as the game
  // searches last first. Nothing when none is named so.
  const Model* named(std::string_view name) const;
};

}  // namespace game::records::models
