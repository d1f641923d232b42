#pragma once
// A creature's step through the collision of the map and the bodies, and
// the blend of its collision shape between two shape rows.

#include <cstdint>

#include "game/src/anim/bones.hpp"
#include "game/src/records/maps.hpp"

namespace game::world { struct World; }
namespace game::chars { struct Character; }

namespace game::physics::movement {

// Moves the creature in `slot` along its heading by its speed for this
// step, plus a side push, through the collision; lands it on a floor above
// its new place. Answers that floor (0x8000: none).
std::int32_t move_character(world::World& world, std::size_t slot, std::int16_t side_x, std::int16_t side_z);

// How much character slot n hears of the player: the player's noise scaled
// by `factor` (Q12), less a 256th of the distance, never below 0. A
// distance of 0 is measured from the slot to the player.
std::int32_t corve_noticed(const world::World& world, std::size_t n, std::int32_t distance, std::int16_t factor);

// Sets the slot's ten shape values between rows A and B by its animation's blend.
void blend_shape(chars::Character& slot, const records::maps::ShapeKeyframe& a, const records::maps::ShapeKeyframe& b);

// Scales the columns of bone i's local rotation by fx, fy, fz (Q12; 4096
// leaves a column alone), on 16-bit values, and marks the bone and the root
// for refreshing. An index beyond the list does nothing.
void scale_bone(anim::bones::Bones& bones, std::size_t i, std::int32_t fx, std::int32_t fy, std::int32_t fz);

}  // namespace game::physics::movement
