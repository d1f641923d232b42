#include "game/src/records/items.hpp"

namespace game::records::items {

// The records' fields, written and read by the same walk.
void ItemTexts::visit(engine::named::Visitor& v) {
  field(v, "names", names);
  field(v, "descriptions", descriptions);
  field(v, "labels", labels);
  field(v, "commands", commands);
  field(v, "stock", stock);
  field(v, "on", on);
  field(v, "off", off);
  field(v, "use_ok", use_ok);
  field(v, "use_ng", use_ng);
  field(v, "cant_use", cant_use);
  field(v, "too_dark_item", too_dark_item);
  field(v, "too_dark_map", too_dark_map);
  field(v, "no_map", no_map);
}

}  // namespace game::records::items
