#pragma once
// Not built yet: the player character (player character subsystem). The least the game loop needs of it, under its
// real names; the owning work fills it in without changing callers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::corve {

// The player character.
struct Corve {
  std::int32_t x = 0, y = 0, z = 0;
  std::int32_t heading = 0;
  std::int32_t health = 0;  // Q12, 409600 is 100.0
  bool shown = false;
  std::int8_t weapon = -1;  // the held weapon; −1 none
  std::uint8_t item_bits = 0;  // bit 0 the radio, bit 1 the light
  std::uint8_t attack_resolved = 0;
  std::int16_t aim_word = 0;
  std::uint8_t aim_byte = 0;
  std::int32_t aim[4] = {0, 0, 0, 0};
};

// The player character's step.
void update(world::World& world, StepIo& io);

}  // namespace game::corve

namespace game::corve::attack {
// The player's attack's step.
void update_attack(world::World& world, StepIo& io);
}  // namespace game::corve::attack
