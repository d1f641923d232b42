#pragma once
// Not built yet: the event triggers and borders. The least the game loop needs of it, under its
// real names; the owning work fills it in without changing callers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::events {

// Events and messages: the members the loop reads.
struct Events {
  std::uint8_t requested_play_state = 255;  // none
  std::uint8_t running = 2;  // no event running
  std::uint8_t pause_mode = 2;  // the four rows shown
  std::int32_t message_step = 0;
};

// Runs the event triggers; `busy` keeps the ones that wait for the action button from firing.
void run_triggers(world::World& world, StepIo& io, bool busy);

}  // namespace game::events

namespace game::events::screen {
// Updates the letterbox borders on the canvas.
void update_borders(world::World& world, StepIo& io);
}  // namespace game::events::screen
