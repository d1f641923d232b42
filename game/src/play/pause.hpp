#pragma once
// The pause menu: four rows (Resume, Brightness, Graphics & Music, Return to
// Title) with a sliding highlight, a yes-or-no question before returning to
// the title, the play clock going on, and a held chord that opens the save
// menu.

#include <cstdint>

#include "engine/core/src/controller.hpp"

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::play::pause {

// The seven held buttons that, with L3 pressed, open the save menu from the
// pause menu: both pairs of shoulder buttons with triangle, circle and square.
inline constexpr engine::controller::Buttons SAVE_CHORD = 0xBF00;

// One step of the pause menu, by event.step.
void run(world::World& world, StepIo& io);

}  // namespace game::play::pause
