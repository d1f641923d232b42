/*
 * Searches a list of picture entries by name or by material, spells the record names of a
 * picture's palettes, and walks the index's fields. The searches are linear and own nothing: they
 * answer a pointer into the caller's vector.
 */
#include "game/src/records/pictures3d.hpp"

#include <fmt/format.h>

namespace game::records::pictures3d {

// The first match wins on duplicates. The pointer dies when the vector reallocates or goes away.
const Entry* Pictures3d::named(const std::vector<Entry>& entries, std::string_view name) {
  for (const Entry& e : entries) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

const Entry* Pictures3d::of_material(const std::vector<Entry>& entries, std::string_view material) {
  for (const Entry& e : entries) {
    if (e.material == material) return &e;
  }
  return nullptr;
}

// Name "wall" gives "wall" for k = 0 and "wall.p2" for k = 2.
std::string in_palette(std::string_view name, std::uint32_t k) {
  if (k == 0) return std::string(name);
  return fmt::format("{}.p{}", name, k);
}

}  // namespace game::records::pictures3d

namespace game::records::pictures3d {

// The records' fields, written and read by the same walk.
void Entry::visit(engine::named::Visitor& v) {
  field(v, "name", name);
  field(v, "material", material);
  field(v, "rows", rows);
  field(v, "palettes", palettes);
}

void Pictures3d::visit(engine::named::Visitor& v) {
  field(v, "pictures", pictures);
}

}  // namespace game::records::pictures3d
