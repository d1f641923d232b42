#pragma once
// The save and load screen's drawing: the window frame, the background
// picture, the timed message, the list with its highlight and flash, and the
// highlighted save's details.

#include <cstdint>
#include <string>

#include "engine/core/src/save_files.hpp"

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::screens::saves::draw {
// Draws the screen: frame, picture, message, list and the chosen save's details.
void draw(world::World& world, StepIo& io);
// The text of a written date: "Mar_4,_2026__1:07_pm".
std::string date_text(const engine::save_files::Date& date);
// The text of a play time: hours (with the wraps), minutes and seconds.
std::string play_time_text(std::uint32_t time, std::uint8_t wraps);
}  // namespace game::screens::saves::draw
