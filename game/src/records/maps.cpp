#include "game/src/records/maps.hpp"

namespace game::records::maps {

static const KindTables* kind_named(const std::vector<KindTables>& kinds, std::string_view character) {
  for (const KindTables& k : kinds) {
    if (k.character == character) return &k;
  }
  return nullptr;
}

engine::Result<const Shapes*> KindTables::shape_table(const std::vector<KindTables>& kinds,
                                                      std::string_view character, std::string_view table) {
  if (const KindTables* k = kind_named(kinds, character)) {
    for (const KindShapes& s : k->shapes) {
      if (s.name == table) return &s.keyframes;
    }
  }
  return engine::fail("no {} shape table for {}", table, character);
}

engine::Result<const std::vector<std::int32_t>*> KindTables::number_table(const std::vector<KindTables>& kinds,
                                                                          std::string_view character,
                                                                          std::string_view table) {
  if (const KindTables* k = kind_named(kinds, character)) {
    for (const KindNumbers& n : k->numbers) {
      if (n.name == table) return &n.values;
    }
  }
  return engine::fail("no {} table for {}", table, character);
}

std::optional<std::size_t> Map::anim_table(std::string_view character) const {
  for (std::size_t i = 0; i < anim_characters.size(); ++i) {
    if (anim_characters[i] == character) return i;
  }
  return std::nullopt;
}

const Map* Maps::named(std::string_view name) const {
  for (const Map& m : maps) {
    if (m.name.size() == name.size() && m.name == name) return &m;
  }
  return nullptr;
}

const MapKind* Maps::kind_of(const Map& map) const {
  if (map.kind < 0 || static_cast<std::size_t>(map.kind) >= kinds.size()) return nullptr;
  return &kinds[static_cast<std::size_t>(map.kind)];
}

}  // namespace game::records::maps
