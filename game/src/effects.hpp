#pragma once
// Not built yet: the effects (effects subsystem). The least the game loop needs of it, under its
// real names; the owning work fills it in without changing callers.

#include <array>
#include <cstdint>
#include <utility>
#include <optional>
#include <string>
#include <vector>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::effects {

// The effects.
struct Effects {
  std::vector<std::array<std::uint8_t, 32>> entries = std::vector<std::array<std::uint8_t, 32>>(300);
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(300);
  bool blood_requested = false;
  std::vector<std::pair<std::string, std::uint32_t>> named_pictures;  // (name, ticket)
  bool flare_hidden = false;
  std::uint32_t status_word = 0;  // set by the status-screen preparation
  std::uint32_t status_ticks = 0;
  std::uint8_t status_byte = 0;
  std::int32_t flash_level = 0;  // the screen flash, 0 none
};

// The step's update of the effects.
void update(world::World& world, StepIo& io);
// Hands the effects drawn before the characters to the frame.
void hand_over_before_characters(world::World& world, StepIo& io);

}  // namespace game::effects


namespace game::effects::slots {
// Hands every effect slot to the frame.
void hand_over(world::World& world, StepIo& io);
}  // namespace game::effects::slots
