#include "game/src/saves.hpp"

namespace game::saves {

// The records' fields, written and read by the same walk.
void SaveList::visit(engine::named::Visitor& v) {
  using engine::named::field;
  field(v, "saves", saves);
  field(v, "auto_loading", auto_loading);
  field(v, "countdown", countdown);
}

}  // namespace game::saves
