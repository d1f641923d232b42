// Not built yet: muzzle flashes are only kept for the step, to be seen.
#include "game/src/effects.hpp"

#include "game/src/world.hpp"

namespace game::effects::gunfire {
void shot(world::World& world, std::int32_t flash_kind, std::int32_t angle, std::int32_t facing, std::int32_t count,
          std::int32_t kind_id) {
  world.effects.shots.push_back(Shot{flash_kind, angle, facing, count, kind_id});
}
}  // namespace game::effects::gunfire
