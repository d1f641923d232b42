/*
 * Compares the upper body's keyframe with the weapon's keyframe ranges; aim_control uses the
 * answer to hold back attacks and reloads until the pose allows them.
 */
#include "game/src/corve/upper_weapon.hpp"

#include "game/src/world.hpp"

namespace game::corve::upper_weapon {

bool at_attack_keyframe(const world::World& world, std::int32_t w) {
  const auto& c = world.corve;
  const std::int32_t s = c.upper_anim.status, k = c.upper_anim.keyframe;
  const auto& E = c.weapon.keyframes;  // entries past the weapon's list read as keyframes 0
  const bool gun = w >= 32, motor = w == 2 || w == 5;
  switch (s) {
    case 57: return k == E[0].last;
    case 59: return k == E[1].last;
    case 61: return k == E[2].last;
    case 63: return k == E[3].last;
    case 65: return gun && k == E[4].last;
    case 73: return gun && k == E[8].last;
    case 69:
      // A gun must be exactly on the first keyframe, while weapons 2 and 5 accept the whole range,
      // both ends included.
      if (gun) return k == E[6].first;
      return motor && E[6].first <= k && k <= E[6].last;
    case 67: return motor && k == E[5].last;
    default: return false;
  }
}

}  // namespace game::corve::upper_weapon
