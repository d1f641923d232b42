#pragma once
// Not built yet: the player character (player character subsystem). The least the game loop needs of it, under its
// real names; the owning work fills it in without changing callers.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/src/chars.hpp"

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::corve {

// The player character.
struct Corve {
  // The collision and body-shape numbers, laid out as a character slot's.
  chars::Shape shape = default_shape();
  std::int32_t x = 0, y = 0, z = 0;
  std::int32_t health = 0;  // Q12, 409600 is 100.0
  std::uint16_t move_heading = 0;  // the heading plus the twist: the walk's direction
  std::array<std::int16_t, 3> angles{};  // the root bone's turns; y is the heading
  std::int32_t control_state = 0;  // 52 frozen for a message or scene, 53 … 57 scripted moves
  std::int32_t upper_state = 0;
  std::int32_t lower_state = 0;
  std::int32_t target = -1;  // the interaction target, −1 none
  bool aiming = false;
  std::uint32_t flags = 0;  // bits 0x30 set while frozen for a message
  std::int32_t speed = 0;  // movement
  std::int32_t turn_speed = 0;  // clamped to ±512 by the scripted walk
  std::uint8_t turn_flag = 0;  // the scripted move's turn animation
  std::uint8_t done = 0;  // a scripted walk has finished
  std::uint8_t walk_state = 0;  // the scripted walk's sub-state
  std::int32_t walk_counter = 0;  // the walk's point counter
  std::int32_t walk_target = 0;  // the walk's target angle
  std::int32_t walk_next = 0;  // the next point's angle
  std::int32_t walk_distance = 0;  // the last distance to the current point
  std::int32_t animation = 0;  // the current animation number
  std::int32_t keyframe = 0;  // the current keyframe
  bool shown = false;
  std::int8_t weapon = -1;  // the held weapon; −1 none
  std::uint8_t item_bits = 0;  // bit 0 the radio, bit 1 the light
  std::uint8_t attack_resolved = 0;
  std::int16_t aim_word = 0;
  std::uint8_t aim_byte = 0;
  std::int32_t aim[4] = {0, 0, 0, 0};

  static chars::Shape default_shape() {
    chars::Shape shape;
    shape.values[0] = -6553;
    shape.values[3] = -4505;
    shape.values[4] = 1228;
    shape.values[5] = 942;
    return shape;
  }
};

// The player character's step.
void update(world::World& world, StepIo& io);

// The end keyframe of the player's current animation (from the keyframe
// tables by animation number); nothing for a looping entry or an animation
// out of range.
std::optional<std::int32_t> end_keyframe(const world::World& world);

// Puts the player's motion, attack, aim, body and state fields back for a
// placement: control state 0, no target, the body's lean, the movement
// speed pair and the fall constant.
void reset_for_placement(world::World& world);

}  // namespace game::corve

namespace game::corve::map_side {
// Gives the player character back to play after a scripted scene.
void unfreeze(world::World& world);
}  // namespace game::corve::map_side

namespace game::corve::attack {
// The player's attack's step.
void update_attack(world::World& world, StepIo& io);
}  // namespace game::corve::attack
