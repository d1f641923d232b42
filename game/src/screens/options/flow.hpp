#pragma once
// The options screen's small services that its pages' flows share: moving
// to another options step, the waits on the fade and on the application's
// picture, and the hand-back to play.

#include <cstdint>

#include "game/src/options.hpp"

namespace game::world { struct World; }

namespace game::screens::options::flow {

// A new options step: the page step, the step counter and the frames in the
// step start again.
void to(world::World& world, std::int32_t step);
// The fade is held at full black.
bool black(const world::World& world);
// The screen was opened at a page by the pause menu.
bool opened_at_page(const world::World& world);
// The application still prepares the picture, and the screen goes back to play.
bool picture_wait(const world::World& world);
// Hands back to play from a page the pause menu opened.
void back_to_play(world::World& world);
// Pad 0's new presses, repeat pulses and held buttons (0 without a pad).
std::uint32_t pressed(const world::World& world);
std::uint32_t repeat(const world::World& world);
std::uint32_t held(const world::World& world);
// An action's control mask is among pad 0's new presses.
bool pressed(const world::World& world, Action action);

}  // namespace game::screens::options::flow
