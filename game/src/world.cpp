#include "game/src/world.hpp"

namespace game::world {

World::World(std::shared_ptr<const data::GameData> game_data) : data(std::move(game_data)) {
  // Everything else starts empty, zero or none, as the members say.
}

World::World(World&&) = default;
World& World::operator=(World&&) = default;
World::~World() = default;

}  // namespace game::world
