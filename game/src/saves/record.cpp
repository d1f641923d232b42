// Not built yet here: the game records work owns this module.
#include "game/src/saves/record.hpp"

namespace game::saves::record {

void Save::visit(engine::named::Visitor& v) {
  using engine::named::field;
  field(v, "map", map);
  field(v, "location", location);
  field(v, "story_flags", story_flags);
  field(v, "play_time", play_time);
  field(v, "difficulty", difficulty);
  field(v, "spawn_word", spawn_word);
}

}  // namespace game::saves::record
