/*
 * Looks up a model by name in a library and gives, for each record type, the field names and
 * members handed to a visitor. The types nest: a library holds materials and models, a model holds
 * meshes, and a mesh holds corners, normals and primitives.
 */
#include "game/src/records/models.hpp"

namespace game::records::models {

const Model* Models::named(std::string_view name) const {
  for (auto it = models.rbegin(); it != models.rend(); ++it) {
    // With models named a, b, a, asking for "a" returns the entry at index 2. The pointer refers
    // into the vector itself, so it dangles once `models` reallocates or is destroyed.
    if (it->name == name) return &*it;
  }
  return nullptr;
}

}  // namespace game::records::models

namespace game::records::models {

// The records' fields, written and read by the same walk.
void Material::visit(engine::named::Visitor& v) {
  field(v, "name", name);
}

void Corner::visit(engine::named::Visitor& v) {
  field(v, "x", x);
  field(v, "y", y);
  field(v, "z", z);
}

void Normal::visit(engine::named::Visitor& v) {
  field(v, "x", x);
  field(v, "y", y);
  field(v, "z", z);
  field(v, "corners", corners);
}

void Primitive::visit(engine::named::Visitor& v) {
  field(v, "corners", corners);
  field(v, "triangle", triangle);
  field(v, "shades", shades);
  field(v, "places", places);
  field(v, "material", material);
  field(v, "colours", colours);
  field(v, "semi", semi);
}

void Mesh::visit(engine::named::Visitor& v) {
  field(v, "corners", corners);
  field(v, "normals", normals);
  field(v, "shaded_corners", shaded_corners);
  field(v, "primitives", primitives);
}

void Model::visit(engine::named::Visitor& v) {
  field(v, "name", name);
  field(v, "drawing", drawing);
  field(v, "flat_mode", flat_mode);
  field(v, "layer", layer);
  field(v, "first_corner", first_corner);
  field(v, "first_normal", first_normal);
  field(v, "meshes", meshes);
}

void Models::visit(engine::named::Visitor& v) {
  // Primitives refer to materials by index into this list, so reordering it or removing an entry
  // means renumbering them.
  field(v, "materials", materials);
  field(v, "models", models);
  field(v, "draw_order", draw_order);
}

}  // namespace game::records::models
