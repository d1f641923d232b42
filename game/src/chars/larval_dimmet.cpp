#include "game/src/chars/larval_dimmet.hpp"

#include "game/src/chars/queries.hpp"

namespace game::chars::larval_dimmet {

std::optional<std::size_t> table(world::World& world) {
  return queries::table_or_stop(world, "larval_dimmet", "the running place {} holds no Larval Dimmets");
}

}  // namespace game::chars::larval_dimmet
