/*
 * Names the fields of each asset record for the named codec. Each visit passes its members by
 * reference to field, one after another, and the visitor given decides what is done with them.
 */
#include "engine/core/src/assets.hpp"

namespace engine::assets {

using named::field;

void MeshPart::visit(named::Visitor& v) {
  field(v, "material", material);
  field(v, "first", first);
  field(v, "count", count);
  field(v, "group", group);
  field(v, "behind", behind);
}

// Passes blend on as it is stored. A value such as 9 is not corrected here; blend_number reads it
// as 0 when drawing.
void Material::visit(named::Visitor& v) {
  field(v, "picture", picture);
  field(v, "layer", layer);
  field(v, "blend", blend);
  field(v, "see_through", see_through);
  field(v, "dither", dither);
  field(v, "ordered_at", ordered_at);
  field(v, "flat", flat);
}

void Mesh::visit(named::Visitor& v) {
  field(v, "positions", positions);
  field(v, "normals", normals);
  field(v, "places", places);
  field(v, "colours", colours);
  field(v, "bones", bones);
  field(v, "indices", indices);
  field(v, "parts", parts);
  field(v, "materials", materials);
  field(v, "bounds", bounds);
  field(v, "stacks", stacks);
}

void Picture::visit(named::Visitor& v) {
  field(v, "width", width);
  field(v, "height", height);
  field(v, "layers", layers);
  field(v, "texels", texels);
}

void Skeleton::visit(named::Visitor& v) {
  field(v, "parents", parents);
  field(v, "rest", rest);
}

}  // namespace engine::assets
