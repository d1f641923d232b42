// Not built yet: the player character (player character subsystem); these do nothing until it lands.
#include "game/src/corve.hpp"

namespace game::corve {
void update(world::World&, StepIo&) {}
// The keyframe tables are not read yet: no animation is known to end.
std::optional<std::int32_t> end_keyframe(const world::World&) { return std::nullopt; }
void reset_for_placement(world::World&) {}
}  // namespace game::corve

namespace game::corve::attack {
void update_attack(world::World&, StepIo&) {}
}  // namespace game::corve::attack

namespace game::corve::map_side {
void unfreeze(world::World&) {}
}  // namespace game::corve::map_side
