#pragma once
// The upper body's weapon keyframes: when a weapon strikes or fires.

#include <cstdint>

namespace game::world { struct World; }

namespace game::corve::upper_weapon {

// Whether the upper body is at a keyframe at which weapon w strikes or fires.
bool at_attack_keyframe(const world::World& world, std::int32_t w);

}  // namespace game::corve::upper_weapon
