// Not built yet: attacks and hits (combat); these do nothing until it lands.
#include "game/src/combat.hpp"

namespace game::combat {
// No attack has been held, struck or checked yet: every list is empty.
engine::named::Values named(const world::World&) {
  using engine::named::Value;
  return {
      {"combat.held.info", Value(std::vector<Value>{})},
      {"combat.held.loaded", Value("none")},
      {"combat.corve.attack", Value(std::vector<Value>{})},
      {"combat.corve.struck", Value(std::vector<Value>{})},
      {"combat.corve.checked", Value(std::vector<Value>{})},
      {"combat.motor", Value(std::vector<Value>{})},
  };
}
}  // namespace game::combat

namespace game::combat::weapons {
bool set_weapon_loop(world::World&, std::int32_t, std::int32_t) { return false; }
void stop_weapon_sounds(world::World&) {}
void step_motor_sounds(world::World&, std::int32_t, std::int32_t) {}
}  // namespace game::combat::weapons
