// Not built yet: blood is only kept for the step, to be seen.
#include "game/src/effects.hpp"

#include "game/src/world.hpp"

namespace game::effects::blood {
void spill_on(world::World& world, bool on_character, std::size_t slot, const std::array<std::int32_t, 3>& at,
              std::int32_t amount, std::int32_t kind) {
  world.effects.spills.push_back(Spill{on_character, slot, at, amount, kind});
}
}  // namespace game::effects::blood
