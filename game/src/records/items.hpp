#pragma once
// The inventory's texts (game data record "tables/items"). Texts are the
// game's byte strings: "_" is a space, a 0 byte ends the text.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/src/named.hpp"

namespace game::records::items {

using engine::named::field;

struct ItemTexts {
  static constexpr std::string_view type_name = "game::records::items::ItemTexts";
  std::vector<std::string> names;         // by item number - 32
  std::vector<std::string> descriptions;  // by item number - 32
  std::vector<std::string> labels;        // the eight fixed labels
  std::vector<std::string> commands;      // use, equip, unequip, reload, on, off, look
  std::string stock, on, off, use_ok, use_ng, cant_use, too_dark_item, too_dark_map, no_map;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const ItemTexts&, const ItemTexts&) = default;
};

}  // namespace game::records::items
