#pragma once
// The player's animations: the meshes shown for the held item, the asking
// of his extra keyframe sets, the speed of his variable rows and the
// playing of his two body halves.

#include <cstdint>
#include <vector>

#include "game/src/chars/models.hpp"

namespace engine::loads { class Loads; }
namespace game::world { struct World; }

namespace game::corve::anims {

// Shows and hides the player model's held-item and hand slots by a code:
// bits 0..3 the hand variant, bits 4..5 the grip.
void swap_meshes(std::vector<chars::models::KindModel>& models, std::size_t count, std::uint32_t code);

// Asks for the keyframe set of disc file n for the weapon's slot (w) or the place's.
void ask_keyframes(world::World& world, engine::loads::Loads& loads, std::int32_t n, bool w);

// What the speed callback reads.
struct SpeedContext {
  std::int32_t found = 0;  // a special row applies
  std::int32_t id = 0;
  std::int32_t sy = 0;  // the stick's y, -128..127
  std::int32_t magnitude = 0;
  std::int32_t control_state = 0;
  std::int32_t map = 0;
  std::int32_t health = 0;
  std::int32_t tiredness = 0;
  std::int32_t dt = 0;
  std::int32_t keyframe = 0;
  std::int32_t status = 0;
  std::int32_t* state_timer = nullptr;
};

// The speed of a variable row, 20.12.
std::int32_t speed(SpeedContext& c);

// Takes the answered keyframe sets, then plays both halves and bends the bones.
void take_keyframes(world::World& world, engine::loads::Loads& loads);
void play(world::World& world);

}  // namespace game::corve::anims
